#include "services/app/Services.h"

#include <nlohmann/json.hpp>

#include "services/backend/BackendService.h"
#include "services/backend/Schema.h"
#include "services/backend/SocialService.h"
#include "services/backend/SqliteBackendStore.h"
#include "services/backend/SqliteSocialStore.h"

namespace vn::server {

namespace {

constexpr const char* kServerVersion = "0.1.0";

void installHealth(Router& router) {
  router.registerHttp(http::verb::get, "/health", [](const IncomingRequest& req) {
    if (req.path != "/health") {
      return errorResponse(req.http, http::status::not_found, "not_found",
                           "Nothing is served at this address.");
    }
    nlohmann::json body = {{"status", "ok"}, {"version", kServerVersion}};
    return jsonResponse(req.http, http::status::ok, body.dump());
  });
}

std::optional<Error> installBackend(Router& router, ServiceContext& context) {
  auto db = SqliteDatabase::open(context.dataDir / backend::kDatabaseFileName,
                                 backend::migrations(), context.threads, context.durability);
  if (!db) return db.error();
  std::shared_ptr<SqliteDatabase> shared = std::move(db.value());

  auto social = std::make_shared<social::SocialService>(
      std::make_shared<social::SqliteSocialStore>(shared), context.clock);
  social::SocialService::install(router, social);

  backend::BackendOptions options;
  options.loginsPerAddress.maxAttempts = context.loginAttemptsPerAddressPerMinute;
  auto service = std::make_shared<backend::BackendService>(
      std::make_shared<backend::SqliteBackendStore>(shared), social, context.secret, context.clock,
      options);
  backend::BackendService::install(router, service);
  return std::nullopt;
}

}  // namespace

std::optional<Error> installServices(Router& router, ServiceContext& context) {
  installHealth(router);
  if (auto error = installBackend(router, context)) return error;
  return std::nullopt;
}

}  // namespace vn::server
