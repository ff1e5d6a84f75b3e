// The coin-stake screen and its private-code dialog as the player meets them: stepping the
// stake to both ends of the stake table, the funds check, the tables a betting list makes,
// and the code length that makes a room joinable.

#include <gtest/gtest.h>

#include <string>

#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "menus/BalanceLabels.h"
#include "menus/GameConfiguration.h"
#include "menus/InitMenuScript.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

// How often a screen opened the matchmaking screen.
int matchmakingScreens = 0;

// Runs the stake screen and the free-match screen in a small scene, with a counter in place of the
// matchmaking screen. The fixture puts both screens, a funds dialog and a polling coin label on
// one canvas. Tests press buttons through game commands and then compare what the screen shows
// with the match state in GameManager. That state, the stake tables in StaticStrings and the
// counter outlive a single test, so SetUp sets the values it relies on before the scene loads.
class StakeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    matchmakingScreens = 0;
    StaticStrings::ResetBids();
    GameManager& gm = GameManager::Instance();
    gm.type = MyGameType::TwoPlayer;
    // 5000 coins cover the first stake of 500 but not the 10000 that two steps up reach, which is
    // what the funds check needs.
    gm.myPlayerData = MyPlayerData(UserDataRecords{{"Coins", {"5000"}}, {"Cash", {"100"}}});
    SceneManager::RegisterScene("Stakes", [] {
      GameObject* canvas = GameObject::Create("Canvas");
      GameObject* dialog = ui::Node(canvas, "dialog", {{0, 0}, {200, 200}});
      // The dialog starts hidden, so finding it active later shows that the funds check opened it.
      dialog->SetActive(false);
      auto* menu = canvas->AddComponent<InitMenuScript>();
      menu->dialog = dialog;
      menu->showMatchPlayers = [] { ++matchmakingScreens; };
      GameManager::Instance().dialog = dialog;
      BuildGameConfigurationScreen(canvas);
      BuildVsComputerScreen(canvas);
      // The placeholder "layout" shows whether the label has been redrawn since it was built.
      Text* coins = ui::Label(canvas, "coinsText", {{0, 400}, {200, 40}}, "layout");
      coins->gameObject()->AddComponent<UpdateCoinsFrameValue>();
    });
    SceneManager::LoadScene("Stakes");
    game.Run("advance 0.1");
  }
  // A test may have replaced the stake tables, which are shared, so the defaults are put back for
  // whatever runs next.
  void TearDown() override { StaticStrings::ResetBids(); }

  // The type is set before the screen is activated because the screen takes its title and layout
  // from it on opening.
  void Open(MyGameType type) {
    GameManager::Instance().type = type;
    GameObject::FindIncludingInactive("GameConfigurationScreen")->SetActive(true);
    game.Run("advance 0.1");
  }
  // Hides the screen without pressing any of its buttons, so the match state keeps what was
  // chosen.
  void Close() {
    GameObject::FindIncludingInactive("GameConfigurationScreen")->SetActive(false);
    game.Run("advance 0.1");
  }
  // Returns the first Text component's text, or "<no text>" when the object has none.
  std::string TextAt(const std::string& path) {
    const nlohmann::json node = game.Run("dump " + path + " 0");
    for (const auto& c : node["node"]["components"])
      if (c.value("type", "") == "Text") return c.value("text", "");
    return "<no text>";
  }
  // Reads the flag of the first Button on the object. An object without a Button also gives false.
  bool Interactable(const std::string& path) {
    const nlohmann::json node = game.Run("dump " + path + " 0");
    for (const auto& c : node["node"]["components"])
      if (c.value("type", "") == "Button") return c.value("interactable", false);
    return false;
  }
  // Looks at the whole chain of parents, so an object whose own flag is on still counts as
  // inactive when its screen is closed.
  bool Active(const std::string& path) {
    return game.Run("dump " + path + " 0")["node"].value("activeInHierarchy", false);
  }

  TestGame game;
};

TEST_F(StakeScreenTest, TheStakeStepsToBothEndsOfTheDefaultTable) {
  Open(MyGameType::TwoPlayer);
  EXPECT_EQ(TextAt("//bidText"), "500");
  EXPECT_FALSE(Interactable("//MinusButton"));
  // A click on a disabled button is reported as failed, and the next line checks that it left the
  // stake alone.
  EXPECT_FALSE(game.Ok("click //MinusButton"));
  EXPECT_EQ(GameManager::Instance().payoutCoins, 500);
  // Seven steps from the first entry reach the eighth, 5M. PLUS is disabled there, so the default
  // table has eight entries.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(game.Ok("click //PlusButton")) << i;
  EXPECT_EQ(TextAt("//bidText"), "5M");
  EXPECT_EQ(GameManager::Instance().payoutCoins, 5000000);
  EXPECT_FALSE(Interactable("//PlusButton"));
  EXPECT_FALSE(game.Ok("click //PlusButton"));
  EXPECT_TRUE(game.Ok("click //MinusButton"));
  EXPECT_EQ(TextAt("//bidText"), "2M");
  EXPECT_TRUE(Interactable("//PlusButton"));
  // Closing keeps the chosen stake in the match state; the next opening starts again at the
  // first entry.
  Close();
  EXPECT_EQ(GameManager::Instance().payoutCoins, 2000000);
  Open(MyGameType::FourPlayer);
  EXPECT_EQ(TextAt("//bidText"), "500");
  EXPECT_EQ(TextAt("//TitleText"), "Four Players");
  EXPECT_EQ(GameManager::Instance().type, MyGameType::FourPlayer);
}

TEST_F(StakeScreenTest, AStakeAboveTheCoinsShowsTheDialogAndStartsNothing) {
  Open(MyGameType::TwoPlayer);
  // Two steps lead from 500 to 10000, twice the 5000 coins the player has.
  for (int i = 0; i < 2; ++i) game.Ok("click //PlusButton");
  ASSERT_EQ(GameManager::Instance().payoutCoins, 10000);
  // Cash serves as a marker: a match started from this screen sets Coin, so finding Cash
  // afterwards proves that the refusal came before any setup.
  GameManager::Instance().playWith = MyGamePlayWith::Cash;
  ASSERT_TRUE(game.Ok("click //PlayButton"));
  EXPECT_TRUE(Active("//dialog"));
  EXPECT_EQ(matchmakingScreens, 0);
  EXPECT_EQ(GameManager::Instance().playWith, MyGamePlayWith::Cash) << "nothing was set up";
}

TEST_F(StakeScreenTest, ABettingListReplacesTheTablesAndOneEntryEndsBothWays) {
  // The second field of each row is the amount. It becomes both the stake's value and its label,
  // so the last entry reads "1000" as received.
  const BidTables tables = BidTablesFromBettingList({{"1", "100"}, {"2", "500"}, {"3", "1000"}});
  ASSERT_TRUE(StaticStrings::SetBids(tables.values, tables.labels));
  Open(MyGameType::TwoPlayer);
  EXPECT_EQ(TextAt("//bidText"), "100");
  EXPECT_EQ(GameManager::Instance().payoutCoins, 100);
  game.Ok("click //PlusButton");
  game.Ok("click //PlusButton");
  EXPECT_EQ(TextAt("//bidText"), "1000");
  EXPECT_FALSE(Interactable("//PlusButton"));
  Close();
  // The table is replaced while the screen is closed, and the next opening starts at its first
  // entry. With one entry that is also the last, so both buttons are disabled.
  ASSERT_TRUE(StaticStrings::SetBids({250}, {"250"}));
  Open(MyGameType::TwoPlayer);
  EXPECT_EQ(TextAt("//bidText"), "250");
  EXPECT_FALSE(Interactable("//PlusButton"));
  EXPECT_FALSE(Interactable("//MinusButton"));
}

TEST_F(StakeScreenTest, APrivateRoomHidesTheSeatsAndItsCodeIsJoinableFromEightCharacters) {
  Open(MyGameType::Private);
  EXPECT_EQ(TextAt("//TitleText"), "Private Room");
  EXPECT_FALSE(Active("//playerToggleView"));
  // PLAY makes the player's own room, even after an earlier join by code.
  GameManager::Instance().JoinedByID = true;
  // `JoinedByID` was set just before so that the click has something to clear.
  ASSERT_TRUE(game.Ok("click //GameConfigurationScreen/Window/PlayButton"));
  EXPECT_FALSE(GameManager::Instance().JoinedByID);
  EXPECT_EQ(GameManager::Instance().playWith, MyGamePlayWith::Coin);
  EXPECT_EQ(matchmakingScreens, 1);
  EXPECT_FALSE(Active("//GameConfigurationScreen")) << "the matchmaking screen took over";
  // PLAY closed the screen, so it has to be opened again before the code dialog can be reached.
  Open(MyGameType::Private);
  ASSERT_TRUE(game.Ok("click //EnterCodeButton"));
  EXPECT_FALSE(Interactable("//joinButton"));
  // Seven characters are too few and eight are enough; letters count as well as digits. The cases
  // alternate so that the button has to switch both on and off.
  const struct {
    const char* code;
    bool joinable;
  } cases[] = {{"1234567", false}, {"12345678", true}, {"", false}, {"ABCDEFGHI", true}};
  for (const auto& c : cases) {
    // Typing replaces the field's content, so the empty code clears the eight characters before
    // it.
    ASSERT_TRUE(game.Ok(std::string("type //inputField ") + c.code)) << c.code;
    EXPECT_EQ(Interactable("//joinButton"), c.joinable) << c.code;
    // The hint shows exactly while the code cannot be used, the opposite of the JOIN button.
    EXPECT_EQ(Active("//confirmationText"), !c.joinable) << c.code;
  }
  // The last case left JOIN enabled. Shortening the code must disable it again, and a click must
  // then fail.
  ASSERT_TRUE(game.Ok("type //inputField 1234567"));
  EXPECT_FALSE(game.Ok("click //joinButton"));
}

TEST_F(StakeScreenTest, StartingAMatchFoldsTheScreenAwaySoTheMatchmakingScreenShows) {
  const struct {
    const char* screen;
    MyGameType type;
  } cases[] = {{"GameConfigurationScreen", MyGameType::TwoPlayer},
               {"GameConfigurationScreen", MyGameType::Private},
               {"vsComputerCanvas", MyGameType::TwoPlayer}};
  for (const auto& c : cases) {
    // The counter restarts for each case, so 1 means that this very click opened matchmaking once.
    matchmakingScreens = 0;
    GameManager::Instance().type = c.type;
    GameObject::FindIncludingInactive(c.screen)->SetActive(true);
    game.Run("advance 0.1");
    ASSERT_TRUE(game.Ok(std::string("click //") + c.screen + "/Window/PlayButton")) << c.screen;
    game.Run("advance 0.5");
    EXPECT_EQ(matchmakingScreens, 1) << c.screen;
    EXPECT_FALSE(Active(std::string("//") + c.screen)) << c.screen << " still covers matchmaking";
  }
}

TEST_F(StakeScreenTest, TheCodeDialogAndItsAnswerCloseWithTheBackKeyAndWithTheScreen) {
  Open(MyGameType::Private);
  ASSERT_TRUE(game.Ok("click //EnterCodeButton"));
  // The dialog is hidden, so it needs the search that includes inactive objects. The test shows it
  // by hand instead of sending a join request.
  GameObject* failed = GameObject::FindIncludingInactive("failedDialog");
  failed->SetActive(true);  // "No room has this code."
  // One press closes one layer: first the answer, then the code dialog. The screen beneath both is
  // still open after two presses.
  game.Run("key escape");
  EXPECT_FALSE(Active("//failedDialog")) << "the answer closes first";
  EXPECT_TRUE(Active("//EnterPrivateCodeDialog/Window"));
  game.Run("key escape");
  EXPECT_FALSE(Active("//EnterPrivateCodeDialog")) << "then the dialog";
  EXPECT_TRUE(Active("//GameConfigurationScreen/Window")) << "the screen stays for now";

  // Closed with the screen, the dialog and its answer do not greet the next screen.
  ASSERT_TRUE(game.Ok("click //EnterCodeButton"));
  // Both layers are open when the screen closes, so each must be hidden along with it and not
  // merely covered.
  failed->SetActive(true);
  Close();
  Open(MyGameType::TwoPlayer);
  EXPECT_FALSE(Active("//EnterPrivateCodeDialog"));
  EXPECT_FALSE(Active("//failedDialog"));
}

TEST_F(StakeScreenTest, TheCoinLabelRedrawsInTheBalanceFormatOnTheNextPoll) {
  EXPECT_EQ(TextAt("Canvas/coinsText"), "layout") << "drawn before the first poll";
  // SetUp already ran 0.1 seconds, so the first poll falls between 0.1 and 0.25. The steps below
  // place the next one between 0.35 and 0.45.
  game.Run("advance 0.15");
  EXPECT_EQ(TextAt("Canvas/coinsText"), "5 000");
  // Replacing the profile does not notify the label; it shows the old balance until it polls
  // again.
  GameManager::Instance().myPlayerData = MyPlayerData(UserDataRecords{{"Coins", {"1234567"}}});
  game.Run("advance 0.1");
  EXPECT_EQ(TextAt("Canvas/coinsText"), "5 000") << "redrawn before the poll";
  game.Run("advance 0.1");
  EXPECT_EQ(TextAt("Canvas/coinsText"), "1 234 567");
}

TEST_F(StakeScreenTest, TheFreeMatchSetsItsChoicesOnEveryOpenAndStartsOnlineAtStakeZero) {
  matchmakingScreens = 0;
  GameManager& gm = GameManager::Instance();
  GameObject* screen = GameObject::FindIncludingInactive("vsComputerCanvas");
  // The second round shows that the choices are reset on each opening and not just the first,
  // since the round before ended on four players and Quick.
  for (int opening = 0; opening < 2; ++opening) {
    // Whatever an earlier screen left behind: a cash match, a private room, this device only.
    gm.playWith = MyGamePlayWith::Cash;
    gm.type = MyGameType::Private;
    gm.mode = MyGameMode::Master;
    gm.offlineMode = true;
    gm.payoutCoins = 500;
    screen->SetActive(true);
    game.Run("advance 0.1");
    EXPECT_EQ(gm.playWith, MyGamePlayWith::Coin) << opening;
    EXPECT_EQ(gm.type, MyGameType::TwoPlayer) << opening;
    EXPECT_EQ(gm.mode, MyGameMode::Classic) << opening;
    // The toggles write to the match state at once: it is read below without game time passing.
    ASSERT_TRUE(game.Ok("toggle //vsComputerCanvas/Window/PlayersToggles/FourPlayer on"));
    ASSERT_TRUE(game.Ok("toggle //vsComputerCanvas/Window/Toggles/Quick on"));
    EXPECT_EQ(gm.type, MyGameType::FourPlayer);
    EXPECT_EQ(gm.mode, MyGameMode::Quick);
    ASSERT_TRUE(game.Ok("click //vsComputerCanvas/Window/PlayButton"));
    // The 500 left over from an earlier screen must give way to 0, or the free match would carry a
    // stake.
    EXPECT_EQ(gm.payoutCoins, 0);
    EXPECT_FALSE(gm.offlineMode) << "the online match runs the online timers";
    // The counter is not reset between rounds, so it must grow by one for each PLAY.
    EXPECT_EQ(matchmakingScreens, opening + 1) << "the matchmaking screen opens";
    screen->SetActive(false);
    game.Run("advance 0.1");
  }
}

}  // namespace
}  // namespace vn
