// The online table of "GameScene" from its development entry: the local player against bots
// in an in-process room, driven through automation on the virtual clock to the results.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "foundation/GameManager.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "scenes/Scenes.h"

namespace vn {
namespace {

constexpr double kMaxMatchSeconds = 3 * 3600;

// The local player taps the dice when it may roll and the first pawn it may move.
void PlayLocalSeat(TestGame& game) {
  game.Ok("click Canvas/Dice0");
  game.Run("advance 0.7");
  for (int i = 0; i < 4; ++i) {
    if (game.Ok("click Canvas/Board/Pawns/Pawn0_" + std::to_string(i))) break;
  }
  game.Run("advance 1");
}

class OnlineTableFlowTest : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(OnlineTableFlowTest, ThePlayerAndTheBotsPlayToTheResultsWindow) {
  const auto [seats, mode] = GetParam();
  TestGame game;
  Random::InitState(21);
  scenes::devOptions() = {seats, mode};
  scenes::RegisterAll();
  SceneManager::LoadScene("GameScene");
  game.Run("advance 0.5");
  ASSERT_EQ(game.Run("scene")["scene"], "GameScene");
  EXPECT_EQ(GameManager::Instance().playerObjects->size(), static_cast<size_t>(seats));
  double played = 0;
  bool finished = false;
  while (!finished && played < kMaxMatchSeconds) {
    PlayLocalSeat(game);
    played += 1.7;
    finished = game.Ok("until active Canvas/GameFinishWindow/Window 0.01");
  }
  ASSERT_TRUE(finished) << "no result after " << played << " s of play";
  for (int row = 0; row < seats; ++row) {
    const auto dump =
        game.Run("dump Canvas/GameFinishWindow/Window/Row" + std::to_string(row) + " 0");
    EXPECT_TRUE(dump["node"]["active"].get<bool>()) << "row " << row;
  }
  EXPECT_FALSE(game.Ok("click Canvas/Dice0"));
}

INSTANTIATE_TEST_SUITE_P(SeatsAndModes, OnlineTableFlowTest,
                         ::testing::Values(std::tuple{2, "Classic"}, std::tuple{4, "Quick"},
                                           std::tuple{4, "Master"}));

}  // namespace
}  // namespace vn
