/*
 * Turns a match record from JSON text into checked structs and back, and recomputes its dice.
 * Parsing goes from helper to helper: each takes one value out of the parsed tree, throws
 * BadRecord when it breaks a limit, and parseMatchRecord turns that into the returned reason, so a
 * caller gets either a complete record or one sentence. Encoding writes the same keys that parsing
 * reads. Checking the rolls is a separate step on a parsed record and uses the seed, the digest,
 * the contributions and the rolls.
 */
#include "protocol/dice/MatchRecord.h"

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "protocol/dice/DiceProof.h"

namespace vn::protocol::dice {

namespace {

using Json = nlohmann::json;

// Carries the reason for a refusal from the helpers up to parseMatchRecord, which catches it and
// returns the text.
struct BadRecord {
  std::string why;
};

// The returned reference points into the parsed tree, so the tree must outlive it. A key that
// holds null counts as present here; the caller's type check refuses it.
const Json& field(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end()) throw BadRecord{std::string("missing ") + key};
  return *it;
}

// A null is treated like a missing key: an error when required, otherwise an empty text. The limit
// counts bytes, not characters, so a name in a non-Latin script reaches it sooner.
std::string text(const Json& o, const char* key, std::size_t max, bool required) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) {
    if (required) throw BadRecord{std::string("missing ") + key};
    return {};
  }
  if (!it->is_string()) throw BadRecord{std::string(key) + " must be a text"};
  const auto& s = it->get_ref<const std::string&>();
  if (s.size() > max) throw BadRecord{std::string(key) + " is too long"};
  return s;
}

std::int64_t integer(const Json& v, const char* what, std::int64_t lo, std::int64_t hi) {
  if (!v.is_number_integer()) throw BadRecord{std::string(what) + " must be a whole number"};
  // The library keeps non-negative numbers as unsigned, and one above INT64_MAX would wrap when
  // read as signed: 18446744073709551615 would turn into -1 and pass as an event's content.
  // Comparing as unsigned first prevents that; it needs hi to be non-negative.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
    throw BadRecord{std::string(what) + " is out of range"};
  const auto n = v.get<std::int64_t>();
  if (n < lo || n > hi) throw BadRecord{std::string(what) + " is out of range"};
  return n;
}

// Accepts either case, which is why parseMatchRecord folds the digest and seed to lowercase
// afterwards.
bool isHex64(std::string_view s) { return fromHex(s, 32).has_value(); }

// Absence gives 0 without a look at lo, so this suits fields where 0 is within the range or means
// unset.
std::int64_t optionalInteger(const Json& o, const char* key, std::int64_t lo, std::int64_t hi) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return 0;
  return integer(*it, key, lo, hi);
}

// Null means the list is absent, which differs from an empty list only in that there is nothing to
// loop over. The pointer is into the parsed tree and lives as long as that does.
const Json* optionalList(const Json& o, const char* key, std::size_t max) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw BadRecord{std::string(key) + " must be a list"};
  if (it->size() > max) throw BadRecord{std::string(key) + " holds too many entries"};
  return &*it;
}

// A number with a fraction part, even 1.0, is not a whole number to the library and ends in the
// throw below. A text goes through text() again for its length limit.
RecordedContent contentOf(const Json& e) {
  auto it = e.find("content");
  if (it == e.end() || it->is_null()) return std::monostate{};
  if (it->is_number_integer()) {
    return static_cast<std::int32_t>(integer(*it, "content", INT32_MIN, INT32_MAX));
  }
  if (it->is_string()) return text(e, "content", kRecordContentMax, true);
  throw BadRecord{"an event's content must be nothing, a whole number or a text"};
}

// The refereed match around the dice, when the record holds it: every field bounded.
void parseMatch(const Json& j, MatchRecord& r) {
  r.mode = text(j, "mode", 16, false);
  if (!r.mode.empty() && r.mode != "Classic" && r.mode != "Master" && r.mode != "Quick")
    throw BadRecord{"mode must be Classic, Master or Quick"};
  // With four seats at most, seat numbers run 0 to 3.
  const auto seatMax = static_cast<std::int64_t>(kRecordSeatsMax) - 1;
  r.firstSeat = static_cast<int>(optionalInteger(j, "firstSeat", 0, seatMax));
  r.stake = optionalInteger(j, "stake", 0, kRecordStakeMax);
  r.currency = text(j, "currency", 8, false);
  if (!r.currency.empty() && r.currency != kCurrencyCoins && r.currency != kCurrencyCash)
    throw BadRecord{"currency must be coins or cash"};
  // Half of INT64_MAX as the limit means that two such values can be added without overflow.
  r.startedAt = optionalInteger(j, "startedAt", 0, INT64_MAX / 2);
  r.endedAt = optionalInteger(j, "endedAt", 0, INT64_MAX / 2);
  if (const Json* seats = optionalList(j, "seats", kRecordSeatsMax)) {
    for (const Json& s : *seats) {
      if (!s.is_object()) throw BadRecord{"a seat must be an object"};
      RecordedSeat seat;
      seat.seat = static_cast<int>(integer(field(s, "seat"), "seat", 0, seatMax));
      seat.id = text(s, "id", kRecordIdMax, true);
      seat.name = text(s, "name", kRecordNameMax, false);
      if (auto bot = s.find("bot"); bot != s.end() && !bot->is_null()) {
        if (!bot->is_boolean()) throw BadRecord{"bot must be true or false"};
        seat.bot = bot->get<bool>();
      }
      r.seats.push_back(std::move(seat));
    }
  }
  if (const Json* events = optionalList(j, "events", kRecordEventsMax)) {
    for (const Json& e : *events) {
      if (!e.is_object()) throw BadRecord{"an event must be an object"};
      RecordedEvent event;
      event.seq = integer(field(e, "seq"), "seq", 1, INT64_MAX / 2);
      event.at = optionalInteger(e, "at", 0, INT64_MAX / 2);
      event.code = static_cast<int>(integer(field(e, "code"), "code", 0, 255));
      event.content = contentOf(e);
      event.actor = static_cast<int>(optionalInteger(e, "actor", 0, INT32_MAX));
      // Sequence numbers must rise strictly, but gaps are fine: 3, 5, 9 passes while 3, 3 is
      // refused.
      if (!r.events.empty() && event.seq <= r.events.back().seq)
        throw BadRecord{"events must be in sequence order"};
      r.events.push_back(std::move(event));
    }
  }
  if (const Json* places = optionalList(j, "places", kRecordSeatsMax)) {
    for (const Json& p : *places) {
      if (!p.is_string() || p.get_ref<const std::string&>().size() > kRecordIdMax)
        throw BadRecord{"a place must be a seat id"};
      r.places.push_back(p.get<std::string>());
    }
  }
}

Json contentJson(const RecordedContent& content) {
  if (const auto* n = std::get_if<std::int32_t>(&content)) return *n;
  if (const auto* s = std::get_if<std::string>(&content)) return *s;
  return nullptr;
}

}  // namespace

// The size is tested before parsing, so an oversized text costs no tree. Fields are then read in a
// fixed order and the first one that fails decides the message.
std::variant<MatchRecord, std::string> parseMatchRecord(std::string_view text_) {
  if (text_.size() > kRecordCharsMax) return std::string("the record is too large");
  try {
    const Json j = Json::parse(text_, nullptr, /*allow_exceptions=*/true);
    if (!j.is_object()) return std::string("the record must be an object");
    MatchRecord r;
    r.room = text(j, "room", kRecordIdMax, false);
    r.match = text(j, "match", kRecordIdMax, false);
    r.digest = text(j, "digest", 64, true);
    r.seed = text(j, "seed", 64, true);
    // The limit of 64 in text() only caps the length; this check makes it exact.
    if (!isHex64(r.digest)) return std::string("digest must be 64 hex digits");
    if (!isHex64(r.seed)) return std::string("seed must be 64 hex digits");
    // verifyRolls compares the digest as text with the lowercase output of seedDigest, so
    // uppercase digits would fail a matching seed. Contributions need no folding because
    // isValidContribution takes lowercase only.
    for (std::string* hex : {&r.digest, &r.seed}) {
      for (char& c : *hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const Json& contributions = field(j, "contributions");
    if (!contributions.is_array() || contributions.size() > kContributionsMax)
      return std::string("contributions must be a list of at most 16");
    for (const Json& c : contributions) {
      if (!c.is_string() || !isValidContribution(c.get_ref<const std::string&>()))
        return std::string("a contribution must be 64 lowercase hex digits");
      r.contributions.push_back(c.get<std::string>());
    }
    if (auto it = j.find("playerTime"); it != j.end() && !it->is_null()) {
      if (!it->is_number()) return std::string("playerTime must be a number");
      const double t = it->get<double>();
      // The range is tested on the double, before the value is narrowed to a float.
      if (!std::isfinite(t) || t < 0 || t > 600) return std::string("playerTime is out of range");
      r.playerTime = static_cast<float>(t);
    }
    r.botScript = text(j, "bt", 4096, false);
    const Json& rolls = field(j, "rolls");
    if (!rolls.is_array() || rolls.size() > kRecordRollsMax)
      return std::string("rolls must be a list of at most 10000");
    for (const Json& roll : rolls) {
      if (!roll.is_object()) return std::string("a roll must be an object");
      RecordedRoll rr;
      rr.counter = integer(field(roll, "counter"), "counter", 1, INT64_MAX / 2);
      rr.seat = static_cast<int>(integer(field(roll, "seat"), "seat", 0, 15));
      rr.value = static_cast<int>(integer(field(roll, "value"), "value", 1, 6));
      r.rolls.push_back(rr);
    }
    parseMatch(j, r);
    return r;
  } catch (const BadRecord& bad) {
    return bad.why;
  } catch (const Json::exception&) {
    // Reached when the text does not parse, and also for errors the library raises while a value
    // is read.
    return std::string("the record is not valid JSON");
  }
}

std::string encodeMatchRecord(const MatchRecord& r) {
  Json rolls = Json::array();
  for (const RecordedRoll& roll : r.rolls) {
    rolls.push_back({{"counter", roll.counter}, {"seat", roll.seat}, {"value", roll.value}});
  }
  Json j = {{"room", r.room},     {"match", r.match},
            {"digest", r.digest}, {"seed", r.seed},
            {"contributions", r.contributions}, {"rolls", rolls}};
  // The turn time has a meaning only beside a bot script, so the two are written together or not
  // at all; without a script the reader leaves playerTime at 0.
  if (!r.botScript.empty()) {
    j["bt"] = r.botScript;
    j["playerTime"] = r.playerTime;
  }
  // The mode alone decides whether the match part is written: seats or events in a record with an
  // empty mode are dropped.
  if (r.hasMatch()) {
    Json seats = Json::array();
    for (const RecordedSeat& s : r.seats) {
      seats.push_back({{"seat", s.seat}, {"id", s.id}, {"name", s.name}, {"bot", s.bot}});
    }
    Json events = Json::array();
    for (const RecordedEvent& e : r.events) {
      events.push_back({{"seq", e.seq},
                        {"at", e.at},
                        {"code", e.code},
                        {"content", contentJson(e.content)},
                        {"actor", e.actor}});
    }
    j["mode"] = r.mode;
    j["firstSeat"] = r.firstSeat;
    j["stake"] = r.stake;
    j["currency"] = r.currency;
    j["startedAt"] = r.startedAt;
    j["endedAt"] = r.endedAt;
    j["seats"] = std::move(seats);
    j["events"] = std::move(events);
    j["places"] = r.places;
  }
  // Names and event texts come from players: a broken character is replaced, never thrown.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A seed that does not parse returns the default result, with digestMatches false. With three
// rolls of which the second is wrong, rollsVerified is 1, firstBadRoll holds the second and ok()
// is false; the third is not looked at.
RollCheck verifyRolls(const MatchRecord& record) {
  RollCheck check;
  const auto seed = seedFromHex(record.seed);
  if (!seed) return check;
  check.digestMatches = seedDigest(*seed) == record.digest;
  // Rolls recomputed from a seed that was not the one committed to would prove nothing, so the
  // check ends here.
  if (!check.digestMatches) return check;
  for (const RecordedRoll& roll : record.rolls) {
    // The value depends on the roll's own counter and on the contributions in their stored order,
    // so reordering that list breaks the check. The seat plays no part in it.
    if (rollValue(*seed, roll.counter, record.contributions) != roll.value) {
      check.firstBadRoll = roll;
      return check;
    }
    ++check.rollsVerified;
  }
  return check;
}

}  // namespace vn::protocol::dice
