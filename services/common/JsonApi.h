// The edge of a JSON-over-HTTP service: a body is parsed with a depth limit and decoded
// into its typed request once; a handler answers either a result object or a Failure,
// which goes out as {"error":{"code","message"}} with its HTTP status.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "services/common/Router.h"

namespace vn::server {

struct Failure {
  http::status status;
  std::string code;
  std::string message;
};

using Outcome = std::variant<nlohmann::json, Failure>;

Failure badRequest(std::string message);

// Parses with nesting bounded by limits::kJsonDepthMax; invalid UTF-8 is refused too.
std::variant<nlohmann::json, Failure> parseJsonBody(std::string_view body);

template <class T>
std::variant<T, Failure> decodeBody(const IncomingRequest& request) {
  auto parsed = parseJsonBody(request.http.body());
  if (auto* f = std::get_if<Failure>(&parsed)) return *f;
  try {
    return std::get<nlohmann::json>(parsed).get<T>();
  } catch (const nlohmann::json::exception&) {
    return badRequest("The request is missing a field or has a field of the wrong type.");
  }
}

HttpResponse answer(const HttpRequest& request, const Outcome& outcome);

// The value of a request header, empty when absent.
std::string_view headerValue(const HttpRequest& request, std::string_view name);

// Registers a handler for exactly `path` (longer paths answer 404); the asynchronous
// form answers through `done`.
void registerExactAsync(Router& router, http::verb method, std::string path,
                        AsyncHttpHandler handler);

void registerExact(Router& router, http::verb method, std::string path,
                   std::function<Outcome(const IncomingRequest&)> handler);

}  // namespace vn::server

namespace vn::server {

// The first value of `name` in a query string, percent-decoded; nullopt when absent.
std::optional<std::string> queryParam(std::string_view query, std::string_view name);

}  // namespace vn::server
