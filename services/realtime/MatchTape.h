// What a room keeps of its refereed match while it is played, for the record the server
// stores at its end: when it started and every event the room relayed or stamped for all to
// see, in order. Lives on the room's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/dice/MatchRecord.h"
#include "protocol/realtime/RealtimeMessages.h"
#include "services/realtime/Referee.h"

namespace vn::server::realtime {

class MatchTape {
 public:
  explicit MatchTape(std::int64_t startedAtMillis) : startedAt_(startedAtMillis) {}

  // An event the room sent out as report `seq`.
  void add(std::int64_t seq, std::int64_t nowMillis, const protocol::realtime::EventReport& e);

  // The full record: the dice proof with the match around it, as the referee saw it end.
  protocol::dice::MatchRecord finish(protocol::dice::MatchRecord proof, const Referee& referee,
                                     std::int64_t endedAtMillis) const;

 private:
  std::int64_t startedAt_;
  std::vector<protocol::dice::RecordedEvent> events_;
  std::size_t bytes_ = 0;
  // Set when the match sent more than a record holds: it is stored without its events.
  bool overflowed_ = false;
};

// The name a bot seat plays under, "Guest" and six digits, the same for every reader.
std::string botNameOf(const std::string& digest, int seat);

}  // namespace vn::server::realtime
