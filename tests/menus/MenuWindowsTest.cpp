// The menu's windows added by name: built hidden with every menu scene, opened by name with
// their show animation, closed by the back key or a close button through the hide animation.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menus/MenuWindows.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/render/art/Animations.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

// The root is named "built", unlike any registered window, so finding it as Canvas/SampleWindow
// shows that it takes its registered name when the menu's windows are built.
GameObject* Sample(GameObject* canvas, const std::string& label) {
  GameObject* root = ui::Fill(canvas, "built");
  GameObject* panel = ui::Node(root, "Window", {{0, 0}, {300, 300}});
  ui::Label(panel, "Label", {{0, 0}, {200, 40}}, label);
  return root;
}

class MenuWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A later builder replaces an earlier one of the same name, so registering both before each
    // test also undoes a replacement made by another test.
    menus::AddMenuWindow("SampleWindow", [](GameObject* c) { return Sample(c, "first"); });
    menus::AddMenuWindow("OtherWindow", [](GameObject* c) { return Sample(c, "other"); });
    SceneManager::RegisterScene("WindowsScene", [] {
      GameObject* canvas = GameObject::Create("Canvas");
      canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
      // The builders run whenever this scene loads, so a window must be added before LoadScene to
      // appear in it.
      menus::BuildMenuWindows(canvas);
    });
  }
  std::string LabelOf(const std::string& window) {
    const nlohmann::json dump = game.Run("dump Canvas/" + window + "/Window/Label 0");
    // This relies on the text being the first component of the Label node.
    return dump["node"]["components"][0].value("text", "");
  }
  bool Active(const std::string& path) {
    return game.Run("dump " + path + " 0")["node"].value("activeInHierarchy", false);
  }
  TestGame game;
};

TEST_F(MenuWindowsTest, AWindowIsBuiltHiddenUnderItsNameAndALaterBuilderReplacesAnEarlierOne) {
  // This replaces the builder that SetUp registered; the scene is not loaded yet, so just the
  // newer one runs.
  menus::AddMenuWindow("SampleWindow", [](GameObject* c) { return Sample(c, "replaced"); });
  SceneManager::LoadScene("WindowsScene");
  game.Run("advance 0.1");
  EXPECT_FALSE(Active("Canvas/SampleWindow"));
  // The dump also reaches nodes in hidden windows, so the label can be read without opening
  // anything.
  EXPECT_EQ(LabelOf("SampleWindow"), "replaced");
  EXPECT_EQ(LabelOf("OtherWindow"), "other");
  EXPECT_FALSE(menus::OpenMenuWindow("NoSuchWindow"));
  EXPECT_FALSE(menus::HasMenuWindow("NoSuchWindow"));
}

// Each way of closing a window plays the hide animation, and the window is gone once it ends.
TEST_F(MenuWindowsTest, OpenPlaysTheShowAnimationAndEveryCloseFoldsTheWindowAway) {
  struct Case {
    const char* how;
    std::function<void(TestGame&)> close;
  };
  const Case cases[] = {
      {"back key", [](TestGame& g) { g.Run("key escape"); }},
      {"by name", [](TestGame&) { menus::CloseMenuWindow("SampleWindow"); }},
  };
  for (const Case& c : cases) {
    // Loading the scene anew gives each row freshly built, closed windows.
    SceneManager::LoadScene("WindowsScene");
    game.Run("advance 0.1");
    // Sounds played earlier are dropped so that the list can be compared whole with the single
    // opening sound.
    Audio::ClearPlayed();
    ASSERT_TRUE(menus::OpenMenuWindow("SampleWindow")) << c.how;
    game.Run("advance 0.02");
    EXPECT_EQ(Audio::played(), std::vector<std::string>{"window_open"}) << c.how;
    // Reads the animator state afresh at each call. The fallback is spelled as std::string because
    // every return in a lambda must have the same type.
    const auto animator = [&] {
      const nlohmann::json dump = game.Run("dump Canvas/SampleWindow 0");
      for (const auto& comp : dump["node"]["components"])
        if (comp.value("type", "") == "Animator") return comp.value("state", "");
      return std::string("<none>");
    };
    EXPECT_EQ(animator(), "ShowScreen") << c.how;
    // Waits out the show animation, so that closing starts from a fully open window.
    game.Run("advance " + std::to_string(art::kWindowShowSeconds));
    EXPECT_TRUE(Active("Canvas/SampleWindow")) << c.how;
    c.close(game);
    game.Run("advance 0.02");
    EXPECT_EQ(animator(), "HideScreen") << c.how;
    // Closing just starts the animation; the window stays active until it ends, within the hide
    // time plus 0.05 seconds of slack allowed below.
    EXPECT_TRUE(Active("Canvas/SampleWindow")) << c.how << ": still folding away";
    EXPECT_TRUE(game.Ok("until inactive Canvas/SampleWindow " +
                        std::to_string(art::kWindowHideSeconds + 0.05)))
        << c.how;
    EXPECT_FALSE(menus::IsMenuWindowOpen("SampleWindow")) << c.how;
  }
}

// The back key closes the window opened last, one window a press.
TEST_F(MenuWindowsTest, TheBackKeyClosesTheTopWindowFirst) {
  SceneManager::LoadScene("WindowsScene");
  game.Run("advance 0.1");
  // The order of opening decides the order of closing: OtherWindow is opened last, so the first
  // press must take it and leave SampleWindow open.
  menus::OpenMenuWindow("SampleWindow");
  menus::OpenMenuWindow("OtherWindow");
  game.Run("advance 0.5");
  game.Run("key escape");
  // Half a second lets the hide animation finish before the windows are looked at and the key is
  // pressed again.
  game.Run("advance 0.5");
  EXPECT_FALSE(Active("Canvas/OtherWindow"));
  EXPECT_TRUE(Active("Canvas/SampleWindow"));
  game.Run("key escape");
  game.Run("advance 0.5");
  EXPECT_FALSE(Active("Canvas/SampleWindow"));
}

}  // namespace
}  // namespace vn
