// Wallet service throughput on a real SQLite file (WAL, full durability): a balance read,
// a stake deduction with its ledger row (both with the session check), and the game's
// client against the real server over loopback HTTP, its storage work on storage threads.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "protocol/BackendMessages.h"
#include "services/app/EmbeddedServer.h"
#include "services/app/Schema.h"
#include "services/common/Clock.h"
#include "services/common/Config.h"
#include "services/wallet/SqliteWalletStore.h"
#include "services/wallet/WalletService.h"
#include "wallet/WalletClient.h"

namespace {

using namespace vn;

std::filesystem::path MakeTempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vn-wallet-bench-XXXXXX").string();
  // mkdtemp writes the generated name over the X characters, so the string must be writable and
  // afterwards holds the path of the new directory.
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// The JSON contains quotes and braces, so it is percent-encoded before it becomes a form field.
// The escaped text belongs to curl and is released once copied.
std::string FormOf(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  std::string form = "Request=" + std::string(escaped);
  curl_free(escaped);
  return form;
}

// Calls the service directly, without HTTP, on a database in its own temporary directory. The
// constructor also credits the player, so a benchmark can begin deducting at once.
struct ServiceFixture {
  std::filesystem::path dir = MakeTempDir();
  std::shared_ptr<server::SqliteDatabase> db;
  std::unique_ptr<server::wallet::WalletService> service;
  ServiceFixture() {
    auto opened = server::SqliteDatabase::open(dir / server::kDatabaseFileName,
                                               server::serverMigrations(), 2);
    if (!opened) std::abort();
    db = std::move(opened.value());
    server::wallet::WalletConfig config;
    // One signed-in player, whose session check costs what a map look-up costs.
    config.sessionOwner = [](std::string_view ticket) -> std::optional<std::string> {
      // Send presents kTicket on each call, so these requests resolve to p1, the player named in
      // the forms.
      if (ticket != kTicket) return std::nullopt;
      return std::string("p1");
    };
    service = std::make_unique<server::wallet::WalletService>(
        std::make_shared<server::wallet::SqliteWalletStore>(db),
        std::make_shared<server::SystemClock>(), config);
    // A large opening balance, so that deductions of 1 per iteration don't use it up.
    Send(FormOf(
        R"({"methodName":"UpdateBalance","PlayerID":"p1","coinvalue":"1000000000000", "ispg":"0"})"));
  }
  nlohmann::json Send(const std::string& form) {
    return service->handleForm(form, kTicket, server::wallet::Endpoint::kWallet);
  }
  static constexpr std::string_view kTicket = "bench-ticket";
  ~ServiceFixture() {
    // The service's store shares ownership of the database, so both are let go before the
    // directory with its file is removed.
    service.reset();
    db.reset();
    std::filesystem::remove_all(dir);
  }
};

void BM_ServiceGetBalance(benchmark::State& state) {
  ServiceFixture f;
  // Built once outside the loop, so escaping is not timed, while decoding the form in the service
  // is.
  const std::string form = FormOf(R"({"methodName":"GetBalance","PlayerID":"p1"})");
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Send(form));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServiceGetBalance);

// Each iteration sends the same form and changes the stored balance, so unlike the balance read it
// includes the cost of a write.
void BM_ServiceDeductWallet(benchmark::State& state) {
  ServiceFixture f;
  const std::string form = FormOf(R"({"methodName":"DeductWallet","PlayerID":"p1","Amount":"1"})");
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Send(form));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServiceDeductWallet);

// One GetBalance exchange of the game's client with the real server, polled as a frame would.
void BM_ClientRoundTrip(benchmark::State& state) {
  std::filesystem::path dir = MakeTempDir();
  {
    // The server and the clients live in this inner block, so they are destroyed before the
    // directory is removed.
    server::EmbeddedServer server({.dataDir = dir, .threads = 2});
    if (server.start()) std::abort();
    net::HttpClient http;
    wallet::WalletClient client(http, {server.url() + "/wallet", server.url() + "/wallet/betting"},
                                [](std::string_view) {});
    // The wallet answers backend accounts only.
    namespace wire = protocol::backend;
    wire::LoginResult login;
    // The request only completes while Poll is called; the loop below runs until nothing is
    // pending, and login is filled by then.
    http.PostJson(
        server.url() + std::string(wire::kLoginWithCustomId),
        nlohmann::json(wire::LoginWithCustomIdRequest{"vornelle", "bench", true}).dump(),
        [&](net::HttpResult r) { login = nlohmann::json::parse(r.body).get<wire::LoginResult>(); });
    while (http.PendingCount() > 0) http.Poll();
    const std::string player = login.playFabId;
    // Captures login by reference, so the ticket is read when it is asked for.
    client.SetSessionTicketSource([&login] { return login.sessionTicket; });
    // Drained by the loop below before timing starts, so this exchange doesn't fall into the first
    // iteration.
    client.UpdateBalance(player, "1000", wallet::ExchangeOwner::Forever());
    while (http.PendingCount() > 0) http.Poll();
    for (auto _ : state) {
      // One request is in flight at a time, so an iteration measures a full round trip and not a
      // pipelined rate.
      bool done = false;
      client.GetWalletBalance(player, wallet::ExchangeOwner::Forever(),
                              [&](const wallet::BalanceReply& r) {
                                if (r.status != 0) std::abort();
                                done = true;
                              });
      while (!done) http.Poll();
    }
    state.SetItemsProcessed(state.iterations());
  }
  std::filesystem::remove_all(dir);
}
// Wall time counts the time the server's threads spend on a request, which this thread's CPU time
// would leave out.
BENCHMARK(BM_ClientRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
