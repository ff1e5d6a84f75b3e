// A finished match played back over the real server: a headless guest plays the computer to
// the end, finds the match in "My matches" (the server's stored record), and replays it at 4x
// with a pause; the replay ends on the board and the places the match ended with.

#include <gtest/gtest.h>

#include <algorithm>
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
using nlohmann::json;

class ReplayFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<test::ServerProgram>(root_.Sub("server"));
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
  }

  static json Replay(test::GameProgram& game) { return game.Send("replay")["replay"]; }
  // Whether the object exists and shows (list items come and go).
  static bool Shows(test::GameProgram& game, const std::string& path) {
    const json dump = game.Send("dump " + path + " 0");
    return dump.value("ok", false) && dump["node"].value("activeInHierarchy", false);
  }
  static std::vector<std::string> ResultNames(test::GameProgram& game) {
    std::vector<std::string> names;
    for (int row = 0; row < 4; ++row) {
      const std::string path = "Canvas/GameFinishWindow/Window/Row" + std::to_string(row);
      if (Shows(game, path)) names.push_back(Text(game, path + "/Name"));
    }
    return names;
  }

  test::TempDir root_{"vn-replay-e2e"};
  std::unique_ptr<test::ServerProgram> server_;
};

TEST_F(ReplayFlowTest, AMatchAgainstTheComputerReplaysAt4xToTheRecordedBoardAndPlaces) {
  test::GameProgram game(root_.Sub("guest"),
                         {"--server", server_->url(), "--seed", std::to_string(83)});
  ASSERT_TRUE(game.Send("click //guestLoginButton")["ok"]);
  ASSERT_TRUE(game.WaitFor("scene MenuScene")) << game.Send("log 30").dump();
  ASSERT_TRUE(game.WaitFor("log MY DATA LOADED"));
  const std::string me = Text(game, "//menuCanvas/playerName");
  ASSERT_TRUE(game.Send("click //VsComputerMenuButton")["ok"]);
  ASSERT_TRUE(game.Send("toggle //vsComputerCanvas/Window/Toggles/Quick on")["ok"]);
  ASSERT_TRUE(game.Send("click //vsComputerCanvas/Window/PlayButton")["ok"]);
  ASSERT_TRUE(game.WaitFor("log OnCreatedRoom")) << game.Send("log 30").dump();
  ASSERT_TRUE(game.Until("log Close room - add bots", 21));
  ASSERT_TRUE(game.Until("scene GameScene", 10)) << game.Send("log 30").dump();
  ASSERT_TRUE(e2e::PlayToTheEnd({&game}));
  const json played = game.Send("table")["table"];
  const std::vector<std::string> places = ResultNames(game);
  ASSERT_EQ(places.size(), 2u);
  ASSERT_TRUE(game.Send("click Canvas/GameFinishWindow/Window/LeaveButton")["ok"]);
  ASSERT_TRUE(game.WaitFor("scene MenuScene"));

  // The server writes the record off its network threads: the list may come before it.
  const std::string window = "//MyMatchesWindow/Window/";
  bool listed = false;
  for (int look = 0; look < 40 && !listed; ++look) {
    ASSERT_TRUE(game.Send("click //MyMatchesButton")["ok"]);
    for (int i = 0; i < 200 && Text(game, window + "StatusText") == "Loading your matches..."; ++i)
      game.Send("advance 0.05");
    listed = Shows(game, window + "Scroll/List/MatchItem0");
    if (!listed) {
      game.Send("click " + window + "CloseButton");
      game.Send("advance 1");
    }
  }
  ASSERT_TRUE(listed) << Text(game, window + "StatusText");
  EXPECT_EQ(Text(game, window + "Scroll/List/MatchItem0/Mode"),
            "Quick \u00b7 2 players \u00b7 free");
  EXPECT_EQ(Text(game, window + "Scroll/List/MatchItem0/Place"),
            places.front() == me ? "1st" : "2nd");
  EXPECT_FALSE(Shows(game, window + "Scroll/List/MatchItem1")) << "one match played";

  ASSERT_TRUE(game.Send("click " + window + "Scroll/List/MatchItem0")["ok"]);
  ASSERT_TRUE(game.WaitFor("scene ReplayScene")) << game.Send("log 30").dump();
  EXPECT_GE(e2e::Count(game, "rolls verified"), 1);
  ASSERT_TRUE(game.Send("click Canvas/ReplayControls/Speed4xButton")["ok"]);
  EXPECT_EQ(Replay(game)["speed"], 4);
  EXPECT_FALSE(game.Send("click Canvas/Dice0")["ok"]) << "a replay takes no rolls";
  // A pause holds the record where it is.
  game.Send("advance 2");
  ASSERT_TRUE(game.Send("click Canvas/ReplayControls/PauseButton")["ok"]);
  const json paused = Replay(game);
  const json board = game.Send("table")["table"];
  EXPECT_TRUE(paused["paused"]);
  game.Send("advance 20");
  EXPECT_EQ(Replay(game)["delivered"], paused["delivered"]);
  EXPECT_EQ(game.Send("table")["table"], board);
  ASSERT_TRUE(game.Send("click Canvas/ReplayControls/PlayButton")["ok"]);
  for (int i = 0; i < 2000 && !Replay(game).value("results", false); ++i) game.Send("advance 1");
  const json done = Replay(game);
  ASSERT_TRUE(done.value("results", false)) << done.dump() << game.Send("log 30").dump();
  EXPECT_EQ(done["delivered"], done["events"]);
  EXPECT_EQ(game.Send("table")["table"]["seats"], played["seats"])
      << "the replay's board and places are the match's";
  // The player's own row stands where it stood (the record names the bots after its digest;
  // the device drew its own names for them).
  const std::vector<std::string> replayed = ResultNames(game);
  ASSERT_EQ(replayed.size(), places.size());
  const auto row = [&](const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), me) - names.begin();
  };
  EXPECT_EQ(row(replayed), row(places)) << me;
  EXPECT_LT(row(places), static_cast<long>(places.size()));

  ASSERT_TRUE(game.Send("click Canvas/LeaveButton")["ok"]);
  ASSERT_TRUE(game.WaitFor("scene MenuScene"));
}

}  // namespace
}  // namespace vn
