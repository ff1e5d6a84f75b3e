/*
 * Picks the handler for a request by scanning flat lists of registered routes, and builds the JSON
 * answers for requests that none fits. route() runs asynchronous routes itself and passes
 * everything else to handle(); both choose through find(). Lookups return pointers into the
 * vectors that registration appends to, so registering must be finished before the first lookup.
 */
#include "services/common/Router.h"

#include <nlohmann/json.hpp>

#include "services/common/Log.h"

namespace vn::server {

namespace {
bool prefixMatches(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix)) return false;
  // "/backend" matches "/backend" and "/backend/x", not "/backendx".
  return path.size() == prefix.size() || prefix.ends_with('/') || path[prefix.size()] == '/';
}
}  // namespace

void Router::registerHttp(http::verb method, std::string pathPrefix, HttpHandler handler) {
  // Just one of the two handler slots is filled; the empty one tells handle() and route() which
  // kind of route this is.
  http_.push_back({method, std::move(pathPrefix), std::move(handler), nullptr});
}

void Router::registerHttpAsync(http::verb method, std::string pathPrefix,
                               AsyncHttpHandler handler) {
  http_.push_back({method, std::move(pathPrefix), nullptr, std::move(handler)});
}

void Router::registerWebSocket(std::string path, WebSocketFactory factory) {
  webSockets_.push_back({std::move(path), std::move(factory)});
}

const Router::HttpRoute* Router::find(const IncomingRequest& request, bool& pathKnown) const {
  const HttpRoute* best = nullptr;
  pathKnown = false;
  for (const HttpRoute& route : http_) {
    if (!prefixMatches(request.path, route.prefix)) continue;
    // Set before the method is compared, so a path registered only for other methods yields 405
    // instead of 404.
    pathKnown = true;
    if (route.method != request.http.method()) continue;
    // Only routes of the right method compete: with GET "/a" and POST "/a/b", a GET of "/a/b" goes
    // to "/a". On equal length the earlier registration stays.
    if (!best || route.prefix.size() > best->prefix.size()) best = &route;
  }
  return best;
}

HttpResponse Router::unrouted(const IncomingRequest& request, bool pathKnown) {
  return pathKnown ? errorResponse(request.http, http::status::method_not_allowed,
                                   "method_not_allowed", "This method is not allowed here.")
                   : errorResponse(request.http, http::status::not_found, "not_found",
                                   "Nothing is served at this address.");
}

namespace {
HttpResponse failed(const IncomingRequest& request, const std::exception& e) {
  // The exception text goes to the log only; the client gets a fixed message.
  serverLog().error("handler for {} failed: {}", request.path, e.what());
  return errorResponse(request.http, http::status::internal_server_error, "internal",
                       "The server could not complete the request.");
}
}  // namespace

HttpResponse Router::handle(const IncomingRequest& request) const {
  bool pathKnown = false;
  const HttpRoute* best = find(request, pathKnown);
  if (!best) return unrouted(request, pathKnown);
  if (!best->handler) {
    return errorResponse(request.http, http::status::internal_server_error, "internal",
                         "This address answers only asynchronously.");
  }
  try {
    return best->handler(request);
  } catch (const std::exception& e) {
    return failed(request, e);
  }
}

void Router::route(const IncomingRequest& request, HttpReply done) const {
  bool pathKnown = false;
  const HttpRoute* best = find(request, pathKnown);
  if (!best || !best->asyncHandler) {
    // handle() repeats the lookup and turns a throw into a 500, so `done` runs on this thread
    // before route() returns.
    done(handle(request));
    return;
  }
  try {
    best->asyncHandler(request, std::move(done));
  } catch (const std::exception& e) {
    // Only reached when the handler threw before taking `done` over.
    serverLog().error("handler for {} failed: {}", request.path, e.what());
  }
}

const WebSocketFactory* Router::findWebSocket(std::string_view path) const {
  for (const WebSocketRoute& route : webSockets_) {
    if (route.path == path) return &route.factory;
  }
  return nullptr;
}

HttpResponse jsonResponse(const HttpRequest& request, http::status status, std::string body) {
  HttpResponse res{status, request.version()};
  res.set(http::field::server, "vornelle-server");
  res.set(http::field::content_type, "application/json");
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(request.keep_alive());
  res.body() = std::move(body);
  // Must follow the body assignment, since it derives Content-Length from the body's size.
  res.prepare_payload();
  return res;
}

HttpResponse errorResponse(const HttpRequest& request, http::status status, std::string_view code,
                           std::string_view message) {
  nlohmann::json body = {{"error", {{"code", code}, {"message", message}}}};
  // dump() throws on text that is not valid UTF-8, so `code` and `message` must be UTF-8.
  return jsonResponse(request, status, body.dump());
}

std::pair<std::string_view, std::string_view> splitTarget(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {target, {}};
  // Only the first '?' splits: "/a?b=1?c" gives "/a" and "b=1?c". Both views point into the
  // caller's buffer.
  return {target.substr(0, q), target.substr(q + 1)};
}

}  // namespace vn::server
