/*
 * Turns a finished match's record into the row the database stores, with the seats as JSON text
 * and the human players with their places.
 */
#include "services/realtime/MatchStore.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vn::server::realtime {

StoredMatch storedMatchOf(const protocol::dice::MatchRecord& r, std::string recordText) {
  StoredMatch m;
  m.match = r.match;
  m.room = r.room;
  m.mode = r.mode;
  m.stake = r.stake;
  m.currency = r.currency;
  m.endedAt = r.endedAt;
  nlohmann::json seats = nlohmann::json::array();
  for (const protocol::dice::RecordedSeat& s : r.seats) {
    seats.push_back({{"seat", s.seat}, {"id", s.id}, {"name", s.name}, {"bot", s.bot}});
    if (s.bot) continue;
    // An id at index 2 of places gets place 3; one that is missing there gets 0.
    const auto place = std::find(r.places.begin(), r.places.end(), s.id);
    m.players.emplace_back(
        s.id, place == r.places.end() ? 0 : static_cast<int>(place - r.places.begin()) + 1);
  }
  // Invalid UTF-8 in a name is replaced here; the default handler would throw.
  m.seats = seats.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  m.record = std::move(recordText);
  return m;
}

}  // namespace vn::server::realtime
