// Tournaments over the real server: the operator creates one with `vornelle-server
// tournament create`, two headless game processes join it from the menu (each fee charged
// once), the operator pairs the first round, one player makes the round's room by the name
// the wallet service gives and the other joins it by that name, and they play the round.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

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
using e2e::PlayToTheEnd;

using nlohmann::json;

constexpr double kWait = 900;
constexpr std::int64_t kStartingBalance = 1000;
constexpr std::int64_t kFee = 100;

class TournamentFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<test::ServerProgram>(serverDir_);
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
  }

  std::unique_ptr<test::GameProgram> Device(const std::string& name, int seed) {
    auto game = std::make_unique<test::GameProgram>(
        root_.Sub(name),
        std::vector<std::string>{"--server", server_->url(), "--seed", std::to_string(seed)});
    EXPECT_TRUE(game->Send("click //guestLoginButton")["ok"]);
    EXPECT_TRUE(game->Until("scene MenuScene", kWait)) << game->Send("log 30").dump();
    return game;
  }
  // The backend id of the account whose player name is `name`.
  std::string PlayerId(const std::string& name) const {
    SQLite::Database db(Database(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db,
                        "SELECT account_id FROM user_data WHERE key = 'PlayerName' AND value = ?");
    q.bind(1, name);
    return q.executeStep() ? q.getColumn(0).getString() : std::string();
  }
  // Guests get no wallet of their own: the operator opens one with a starting balance.
  void OpenWallet(const std::string& playerId) const {
    SQLite::Database db(Database(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(5000);
    SQLite::Statement q(db,
                        "INSERT INTO wallet_accounts (player_id, balance, created_at) "
                        "VALUES (?, ?, 0)");
    q.bind(1, playerId);
    q.bind(2, kStartingBalance);
    q.exec();
  }
  std::int64_t Balance(const std::string& playerId) const {
    SQLite::Database db(Database(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT balance FROM wallet_accounts WHERE player_id = ?");
    q.bind(1, playerId);
    return q.executeStep() ? q.getColumn(0).getInt64() : -1;
  }
  // Runs an operator command against the running server's data and answers its output.
  std::string Operator(std::vector<std::string> args) const {
    args.insert(args.begin(), "tournament");
    args.push_back("--data-dir");
    args.push_back(serverDir_.string());
    test::Process command(test::ServerBinary(), args);
    std::string out;
    while (auto line = command.ReadLine()) out += *line + "\n";
    EXPECT_EQ(command.Wait(), 0) << out;
    return out;
  }
  std::string Database() const { return (serverDir_ / "vornelle.sqlite").string(); }

  static void OpenTournament(test::GameProgram& game) {
    if (!Active(game, "//TournamentScreen")) {
      ASSERT_TRUE(game.Send("click //TournamentMenuButton")["ok"]);
    }
    ASSERT_TRUE(game.WaitFor("exists //Tournament0/joinedText")) << game.Send("log 30").dump();
    ASSERT_TRUE(game.Send("click //Tournament0/TournamentSelectButton")["ok"]);
    ASSERT_TRUE(game.Until("active //TournamentRoundScreen", 1));
  }
  static std::string Join(test::GameProgram& game) {
    game.Send("click //messageDialog/messageOkButton");
    EXPECT_TRUE(game.Send("click //JoinTournamentButton")["ok"]);
    EXPECT_TRUE(game.WaitFor("active //messageDialog"));
    return Text(game, "//messageText");
  }

  test::TempDir root_{"vn-tournament-e2e"};
  std::filesystem::path serverDir_ = root_.Sub("server");
  std::unique_ptr<test::ServerProgram> server_;
};

TEST_F(TournamentFlowTest, TwoPlayersJoinOnceEachAndPlayTheirRoundInTheNamedRoom) {
  auto a = Device("a", 81);
  auto b = Device("b", 82);
  const std::string idA = PlayerId(a->Send("gm")["gm"].value("nameMy", ""));
  const std::string idB = PlayerId(b->Send("gm")["gm"].value("nameMy", ""));
  ASSERT_FALSE(idA.empty());
  ASSERT_FALSE(idB.empty());
  OpenWallet(idA);
  OpenWallet(idB);
  EXPECT_NE(
      Operator({"create", "--fee", std::to_string(kFee), "--first-prize", "500", "--second-prize",
                "100", "--max-players", "8", "--start-date", "2099-01-01", "--start-time", "12:00"})
          .find("tournament 1 created"),
      std::string::npos);

  // The list shows the start and no one joined yet; A joins, and a second join is refused.
  ASSERT_TRUE(a->Send("click //TournamentMenuButton")["ok"]);
  ASSERT_TRUE(a->WaitFor("text //Tournament0/joinedText 0/8")) << a->Send("log 30").dump();
  EXPECT_EQ(Text(*a, "//Tournament0/tournamentStartText"), "Game Start Time 2099-01-01 12:00");
  EXPECT_EQ(Text(*a, "//Tournament0/firstPrizeText"), "500");
  OpenTournament(*a);
  EXPECT_EQ(Text(*a, "//TournamentRoundScreen/Window/joinedText"), "0/8");
  EXPECT_EQ(Join(*a), "You have joined the tournament.");
  EXPECT_EQ(Join(*a), "You have already joined this tournament.");
  EXPECT_EQ(Balance(idA), kStartingBalance - kFee) << "the fee is charged once";

  // B's list counts A; B joins.
  ASSERT_TRUE(b->Send("click //TournamentMenuButton")["ok"]);
  ASSERT_TRUE(b->WaitFor("text //Tournament0/joinedText 1/8")) << b->Send("log 30").dump();
  OpenTournament(*b);
  EXPECT_EQ(Join(*b), "You have joined the tournament.");
  EXPECT_EQ(Balance(idB), kStartingBalance - kFee);
  // Before the round is paired the service refuses it, and no room is made.
  ASSERT_TRUE(b->Send("click //messageDialog/messageOkButton")["ok"]);
  ASSERT_TRUE(b->Send("click //PlayRoundOneButton")["ok"]);
  ASSERT_TRUE(b->WaitFor("text //messageText This round has not started yet."));
  ASSERT_TRUE(b->Send("click //messageDialog/messageOkButton")["ok"]);

  EXPECT_NE(Operator({"round", "1", idA, idB}).find("round 1 of tournament 1 created"),
            std::string::npos);

  // A opens the tournament again: round 1 is listed; A starts it and makes its room.
  ASSERT_TRUE(a->Send("click //messageDialog/messageOkButton")["ok"]);
  ASSERT_TRUE(a->Send("key escape")["ok"]);
  ASSERT_TRUE(a->Until("inactive //TournamentRoundScreen", 1));
  OpenTournament(*a);
  ASSERT_TRUE(a->WaitFor("text //Round0/roundText Round 1")) << a->Send("log 30").dump();
  ASSERT_TRUE(a->Send("click //Round0/joinButton")["ok"]);
  ASSERT_TRUE(a->WaitFor("log OnCreatedRoom")) << a->Send("log 30").dump();
  ASSERT_TRUE(a->WaitFor("log Joined room: T1-R1-"));
  ASSERT_TRUE(a->Until("active //matchPlayersCanvas", 1));
  // B starts the same round: he finds the room by its name and joins it.
  ASSERT_TRUE(b->Send("click //PlayRoundOneButton")["ok"]);
  ASSERT_TRUE(b->WaitFor("log Joined room: T1-R1-")) << b->Send("log 30").dump();
  ASSERT_TRUE(a->WaitFor("active //OppoAvatar0")) << a->Send("log 30").dump();
  EXPECT_EQ(a->Send("gm")["gm"].value("payoutCoins", -1), 0);
  ASSERT_TRUE(a->Send("click //startButtonPrivate")["ok"]);
  ASSERT_TRUE(a->Until("scene GameScene", kWait));
  ASSERT_TRUE(b->Until("scene GameScene", kWait));
  ASSERT_TRUE(PlayToTheEnd({a.get(), b.get()}));
}

}  // namespace
}  // namespace vn
