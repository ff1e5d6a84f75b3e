#pragma once
// The shop's emoji packs: `AddEmojiBubbles` fills the list with one row for each pack after
// the free one, the first time the list shows; each row (`EmojiShopController`) shows the
// pack's twelve pictures and price and buys it with coins, once. Shop row i sells pack i + 1.
#include <functional>
#include <string>
#include <vector>

#include "foundation/GameManager.h"
#include "foundation/Sprite.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace vn {

class EmojiShopController : public Component {
 public:
  Handle<Text> priceText;
  Handle<Text> chatName;
  Handle<Button> button;
  Handle<Text> buttonText;
  int price = 0;
  int index = 0;
  std::vector<Handle<GameObject>> bubbles;
  Handle<GameObject> parent;
  // Builds one emoji picture under the row's `parent`.
  std::function<GameObject*(GameObject* parent, const Sprite& sprite)> emojiPrefab;
  std::vector<Sprite> emojiSprites;
  int emojiPerPack = 12;
  int packsCount = 6;
  GameManager* matchState = nullptr;

  void fillData(int i);
  void buyEmoji();

 private:
  GameManager& Match() const { return matchState ? *matchState : GameManager::Instance(); }
};

class AddEmojiBubbles : public Component {
 public:
  std::function<EmojiShopController*(GameObject* parent)> prefab;
  Handle<GameObject> parent;
  GameManager* matchState = nullptr;

  void OnEnable() override;

 private:
  bool filled_ = false;
};

// Builds an empty emoji-pack row (the list's row template).
EmojiShopController* BuildEmojiShopRow(GameObject* parent);

}  // namespace vn
