#include "services/app/Services.h"

#include <nlohmann/json.hpp>

#include "services/app/Schema.h"
#include "services/wallet/WalletLimits.h"
#include "services/wallet/WalletService.h"

namespace vn::server {

namespace {
constexpr const char* kServerVersion = "0.1.0";
}

std::optional<Error> installServices(Router& router, ServiceContext& context) {
  auto db = SqliteDatabase::open(context.dataDir / kDatabaseFileName, serverMigrations(),
                                 wallet::limits::kDatabaseConnections);
  if (!db) return db.error();
  std::shared_ptr<SqliteDatabase> database = std::move(db.value());
  wallet::installWalletService(router, std::make_shared<wallet::WalletService>(
                                           database, context.clock, wallet::WalletConfig{}));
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
