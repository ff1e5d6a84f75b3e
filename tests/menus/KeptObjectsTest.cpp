// The objects the menus keep for the whole process: one of each, whatever scene made a copy,
// and the picture tables every scene reads.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/StaticGameVariablesController.h"
#include "menus/AdsManager.h"
#include "menus/DialogGUIController.h"
#include "menus/InviteRewardTextScript.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Text.h"
#include "scenes/Scenes.h"

namespace vn {
namespace {

// Each of the two scenes holds a single plain object, so a holder still there after a load has
// been kept and was not built again by the scene.
class KeptObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneManager::RegisterScene("Empty", [] { GameObject::Create("Nothing"); });
    SceneManager::RegisterScene("Other", [] { GameObject::Create("Elsewhere"); });
    SceneManager::LoadScene("Empty");
    game.Run("advance 0.1");
  }
  TestGame game;
};

// A later copy of a kept holder destroys its own object; the first stays across scenes.
TEST_F(KeptObjectsTest, AKeptHolderStaysOneAcrossScenesAndALaterCopyRemovesItself) {
  // The first function hands out the kept holder and is called again after the scene change; the
  // other adds a second one to a given object.
  struct Case {
    const char* name;
    std::function<Component*()> first;
    std::function<Component*(GameObject*)> copy;
  };
  const Case cases[] = {
      {"DialogGUI", [] { return &DialogGUIController::Ensure(); },
       [](GameObject* o) { return o->AddComponent<DialogGUIController>(); }},
      {"AdsManager", [] { return &AdsManager::Get(); },
       [](GameObject* o) { return o->AddComponent<AdsManager>(); }},
  };
  for (const Case& c : cases) {
    // A handle reads as null once its target is destroyed, so it can be tested later where a raw
    // pointer could not.
    Handle<Component> first = c.first();
    // Made outside a frame, the copy goes at once, from inside its own Awake.
    GameObject* extra = GameObject::Create(std::string(c.name) + "Copy");
    Handle<GameObject> extraHandle = extra;
    c.copy(extra);
    game.Run("advance 0.1");
    EXPECT_FALSE(extraHandle) << c.name << ": the copy destroyed its own object";
    SceneManager::LoadScene("Other");
    game.Run("advance 0.1");
    // The handle is tested before the holder is asked for again, so a replacement could not pass
    // for the original.
    ASSERT_TRUE(first) << c.name << " survives the scene change";
    EXPECT_EQ(first.get(), c.first()) << c.name << " is still the one";
  }
}

TEST_F(KeptObjectsTest, TheContainerHoldsTheAvatarsAndSixPacksOfTwelveEmojiForTheWholeProcess) {
  scenes::EnsureStaticGameVariables();
  // The repeated call must not leave a second table behind; the search after destroy() at the end
  // would find it.
  scenes::EnsureStaticGameVariables();
  game.Run("advance 0.1");
  SceneManager::LoadScene("Other");
  game.Run("advance 0.1");
  GameObject* o = GameObject::FindIncludingInactive(StaticGameVariablesController::kObjectName);
  ASSERT_NE(o, nullptr) << "kept across the scene change";
  auto* table = o->GetComponent<StaticGameVariablesController>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->emojiPerPack, 12);
  EXPECT_EQ(table->packsCount, 6);
  // Six packs of twelve make 72 names, numbered from 0 to 71.
  ASSERT_EQ(table->emoji.size(), 72u);
  EXPECT_EQ(table->emoji.front(), "emoji0");
  EXPECT_EQ(table->emoji.back(), "emoji71");
  EXPECT_EQ(table->avatars.size(), 20u);
  // A kept object survives scene loads, so it has to be destroyed by hand to be gone for later
  // tests.
  table->destroy();
  game.Run("advance 0.1");
  EXPECT_EQ(GameObject::FindIncludingInactive(StaticGameVariablesController::kObjectName),
            nullptr);
}

TEST_F(KeptObjectsTest, TheInviteRewardLabelSaysWhatInvitingEarns) {
  GameObject* label = GameObject::Create("InviteRewardText");
  // The label starts empty, so the text read below can come from the script alone, which shares
  // the object with this Text.
  label->AddComponent<Text>("");
  label->AddComponent<InviteRewardTextScript>();
  game.Run("advance 0.1");
  EXPECT_EQ(label->GetComponent<Text>()->text, "Earn 250 coins");
}

}  // namespace
}  // namespace vn
