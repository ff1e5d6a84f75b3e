#include "services/app/Services.h"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "services/app/PgSchema.h"
#include "services/app/Schema.h"
#include "services/backend/BackendService.h"
#include "services/backend/PgBackendStore.h"
#include "services/backend/PgSocialStore.h"
#include "services/backend/SocialService.h"
#include "services/backend/SqliteBackendStore.h"
#include "services/backend/SqliteSocialStore.h"
#include "services/backend/Validation.h"
#include "services/chat/ChatService.h"
#include "services/common/Limits.h"
#include "services/common/Secrets.h"
#include "services/common/WorkQueue.h"
#include "services/realtime/PgMatchStore.h"
#include "services/realtime/RealtimeService.h"
#include "services/realtime/SqliteMatchStore.h"
#include "services/wallet/PgWalletStore.h"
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

// Every store of the server, on one database.
struct Stores {
  std::shared_ptr<backend::BackendStore> accounts;
  std::shared_ptr<social::SocialStore> social;
  std::shared_ptr<wallet::WalletStore> wallet;
  std::shared_ptr<realtime::MatchStore> matches;
};

Result<Stores> openStores(ServiceContext& context) {
  // A connection for every thread that may hold one at once: request threads, storage
  // threads and password threads (which also run the wallet's storage).
  const int connections = context.threads + storageThreadCount() + limits::kPasswordThreads;
  if (!context.databaseUrl.empty()) {
    auto db = PostgresDatabase::open(context.databaseUrl, serverPostgresMigrations(), connections);
    if (!db) return db.error();
    std::shared_ptr<PostgresDatabase> database = std::move(db.value());
    return Stores{std::make_shared<backend::PgBackendStore>(database, context.durability),
                  std::make_shared<social::PgSocialStore>(database),
                  std::make_shared<wallet::PgWalletStore>(database),
                  std::make_shared<realtime::PgMatchStore>(database)};
  }
  // Every service keeps its tables in the one database file of the data directory.
  auto db = SqliteDatabase::open(context.dataDir / kDatabaseFileName, serverMigrations(),
                                 connections, context.durability);
  if (!db) return db.error();
  std::shared_ptr<SqliteDatabase> database = std::move(db.value());
  context.finishWrites = [weak = std::weak_ptr<SqliteDatabase>(database)] {
    if (auto d = weak.lock()) d->waitForWrites();
  };
  return Stores{std::make_shared<backend::SqliteBackendStore>(database),
                std::make_shared<social::SqliteSocialStore>(database),
                std::make_shared<wallet::SqliteWalletStore>(database),
                std::make_shared<realtime::SqliteMatchStore>(database)};
}

void installBackend(Router& router, ServiceContext& context, const Stores& stores) {
  const Failure busy{http::status::service_unavailable, "internal",
                     "The server is busy. Please try again."};
  const OffThreadWork work{
      std::make_shared<WorkQueue>(context.storage, limits::kStorageQueueMax, busy),
      std::make_shared<WorkQueue>(context.work, limits::kPasswordQueueMax, busy)};
  auto social = std::make_shared<social::SocialService>(stores.social, context.clock, work);
  social::SocialService::install(router, social);

  backend::BackendOptions options;
  options.loginsPerAddress.maxAttempts = context.loginAttemptsPerAddressPerMinute;
  auto service = std::make_shared<backend::BackendService>(stores.accounts, social, context.secret,
                                                           context.clock, options, work);
  backend::BackendService::install(router, service);
}

// Whose live backend session a ticket is: the wallet and "My matches" ask the account store.
std::function<std::optional<std::string>(std::string_view)> sessionOwnerOf(
    const Stores& stores, const ServiceContext& context) {
  return [accounts = stores.accounts,
          clock = context.clock](std::string_view ticket) -> std::optional<std::string> {
    if (!backend::isBearer(ticket)) return std::nullopt;
    auto session = accounts->findSession(secretHash(ticket), clock->nowSeconds());
    if (!session) return std::nullopt;
    return session->playFabId;
  };
}

// Finished matches go to the database on the storage threads, with each player's public
// name as his profile shows it to others.
realtime::MatchService matchServiceOf(const Stores& stores, ServiceContext& context) {
  realtime::MatchService service;
  service.keeping.store = stores.matches;
  service.keeping.storage = context.storage.get_executor();
  service.keeping.nameOf =
      [accounts = stores.accounts](const std::string& id) -> std::optional<std::string> {
    auto data = accounts->readUserData(id, backend::Visibility::PublicOnly);
    if (!data) return std::nullopt;
    auto name = data->find("PlayerName");
    if (name == data->end()) return std::nullopt;
    return name->second.value;
  };
  service.sessionOwner = sessionOwnerOf(stores, context);
  service.reads = std::make_shared<WorkQueue>(context.storage, limits::kStorageQueueMax,
                                              Failure{http::status::service_unavailable, "internal",
                                                      "The server is busy. Please try again."});
  return service;
}

// The wallet asks the account store whose session a ticket is.
std::shared_ptr<wallet::WalletService> installWallet(Router& router, ServiceContext& context,
                                                     const Stores& stores) {
  wallet::WalletConfig config;
  // The wallet protocol names players by their backend account id; the game proves who it
  // is with its backend session ticket.
  config.sessionOwner = sessionOwnerOf(stores, context);
  config.publicBaseUrl = context.publicUrl;
  auto service = std::make_shared<wallet::WalletService>(stores.wallet, context.clock, config);
  wallet::installWalletService(router, service, context.storage);
  return service;
}

wallet::Currency currencyOf(realtime::StakeCurrency c) {
  return c == realtime::StakeCurrency::Cash ? wallet::Currency::kCash : wallet::Currency::kCoin;
}

// A refereed match's prizes are paid on the storage threads, away from the room's.
realtime::MatchRecords::Settler settlerOf(std::shared_ptr<wallet::WalletService> wallet,
                                          boost::asio::thread_pool& storage) {
  return [wallet = std::move(wallet), &storage](const realtime::MatchResult& r) {
    boost::asio::post(storage, [wallet, m = wallet::RefereedMatch{r.room, r.match, r.stake,
                                                                   r.seats, r.places,
                                                                   currencyOf(r.currency)}] {
      wallet->settleMatch(m);
    });
  };
}

// A refereed match's stakes are taken on the storage threads too; the room hears who could
// not pay.
realtime::MatchRecords::Charger chargerOf(std::shared_ptr<wallet::WalletService> wallet,
                                          boost::asio::thread_pool& storage) {
  return [wallet = std::move(wallet), &storage](const realtime::MatchStart& s,
                                                realtime::MatchRecords::Unpaid unpaid) {
    boost::asio::post(storage, [wallet, unpaid = std::move(unpaid),
                                m = wallet::StartedMatch{s.room, s.match, s.stake,
                                                         currencyOf(s.currency), s.players}] {
      unpaid(wallet->chargeMatch(m));
    });
  };
}

}  // namespace

std::optional<Error> installServices(Router& router, ServiceContext& context) {
  auto stores = openStores(context);
  if (!stores) return stores.error();
  installHealth(router);
  installBackend(router, context, stores.value());
  auto wallet = installWallet(router, context, stores.value());
  // Rooms and events, then chat and presence: both accept the backend's realtime tokens.
  realtime::installRealtimeService(router, context.io, context.secret, context.clock,
                                   context.cluster, settlerOf(wallet, context.storage),
                                   matchServiceOf(stores.value(), context),
                                   chargerOf(wallet, context.storage));
  chat::installChatService(router, context.io, context.secret, context.clock, context.cluster);
  return std::nullopt;
}

}  // namespace vn::server
