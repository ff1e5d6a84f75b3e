/*
 * Turns JSON text into a value tree and reads single members out of it, reporting every mismatch
 * as nothing or a null pointer rather than by an exception. Callers parse first and then pass the
 * resulting object to the getters, which all look their member up through JsonMember and then
 * check its kind. ParseDecimal and JsonEscape stand apart and work on plain text.
 */
#include "platform/net/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vn::net {

std::optional<Json> ParseJson(std::string_view text) {
  int depth = 0;
  bool tooDeep = false;
  // The outermost object or array arrives with level 0 and counts as depth 1, so level 63 is
  // accepted and level 64 sets tooDeep. Returning false only discards values while parsing runs
  // on, which is why the flag is tested again after the parse.
  Json::parser_callback_t limitDepth = [&](int level, Json::parse_event_t event, Json&) {
    if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) {
      depth = level + 1;
      if (depth > kMaxJsonDepth) tooDeep = true;
    }
    return !tooDeep;
  };
  Json value = Json::parse(text.begin(), text.end(), limitDepth, /*allow_exceptions=*/false);
  if (tooDeep || value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<Json> ParseJsonObject(std::string_view text) {
  auto value = ParseJson(text);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

// The returned pointer refers into `object`, so it is valid only while that value lives unchanged.
const Json* JsonMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  return &*it;
}

std::optional<std::string> JsonString(const Json& object, std::string_view key) {
  const Json* member = JsonMember(object, key);
  if (!member || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

std::optional<std::int64_t> JsonInt(const Json& object, std::string_view key) {
  const Json* member = JsonMember(object, key);
  if (!member) return std::nullopt;
  // Unsigned values are tested first because is_number_integer() is true for them as well, and
  // 2^63 or more would otherwise be converted to a wrong signed number.
  if (member->is_number_unsigned()) {
    auto n = member->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(n);
  }
  if (member->is_number_integer()) return member->get<std::int64_t>();
  // A number such as 40.0 or 4e1 is stored as a double and still reads as 40, while 1.5 gives
  // nothing.
  if (member->is_number_float()) {
    double d = member->get<double>();
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<bool> JsonBool(const Json& object, std::string_view key) {
  const Json* member = JsonMember(object, key);
  if (!member || !member->is_boolean()) return std::nullopt;
  return member->get<bool>();
}

const Json* JsonArray(const Json& object, std::string_view key) {
  const Json* member = JsonMember(object, key);
  return member && member->is_array() ? member : nullptr;
}

const Json* JsonObject(const Json& object, std::string_view key) {
  const Json* member = JsonMember(object, key);
  return member && member->is_object() ? member : nullptr;
}

// "-" fails because no digits follow the sign, and "007" gives 7. A text of digits too long for 64
// bits passes the scan, but from_chars then reports it as out of range.
std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text.front() == '-' ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string JsonEscape(std::string_view text) {
  std::string quoted = Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
  // dump() puts one quotation mark at each end, so even an empty text yields two characters and
  // the subtraction cannot wrap.
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace vn::net
