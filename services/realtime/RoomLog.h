// A room's log: every report the room sent to its players, in order, each with its
// sequence number and who received it, so that a player back from a dropped connection
// gets exactly what it missed and a spectator can follow the match from its start.
// Bounded in count and in bytes: the oldest reports are forgotten first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "protocol/realtime/RealtimeMessages.h"

namespace vn::server::realtime {

// Reports one room keeps: a long four-seat match sends a few thousand. A whole log sent at
// once stays below what a connection may fall behind by (limits::kWebSocketBytesBehindMax).
inline constexpr std::size_t kRoomLogEntriesMax = 8192;
inline constexpr std::size_t kRoomLogBytesMax = 768 * 1024;
// Before its match begins a room keeps only a short tail: a lobby sends a few dozen reports,
// no seat is kept for a player who drops there, and a room whose players come and go without
// ever starting must not hold the match-sized log (ten thousand such rooms would hold GBs).
inline constexpr std::size_t kRoomLogEntriesBeforeMatch = 256;
inline constexpr std::size_t kRoomLogBytesBeforeMatch = 64 * 1024;

// Who a report went to. Spectators have actor 0: they see what every player sees.
struct Audience {
  enum class Kind : std::uint8_t { All, AllBut, Only };
  Kind kind = Kind::All;
  int actor = 0;

  static Audience all() { return {Kind::All, 0}; }
  static Audience allBut(int actor) { return {Kind::AllBut, actor}; }
  static Audience only(int actor) { return {Kind::Only, actor}; }
  bool includes(int who) const {
    switch (kind) {
      case Kind::All:
        return true;
      case Kind::AllBut:
        return who != actor;
      case Kind::Only:
        return who == actor;
    }
    return false;
  }
};

class RoomLog {
 public:
  struct Entry {
    std::int64_t seq = 0;
    Audience audience;
    // An event, a roll or the reveal: what a table replays to rebuild the match.
    bool matchEvent = false;
    std::shared_ptr<const std::string> text;
  };

  // Stamps the report with the next sequence number, keeps it and answers its text.
  std::shared_ptr<const std::string> append(protocol::realtime::Report report, Audience audience);

  std::int64_t lastSeq() const { return nextSeq_ - 1; }
  // Whether every report after `seq` is still kept (and `seq` is not in the future).
  bool covers(std::int64_t seq) const;
  // Whether the log still holds the start of the room's match (of the room, before one).
  bool holdsStart() const { return entries_.empty() || entries_.front().seq <= startSeq_; }
  // The room's match begins (the room closed) or the room opens again: the match-sized
  // bounds apply from the next report on, and that report is where the match starts.
  void setMatchBegun(bool begun);

  // The kept reports after `seq`, oldest first.
  template <class F>
  void forEachAfter(std::int64_t seq, F&& f) const {
    for (const Entry& e : entries_) {
      if (e.seq > seq) f(e);
    }
  }

 private:
  std::deque<Entry> entries_;
  std::size_t bytes_ = 0;
  std::int64_t nextSeq_ = 1;
  std::int64_t startSeq_ = 1;
  bool matchBegun_ = false;
};

}  // namespace vn::server::realtime
