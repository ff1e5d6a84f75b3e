/*
 * Turns the text of a recorded match into a record the table can replay, or refuses it with a
 * reason, and checks its dice. Parsing takes the seats first, because the checks on the first
 * seat, the events' order of play and the places build on them. The parsed proof stays inside the
 * result, so that checkReplayRecord can verify it and then compare the dice events with its rolls
 * one by one. ActorsBySeat works out from the events which actor played which seat.
 */
#include "table/ReplayRecord.h"

#include <set>

#include "board/rules/Board.h"
#include "board/rules/BoardEvents.h"
#include "board/sim/MatchVerifier.h"
#include "protocol/realtime/SeatOrder.h"
#include "table/MatchEvents.h"

namespace vn {

// Rolls and moves carry their seat inside a text, while a turn event is the bare seat number,
// range checked here. Other codes and unreadable content give -1.
int SeatNamedBy(const ReplayEvent& e, int seatCount) {
  const auto* text = std::get_if<std::string>(&e.content);
  switch (e.code) {
    case static_cast<std::uint8_t>(rules::EnumGame::DiceRoll):
      if (text)
        if (auto roll = rules::parseDiceRoll(*text, seatCount)) return roll.value->seat;
      return -1;
    case static_cast<std::uint8_t>(rules::EnumGame::PawnMove):
      if (text)
        if (auto move = rules::parsePawnMove(*text, seatCount)) return move.value->seat;
      return -1;
    case static_cast<std::uint8_t>(EnumPhoton::NextPlayerTurn):
      if (const auto* seat = std::get_if<std::int32_t>(&e.content);
          seat && *seat >= 0 && *seat < seatCount)
        return *seat;
      return -1;
    default:
      return -1;
  }
}

int ReplayRecord::seatOf(std::string_view id) const {
  for (const ReplaySeat& s : seats)
    if (s.id == id) return s.seat;
  return -1;
}

rules::Parsed<ReplayRecord> parseReplayRecord(std::string_view text) {
  using Result = rules::Parsed<ReplayRecord>;
  auto parsed = protocol::dice::parseMatchRecord(text);
  if (auto* why = std::get_if<std::string>(&parsed)) return Result::fail(*why);
  ReplayRecord r;
  r.proof = std::get<protocol::dice::MatchRecord>(std::move(parsed));
  // Refers to the proof inside r, as parsed has been moved from. It holds until r itself is moved
  // into the result.
  const protocol::dice::MatchRecord& m = r.proof;
  if (!m.hasMatch()) return Result::fail("its record keeps the dice alone");
  const auto mode = rules::gameModeFromName(m.mode);
  if (!mode) return Result::fail("mode must be Classic, Master or Quick");
  r.mode = *mode;
  if (m.seats.size() < rules::kMinSeats || m.seats.size() > rules::kMaxSeats)
    return Result::fail("seats must be a list of two to four");
  std::set<std::string> ids;
  std::vector<std::string> order;
  for (const protocol::dice::RecordedSeat& s : m.seats) {
    if (s.id.empty() || !ids.insert(s.id).second)
      return Result::fail("seat ids must be distinct and not empty");
    if (s.bot != IsBotSeatId(s.id)) return Result::fail("a bot seat goes by a bot's id");
    // The only number accepted is the next index: after two seats, the third must say 2. A seat
    // number can therefore index r.seats directly.
    if (s.seat != static_cast<int>(r.seats.size()))
      return Result::fail("seats must be listed in table order");
    r.seats.push_back({s.seat, s.id, s.name, s.bot});
    order.push_back(s.id);
  }
  // The table seats players in the order every device computes from their ids.
  const std::vector<int> sorted = SeatOrder(order);
  // The sorted order must equal the listed one: for three seats 0, 1, 2 passes and 1, 0, 2 is
  // refused.
  for (size_t k = 0; k < sorted.size(); ++k)
    if (sorted[k] != static_cast<int>(k)) return Result::fail("the seats are not in turn order");
  const int seatCount = static_cast<int>(r.seats.size());
  if (m.firstSeat >= seatCount) return Result::fail("firstSeat names no seat");
  r.firstSeat = m.firstSeat;
  r.stake = m.stake;
  if (!m.currency.empty()) r.currency = m.currency;
  r.startedAt = m.startedAt;
  r.endedAt = m.endedAt;
  // The server keeps no moves of a match too long to store them all.
  if (m.events.empty()) return Result::fail("its record keeps no moves");
  for (const protocol::dice::RecordedEvent& e : m.events) {
    // Equal times are allowed and only a step back is refused: within the upper bound, 500, 500,
    // 700 passes and 500, 400 fails.
    if (e.at > kReplayEventAtMsMax || (!r.events.empty() && e.at < r.events.back().atMs))
      return Result::fail("events must be in order");
    r.events.push_back({e.seq, e.at, static_cast<std::uint8_t>(e.code), e.content, e.actor});
  }
  std::set<std::string> placed;
  for (const std::string& id : m.places) {
    // The list may be shorter than the seats, but an unknown id or a repeated one is refused.
    if (r.seatOf(id) < 0 || !placed.insert(id).second)
      return Result::fail("a place must name a seat once");
    r.places.push_back(id);
  }
  return Result::ok(std::move(r));
}

// No value means that the record passed; otherwise the text is the reason for refusing it.
std::optional<std::string> checkReplayRecord(const ReplayRecord& record) {
  const sim::Verification verification = sim::verifyMatch(record.proof);
  if (!verification.ok()) return verification.summary();
  // Every roll the table shows must be the next roll the seed gives.
  size_t next = 0;
  const int seatCount = static_cast<int>(record.seats.size());
  for (const ReplayEvent& e : record.events) {
    if (e.code != static_cast<std::uint8_t>(rules::EnumGame::DiceRoll)) continue;
    const auto* text = std::get_if<std::string>(&e.content);
    const auto roll = text ? rules::parseDiceRoll(*text, seatCount)
                           : rules::Parsed<rules::DiceRollEvent>::fail("no text");
    // The size test comes before the indexing, so an event beyond the last roll is refused instead
    // of read out of range. If the proof holds seat 0 with 4 and then seat 1 with 6, a second roll
    // event of seat 1 with 5 fails at next = 1.
    if (!roll || next >= record.proof.rolls.size() ||
        record.proof.rolls[next].seat != roll.value->seat ||
        record.proof.rolls[next].value != roll.value->value) {
      return "the roll of event " + std::to_string(e.seq) + " is not the server's roll";
    }
    ++next;
  }
  // Catches rolls left over after the last dice event, which the loop alone would not notice.
  if (next != record.proof.rolls.size()) return "the record's events leave out some rolls";
  return std::nullopt;
}

std::map<int, int> ActorsBySeat(const ReplayRecord& record) {
  std::map<int, int> actors;
  std::set<int> taken;
  const int seatCount = static_cast<int>(record.seats.size());
  for (const ReplayEvent& e : record.events) {
    const int seat = SeatNamedBy(e, seatCount);
    if (seat < 0 || e.actor <= 0 || record.seats[seat].bot) continue;
    // The first event decides, and seats and actors pair one to one. If actor 2 first rolls for
    // seat 1, a later event of actor 2 naming seat 0 is ignored, and seat 0 stays out of the map
    // until an unpaired actor's event names it.
    if (actors.contains(seat) || taken.contains(e.actor)) continue;
    actors[seat] = e.actor;
    taken.insert(e.actor);
  }
  return actors;
}

}  // namespace vn
