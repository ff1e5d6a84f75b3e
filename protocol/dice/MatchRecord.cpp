#include "protocol/dice/MatchRecord.h"

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "protocol/dice/DiceProof.h"

namespace vn::protocol::dice {

namespace {

using Json = nlohmann::json;

struct BadRecord {
  std::string why;
};

const Json& field(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end()) throw BadRecord{std::string("missing ") + key};
  return *it;
}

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
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
    throw BadRecord{std::string(what) + " is out of range"};
  const auto n = v.get<std::int64_t>();
  if (n < lo || n > hi) throw BadRecord{std::string(what) + " is out of range"};
  return n;
}

bool isHex64(std::string_view s) { return fromHex(s, 32).has_value(); }

}  // namespace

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
    if (!isHex64(r.digest)) return std::string("digest must be 64 hex digits");
    if (!isHex64(r.seed)) return std::string("seed must be 64 hex digits");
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
    return r;
  } catch (const BadRecord& bad) {
    return bad.why;
  } catch (const Json::exception&) {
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
  if (!r.botScript.empty()) {
    j["bt"] = r.botScript;
    j["playerTime"] = r.playerTime;
  }
  return j.dump();
}

RollCheck verifyRolls(const MatchRecord& record) {
  RollCheck check;
  const auto seed = seedFromHex(record.seed);
  if (!seed) return check;
  check.digestMatches = seedDigest(*seed) == record.digest;
  if (!check.digestMatches) return check;
  for (const RecordedRoll& roll : record.rolls) {
    if (rollValue(*seed, roll.counter, record.contributions) != roll.value) {
      check.firstBadRoll = roll;
      return check;
    }
    ++check.rollsVerified;
  }
  return check;
}

}  // namespace vn::protocol::dice
