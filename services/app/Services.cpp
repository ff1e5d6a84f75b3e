#include "services/app/Services.h"

#include <nlohmann/json.hpp>

#include "services/chat/ChatService.h"
#include "services/realtime/RealtimeService.h"

namespace vn::server {

namespace {
constexpr const char* kServerVersion = "0.1.0";
}

std::optional<Error> installServices(Router& router, ServiceContext& context) {
  router.registerHttp(http::verb::get, "/health", [](const IncomingRequest& req) {
    if (req.path != "/health") {
      return errorResponse(req.http, http::status::not_found, "not_found",
                           "Nothing is served at this address.");
    }
    nlohmann::json body = {{"status", "ok"}, {"version", kServerVersion}};
    return jsonResponse(req.http, http::status::ok, body.dump());
  });

  // Rooms and events, then chat and presence: both accept the backend's realtime tokens.
  realtime::installRealtimeService(router, context.io, context.secret, context.clock);
  chat::installChatService(router, context.io, context.secret, context.clock);
  return std::nullopt;
}

}  // namespace vn::server
