#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/support/Process.h"

namespace vn {
namespace {

using nlohmann::json;

std::string GameBinary() { return std::string(VN_BINARY_DIR) + "/src/app/vornelle"; }

class GameProcess {
 public:
  explicit GameProcess(std::vector<std::string> extra = {}) {
    dir_ = std::filesystem::temp_directory_path() /
           ("vornelle-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::vector<std::string> args{"--headless", "--automation", "--virtual-time",
                                  "--profile-dir", dir_.string(), "--seed", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    process_ = std::make_unique<test::Process>(GameBinary(), args);
  }
  ~GameProcess() {
    process_.reset();
    std::filesystem::remove_all(dir_);
  }
  json Send(const std::string& command) {
    process_->WriteLine(command);
    auto line = process_->ReadLine();
    if (!line) return {{"ok", false}, {"error", "no answer to " + command}};
    return json::parse(*line);
  }
  test::Process& process() { return *process_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::unique_ptr<test::Process> process_;
};

TEST(LoginSplashFlow, ChoosingSeatsAndModeThenPlayOpensThatTable) {
  GameProcess game;
  EXPECT_EQ(game.Send("scene")["scene"], "LoginSplash");
  EXPECT_EQ(game.Send("toggle Canvas/Seats/Seats2 on")["isOn"], true);
  EXPECT_EQ(game.Send("dump Canvas/Seats/Seats4 0")["node"]["components"][1]["isOn"], false)
      << "the seat choices are exclusive";
  EXPECT_TRUE(game.Send("toggle Canvas/Mode/Master on")["ok"]);
  EXPECT_TRUE(game.Send("click Canvas/PlayButton")["ok"]);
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
  EXPECT_TRUE(game.Send("until log Players : 4 600")["ok"]);
  EXPECT_TRUE(game.Send("quit")["ok"]);
  EXPECT_EQ(game.process().Wait(), 0);
}

TEST(LoginSplashFlow, WithoutADisplayTheWindowedGameSaysSoAndExitsOne) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vornelle-nodisplay-" + std::to_string(::getpid()));
  test::Process game(GameBinary(), {"--profile-dir", dir.string()},
                     {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(game.Wait(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "server")) << "no server is started for nothing";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vn
