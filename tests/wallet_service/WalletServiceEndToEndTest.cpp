#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "protocol/BackendMessages.h"
#include "services/app/EmbeddedServer.h"
#include "tests/support/TempDir.h"
#include "wallet/WalletClient.h"

namespace vn {
namespace {

using wallet::ExchangeOwner;
namespace wire = protocol::backend;

// The game's own wallet client against the real server on a loopback port.
TEST(WalletServiceEndToEnd, TheGamesRequestsAreAnswered) {
  const test::TempDir dirOwner("vn-wallet-e2e");
  const std::filesystem::path& dir = dirOwner.path();
  {
    server::EmbeddedServer server({.dataDir = dir, .threads = 2});
    ASSERT_FALSE(server.start().has_value());
    net::HttpClient http;
    std::vector<std::string> log;
    wallet::WalletClient client(http, {server.url() + "/wallet", server.url() + "/wallet/betting"},
                                [&](std::string_view line) { log.emplace_back(line); });
    auto pollUntil = [&](const std::function<bool()>& done) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done() && std::chrono::steady_clock::now() < deadline) http.Poll();
      return done();
    };
    const auto forever = ExchangeOwner::Forever();

    // The wallet serves backend accounts only: make one as a device login would.
    std::optional<net::HttpResult> login;
    http.PostJson(
        server.url() + std::string(wire::kLoginWithCustomId),
        nlohmann::json(wire::LoginWithCustomIdRequest{"vornelle", "device-1", true}).dump(),
        [&](net::HttpResult r) { login = std::move(r); });
    ASSERT_TRUE(pollUntil([&] { return login.has_value(); }));
    ASSERT_EQ(login->status, 200) << login->body;
    const std::string p1 = nlohmann::json::parse(login->body).get<wire::LoginResult>().playFabId;

    std::optional<wallet::BalanceReply> stranger;
    client.GetWalletBalance("not-an-account", forever,
                            [&](const wallet::BalanceReply& r) { stranger = r; });
    ASSERT_TRUE(pollUntil([&] { return stranger.has_value(); }));
    EXPECT_EQ(stranger->status, 2);

    std::optional<wallet::WalletReply> created;
    client.SaveUserToDatabase(p1, "Ann \"Q\" \\", "true", "fb-1", forever,
                              [&](const wallet::WalletReply& r) { created = r; });
    ASSERT_TRUE(pollUntil([&] { return created.has_value(); })) << testing::PrintToString(log);
    EXPECT_EQ(created->status, 0) << created->message;

    std::optional<wallet::PaymentUrlReply> payment;
    client.getPaymentUrl(p1, "20", forever, [&](const wallet::PaymentUrlReply& r) { payment = r; });
    ASSERT_TRUE(pollUntil([&] { return payment.has_value(); }));
    ASSERT_EQ(payment->status, 0) << payment->message;
    std::optional<net::HttpResult> paid;
    for (int i = 0; i < 2; ++i) {  // a second confirmation credits nothing
      paid.reset();
      http.PostForm(payment->paymentUrl, {}, [&](net::HttpResult r) { paid = std::move(r); });
      ASSERT_TRUE(pollUntil([&] { return paid.has_value(); }));
      EXPECT_EQ(paid->status, 200) << paid->ErrorText();
    }

    std::optional<wallet::BalanceReply> balance;
    client.GetWalletBalance(p1, forever, [&](const wallet::BalanceReply& r) { balance = r; });
    ASSERT_TRUE(pollUntil([&] { return balance.has_value(); }));
    EXPECT_EQ(balance->balance, "15020");

    std::optional<wallet::BettingListReply> betting;
    client.GetBettingList(forever, [&](const wallet::BettingListReply& r) { betting = r; });
    ASSERT_TRUE(pollUntil([&] { return betting.has_value(); }));
    ASSERT_EQ(betting->rows.size(), 8u);
    EXPECT_EQ(betting->rows[0].bettingAmount, "500");

    std::optional<wallet::WinnerPercentageReply> prizes;
    client.getPrizeListData(forever, [&](const wallet::WinnerPercentageReply& r) { prizes = r; });
    ASSERT_TRUE(pollUntil([&] { return prizes.has_value(); }));
    wallet::PrizePercentages p = wallet::PercentagesFromRows(prizes->rows);
    // With these percentages a 1000 stake pays what the table shows before any reply.
    EXPECT_EQ(p.winner1Two * 1000 * 2 / 100, 2 * 1000 - 40 * 1000 / 100);
    EXPECT_EQ(p.winner1Four * 1000 * 4 / 100, 2 * 1000 - 80 * 1000 / 100);
    EXPECT_EQ(p.winner2Four, 0);

    std::optional<wallet::WalletReply> joined;
    client.JoinTournament("1", p1, forever, [&](const wallet::WalletReply& r) { joined = r; });
    ASSERT_TRUE(pollUntil([&] { return joined.has_value(); }));
    EXPECT_NE(joined->status, 0);
    EXPECT_EQ(joined->message, "No such tournament.");
    EXPECT_TRUE(log.empty()) << testing::PrintToString(log);
  }
}

}  // namespace
}  // namespace vn
