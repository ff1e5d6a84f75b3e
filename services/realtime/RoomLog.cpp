/*
 * Numbers, encodes and keeps a report in one step, then drops entries from the front, so the kept
 * numbers stay one unbroken run. covers() relies on that run and looks at the front entry alone.
 */
#include "services/realtime/RoomLog.h"

namespace vn::server::realtime {

namespace rt = protocol::realtime;

std::shared_ptr<const std::string> RoomLog::append(rt::Report report, Audience audience) {
  const std::int64_t seq = nextSeq_++;
  rt::setSequence(report, seq);
  const bool matchEvent = std::holds_alternative<rt::EventReport>(report) ||
                          std::holds_alternative<rt::DiceRolled>(report) ||
                          std::holds_alternative<rt::DiceRevealed>(report);
  auto text = std::make_shared<const std::string>(rt::encodeReport(report));
  bytes_ += text->size();
  entries_.push_back(Entry{seq, audience, matchEvent, text});
  const std::size_t entriesMax = matchBegun_ ? kRoomLogEntriesMax : kRoomLogEntriesBeforeMatch;
  const std::size_t bytesMax = matchBegun_ ? kRoomLogBytesMax : kRoomLogBytesBeforeMatch;
  // The newest report stays even when it alone exceeds the byte bound.
  while (entries_.size() > entriesMax || (bytes_ > bytesMax && entries_.size() > 1)) {
    bytes_ -= entries_.front().text->size();
    entries_.pop_front();
  }
  return text;
}

void RoomLog::setMatchBegun(bool begun) {
  if (begun && !matchBegun_) startSeq_ = nextSeq_;
  matchBegun_ = begun;
}

bool RoomLog::covers(std::int64_t seq) const {
  if (seq < 0 || seq > lastSeq()) return false;
  if (entries_.empty()) return true;
  // With 5 as the oldest kept number, 4 is covered because its next report is 5; 3 is not, since 4
  // is gone.
  return seq >= entries_.front().seq - 1;
}

}  // namespace vn::server::realtime
