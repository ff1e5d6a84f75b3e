#include "table/ReplayRecord.h"

#include <nlohmann/json.hpp>
#include <set>

#include "board/rules/Board.h"
#include "board/rules/BoardEvents.h"
#include "board/sim/MatchVerifier.h"
#include "protocol/realtime/SeatOrder.h"
#include "table/MatchEvents.h"

namespace vn {
namespace {

using Json = nlohmann::json;

struct Bad {
  std::string why;
};

const Json& Field(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end()) throw Bad{std::string("missing ") + key};
  return *it;
}

std::int64_t Integer(const Json& v, const char* what, std::int64_t lo, std::int64_t hi) {
  if (!v.is_number_integer()) throw Bad{std::string(what) + " must be a whole number"};
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
    throw Bad{std::string(what) + " is out of range"};
  const auto n = v.get<std::int64_t>();
  if (n < lo || n > hi) throw Bad{std::string(what) + " is out of range"};
  return n;
}

std::int64_t OptionalInteger(const Json& o, const char* key, std::int64_t lo, std::int64_t hi) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return 0;
  return Integer(*it, key, lo, hi);
}

std::string Text(const Json& o, const char* key, std::size_t max) {
  const Json& v = Field(o, key);
  if (!v.is_string()) throw Bad{std::string(key) + " must be a text"};
  const auto& s = v.get_ref<const std::string&>();
  if (s.size() > max) throw Bad{std::string(key) + " is too long"};
  return s;
}

EventContent ContentOf(const Json& o) {
  auto it = o.find("content");
  if (it == o.end() || it->is_null()) return std::monostate{};
  if (it->is_number_integer())
    return static_cast<std::int32_t>(Integer(*it, "content", INT32_MIN, INT32_MAX));
  if (it->is_string()) {
    const auto& s = it->get_ref<const std::string&>();
    if (s.size() > kMaxEventTextChars) throw Bad{"an event's content is too long"};
    return s;
  }
  throw Bad{"an event's content must be a number or a text"};
}

}  // namespace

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
  auto proof = protocol::dice::parseMatchRecord(text);
  if (auto* why = std::get_if<std::string>(&proof)) return Result::fail(*why);
  try {
    const Json j = Json::parse(text);
    ReplayRecord r;
    r.proof = std::get<protocol::dice::MatchRecord>(std::move(proof));
    const std::string mode = Text(j, "mode", 16);
    const auto rulesMode = rules::gameModeFromName(mode);
    if (!rulesMode) return Result::fail("mode must be Classic, Master or Quick");
    r.mode = *rulesMode;

    const Json& seats = Field(j, "seats");
    if (!seats.is_array() || seats.size() < rules::kMinSeats || seats.size() > rules::kMaxSeats)
      return Result::fail("seats must be a list of two to four");
    std::set<std::string> ids;
    for (const Json& s : seats) {
      if (!s.is_object()) return Result::fail("a seat must be an object");
      ReplaySeat seat;
      seat.seat = static_cast<int>(Integer(Field(s, "seat"), "seat", 0, rules::kMaxSeats - 1));
      seat.id = Text(s, "id", protocol::dice::kRecordIdMax);
      seat.name = Text(s, "name", kReplayNameBytesMax);
      const Json& bot = Field(s, "bot");
      if (!bot.is_boolean()) return Result::fail("a seat's bot must be true or false");
      seat.bot = bot.get<bool>();
      if (seat.id.empty() || !ids.insert(seat.id).second)
        return Result::fail("seat ids must be distinct and not empty");
      if (seat.bot != IsBotSeatId(seat.id)) return Result::fail("a bot seat goes by a bot's id");
      if (seat.seat != static_cast<int>(r.seats.size()))
        return Result::fail("seats must be listed in table order");
      r.seats.push_back(std::move(seat));
    }
    // The table seats players in the order every device computes from their ids.
    std::vector<std::string> order;
    for (const ReplaySeat& s : r.seats) order.push_back(s.id);
    const std::vector<int> sorted = SeatOrder(order);
    for (size_t k = 0; k < sorted.size(); ++k)
      if (sorted[k] != static_cast<int>(k)) return Result::fail("the seats are not in turn order");
    const int seatCount = static_cast<int>(r.seats.size());
    r.firstSeat = static_cast<int>(OptionalInteger(j, "firstSeat", 0, seatCount - 1));
    r.stake = OptionalInteger(j, "stake", 0, INT32_MAX);
    if (auto it = j.find("currency"); it != j.end() && !it->is_null()) {
      r.currency = Text(j, "currency", 8);
      if (r.currency != "coins" && r.currency != "cash")
        return Result::fail("currency must be coins or cash");
    }
    r.startedAt = OptionalInteger(j, "startedAt", 0, INT64_MAX / 2);
    r.endedAt = OptionalInteger(j, "endedAt", 0, INT64_MAX / 2);

    const Json& events = Field(j, "events");
    if (!events.is_array() || events.size() > kReplayEventsMax)
      return Result::fail("events must be a list of at most 10000");
    // The server keeps no moves of a match too long to store them all.
    if (events.empty()) return Result::fail("its record keeps no moves");
    for (const Json& e : events) {
      if (!e.is_object()) return Result::fail("an event must be an object");
      ReplayEvent ev;
      ev.seq = Integer(Field(e, "seq"), "seq", 1, INT64_MAX / 2);
      ev.atMs = Integer(Field(e, "at"), "at", 0, kReplayEventAtMsMax);
      ev.code = static_cast<std::uint8_t>(Integer(Field(e, "code"), "code", 0, 255));
      ev.content = ContentOf(e);
      ev.actor = static_cast<int>(OptionalInteger(e, "actor", 0, INT32_MAX));
      if (!r.events.empty() && (ev.seq <= r.events.back().seq || ev.atMs < r.events.back().atMs))
        return Result::fail("events must be in order");
      r.events.push_back(std::move(ev));
    }

    const Json& places = Field(j, "places");
    if (!places.is_array() || places.size() > r.seats.size())
      return Result::fail("places must be a list of the seats");
    std::set<std::string> placed;
    for (const Json& p : places) {
      if (!p.is_string()) return Result::fail("a place must be a seat id");
      const std::string& id = p.get_ref<const std::string&>();
      if (r.seatOf(id) < 0 || !placed.insert(id).second)
        return Result::fail("a place must name a seat once");
      r.places.push_back(id);
    }
    return Result::ok(std::move(r));
  } catch (const Bad& bad) {
    return Result::fail(bad.why);
  } catch (const Json::exception&) {
    return Result::fail("the record is not valid JSON");
  }
}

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
    if (!roll || next >= record.proof.rolls.size() ||
        record.proof.rolls[next].seat != roll.value->seat ||
        record.proof.rolls[next].value != roll.value->value) {
      return "the roll of event " + std::to_string(e.seq) + " is not the server's roll";
    }
    ++next;
  }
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
    if (actors.contains(seat) || taken.contains(e.actor)) continue;
    actors[seat] = e.actor;
    taken.insert(e.actor);
  }
  return actors;
}

}  // namespace vn
