// Online set-up and the wallet from the menu, over the real server: headless game processes
// (one profile directory each) sign in as guests, set matches up through the menu's screens,
// play them against bots on the virtual clock, and top up and withdraw through the wallet
// service; the backend's records and the wallet's ledger are read from the server's SQLite
// file.

#include <SQLiteCpp/SQLiteCpp.h>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/GameQueries.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

using e2e::Text;
using e2e::Active;
using e2e::PlayLocalSeat;
using e2e::kMaxPlayRounds;

using nlohmann::json;

constexpr double kWait = 900;
constexpr int kGuestCoins = 5000;

class BetsFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<test::ServerProgram>(serverDir_);
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
  }

  std::unique_ptr<test::GameProgram> Guest(const std::string& name, int seed) {
    auto game = std::make_unique<test::GameProgram>(
        root_.Sub(name),
        std::vector<std::string>{"--server", server_->url(), "--seed", std::to_string(seed)});
    EXPECT_TRUE(game->Send("click //guestLoginButton")["ok"]);
    EXPECT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
    EXPECT_TRUE(game->WaitFor("log MY DATA LOADED"));
    return game;
  }

  SQLite::Database Db(int flags = SQLite::OPEN_READONLY) const {
    return SQLite::Database((serverDir_ / "vornelle.sqlite").string(), flags);
  }
  // The one account on this server.
  std::string Account() const {
    SQLite::Database db = Db();
    return db.execAndGet("SELECT id FROM accounts").getString();
  }
  std::map<std::string, std::string> Records(const std::string& account) const {
    SQLite::Database db = Db();
    SQLite::Statement q(db, "SELECT key, value FROM user_data WHERE account_id = ?");
    q.bind(1, account);
    std::map<std::string, std::string> out;
    while (q.executeStep()) out[q.getColumn(0).getString()] = q.getColumn(1).getString();
    return out;
  }
  int Stat(const std::string& account, const std::string& key) const {
    auto records = Records(account);
    return records.count(key) ? std::stoi(records[key]) : 0;
  }
  // The wallet already holds what the backend holds: an account the service knew before.
  void OpenWallet(const std::string& account, int coins) const {
    SQLite::Database db = Db(SQLite::OPEN_READWRITE);
    SQLite::Statement a(db,
                        "INSERT INTO wallet_accounts (player_id, balance, created_at) "
                        "VALUES (?, ?, 0)");
    a.bind(1, account);
    a.bind(2, coins);
    a.exec();
  }
  std::int64_t WalletBalance(const std::string& account) const {
    SQLite::Database db = Db();
    SQLite::Statement q(db, "SELECT balance FROM wallet_accounts WHERE player_id = ?");
    q.bind(1, account);
    return q.executeStep() ? q.getColumn(0).getInt64() : -1;
  }
  // The ledger rows of a player: what, old value, new value.
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> Ledger(
      const std::string& account) const {
    SQLite::Database db = Db();
    SQLite::Statement q(db,
                        "SELECT what, old_value, new_value FROM wallet_ledger WHERE player_id = ? "
                        "ORDER BY id");
    q.bind(1, account);
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> rows;
    while (q.executeStep())
      rows.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getInt64(),
                        q.getColumn(2).getInt64());
    return rows;
  }

  static bool PlayToTheEnd(test::GameProgram& game) {
    for (int round = 0; round < kMaxPlayRounds; ++round) {
      if (Active(game, "Canvas/GameFinishWindow/Window")) return true;
      PlayLocalSeat(game);
    }
    return false;
  }
  // A search that nobody else joins: bots come after the wait, then the table.
  static void WaitForBotsAndTable(test::GameProgram& game) {
    ASSERT_TRUE(game.WaitFor("log OnCreatedRoom")) << game.Send("log 30").dump();
    ASSERT_TRUE(game.Until("active //OppoProgressBar0", 1));
    ASSERT_TRUE(game.Until("log Close room - add bots", 21));
    ASSERT_TRUE(game.Until("scene GameScene", 10)) << game.Send("log 30").dump();
  }
  // Runs game time until `read` answers `expected`, within a bounded number of looks (the
  // server's writes arrive in real time).
  static bool Eventually(test::GameProgram& game, const std::function<std::int64_t()>& read,
                         std::int64_t expected) {
    for (int look = 0; look < 400; ++look) {
      if (read() == expected) return true;
      game.Send("advance 0.25");
    }
    return read() == expected;
  }
  // The stand-in payment page's button, as a browser's form would press it.
  static std::string PostToPage(const std::string& url) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
          static_cast<std::string*>(out)->append(data, size * n);
          return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return code == CURLE_OK ? body : "<" + std::string(curl_easy_strerror(code)) + ">";
  }

  test::TempDir root_{"vn-bets-e2e"};
  std::filesystem::path serverDir_ = root_.Sub("server");
  std::unique_ptr<test::ServerProgram> server_;
};

TEST_F(BetsFlowTest, AFreshGuestPlaysTheComputerAndComesBackToTheMenuWithTheStatistics) {
  auto game = Guest("guest", 61);
  const std::string account = Account();
  const int played = Stat(account, "GamesPlayed");
  const int wins = Stat(account, "TwoPlayerWins");
  ASSERT_TRUE(game->Send("click //VsComputerMenuButton")["ok"]);
  ASSERT_TRUE(game->Send("toggle //vsComputerCanvas/Window/Toggles/Quick on")["ok"]);
  ASSERT_TRUE(game->Send("toggle //vsComputerCanvas/Window/PlayersToggles/FourPlayer on")["ok"]);
  // Shown again, the screen starts over at Classic and two seats.
  ASSERT_TRUE(game->Send("click //vsComputerCanvas/Window/CloseButton")["ok"]);
  ASSERT_TRUE(game->Send("click //VsComputerMenuButton")["ok"]);
  const json gm = game->Send("gm")["gm"];
  EXPECT_EQ(gm.value("mode", ""), "Classic");
  EXPECT_EQ(gm.value("type", ""), "TwoPlayer");
  EXPECT_EQ(gm.value("playWith", ""), "Coin");
  ASSERT_TRUE(game->Send("click //vsComputerCanvas/Window/PlayButton")["ok"]);
  EXPECT_TRUE(Active(*game, "//matchPlayersCanvas"));
  WaitForBotsAndTable(*game);
  EXPECT_EQ(game->Send("gm")["gm"].value("payoutCoins", -1), 0);
  EXPECT_FALSE(game->Send("gm")["gm"].value("offlineMode", true)) << "the online timers run";
  ASSERT_TRUE(PlayToTheEnd(*game));
  ASSERT_TRUE(game->Send("click Canvas/GameFinishWindow/Window/LeaveButton")["ok"]);
  ASSERT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
  EXPECT_TRUE(Eventually(
      *game, [&] { return Stat(account, "GamesPlayed"); }, played + 1));
  const int won = Stat(account, "TwoPlayerWins") - wins;
  EXPECT_TRUE(won == 0 || won == 1) << won;
  EXPECT_EQ(Stat(account, "Coins"), kGuestCoins) << "a free match moves no coins";
}

TEST_F(BetsFlowTest, ACoinMatchAtTheLowestStakeChargesItOnceAndPaysByPlaceInBothRecords) {
  auto game = Guest("coins", 71);
  const std::string account = Account();
  OpenWallet(account, kGuestCoins);
  const int wins = Stat(account, "TwoPlayerWins");
  ASSERT_TRUE(game->Send("click //TwoPlayerMenuButton")["ok"]);
  // The stakes come from the wallet service's betting list (labelled as the service writes
  // them, unlike the game's own "2K"); its first is the lowest.
  const std::string bid = "//GameConfigurationScreen/Window/Stake/bidText";
  ASSERT_TRUE(game->WaitFor("log Betting list: 8 stakes")) << game->Send("log 20").dump();
  EXPECT_EQ(Text(*game, bid), "500");
  ASSERT_TRUE(game->Send("click //GameConfigurationScreen/Window/Stake/PlusButton")["ok"]);
  EXPECT_EQ(Text(*game, bid), "2000");
  ASSERT_TRUE(game->Send("click //GameConfigurationScreen/Window/Stake/MinusButton")["ok"]);
  EXPECT_EQ(Text(*game, bid), "500");
  EXPECT_EQ(game->Send("gm")["gm"].value("payoutCoins", -1), 500);
  ASSERT_TRUE(game->Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  WaitForBotsAndTable(*game);
  ASSERT_TRUE(PlayToTheEnd(*game));
  ASSERT_TRUE(game->Send("click Canvas/GameFinishWindow/Window/LeaveButton")["ok"]);
  ASSERT_TRUE(game->WaitFor("scene MenuScene"));
  const bool won = Stat(account, "TwoPlayerWins") == wins + 1;
  // Two seats pay the winner 80 % of the two stakes.
  const int expected = kGuestCoins - 500 + (won ? 800 : 0);
  EXPECT_TRUE(Eventually(
      *game, [&] { return Stat(account, "Coins"); }, expected));
  EXPECT_TRUE(Eventually(
      *game, [&] { return WalletBalance(account); }, expected));
  // The server took the stake once as the match started and paid the prize once at its end;
  // the table's own DeductWallet moved nothing more.
  int stakes = 0, prizes = 0;
  for (const auto& [what, before, after] : Ledger(account)) {
    EXPECT_NE(what, "DeductWallet");
    if (what.starts_with("MatchStake room ")) {
      ++stakes;
      EXPECT_EQ(before - after, 500);
    } else if (what.starts_with("MatchPrize room ")) {
      ++prizes;
      EXPECT_EQ(after - before, 800);
    }
  }
  EXPECT_EQ(stakes, 1);
  EXPECT_EQ(prizes, won ? 1 : 0);
  EXPECT_TRUE(game->WaitFor("text //menuCanvas/coinsText " + std::string(won ? "5 300" : "4 500")));
}

// A guest never registers a wallet: his first top-up adds to the coins he has.
TEST_F(BetsFlowTest, ATopUpThroughThePaymentPageCreditsOnceAndTheLabelShowsIt) {
  auto game = Guest("topup", 81);
  const std::string account = Account();
  ASSERT_TRUE(game->Send("click //TopUpButton")["ok"]);
  EXPECT_EQ(Text(*game, "//BuyItem1/priceText"), "10000Rs");
  ASSERT_TRUE(game->Send("click //BuyItem1")["ok"]);
  ASSERT_TRUE(game->WaitFor("log Web page not opened: no browser in this mode"));
  const json opened = game->Send("browser")["opened"];
  ASSERT_EQ(opened.size(), 1u) << opened.dump();
  const std::string url = opened[0];
  EXPECT_EQ(url.rfind("http://127.0.0.1:" + std::to_string(server_->port()) + "/wallet/pay/", 0),
            0u)
      << url;
  EXPECT_EQ(WalletBalance(account), -1) << "asking for the page credits nothing";
  EXPECT_NE(PostToPage(url).find("<title>Paid"), std::string::npos);
  EXPECT_NE(PostToPage(url).find("Already paid"), std::string::npos);
  // The window reads the balance again while it is open; the labels follow the record.
  EXPECT_TRUE(game->WaitFor("text //TopUpWindow/Window/coinsText 5 020"))
      << game->Send("log 20").dump();
  game->Send("advance 10");
  EXPECT_EQ(Text(*game, "//TopUpWindow/Window/coinsText"), "5 020");
  EXPECT_EQ(Text(*game, "//menuCanvas/coinsText"), "5 020");
  EXPECT_EQ(WalletBalance(account), kGuestCoins + 20);
  EXPECT_EQ(Stat(account, "Coins"), kGuestCoins + 20);
  using Row = std::tuple<std::string, std::int64_t, std::int64_t>;
  EXPECT_EQ(Ledger(account), (std::vector<Row>{{"OpenedFromProfile", 0, kGuestCoins},
                                               {"TopUp", kGuestCoins, kGuestCoins + 20}}));
}

TEST_F(BetsFlowTest, AWithdrawalIsRecordedPendingAndARefusedOneKeepsTheWindowOpen) {
  auto game = Guest("withdraw", 91);
  const std::string account = Account();
  OpenWallet(account, kGuestCoins);
  ASSERT_TRUE(game->Send("click //WithdrawButton")["ok"]);
  ASSERT_TRUE(game->Send("type //WithdrawalWindow/Window/text 999999")["ok"]);
  ASSERT_TRUE(game->Send("click //WithdrawalWindow/Window/SendButton")["ok"]);
  ASSERT_TRUE(game->WaitFor("log Withdrawal request refused"));
  EXPECT_TRUE(Active(*game, "//WithdrawalWindow")) << "more than the balance: refused";
  EXPECT_EQ(Text(*game, "//WithdrawalWindow/Window/text/Text"), "999999");
  ASSERT_TRUE(game->Send("type //WithdrawalWindow/Window/text 300")["ok"]);
  ASSERT_TRUE(game->Send("click //WithdrawalWindow/Window/SendButton")["ok"]);
  ASSERT_TRUE(game->WaitFor("inactive //WithdrawalWindow")) << game->Send("log 20").dump();
  SQLite::Database db = Db();
  SQLite::Statement q(db, "SELECT amount, status FROM wallet_withdrawals WHERE player_id = ?");
  q.bind(1, account);
  std::vector<std::pair<int, std::string>> rows;
  while (q.executeStep()) rows.emplace_back(q.getColumn(0).getInt(), q.getColumn(1).getString());
  EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{{300, "pending"}}));
}

}  // namespace
}  // namespace vn
