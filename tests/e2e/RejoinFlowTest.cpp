// A dropped connection mid-match over the real server: two headless game processes play a
// two-seat match; one reaches the server through a relay that the test cuts. A short cut
// shows the reconnect window on that device and "Reconnecting..." on the other, and both
// come back to the same table: board, turn and stake.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/DropProxy.h"
#include "tests/e2e/GameQueries.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

using e2e::Active;

using nlohmann::json;

constexpr double kWait = 900;
class RejoinFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<test::ServerProgram>(root_.Sub("server"));
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
    proxy_ = std::make_unique<test::DropProxy>(server_->port());
  }

  std::unique_ptr<test::GameProgram> Device(const std::string& name, int seed,
                                            const std::string& url) {
    auto game = std::make_unique<test::GameProgram>(
        root_.Sub(name), std::vector<std::string>{"--server", url, "--seed", std::to_string(seed)});
    EXPECT_TRUE(game->Send("click //guestLoginButton")["ok"]);
    EXPECT_TRUE(game->Until("scene MenuScene", kWait)) << game->Send("log 30").dump();
    return game;
  }
  // A two-seat search at the lowest stake of the wallet service's betting list.
  static void Search(test::GameProgram& game) {
    EXPECT_TRUE(game.Send("click //TwoPlayerMenuButton")["ok"]);
    EXPECT_TRUE(game.Until("log Betting list:", kWait)) << "the stakes come from the service";
    EXPECT_TRUE(game.Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  }
  static json Table(test::GameProgram& game) { return game.Send("table")["table"]; }
  // The local player of `game` rolls and moves once; `other` follows each step, so that it
  // mirrors one move before the next arrives.
  static void PlayLocalSeat(test::GameProgram& game, test::GameProgram& other) {
    const int rolls = e2e::Count(game, "Server roll");
    game.Send("click Canvas/Dice0");
    // The server draws the value; it arrives in real time while game time runs in short steps.
    for (int i = 0; i < 500 && e2e::Count(game, "Server roll") == rolls; ++i)
      game.Send("advance 0.02");
    game.Send("advance 0.7");
    other.Send("advance 0.7");
    for (int i = 0; i < 4; ++i)
      if (game.Send("click Canvas/Board/Pawns/Pawn0_" + std::to_string(i))["ok"]) break;
    game.Send("advance 1");
    other.Send("advance 1.5");
  }
  // Runs `game` in short steps until the condition holds: its turn timers barely move while
  // the network answers in real time.
  static bool Poll(test::GameProgram& game, const std::string& condition) {
    for (int i = 0; i < 500; ++i) {
      if (game.Until(condition, 0.02)) return true;
    }
    return false;
  }
  // Both devices run on until both show a table and the tables agree (the last events are
  // on their way).
  static bool Agree(test::GameProgram& a, test::GameProgram& b) {
    for (int i = 0; i < 200; ++i) {
      const json ta = Table(a);
      if (ta.contains("seats") && ta == Table(b)) return true;
      a.Send("advance 0.05");
      b.Send("advance 0.05");
    }
    return false;
  }

  test::TempDir root_{"vn-rejoin-e2e"};
  std::unique_ptr<test::ServerProgram> server_;
  std::unique_ptr<test::DropProxy> proxy_;
};

TEST_F(RejoinFlowTest, AFiveSecondCutMidMatchComesBackToTheSameTableOnBothDevices) {
  auto a = Device("a", 41, server_->url());
  auto b = Device("b", 42, "ws://127.0.0.1:" + std::to_string(proxy_->port()));
  Search(*a);
  ASSERT_TRUE(a->Until("log OnCreatedRoom", kWait)) << a->Send("log 30").dump();
  Search(*b);
  ASSERT_TRUE(b->Until("log OnJoinedRoom", kWait)) << b->Send("log 30").dump();
  ASSERT_TRUE(a->WaitFor("scene GameScene")) << a->Send("log 40").dump();
  ASSERT_TRUE(b->WaitFor("scene GameScene")) << b->Send("log 40").dump();
  // Both tables are set up and the first turn has begun.
  bool started = false;
  for (int i = 0; i < 500 && !started; ++i) {
    const bool atA = a->Until("log SET TURN CALLED", 0.02);
    started = b->Until("log SET TURN CALLED", 0.02) && atA;
  }
  ASSERT_TRUE(started) << a->Send("log 40").dump();
  ASSERT_TRUE(Agree(*a, *b)) << Table(*a).dump() << "\n" << Table(*b).dump();
  // The cut comes on alice's turn, so that she plays while bob is away.
  std::string bob;
  const json log = a->Send("log 200");
  for (const auto& line : log["lines"]) {
    const std::string l = line.get<std::string>();
    if (l.rfind("Player entered room: ", 0) == 0) bob = l.substr(21);
  }
  std::string alice;
  const json seated = Table(*a);
  for (const auto& [id, seat] : seated["seats"].items())
    if (id != bob) alice = id;
  ASSERT_FALSE(bob.empty());
  for (int round = 0; round < 10 && Table(*a)["inTurn"] != alice; ++round) {
    PlayLocalSeat(*b, *a);
    ASSERT_TRUE(Agree(*a, *b)) << Table(*a).dump() << "\n" << Table(*b).dump();
  }
  const json before = Table(*a);
  ASSERT_EQ(before["inTurn"], alice) << before.dump();
  ASSERT_EQ(before["seats"].size(), 2u) << before.dump();

  proxy_->cut();
  ASSERT_TRUE(Poll(*b, "log Connection lost - reconnecting")) << b->Send("log 30").dump();
  EXPECT_TRUE(Active(*b, "//ReconnectWindow/window"));
  ASSERT_TRUE(Poll(*a, "log Player reconnecting")) << a->Send("log 30").dump();
  // Meanwhile alice rolls and moves: a roll that ends her turn hands it to bob, a six
  // brings a pawn out; bob's device misses all of it.
  PlayLocalSeat(*a, *b);
  b->Send("advance 3");
  EXPECT_EQ(b->Send("scene")["scene"], "GameScene");
  proxy_->restore();
  ASSERT_TRUE(Poll(*b, "log Reconnected to the match")) << b->Send("log 40").dump();
  EXPECT_FALSE(Active(*b, "//ReconnectWindow/window"));

  // Both devices show the same table again, with what happened during the cut.
  ASSERT_TRUE(Agree(*a, *b)) << Table(*a).dump() << "\n" << Table(*b).dump();
  const json after = Table(*b);
  EXPECT_NE(after, before) << "nothing happened during the cut\n" << a->Send("log 40").dump();
  EXPECT_EQ(after["stake"], before["stake"]);
  EXPECT_EQ(after["seats"].size(), 2u);
  for (const auto& [id, seat] : after["seats"].items()) EXPECT_FALSE(seat["left"]) << id;
  EXPECT_EQ(a->Send("scene")["scene"], "GameScene");
  EXPECT_EQ(b->Send("scene")["scene"], "GameScene");
}

}  // namespace
}  // namespace vn
