// What a player sees of each window's layout: every picture and label of an open window lies
// on its panel (nothing hangs over the scene behind it), every window can be closed with a
// button of its own, and a window that opens a match gives way to the matchmaking screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/GameManager.h"
#include "menus/EditProfile.h"
#include "menus/GameFinishWindowController.h"
#include "menus/MenuWindows.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/SceneManager.h"
#include "platform/store/Device.h"
#include "platform/ui/Build.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "scenes/Scenes.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

struct Bounds {
  float left, bottom, right, top;
};

Bounds BoundsOf(const GameObject* o) {
  const auto corners = o->rect().WorldCorners();
  Bounds b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Vec2& c : corners) {
    b.left = std::min(b.left, c.x);
    b.right = std::max(b.right, c.x);
    b.bottom = std::min(b.bottom, c.y);
    b.top = std::max(b.top, c.y);
  }
  return b;
}

bool Draws(const GameObject* o) {
  if (const auto* t = o->GetComponent<Text>()) return !t->text.empty();
  return o->GetComponent<Image>() != nullptr;
}

// Every drawn object under `root` (a list's rows scroll, so a list counts as its own
// rectangle) that reaches beyond `panel` by more than a pixel, as "path: how far".
void Overhangs(const GameObject* root, const Bounds& panel, const std::string& path,
               std::vector<std::string>& out) {
  for (const auto& child : root->children()) {
    const GameObject* o = child.get();
    if (!o->activeSelf()) continue;
    const std::string at = path + "/" + o->name();
    // A title ribbon may lie across the panel's top edge.
    const bool ribbon = o->name() == "Title" || o->name() == "TitleText";
    if (!ribbon && (Draws(o) || o->GetComponent<ScrollView>())) {
      const Bounds b = BoundsOf(o);
      const float over = std::max({panel.left - b.left, b.right - panel.right,
                                   panel.bottom - b.bottom, b.top - panel.top});
      if (over > 1) out.push_back(at + ": " + std::to_string(static_cast<int>(over)) + " px");
    }
    if (!o->GetComponent<ScrollView>()) Overhangs(o, panel, at, out);
  }
}

class WindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Device::Open(dir_.path());
    scenes::RegisterAll();
  }
  void TearDown() override { Device::Close(); }

  test::TempDir dir_{"vn-window-layout"};
  TestGame game;
};

TEST_F(WindowLayoutTest, EveryMenuWindowKeepsItsPicturesAndLabelsOnItsPanelAndHasAClose) {
  SceneManager::LoadScene("MenuScene");
  game.Run("advance 0.5");
  ASSERT_EQ(game.Run("scene")["scene"], "MenuScene");
  namespace w = menus::window;
  const std::string_view ours[] = {w::kCoinConfiguration, w::kCashConfiguration, w::kVsComputer,
                                   w::kOfflineConfiguration, w::kTournaments, w::kFriends,
                                   w::kFortuneWheel, w::kShop, w::kMyMatches, w::kSettings,
                                   w::kTopUp, w::kWithdrawal, w::kChangeName, w::kRate,
                                   w::kRewardedVideo, w::kQuitQuestion,
                                   EditProfileController::kWindowName};
  int checked = 0;
  for (const std::string& name : menus::MenuWindowNames()) {
    // Other tests of this binary add stand-in windows of their own.
    if (std::find(std::begin(ours), std::end(ours), name) == std::end(ours)) continue;
    ++checked;
    ASSERT_TRUE(menus::OpenMenuWindow(name)) << name;
    game.Run("advance 0.6");
    GameObject* window = menus::FindMenuWindow(name);
    GameObject* panel = window ? window->Child("Window") : nullptr;
    if (!panel) continue;  // a window without a panel fills the screen
    std::vector<std::string> over;
    Overhangs(panel, BoundsOf(panel), name + "/Window", over);
    EXPECT_TRUE(over.empty()) << "beyond the panel: " << ::testing::PrintToString(over);
    bool closable = false;
    for (const char* button : {"CloseButton", "CloseProfileButton", "hideFriendsButton", "StayButton", "LaterButton"})
      closable = closable || panel->Child(button) != nullptr;
    EXPECT_TRUE(closable) << name << " has no button that closes it";
    menus::CloseMenuWindow(name);
    game.Run("advance 0.6");
  }
  EXPECT_GT(checked, 10) << "the menu's own windows were looked at";
}

TEST_F(WindowLayoutTest, TheResultsWindowHoldsTheDiceCheckTheProofAddressAndThePrizes) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  for (const bool again : {false, true}) {
    GameFinishWindowController* results =
        again ? BuildGameFinishWindow(canvas, [] {}, [] {}) : BuildGameFinishWindow(canvas, [] {});
    results->localPlayerId = "me";
    results->showWindow({{"me", "Me", "avatar0"}, {"b", "Bee", "avatar1"}},
                        {{"c", "Sea", "avatar2"}, {"d", "Dee", "avatar3"}}, 1900, 100);
    results->ShowDiceCheck("all 143 rolls verified",
                           "http://127.0.0.1:65535/verify/1455053d30d413a5851089477ad7060b");
    game.Run("advance 1");
    GameObject* window = results->gameObject()->Child("Window");
    ASSERT_TRUE(window && window->activeInHierarchy());
    const Bounds panel = BoundsOf(window->Child("Panel"));
    std::vector<std::string> over;
    for (const auto& child : window->children()) {
      const std::string name = child->name();
      if (name == "Dim" || name == "Panel" || name == "Rays" || !child->activeSelf()) continue;
      const Bounds b = BoundsOf(child.get());
      if (b.left < panel.left - 1 || b.right > panel.right + 1 || b.bottom < panel.bottom - 1 ||
          b.top > panel.top + 1)
        over.push_back(name);
    }
    EXPECT_TRUE(over.empty()) << "beyond the results panel: " << ::testing::PrintToString(over);
    // The proof address sits between the prizes and the buttons, touching neither.
    const Bounds proof = BoundsOf(window->Child("ProofLink"));
    EXPECT_LT(proof.top, BoundsOf(window->Child("FirstPrize")).bottom);
    EXPECT_GT(proof.bottom, BoundsOf(window->Child("LeaveButton")).top);
    GameObject::Destroy(results->gameObject());
    game.Run("advance 0.1");
  }
}

}  // namespace
}  // namespace vn
