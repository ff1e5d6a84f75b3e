#include "services/common/JsonApi.h"

#include "services/common/Limits.h"

namespace vn::server {

namespace {
struct TooDeep {};
}  // namespace

Failure badRequest(std::string message) {
  return Failure{http::status::bad_request, "invalid_request", std::move(message)};
}

std::variant<nlohmann::json, Failure> parseJsonBody(std::string_view body) {
  try {
    return nlohmann::json::parse(body,
                                 [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                                   if (depth > limits::kJsonDepthMax) throw TooDeep{};
                                   return true;
                                 });
  } catch (const TooDeep&) {
    return badRequest("The request is nested too deeply.");
  } catch (const nlohmann::json::exception&) {
    return badRequest("The request is not valid JSON.");
  }
}

HttpResponse answer(const HttpRequest& request, const Outcome& outcome) {
  if (const auto* f = std::get_if<Failure>(&outcome)) {
    return errorResponse(request, f->status, f->code, f->message);
  }
  return jsonResponse(request, http::status::ok, std::get<nlohmann::json>(outcome).dump());
}

std::string_view headerValue(const HttpRequest& request, std::string_view name) {
  auto it = request.find(boost::beast::string_view(name.data(), name.size()));
  if (it == request.end()) return {};
  auto v = it->value();
  return {v.data(), v.size()};
}

void registerExactAsync(Router& router, http::verb method, std::string path,
                        AsyncHttpHandler handler) {
  router.registerHttpAsync(
      method, path,
      [path, handler = std::move(handler)](const IncomingRequest& req, HttpReply done) {
        if (req.path != path) {
          done(errorResponse(req.http, http::status::not_found, "not_found",
                             "Nothing is served at this address."));
          return;
        }
        handler(req, std::move(done));
      });
}

void registerExact(Router& router, http::verb method, std::string path,
                   std::function<Outcome(const IncomingRequest&)> handler) {
  router.registerHttp(method, path,
                      [path, handler = std::move(handler)](const IncomingRequest& req) {
                        if (req.path != path) {
                          return errorResponse(req.http, http::status::not_found, "not_found",
                                               "Nothing is served at this address.");
                        }
                        return answer(req.http, handler(req));
                      });
}

}  // namespace vn::server

namespace vn::server {

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> queryParam(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) != name) continue;
    const std::string_view raw =
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 &&
          hexValue(raw[i + 2]) >= 0) {
        out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
        i += 2;
      } else {
        out += raw[i] == '+' ? ' ' : raw[i];
      }
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace vn::server
