// A four-seat pass-and-play match driven through automation on the virtual clock, the way
// people tap the dice and the pawns, to the results window.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/automation/TestGame.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "scenes/Scenes.h"

namespace vn {
namespace {

constexpr int kMaxRolls = 4000;

// Taps the dice of the seat in turn, then the first pawn that may move; answers whether the
// results window is up.
bool PlayOneRoll(TestGame& game) {
  if (game.Ok("until active Canvas/GameFinishWindow/Window 0.01")) return true;
  for (int q = 0; q < 4; ++q) {
    if (game.Ok("click Canvas/Dice" + std::to_string(q))) break;
  }
  game.Run("advance 0.7");
  for (int q = 0; q < 4; ++q) {
    for (int i = 0; i < 4; ++i) {
      if (game.Ok("click Canvas/Board/Pawns/Pawn" + std::to_string(q) + "_" + std::to_string(i))) {
        q = 4;
        break;
      }
    }
  }
  game.Run("advance 2");
  return false;
}

class OfflineMatchFlowTest : public ::testing::TestWithParam<const char*> {};

TEST_P(OfflineMatchFlowTest, FourPeoplePlayToTheResultsWindow) {
  TestGame game;
  Random::InitState(11);
  scenes::devOptions() = {4, GetParam()};
  scenes::RegisterAll();
  SceneManager::LoadScene("OfflineGameScene");
  game.Run("advance 0.2");
  ASSERT_EQ(game.Run("scene")["scene"], "OfflineGameScene");
  // The first seat's dice invites the roll; the others are shadowed.
  EXPECT_TRUE(game.Ok("until active Canvas/Dice0/Arrow 0.1"));
  EXPECT_TRUE(game.Ok("until active Canvas/Dice1/Shadow 0.1"));
  bool finished = false;
  for (int roll = 0; roll < kMaxRolls && !finished; ++roll) finished = PlayOneRoll(game);
  ASSERT_TRUE(finished) << "the match did not end";
  // Every row of the results window shows a seat by name; nothing was at stake, so no prize
  // box shows.
  for (int row = 0; row < 4; ++row) {
    const std::string path = "Canvas/GameFinishWindow/Window/Row" + std::to_string(row);
    EXPECT_TRUE(game.Run("dump " + path + " 0")["node"]["active"].get<bool>()) << row;
    const auto name = game.Run("dump " + path + "/Name 0")["node"]["components"][0];
    EXPECT_FALSE(name.value("text", std::string()).empty()) << row;
  }
  EXPECT_FALSE(game.Ok("until active Canvas/GameFinishWindow/Window/FirstPrize 0.01"));
  EXPECT_FALSE(game.Ok("until active Canvas/GameFinishWindow/Window/SecondPrize 0.01"));
  // No more turns once the results are up.
  EXPECT_FALSE(game.Ok("click Canvas/Dice0"));
  EXPECT_FALSE(game.Ok("click Canvas/Dice1"));
}

INSTANTIATE_TEST_SUITE_P(Modes, OfflineMatchFlowTest, ::testing::Values("Quick", "Classic"));

// People sharing a device tell their seats apart by picture; nothing is at stake, so no
// prize box covers the top dice.
TEST(PassAndPlayTable, EverySeatHasItsOwnAvatarAndNoPrizeBoxShows) {
  for (int seats : {2, 4}) {
    TestGame game;
    Random::InitState(3);
    scenes::devOptions() = {seats, "Classic"};
    scenes::RegisterAll();
    SceneManager::LoadScene("OfflineGameScene");
    game.Run("advance 0.2");
    std::set<std::string> avatars;
    for (int q = 0; q < 4; ++q) {
      const auto panel = game.Run("dump Canvas/Player" + std::to_string(q) + " 0")["node"];
      if (!panel["active"].get<bool>()) continue;
      const auto avatar =
          game.Run("dump Canvas/Player" + std::to_string(q) + "/MainObject/Avatar 0");
      avatars.insert(avatar["node"]["components"][0]["sprite"].get<std::string>());
    }
    EXPECT_EQ(avatars.size(), static_cast<size_t>(seats));
    EXPECT_FALSE(game.Ok("until active Canvas/Prizes/FirstPrize 0.01"));
    EXPECT_FALSE(game.Ok("until active Canvas/Prizes/SecondPrize 0.01"));
  }
}

}  // namespace
}  // namespace vn
