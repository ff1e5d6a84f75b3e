#include "services/app/Services.h"

#include <nlohmann/json.hpp>

namespace vn::server {

namespace {
constexpr const char* kServerVersion = "0.1.0";
}

std::optional<Error> installServices(Router& router, ServiceContext& context) {
  (void)context;
  router.registerHttp(http::verb::get, "/health", [](const IncomingRequest& req) {
    if (req.path != "/health") {
      return errorResponse(req.http, http::status::not_found, "not_found",
                           "Nothing is served at this address.");
    }
    nlohmann::json body = {{"status", "ok"}, {"version", kServerVersion}};
    return jsonResponse(req.http, http::status::ok, body.dump());
  });
  return std::nullopt;
}

}  // namespace vn::server
