// The plumbing every WebSocket service's codec shares: bounded parsing of one JSON object,
// the refusal a decoder throws, and the steps around a codec's own per-type reading and
// writing. Only codecs include this; the game and the services see typed messages.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "protocol/WireError.h"

namespace vn::protocol::codec {

using Json = nlohmann::json;

// What a request decoder throws to refuse a message; an empty one refuses a report.
struct Bad {
  WireError error;
};

[[noreturn]] inline void fail(std::string_view code, std::string message) {
  throw Bad{WireError{std::string(code), std::move(message)}};
}

// Parses without exceptions; nothing when the text is not one object or nests deeper
// than `depthMax`.
inline std::optional<Json> parseObject(std::string_view text, int depthMax) {
  bool tooDeep = false;
  Json::parser_callback_t depthCheck = [&tooDeep, depthMax](int depth, Json::parse_event_t,
                                                            Json&) {
    if (depth > depthMax) tooDeep = true;
    return !tooDeep;
  };
  Json j = Json::parse(text.begin(), text.end(), depthCheck, /*allow_exceptions=*/false);
  if (tooDeep || j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// The limits a request must keep before its type is read.
struct RequestBounds {
  std::size_t messageMax;
  int depthMax;
  std::string_view tooLarge;
  std::string_view malformed;
};

// `fromJson(object, type)` reads one request of the named type, or throws Bad.
template <class Request, class FromJson>
std::variant<Request, WireError> decodeRequest(std::string_view text, const RequestBounds& bounds,
                                               FromJson&& fromJson) {
  if (text.size() > bounds.messageMax) {
    return WireError{std::string(bounds.tooLarge), "the message is too large"};
  }
  auto j = parseObject(text, bounds.depthMax);
  if (!j) return WireError{std::string(bounds.malformed), "the message is not a JSON object"};
  try {
    auto type = j->find("type");
    if (type == j->end() || !type->is_string()) fail(bounds.malformed, "the message has no type");
    return fromJson(*j, type->template get_ref<const std::string&>());
  } catch (const Bad& bad) {
    return bad.error;
  } catch (const Json::exception&) {
    return WireError{std::string(bounds.malformed), "the message could not be read"};
  }
}

// `fromJson(object)` reads one report; nothing when it throws.
template <class Report, class FromJson>
std::optional<Report> decodeReport(std::string_view text, int depthMax, FromJson&& fromJson) {
  auto j = parseObject(text, depthMax);
  if (!j) return std::nullopt;
  try {
    return fromJson(*j);
  } catch (const Bad&) {
    return std::nullopt;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// One message as compact JSON; text that is not UTF-8 is replaced, never thrown on.
template <class ToJson, class Message>
std::string encode(const Message& message) {
  return std::visit(ToJson{}, message).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Printable ASCII without spaces, 1 to `max` characters.
inline bool isPrintableName(std::string_view name, std::size_t max) {
  if (name.empty() || name.size() > max) return false;
  for (unsigned char c : name) {
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

}  // namespace vn::protocol::codec
