/*
 * Drives a small UI scene through the text commands of `TestGame` and checks the answers, which
 * read like JSON objects. Each test starts from a freshly loaded "Test" scene whose widgets cover
 * the usable, the locked and the hidden case. A command names its widget by path, and its effect
 * is read back from the answer, from a later `dump` or from a variable that a listener wrote. The
 * last test has listeners destroy their own window or change the scene in the middle of a command.
 */
#include <gtest/gtest.h>

#include "platform/automation/TestGame.h"
#include "platform/engine/Debug.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneManager::RegisterScene("Test", [] {
      GameObject* canvas = GameObject::Create("Canvas");
      auto* label = ui::Label(canvas, "Label", {{0, 0}, {200, 40}}, "idle");
      auto* go = ui::MakeButton(canvas, "Go", {{0, 100}, {200, 60}}, "", "Go");
      // The changed label text is what shows, in a later `dump`, that a click really reached the
      // listener.
      go->onClick.AddListener([label = Handle<Text>(label)] { label->text = "clicked"; });
      // This button and the next one exist at their paths but must refuse a click, one for not
      // being interactable, the other for being inactive.
      ui::MakeButton(canvas, "Locked", {{0, 200}, {200, 60}}, "")->interactable = false;
      ui::MakeButton(canvas, "Hidden", {{0, 300}, {200, 60}}, "")->gameObject()->SetActive(false);
      ui::MakeInputField(canvas, "Name", {{0, -100}, {300, 60}}, "", "Nickname");
      ui::MakeToggle(canvas, "Sound", {{0, -200}, {60, 60}}, "", "", true);
    });
    SceneManager::LoadScene("Test");
  }
  // Constructed before `SetUp` runs, so the scene is loaded with the game already in place.
  TestGame game;
};

TEST_F(AutomationTest, CommandsActLikeThePlayer) {
  EXPECT_EQ(game.Run("scene")["scene"], "Test");
  EXPECT_TRUE(game.Ok("click Canvas/Go"));
  EXPECT_EQ(game.Run("dump Canvas/Label 0")["node"]["components"][0]["text"], "clicked");
  // The typed text is the whole rest of the line after the path, space included.
  EXPECT_TRUE(game.Ok("type Canvas/Name Ann Lee"));
  // Here the text sits in the second component, while for the label it is in the first, so this
  // depends on the order in which a widget's components are listed.
  EXPECT_EQ(game.Run("dump //Name 0")["node"]["components"][1]["text"], "Ann Lee");
  EXPECT_EQ(game.Run("toggle Canvas/Sound off")["isOn"], false);
  EXPECT_TRUE(game.Ok("until text Canvas/Label clicked 1"));
  EXPECT_TRUE(game.Ok("advance 0.5"));
  EXPECT_TRUE(game.Run("dump //Hidden 0")["node"]["active"] == false)
      << "//Name finds inactive objects too";
}

TEST_F(AutomationTest, RefusedCommandsAnswerAnErrorAndTheGameGoesOn) {
  // The list mixes an empty line, unknown words, widgets that can't take the action, and arguments
  // that are negative or no number. "until scene Elsewhere 0.5" is well formed, but that scene
  // doesn't load here, so the wait can't succeed.
  const char* refused[] = {
      "",
      "fly away",
      "click Canvas/Missing",
      "click Canvas/Locked",
      "click Canvas/Hidden",
      "click Canvas/Label",
      "toggle Canvas/Sound maybe",
      "type Canvas/Go text",
      "advance -1",
      "advance soon",
      "until scene Elsewhere 0.5",
      "until weather sunny 1",
      "dump Canvas -3",
      "log many",
  };
  for (const char* command : refused) {
    const auto answer = game.Run(command);
    EXPECT_FALSE(answer["ok"].get<bool>()) << command;
    EXPECT_TRUE(answer.contains("error")) << command;
  }
  // After all the refusals the scene must be unchanged and still take a click.
  EXPECT_EQ(game.Run("scene")["scene"], "Test");
  EXPECT_TRUE(game.Ok("click Canvas/Go"));
}

TEST_F(AutomationTest, LogAndKeyCommands) {
  Debug::Log("a line for the log command");
  const auto lines = game.Run("log 5")["lines"];
  ASSERT_FALSE(lines.empty());
  // The newest line comes last in the answer.
  EXPECT_EQ(lines.back(), "a line for the log command");
  EXPECT_TRUE(game.Ok("key escape"));
}

// A tap's listeners may close their own window or change the scene; what they destroy goes
// once the tap is over, so the rest of the tap still finds its objects.
TEST_F(AutomationTest, ATapThatClosesItsWindowOrChangesTheSceneFinishesFirst) {
  SceneManager::RegisterScene("Other", [] { GameObject::Create("Elsewhere"); });
  GameObject* dialog = GameObject::Create("Dialog");
  auto* keep = ui::MakeToggle(dialog, "Keep", {{0, 0}, {60, 60}}, "", "", true);
  keep->onValueChanged.AddListener([dialog](bool) { GameObject::Destroy(dialog); });
  EXPECT_EQ(game.Run("toggle Dialog/Keep off")["isOn"], false);
  // With a wait of 0 the dialog must already be gone once the `toggle` command has answered.
  EXPECT_TRUE(game.Ok("until gone Dialog 0"));

  dialog = GameObject::Create("Dialog");
  auto* name = ui::MakeInputField(dialog, "Title", {{0, 100}, {300, 60}}, "", "Title");
  // This fires before the edit ends, so `onEndEdit` below must still be called on a field whose
  // window is already marked for destruction.
  name->onValueChanged.AddListener([dialog](const std::string&) { GameObject::Destroy(dialog); });
  std::string ended;
  name->onEndEdit.AddListener([&ended](const std::string& text) { ended = text; });
  EXPECT_TRUE(game.Ok("type Dialog/Title Hello"));
  EXPECT_EQ(ended, "Hello");
  EXPECT_TRUE(game.Ok("until gone Dialog 0"));

  dialog = GameObject::Create("Dialog");
  auto* leave = ui::MakeButton(dialog, "Leave", {{0, 200}, {200, 60}}, "");
  int taps = 0;
  // Listener order matters: this one changes the scene first, and the next still reads `leave`.
  // `taps` becomes 1 only if the second listener ran and found the button interactable.
  leave->onClick.AddListener([] { SceneManager::LoadScene("Other"); });
  leave->onClick.AddListener([leave, &taps] { taps += leave->interactable ? 1 : 0; });
  EXPECT_TRUE(game.Ok("click Dialog/Leave"));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(game.Run("scene")["scene"], "Other");
}

}  // namespace
}  // namespace vn
