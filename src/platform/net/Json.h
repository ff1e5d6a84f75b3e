#pragma once
// Safe reading of untrusted JSON: parsing that never throws, and getters that answer
// nothing instead of throwing when a member is missing or of another kind.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vn::net {

using Json = nlohmann::json;

// Nesting deeper than this is refused while parsing, so a hostile text cannot exhaust the
// stack of the code that walks it.
inline constexpr int kMaxJsonDepth = 64;

// The parsed value, or nothing when `text` is not one complete JSON value.
std::optional<Json> ParseJson(std::string_view text);
// As ParseJson, and nothing unless the value is an object.
std::optional<Json> ParseJsonObject(std::string_view text);

// Members of an object; nothing when `object` is not an object, the member is absent or of
// another kind. Numbers read as integers only when they are whole and in range.
const Json* JsonMember(const Json& object, std::string_view key);
std::optional<std::string> JsonString(const Json& object, std::string_view key);
std::optional<std::int64_t> JsonInt(const Json& object, std::string_view key);
std::optional<bool> JsonBool(const Json& object, std::string_view key);
const Json* JsonArray(const Json& object, std::string_view key);
const Json* JsonObject(const Json& object, std::string_view key);

// A whole decimal number written as text ("-12", "40"), nothing for anything else.
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// `text` as the contents of a JSON string (without the surrounding quotation marks), with
// the standard escapes; bytes that are not UTF-8 become U+FFFD instead of failing.
std::string JsonEscape(std::string_view text);

}  // namespace vn::net
