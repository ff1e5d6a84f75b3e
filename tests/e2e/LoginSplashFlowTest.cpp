/*
 * Drives single headless games from the command line to a table or an early exit. GameProcess ties
 * a temporary profile to one program and passes commands on; a test sends them in order, reads the
 * JSON answers, then quits and checks the exit code. The no-display test starts the binary
 * directly, since that game ends before it could be driven.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/Process.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

using nlohmann::json;

using test::GameBinary;

// One device: a headless game with its own profile directory, removed afterwards.
class GameProcess {
 public:
  // Adds a fixed seed after the test's own arguments, so runs draw the same random numbers.
  explicit GameProcess(std::vector<std::string> extra = {}) {
    extra.insert(extra.end(), {"--seed", "1"});
    program_ = std::make_unique<test::GameProgram>(dir_.path(), extra);
  }
  json Send(const std::string& command) { return program_->Send(command); }
  test::Process& process() { return program_->process(); }

 private:
  // Declared before the program, so it is made first and removed after the program is gone.
  test::TempDir dir_{"vornelle-e2e"};
  std::unique_ptr<test::GameProgram> program_;
};

TEST(LoginSplashFlow, ChoosingSeatsAndModeThenPlayOpensThatTable) {
  GameProcess game;
  EXPECT_EQ(game.Send("scene")["scene"], "LoginSplash");
  EXPECT_EQ(game.Send("toggle Canvas/loginCanvas/Seats/Seats2 on")["isOn"], true);
  // Components are addressed by position; the toggle is the second, index 1.
  EXPECT_EQ(game.Send("dump Canvas/loginCanvas/Seats/Seats4 0")["node"]["components"][1]["isOn"], false)
      << "the seat choices are exclusive";
  EXPECT_TRUE(game.Send("toggle Canvas/loginCanvas/Mode/Master on")["ok"]);
  EXPECT_TRUE(game.Send("click Canvas/loginCanvas/PlayButton")["ok"]);
  EXPECT_TRUE(game.Send("until scene OfflineGameScene 2")["ok"]);
  EXPECT_TRUE(game.Send("advance 0.1")["ok"]);  // the table seats the players as it starts
  EXPECT_FALSE(game.Send("dump Canvas/Board/Pawns/Pawn1_0 0")["node"]["activeInHierarchy"])
      << "a two-seat table seats the second player opposite";
  EXPECT_TRUE(game.Send("dump Canvas/Board/HomeLocks/HomeLock0 0")["node"]["activeInHierarchy"])
      << "Master locks the home column until the first capture";
  const json refused = game.Send("click Canvas/NoSuchButton");
  EXPECT_FALSE(refused["ok"]);
  EXPECT_EQ(game.Send("scene")["scene"], "OfflineGameScene") << "the game goes on after an error";
  EXPECT_TRUE(game.Send("quit")["ok"]);
  EXPECT_EQ(game.process().Wait(), 0);
}

// The game program hands the online table its wallet: the prize list is asked of the
// embedded server's wallet and its rows are read.
TEST(GameSceneFlow, TheOnlineTableReadsThePrizeListFromTheWallet) {
  GameProcess game({"--scene", "GameScene"});
  EXPECT_EQ(game.Send("scene")["scene"], "GameScene");
  // Four rows must have been read for this line to appear.
  EXPECT_TRUE(game.Send("until log Players : 4 600")["ok"]);
  EXPECT_TRUE(game.Send("quit")["ok"]);
  EXPECT_EQ(game.process().Wait(), 0);
}

// Both display variables are passed empty, so neither X11 nor Wayland offers a display. Exit code
// 1 and the absent server directory show that the game gives up before starting its embedded
// server.
TEST(LoginSplashFlow, WithoutADisplayTheWindowedGameSaysSoAndExitsOne) {
  const test::TempDir dir("vornelle-nodisplay");
  test::Process game(GameBinary(), {"--profile-dir", dir.path().string()},
                     {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(game.Wait(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "server"))
      << "no server is started for nothing";
}

}  // namespace
}  // namespace vn
