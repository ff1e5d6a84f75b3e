/*
 * Pins down the match state that GameManager holds: its starting values, what a reset clears or
 * keeps, how its scene references expire, its JSON view and its count of ready players. Apart from
 * the check on the single instance, each test builds its own manager, so no state leaks from one
 * to the next. Tests that create game objects set up a World on a virtual clock first.
 */
#include <gtest/gtest.h>

#include "foundation/GameManager.h"
#include "foundation/GameManagerJson.h"
#include "platform/engine/World.h"

namespace vn {
namespace {

// Shared by the checks on a new manager and on a reset one. The sizes are asserted before the loop
// because it indexes all three lists; a failed assertion leaves only this helper, and the calling
// test carries on.
void ExpectThreeFreeSlots(const GameManager& gm) {
  ASSERT_EQ(gm.opponentsIDs.size(), 3u);
  ASSERT_EQ(gm.opponentsNames.size(), 3u);
  ASSERT_EQ(gm.opponentsAvatars.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(gm.opponentsIDs[i].has_value());
    EXPECT_FALSE(gm.opponentsNames[i].has_value());
    EXPECT_FALSE(gm.opponentsAvatars[i].has_value());
  }
}

TEST(GameManagerTest, StartsWithTheInitialMatchState) {
  const GameManager gm;
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_TRUE(gm.botDiceValues.empty() && gm.botDelays.empty());
  EXPECT_FALSE(gm.myPlayerData.data.has_value()) << "an empty profile";
  EXPECT_EQ(gm.GameScene, "SoccerScene");
  ExpectThreeFreeSlots(gm);
  EXPECT_EQ(gm.requiredPlayers, 4);
  EXPECT_EQ(gm.playerTime, 20.0f);
  EXPECT_EQ(gm.payoutCoins, 15000000);
  EXPECT_EQ(gm.invitationID, "");
  EXPECT_EQ(gm.mode, MyGameMode::Classic);
  EXPECT_EQ(gm.type, MyGameType::TwoPlayer);
  EXPECT_EQ(gm.playWith, MyGamePlayWith::Coin);
  EXPECT_FALSE(gm.playerObjects);
  EXPECT_FALSE(gm.currentPlayer);
  EXPECT_FALSE(gm.offlineMode || gm.stopTimer || gm.gameSceneStarted || gm.roomOwner);
}

TEST(GameManagerTest, InstanceIsOneObject) {
  EXPECT_EQ(&GameManager::Instance(), &GameManager::Instance());
}

TEST(GameManagerTest, ResetAllDataClearsTheMatchButKeepsTheChosenSetUp) {
  GameManager gm;
  gm.gameSceneStarted = true;
  gm.readyPlayersCount = 4;
  // Four entries, one more than there are slots, so the reset has to restore the length of the
  // list as well as empty it.
  gm.opponentsIDs = {"a", "b_BOT", std::nullopt, "extra"};
  gm.opponentsNames[0] = "A";
  gm.opponentsAvatars[1] = "avatar3";
  gm.currentPlayersCount = 3;
  gm.offlineMode = true;
  gm.stopTimer = true;
  // The set-up gets values unlike the initial ones, such as 500 against 15000000 and Quick against
  // Classic; a reset that put the defaults back would therefore show.
  gm.payoutCoins = 500;
  gm.mode = MyGameMode::Quick;
  gm.type = MyGameType::Private;
  gm.playWith = MyGamePlayWith::Cash;
  gm.requiredPlayers = 2;
  gm.nameMy = "Me";

  gm.resetAllData();
  EXPECT_FALSE(gm.gameSceneStarted);
  EXPECT_EQ(gm.readyPlayersCount, 1);
  ExpectThreeFreeSlots(gm);
  EXPECT_EQ(gm.currentPlayersCount, 0);
  EXPECT_FALSE(gm.offlineMode);
  EXPECT_FALSE(gm.stopTimer);
  EXPECT_EQ(gm.payoutCoins, 500);
  EXPECT_EQ(gm.mode, MyGameMode::Quick);
  EXPECT_EQ(gm.type, MyGameType::Private);
  EXPECT_EQ(gm.playWith, MyGamePlayWith::Cash);
  EXPECT_EQ(gm.requiredPlayers, 2);
  EXPECT_EQ(gm.nameMy, "Me");

  // Set again because the full reset has just cleared it; the turn reset must clear it by itself.
  gm.stopTimer = true;
  gm.resetTurnVariables();
  EXPECT_FALSE(gm.stopTimer);
}

TEST(GameManagerTest, SceneReferencesExpireWithTheirObjects) {
  VirtualClock clock;
  World world(&clock);
  GameManager gm;
  gm.dialog = GameObject::Create("Dialog");
  ASSERT_TRUE(gm.dialog);
  // Outside a frame the object goes at once, so the reference is already empty on the next line
  // without a step.
  GameObject::Destroy(gm.dialog.get());
  EXPECT_FALSE(gm.dialog) << "a reader tests the reference instead of dangling";
}

TEST(GameManagerTest, AutomationViewShowsFreeSlotsSeatsAndWhetherReferencesAreAlive) {
  VirtualClock clock;
  World world(&clock);
  GameManager gm;
  gm.mode = MyGameMode::Master;
  gm.playerObjects = std::make_shared<PlayerObjectList>();
  gm.playerObjects->push_back(std::make_unique<PlayerObject>("Bot", "9_BOT", ""));
  // Points at an element that the list owns, so the list has to stay in place while the current
  // player is read.
  gm.currentPlayer = gm.playerObjects->front().get();
  gm.dialog = GameObject::Create("Dialog");
  const nlohmann::json j = ToJson(gm);
  // Free slots appear as nulls and are not left out, so a position in the array still matches its
  // slot.
  EXPECT_EQ(j["opponentsIDs"], nlohmann::json::parse("[null,null,null]"));
  EXPECT_EQ(j["mode"], "Master");
  EXPECT_EQ(j["currentPlayer"], "9_BOT");
  EXPECT_EQ(j["playerObjects"][0]["isBot"], true);
  EXPECT_EQ(j["playerObjects"][0]["data"].size(), 5u);
  EXPECT_EQ(j["myPlayerData"], nullptr) << "an empty profile";
  EXPECT_EQ(j["refs"]["dialog"], true);
  GameObject::Destroy(gm.dialog.get());
  // The view is built anew on each call; the earlier snapshot in j does not follow the change.
  EXPECT_EQ(ToJson(gm)["refs"]["dialog"], false);
}

// Readiness arrives at the long-lived manager and at the table; each sender counts once, and
// a new room starts counting again.
TEST(GameManagerTest, ReadinessCountsEachSenderOnceUntilTheRoomIsReset) {
  GameManager gm;
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_TRUE(gm.CountReady(2));
  EXPECT_FALSE(gm.CountReady(2));
  EXPECT_TRUE(gm.CountReady(3));
  // The count starts at 1, sender 2 raises it to 2, the repeat is refused, and sender 3 makes it
  // 3.
  EXPECT_EQ(gm.readyPlayersCount, 3);
  gm.resetAllData();
  EXPECT_EQ(gm.readyPlayersCount, 1);
  // Accepted again after the reset, which must therefore forget the senders as well as the number.
  EXPECT_TRUE(gm.CountReady(2));
  EXPECT_EQ(gm.readyPlayersCount, 2);
}

}  // namespace
}  // namespace vn
