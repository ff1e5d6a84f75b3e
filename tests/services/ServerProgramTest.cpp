// The real vornelle-server program: its `listening` line, /health, and a clean exit on
// SIGTERM and SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "TestClient.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RedisServer.h"

namespace vn::server {
namespace {

TEST(ServerProgram, PrintsListeningServesHealthAndStopsCleanlyOnSignal) {
  for (int sig : {SIGTERM, SIGINT}) {
    test::TempDir dir;
    test::ServerProcess server(dir.path());
    ASSERT_NE(server.port(), 0) << "first line: " << server.firstLine();
    EXPECT_EQ(server.firstLine(), "listening 127.0.0.1:" + std::to_string(server.port()) + "\n");

    auto reply = test::request(server.port(), test::http::verb::get, "/health");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);

    server.signal(sig);
    EXPECT_EQ(server.waitForExit(), 0) << "signal " << sig;
    EXPECT_EQ(server.firstLine().find('\n'), server.firstLine().size() - 1)
        << "stdout carries only the listening line";
  }
}

}  // namespace
}  // namespace vn::server

namespace vn::server {
namespace {

using nlohmann::json;

std::optional<json> postJson(test::Connection& c, const std::string& path, const json& body,
                             const std::string& ticket = {}) {
  auto reply = c.send(test::http::verb::post, path, body.dump(), ticket);
  if (!reply || reply->status != 200) return std::nullopt;
  return json::parse(reply->body, nullptr, false);
}

enum class Storage { kSqliteFile, kPostgres };

// The server's flags that put its stores on `storage`; empty for the SQLite default.
class ServerStorage : public ::testing::TestWithParam<Storage> {
 protected:
  void SetUp() override {
    if (GetParam() == Storage::kSqliteFile) return;
    std::string error;
    vn::test::PostgresServer* postgres = vn::test::SharedPostgres(&error);
    ASSERT_NE(postgres, nullptr) << error;
    database_ = postgres->CreateDatabase();
    // The private server trusts every local connection, so any password opens it; the
    // server must still keep it out of its log.
    database_.insert(database_.find('@'), ":" + std::string(kPassword));
  }
  std::vector<std::string> flags() const {
    if (database_.empty()) return {};
    return {"--database", database_};
  }

  static constexpr std::string_view kPassword = "pw-never-logged-7Qx";
  std::string database_;
};

std::string storageName(const ::testing::TestParamInfo<Storage>& info) {
  return info.param == Storage::kSqliteFile ? "SqliteFile" : "Postgres";
}

// Writes and new guests' logins keep going while the server is killed; after a restart on
// the same data, every write that was answered is there (a later, unanswered one may be
// there too), and every answered login still has its account and its session.
TEST_P(ServerStorage, KillDuringWritesLosesNoAcknowledgedWrite) {
  test::TempDir dir;
  const json login = {{"titleId", "A1B2C"}, {"customId", "kill-device"}, {"createAccount", true}};
  constexpr int kKeys = 40;
  std::vector<int> lastAcked(kKeys, -1);
  std::string playFabId;
  struct AnsweredLogin {
    std::string customId, playFabId, ticket;
  };
  std::vector<AnsweredLogin> logins;
  {
    test::ServerProcess server(dir.path(), flags());
    ASSERT_NE(server.port(), 0);
    test::Connection c(server.port());
    auto session = postJson(c, "/backend/LoginWithCustomId", login);
    ASSERT_TRUE(session);
    playFabId = (*session)["playFabId"];
    const std::string ticket = (*session)["sessionTicket"];

    std::mutex mutex;
    std::condition_variable progressed;
    int acked = 0;
    std::thread writer([&] {
      test::Connection w(server.port());
      for (int i = 0;; ++i) {
        const int key = i % kKeys;
        auto r = postJson(
            w, "/backend/UpdateUserData",
            {{"data",
              {{"K" + std::to_string(key), std::to_string(i)}, {"Last", std::to_string(i)}}}},
            ticket);
        if (!r) break;  // the server is gone
        std::lock_guard lock(mutex);
        lastAcked[key] = i;
        ++acked;
        progressed.notify_all();
      }
    });
    std::thread guests([&] {
      test::Connection g(server.port());
      for (int i = 0;; ++i) {
        const std::string customId = "kill-guest-" + std::to_string(i);
        auto r = postJson(g, "/backend/LoginWithCustomId",
                          {{"titleId", "A1B2C"}, {"customId", customId}, {"createAccount", true}});
        if (!r) break;  // the server is gone
        std::lock_guard lock(mutex);
        logins.push_back({customId, (*r)["playFabId"], (*r)["sessionTicket"]});
      }
    });
    bool wroteEnough = false;
    {
      std::unique_lock lock(mutex);
      wroteEnough =
          progressed.wait_for(lock, std::chrono::seconds(60), [&] { return acked >= 200; });
    }
    // Killed whatever happened, so that both clients end and the test can report.
    server.signal(SIGKILL);
    writer.join();
    guests.join();
    ASSERT_TRUE(wroteEnough);
    EXPECT_EQ(server.waitForExit(), 128 + SIGKILL);
  }

  test::ServerProcess restarted(dir.path(), flags());
  ASSERT_NE(restarted.port(), 0);
  test::Connection c(restarted.port());
  auto session = postJson(c, "/backend/LoginWithCustomId", login);
  ASSERT_TRUE(session);
  EXPECT_EQ((*session)["playFabId"], playFabId);
  auto data = postJson(c, "/backend/GetUserData", json::object(), (*session)["sessionTicket"]);
  ASSERT_TRUE(data);
  for (int key = 0; key < kKeys; ++key) {
    const auto& record = (*data)["data"]["K" + std::to_string(key)];
    ASSERT_TRUE(record.is_object()) << key;
    EXPECT_GE(std::stoi(record["value"].get<std::string>()), lastAcked[key]) << key;
  }
  ASSERT_FALSE(logins.empty());
  for (const AnsweredLogin& l : logins) {
    auto again =
        postJson(c, "/backend/LoginWithCustomId",
                 {{"titleId", "A1B2C"}, {"customId", l.customId}, {"createAccount", false}});
    ASSERT_TRUE(again) << l.customId;
    EXPECT_EQ((*again)["playFabId"], l.playFabId) << l.customId;
    auto own = postJson(c, "/backend/GetUserData", json::object(), l.ticket);
    ASSERT_TRUE(own) << l.customId << ": its session did not survive";
    EXPECT_EQ((*own)["playFabId"], l.playFabId);
  }
}

// Two nodes on one database serve the same accounts: what one writes, the other reads, and
// neither writes the database password into its log.
class ServerOnPostgres : public ServerStorage {};

TEST_P(ServerOnPostgres, TwoNodesOnOneDatabaseShareAccounts) {
  test::TempDir dir;
  const auto log = dir.path() / "nodes.log";
  test::ServerProcess a(dir.Sub("a"), flags(), log);
  test::ServerProcess b(dir.Sub("b"), flags(), log);
  ASSERT_NE(a.port(), 0);
  ASSERT_NE(b.port(), 0);
  const json login = {{"titleId", "A1B2C"}, {"customId", "shared-device"}, {"createAccount", true}};
  test::Connection toA(a.port());
  test::Connection toB(b.port());
  auto onA = postJson(toA, "/backend/LoginWithCustomId", login);
  ASSERT_TRUE(onA);
  auto written = postJson(toA, "/backend/UpdateUserData", {{"data", {{"Coins", "250"}}}},
                          (*onA)["sessionTicket"]);
  ASSERT_TRUE(written);
  auto onB = postJson(toB, "/backend/LoginWithCustomId", login);
  ASSERT_TRUE(onB);
  EXPECT_EQ((*onB)["playFabId"], (*onA)["playFabId"]);
  EXPECT_EQ((*onB)["newlyCreated"], false);
  auto read = postJson(toB, "/backend/GetUserData", json::object(), (*onB)["sessionTicket"]);
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["data"]["Coins"]["value"], "250");

  a.signal(SIGTERM);
  b.signal(SIGTERM);
  EXPECT_EQ(a.waitForExit(), 0);
  EXPECT_EQ(b.waitForExit(), 0);
  std::ifstream in(log);
  const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("storage: postgresql://"), std::string::npos) << lines;
  EXPECT_EQ(lines.find(kPassword), std::string::npos) << lines;
}

// The wallet's answer to one request, sent as the game sends it (a form with the request
// text), or nothing when the node did not answer.
std::optional<json> walletRequest(test::Connection& c, const json& request,
                                  const std::string& ticket) {
  std::string form = "Request=";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char ch : request.dump()) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.') {
      form += static_cast<char>(ch);
    } else {
      form += '%';
      form += kHex[ch >> 4];
      form += kHex[ch & 15];
    }
  }
  auto reply = c.send(test::http::verb::post, "/wallet", form, ticket);
  if (!reply || reply->status != 200) return std::nullopt;
  return json::parse(reply->body, nullptr, false);
}

// Two nodes of one deployment write one player's wallet at once; one node is killed in the
// middle. Every answered write is in the balance, at most the one unanswered write besides,
// and a top-up confirmed on both nodes (and again after the kill) is credited once.
TEST_P(ServerOnPostgres, KillOfANodeDuringWalletWritesLosesNothingAndCreditsNothingTwice) {
  std::string error;
  auto redis = vn::test::RedisServer::Start(&error);
  ASSERT_NE(redis, nullptr) << error;
  auto nodeFlags = flags();
  nodeFlags.insert(nodeFlags.end(), {"--redis", redis->url()});
  test::TempDir dir;
  auto a = std::make_unique<test::ServerProcess>(dir.Sub("a"), nodeFlags);
  test::ServerProcess b(dir.Sub("b"), nodeFlags);
  ASSERT_NE(a->port(), 0);
  ASSERT_NE(b.port(), 0);
  const json login = {{"titleId", "A1B2C"}, {"customId", "wallet-kill"}, {"createAccount", true}};
  test::Connection toA(a->port());
  test::Connection toB(b.port());
  auto session = postJson(toA, "/backend/LoginWithCustomId", login);
  ASSERT_TRUE(session);
  const std::string player = (*session)["playFabId"];
  const std::string ticket = (*session)["sessionTicket"];
  auto created = walletRequest(toA,
                               {{"methodName", "CreateNewUser"},
                                {"PlayerID", player},
                                {"Name", "Kim"},
                                {"Cash", "0"},
                                {"Is_Social", "false"},
                                {"SocialID", ""}},
                               ticket);
  ASSERT_TRUE(created);
  ASSERT_EQ((*created)["status"], 0) << created->dump();
  auto topUp = walletRequest(
      toA,
      {{"methodName", "UpdateBalance"}, {"PlayerID", player}, {"coinvalue", "50"}, {"ispg", "1"}},
      ticket);
  ASSERT_TRUE(topUp);
  const std::string payUrl = (*topUp)["PaymentUrl"];
  const std::string payPath = payUrl.substr(payUrl.find("/wallet/pay/"));
  for (test::Connection* c : {&toB, &toA}) {
    auto paid = c->send(test::http::verb::post, payPath, "", "");
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->status, 200);
  }

  // Each writer claims one coin a request (a withdrawal, the player's own spending) on its
  // node until that node is gone (A) or it has gone on past the kill (B).
  std::mutex mutex;
  std::condition_variable progressed;
  int ackedA = 0, ackedB = 0;
  bool killed = false;
  auto writer = [&](std::uint16_t port, int& acked, bool stopsAfterKill) {
    test::Connection w(port);
    int afterKill = 0;
    for (;;) {
      auto r = walletRequest(
          w, {{"methodName", "WithdrawalRequest"}, {"PlayerID", player}, {"Amount", "1"}},
          ticket);
      if (!r) return;  // the node is gone
      std::lock_guard lock(mutex);
      if ((*r)["status"] == 0) ++acked;
      progressed.notify_all();
      if (stopsAfterKill && killed && ++afterKill >= 50) return;
    }
  };
  std::thread writerA(writer, a->port(), std::ref(ackedA), false);
  std::thread writerB(writer, b.port(), std::ref(ackedB), true);
  {
    std::unique_lock lock(mutex);
    // Not asserted: the node goes down and the writers end either way.
    EXPECT_TRUE(progressed.wait_for(lock, std::chrono::seconds(60),
                                    [&] { return ackedA >= 100 && ackedB >= 100; }));
  }
  a->signal(SIGKILL);
  {
    std::lock_guard lock(mutex);
    killed = true;
  }
  writerA.join();
  writerB.join();
  EXPECT_EQ(a->waitForExit(), 128 + SIGKILL);
  a.reset();

  // Confirming the payment again credits nothing either.
  auto again = toB.send(test::http::verb::post, payPath, "", "");
  ASSERT_TRUE(again);
  auto balanceOn = [&](test::Connection& c) -> std::int64_t {
    auto r = walletRequest(c, {{"methodName", "GetBalance"}, {"PlayerID", player}}, ticket);
    if (!r || !r->contains("Balance")) return -1;
    return std::stoll((*r)["Balance"].get<std::string>());
  };
  // What is left to claim: a claim of `amount` is refused (3) beyond it, answered (0) within.
  auto claim = [&](test::Connection& c, std::int64_t amount) -> int {
    auto r = walletRequest(c,
                           {{"methodName", "WithdrawalRequest"}, {"PlayerID", player},
                            {"Amount", std::to_string(amount)}},
                           ticket);
    return r ? (*r)["status"].get<int>() : -1;
  };
  EXPECT_EQ(balanceOn(toB), 15000 + 50) << "the top-up credited once";
  // Answered claims left `expected`; the one A did not answer may have been written too.
  const std::int64_t expected = 15000 + 50 - ackedA - ackedB;
  EXPECT_EQ(claim(toB, expected + 1), 3) << "an answered claim was lost";
  EXPECT_EQ(claim(toB, expected - 1), 0) << "a claim was written that nobody made";
  test::ServerProcess restarted(dir.Sub("a"), nodeFlags);
  ASSERT_NE(restarted.port(), 0);
  test::Connection toRestarted(restarted.port());
  EXPECT_EQ(balanceOn(toRestarted), 15000 + 50);
  EXPECT_EQ(claim(toRestarted, 2), 3) << "at most one coin is left to claim";
}

INSTANTIATE_TEST_SUITE_P(Storages, ServerStorage,
                         ::testing::Values(Storage::kSqliteFile, Storage::kPostgres), storageName);
// One SQLite file serves one node.
INSTANTIATE_TEST_SUITE_P(Storages, ServerOnPostgres, ::testing::Values(Storage::kPostgres),
                         storageName);

}  // namespace
}  // namespace vn::server
