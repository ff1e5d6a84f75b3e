// The menu scene on the virtual clock, with a real preference file and no services: the back
// key, the rate prompt and the way the game modes open their windows, driven as a player taps.

#include <gtest/gtest.h>

#include <string>

#include "foundation/GameManager.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/SceneManager.h"
#include "platform/services/SystemBrowser.h"
#include "platform/store/Device.h"
#include "scenes/Scenes.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

class MenuSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Device::Open(dir_.path());
    scenes::RegisterAll();
  }
  void TearDown() override { Device::Close(); }
  void LoadMenu() {
    SceneManager::LoadScene("MenuScene");
    game.Run("advance 0.5");
    ASSERT_EQ(game.Run("scene")["scene"], "MenuScene");
  }
  bool Active(const std::string& path) {
    return game.Run("dump " + path + " 0")["node"].value("activeInHierarchy", false);
  }
  // Presses the back key and lets any window animation finish.
  void Back() {
    game.Run("key escape");
    game.Run("advance 0.5");
  }

  test::TempDir dir_{"vn-menu-scene"};
  TestGame game;
};

TEST_F(MenuSceneTest, TheBackKeyAsksToQuitOnTheMenuClosesAWindowAndAsksToLeaveATable) {
  LoadMenu();
  // On the main menu: the question, and the game goes on while it is answered.
  Back();
  ASSERT_TRUE(Active("Canvas/QuitQuestion/Window"));
  EXPECT_FALSE(game.world().quitRequested());
  Back();
  EXPECT_FALSE(Active("Canvas/QuitQuestion")) << "a second press answers stay";
  EXPECT_FALSE(game.world().quitRequested());

  // An invitation: the key declines it, and the menu's question does not come with it.
  GameObject* invitation = GameObject::FindIncludingInactive("InvitationDialog")->Child("window");
  invitation->SetActive(true);
  Back();
  EXPECT_FALSE(Active("Canvas/InvitationDialog/window"));
  EXPECT_FALSE(Active("Canvas/QuitQuestion"));
  EXPECT_EQ(GameManager::Instance().JoinedByID, false) << "declined, not joined";

  // In a window: the window closes, and no question comes.
  ASSERT_TRUE(game.Ok("click Canvas/menuCanvas/GameModes/OfflineMenuButton"));
  game.Run("advance 0.5");
  ASSERT_TRUE(Active("Canvas/GameOfflineConfigurationScreen/Window"));
  Back();
  EXPECT_FALSE(Active("Canvas/GameOfflineConfigurationScreen"));
  EXPECT_FALSE(Active("Canvas/QuitQuestion"));

  // On a pass-and-play table started from the menu: the leave question.
  ASSERT_TRUE(game.Ok("click Canvas/menuCanvas/GameModes/OfflineMenuButton"));
  game.Run("advance 0.5");
  ASSERT_TRUE(game.Ok("click Canvas/GameOfflineConfigurationScreen/Window/PlayButton"));
  game.Run("advance 0.5");
  ASSERT_EQ(game.Run("scene")["scene"], "OfflineGameScene");
  Back();
  EXPECT_TRUE(Active("Canvas/LeaveQuestion/Window"));
  EXPECT_FALSE(game.world().quitRequested());
  // Leaving counts the match on the device and shows an interstitial over the menu.
  ASSERT_TRUE(game.Ok("click Canvas/LeaveQuestion/Window/LeaveButton"));
  game.Run("advance 0.5");
  EXPECT_EQ(game.Run("scene")["scene"], "MenuScene");
  EXPECT_EQ(PlayerPrefs().GetInt("GamesPlayed", 1), 2);
  EXPECT_TRUE(Active("Ads/AdInterstitial"));
  Back();
  EXPECT_FALSE(Active("Ads/AdInterstitial")) << "the key closes the advert first";
  EXPECT_FALSE(Active("Canvas/QuitQuestion"));

  // The question's quit ends the game.
  LoadMenu();
  Back();
  ASSERT_TRUE(game.Ok("click Canvas/QuitQuestion/Window/QuitButton"));
  EXPECT_TRUE(game.world().quitRequested());
}

// The login screen: the key closes an open dialog, then asks before the game quits.
TEST_F(MenuSceneTest, OnTheLoginScreenTheBackKeyClosesADialogThenAsksToQuit) {
  SceneManager::LoadScene("LoginSplash");
  game.Run("advance 0.5");
  ASSERT_TRUE(Active("Canvas/loginCanvas"));
  ASSERT_TRUE(game.Ok("click Canvas/loginCanvas/IDLoginButtonPressed"));
  game.Run("advance 0.2");
  ASSERT_TRUE(Active("Canvas/idLoginDialog"));
  Back();
  EXPECT_FALSE(Active("Canvas/idLoginDialog"));
  EXPECT_FALSE(Active("Canvas/QuitQuestion"));
  Back();
  EXPECT_TRUE(Active("Canvas/QuitQuestion/Window"));
  ASSERT_TRUE(game.Ok("click Canvas/QuitQuestion/Window/StayButton"));
  game.Run("advance 0.5");
  EXPECT_FALSE(Active("Canvas/QuitQuestion"));
  EXPECT_FALSE(game.world().quitRequested());
}

// The rate prompt opens on every eighth match counted on the device until the player rates.
TEST_F(MenuSceneTest, TheRatePromptOpensOnEveryEighthMatchUntilThePlayerRates) {
  struct Case {
    int gamesPlayed;  // 0: no key stored; a negative count is what an edited file may hold
    int gameRated;
    bool opens;
    int gamesPlayedAfter;
  };
  const Case cases[] = {
      {0, 0, false, 1}, {1, 0, false, 1},  {7, 0, false, 7}, {8, 0, true, 9},
      {9, 0, false, 9}, {16, 0, true, 17}, {8, 1, false, 8}, {-8, 0, false, -8},
  };
  for (const Case& c : cases) {
    PlayerPrefs().DeleteAll();
    if (c.gamesPlayed) PlayerPrefs().SetInt("GamesPlayed", c.gamesPlayed);
    PlayerPrefs().SetInt("GameRated", c.gameRated);
    LoadMenu();
    EXPECT_EQ(Active("Canvas/rateWindow/Window"), c.opens) << c.gamesPlayed << "/" << c.gameRated;
    EXPECT_EQ(PlayerPrefs().GetInt("GamesPlayed", 1), c.gamesPlayedAfter) << c.gamesPlayed;
  }
  // Rating opens the store page and the prompt never comes again.
  PlayerPrefs().SetInt("GamesPlayed", 8);
  PlayerPrefs().SetInt("GameRated", 0);
  LoadMenu();
  ASSERT_TRUE(game.Ok("click Canvas/rateWindow/Window/QuitApp"));
  EXPECT_EQ(PlayerPrefs().GetInt("GameRated"), 1);
  ASSERT_FALSE(SystemBrowser::OpenedUrls().empty());
  EXPECT_EQ(SystemBrowser::OpenedUrls().back(), "https://vornelle.example/store?id=com.tarnwick");
  PlayerPrefs().SetInt("GamesPlayed", 24);
  LoadMenu();
  EXPECT_FALSE(Active("Canvas/rateWindow"));
}

// Each game mode opens its own window with the match state set for it.
TEST_F(MenuSceneTest, EachGameModeOpensItsWindowWithTheMatchSetUpForIt) {
  struct Case {
    const char* tile;
    const char* window;
    MyGameType type;
    bool offline;
  };
  const Case cases[] = {
      {"TwoPlayerMenuButton", "GameConfigurationScreen", MyGameType::TwoPlayer, false},
      {"FourPlayerMenuButton", "GameConfigurationScreen", MyGameType::FourPlayer, false},
      {"PrivateRoomMenuButton", "GameConfigurationScreen", MyGameType::Private, false},
      {"OfflineMenuButton", "GameOfflineConfigurationScreen", MyGameType::Private, true},
      // The free-match screen starts each opening at two seats.
      {"VsComputerMenuButton", "vsComputerCanvas", MyGameType::TwoPlayer, true},
  };
  for (const Case& c : cases) {
    LoadMenu();
    GameManager& gm = GameManager::Instance();
    gm.offlineMode = false;
    gm.type = MyGameType::Private;
    ASSERT_TRUE(game.Ok(std::string("click Canvas/menuCanvas/GameModes/") + c.tile)) << c.tile;
    game.Run("advance 0.5");
    EXPECT_TRUE(Active(std::string("Canvas/") + c.window)) << c.tile;
    for (const char* other :
         {"GameConfigurationScreen", "GameOfflineConfigurationScreen", "vsComputerCanvas"}) {
      if (std::string(other) != c.window) {
        EXPECT_FALSE(Active(std::string("Canvas/") + other)) << c.tile;
      }
    }
    EXPECT_EQ(gm.type, c.type) << c.tile;
    EXPECT_EQ(gm.offlineMode, c.offline) << c.tile;
  }
  // A match against the computer is an online room with bots: the offline flag that the
  // menu set does not travel into it.
  ASSERT_TRUE(game.Ok("click Canvas/vsComputerCanvas/Window/PlayButton"));
  EXPECT_FALSE(GameManager::Instance().offlineMode);
  EXPECT_EQ(GameManager::Instance().payoutCoins, 0);
}

}  // namespace
}  // namespace vn
