/*
 * Keeps the record texts of finished matches in a bounded map in memory and, when a database is
 * set, writes them there too. add encodes a record and stores it unless its id is known; keep
 * hands the record to a storage thread, where write fills in the names, encodes it and replaces
 * the text in memory before adding the database row. Both end in put, which shares the map, the
 * age queue and the byte count with find under one mutex.
 */
#include "services/realtime/MatchRecords.h"

#include <boost/asio/post.hpp>

#include "services/common/Log.h"

namespace vn::server::realtime {

std::string matchIdOf(std::string_view digest) {
  return std::string(digest.substr(0, kMatchIdChars));
}

bool isValidMatchId(std::string_view id) {
  if (id.size() != kMatchIdChars) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

namespace {

// At most `max` bytes of a name, cut between characters.
std::string bounded(std::string name, std::size_t max) {
  if (name.size() <= max) return name;
  // name[end] is the first byte left out; while it continues a UTF-8 character, the cut moves
  // back. With max 5, "abcdé" has 6 bytes: byte 5 is a continuation, byte 4 starts the letter, so
  // "abcd" remains.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
  return name;
}

}  // namespace

void MatchRecords::add(const protocol::dice::MatchRecord& record) {
  // A match is revealed once; a second record under its id changes nothing.
  put(record.match, protocol::dice::encodeMatchRecord(record), false);
}

void MatchRecords::keep(protocol::dice::MatchRecord record) {
  if (!keeping_.store) return add(record);
  // Counting before comparing lets rooms on several threads share the limit. The count falls only
  // after write has returned, so running writes are included.
  if (++writesQueued_ > kMatchWritesQueuedMax) {
    --writesQueued_;
    serverLog().error("match {} of room {} not stored: too many records wait for the database",
                      record.match, record.room);
    return;
  }
  boost::asio::post(keeping_.storage,
                    [self = shared_from_this(), record = std::move(record)]() mutable {
                      self->write(std::move(record));
                      --self->writesQueued_;
                    });
}

void MatchRecords::write(protocol::dice::MatchRecord record) {
  namespace dice = protocol::dice;
  try {
    for (dice::RecordedSeat& seat : record.seats) {
      if (seat.bot || !keeping_.nameOf) continue;
      seat.name = bounded(keeping_.nameOf(seat.id).value_or(""), dice::kRecordNameMax);
    }
    std::string text = dice::encodeMatchRecord(record);
    if (text.size() > dice::kRecordCharsMax) {
      // Never a cut-off list of events: the proof and the places without them.
      serverLog().warn("match {} of room {}: {} events are too many to keep", record.match,
                       record.room, record.events.size());
      record.events.clear();
      text = dice::encodeMatchRecord(record);
    }
    const std::string match = record.match;
    // The text is copied into the row here, because put takes it over below.
    StoredMatch stored = storedMatchOf(record, text);
    // This node answers with the full record from now on, as every node will from the
    // database.
    put(match, std::move(text), true);
    if (!keeping_.store->add(stored)) {
      serverLog().warn("match {} of room {} was stored before", match, record.room);
    }
  } catch (const std::exception& e) {
    serverLog().error("match {} of room {} not stored: {}", record.match, record.room, e.what());
  }
}

void MatchRecords::put(const std::string& matchId, std::string text, bool replace) {
  std::lock_guard lock(mutex_);
  // try_emplace leaves text untouched when the id is already there, so the replacing branch can
  // still move it.
  auto [it, added] = byId_.try_emplace(matchId, std::move(text));
  if (added) {
    order_.push_back(it->first);
  } else {
    if (!replace) return;
    bytes_ -= it->second.size();
    it->second = std::move(text);
  }
  bytes_ += it->second.size();
  // A replaced text keeps its old place in order_. The size check in the byte limit lets a single
  // record stay even when it alone is over it.
  while (order_.size() > kMatchRecordsKept ||
         (bytes_ > kMatchRecordBytesKept && order_.size() > 1)) {
    auto oldest = byId_.find(order_.front());
    bytes_ -= oldest->second.size();
    byId_.erase(oldest);
    order_.pop_front();
  }
}

std::optional<std::string> MatchRecords::find(std::string_view matchId) const {
  std::lock_guard lock(mutex_);
  auto it = byId_.find(matchId);
  if (it == byId_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vn::server::realtime
