// The edge of a JSON-over-HTTP service: a body is parsed with a depth limit and decoded
// into its typed request once; a handler answers either a result object or a Failure,
// which goes out as {"error":{"code","message"}} with its HTTP status.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/common/Limits.h"
#include "services/common/Router.h"

namespace vn::server {

struct Failure {
  http::status status;
  std::string code;
  std::string message;
};

using Outcome = std::variant<nlohmann::json, Failure>;

Failure badRequest(std::string message);
// The answer to a request object missing a field or with a field of the wrong type.
Failure wrongFieldFailure();

// Parses with nesting bounded by limits::kJsonDepthMax; invalid UTF-8 is refused too.
std::variant<nlohmann::json, Failure> parseJsonBody(std::string_view body);

template <class T>
std::variant<T, Failure> decodeBody(const IncomingRequest& request) {
  auto parsed = parseJsonBody(request.http.body());
  if (auto* f = std::get_if<Failure>(&parsed)) return *f;
  try {
    return std::get<nlohmann::json>(parsed).get<T>();
  } catch (const nlohmann::json::exception&) {
    return wrongFieldFailure();
  }
}

// One member of a request object read without building a tree: a scalar, an object whose
// values are all strings, an array of strings, or (kind Other) any other value, kept only
// as its kind.
struct FlatValue {
  enum class Kind {
    Null,
    Bool,
    Integer,
    Unsigned,
    Float,
    String,
    StringObject,
    StringArray,
    Other
  };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  std::string text;
  std::map<std::string, std::string> strings;  // StringObject: a later duplicate key wins
  std::vector<std::string> items;              // StringArray
};

// The top-level members of a request text. As in a parsed tree, a later member of the same
// name replaces an earlier one.
struct FlatObject {
  bool isObject = false;  // false: the text is one valid JSON value, but not an object
  std::map<std::string, FlatValue, std::less<>> members;
  const FlatValue* find(std::string_view name) const;
};

// Why a text could not be read as one JSON value.
enum class FlatError { kMalformed, kTooDeep };
// The answer parseJsonBody gives for the same fault.
Failure flatBodyFailure(FlatError error);

// Reads `text` through the parser's event interface: the same grammar, UTF-8 check and
// nesting rule as parseJsonBody (with `depthMax`; nullopt: nesting is not bounded here),
// but no tree is built, and nothing below a member's first level is kept.
std::variant<FlatObject, FlatError> readFlatObject(std::string_view text,
                                                   std::optional<int> depthMax);

// The typed field reads of a flat request, each answering false for a missing field or a
// field of the wrong kind, as the tree-based reading would refuse it. An optional field
// that is absent or null keeps `out` as it was.
bool readRequiredText(const FlatObject& o, std::string_view name, std::string& out);
bool readOptionalText(const FlatObject& o, std::string_view name, std::string& out);
bool readOptionalBool(const FlatObject& o, std::string_view name, bool& out);
bool readOptionalTextMap(const FlatObject& o, std::string_view name,
                         std::map<std::string, std::string>& out);
bool readOptionalTextList(const FlatObject& o, std::string_view name,
                          std::vector<std::string>& out);

// decodeBody for a request type with a flat reader `readFlat(const FlatObject&, T&)`
// (found by argument-dependent lookup): the same answers, without a full tree.
template <class T>
std::variant<T, Failure> decodeFlatBody(const IncomingRequest& request);

HttpResponse answer(const HttpRequest& request, const Outcome& outcome);

// The value of a request header, empty when absent.
std::string_view headerValue(const HttpRequest& request, std::string_view name);

// Registers a handler for exactly `path` (longer paths answer 404); the asynchronous
// form answers through `done`.
void registerExactAsync(Router& router, http::verb method, std::string path,
                        AsyncHttpHandler handler);

void registerExact(Router& router, http::verb method, std::string path,
                   std::function<Outcome(const IncomingRequest&)> handler);

template <class T>
std::variant<T, Failure> decodeFlatBody(const IncomingRequest& request) {
  auto read = readFlatObject(request.http.body(), limits::kJsonDepthMax);
  if (auto* e = std::get_if<FlatError>(&read)) return flatBodyFailure(*e);
  const FlatObject& o = std::get<FlatObject>(read);
  T out;
  if (!o.isObject || !readFlat(o, out)) return wrongFieldFailure();
  return out;
}

}  // namespace vn::server

namespace vn::server {

// The first value of `name` in a query string, percent-decoded; nullopt when absent.
std::optional<std::string> queryParam(std::string_view query, std::string_view name);

}  // namespace vn::server
