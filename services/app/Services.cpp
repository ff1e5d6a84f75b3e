#include "services/app/Services.h"

#include <nlohmann/json.hpp>

#include "services/app/Schema.h"
#include "services/backend/BackendService.h"
#include "services/backend/SocialService.h"
#include "services/backend/SqliteBackendStore.h"
#include "services/backend/SqliteSocialStore.h"
#include "services/backend/Validation.h"
#include "services/chat/ChatService.h"
#include "services/common/Limits.h"
#include "services/common/Secrets.h"
#include "services/common/WorkQueue.h"
#include "services/realtime/RealtimeService.h"
#include "services/wallet/SqliteWalletStore.h"
#include "services/wallet/WalletService.h"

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

// Returns the account store, which the wallet asks whose session a ticket is.
std::shared_ptr<backend::SqliteBackendStore> installBackend(
    Router& router, ServiceContext& context, const std::shared_ptr<SqliteDatabase>& database) {
  const Failure busy{http::status::service_unavailable, "internal",
                     "The server is busy. Please try again."};
  const OffThreadWork work{
      std::make_shared<WorkQueue>(context.storage, limits::kStorageQueueMax, busy),
      std::make_shared<WorkQueue>(context.work, limits::kPasswordQueueMax, busy)};
  auto social = std::make_shared<social::SocialService>(
      std::make_shared<social::SqliteSocialStore>(database), context.clock, work);
  social::SocialService::install(router, social);

  backend::BackendOptions options;
  options.loginsPerAddress.maxAttempts = context.loginAttemptsPerAddressPerMinute;
  auto store = std::make_shared<backend::SqliteBackendStore>(database);
  auto service = std::make_shared<backend::BackendService>(store, social, context.secret,
                                                           context.clock, options, work);
  backend::BackendService::install(router, service);
  return store;
}

void installWallet(Router& router, ServiceContext& context,
                   const std::shared_ptr<SqliteDatabase>& database,
                   std::shared_ptr<backend::SqliteBackendStore> accounts) {
  wallet::WalletConfig config;
  // The wallet protocol names players by their backend account id; the game proves who it
  // is with its backend session ticket.
  config.sessionOwner = [accounts = std::move(accounts), clock = context.clock](
                            std::string_view ticket) -> std::optional<std::string> {
    if (!backend::isBearer(ticket)) return std::nullopt;
    auto session = accounts->findSession(secretHash(ticket), clock->nowSeconds());
    if (!session) return std::nullopt;
    return session->playFabId;
  };
  config.publicBaseUrl = context.publicUrl;
  wallet::installWalletService(
      router,
      std::make_shared<wallet::WalletService>(std::make_shared<wallet::SqliteWalletStore>(database),
                                              context.clock, config),
      context.storage);
}

}  // namespace

std::optional<Error> installServices(Router& router, ServiceContext& context) {
  // Every service keeps its tables in the one database file of the data directory.
  // A connection for every thread that may hold one at once: request threads, storage
  // threads (which also run the wallet's storage) and password threads.
  auto db = SqliteDatabase::open(
      context.dataDir / kDatabaseFileName, serverMigrations(),
      context.threads + limits::kStorageThreads + limits::kPasswordThreads, context.durability);
  if (!db) return db.error();
  std::shared_ptr<SqliteDatabase> database = std::move(db.value());
  installHealth(router);
  installWallet(router, context, database, installBackend(router, context, database));
  // Rooms and events, then chat and presence: both accept the backend's realtime tokens.
  realtime::installRealtimeService(router, context.io, context.secret, context.clock);
  chat::installChatService(router, context.io, context.secret, context.clock);
  return std::nullopt;
}

}  // namespace vn::server
