#pragma once
// The shop's emoji packs: `AddEmojiBubbles` fills the list with one row for each pack after
// the free one, the first time the list shows; each row (`EmojiShopController`) shows the
// pack's twelve pictures and price and buys it with coins, once. Shop row i sells pack i + 1.
#include <functional>
#include <string>
#include <vector>

#include "foundation/GameManager.h"
#include "foundation/Sprite.h"
#include "menus/ChatShopController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace vn {

class EmojiShopController : public PackShopRow {
 public:
  std::vector<Handle<GameObject>> bubbles;
  Handle<GameObject> parent;
  // Builds one emoji picture under the row's `parent`.
  std::function<GameObject*(GameObject* parent, const Sprite& sprite)> emojiPrefab;
  std::vector<Sprite> emojiSprites;
  int emojiPerPack = 12;
  int packsCount = 6;

  void fillData(int i);
  void buyEmoji();
};

// One row for each pack after the free one.
class AddEmojiBubbles : public PackRows<EmojiShopController> {
 protected:
  int rowCount() const override;
  std::string rowName() const override { return "EmojiPack"; }
};

// Builds an empty emoji-pack row (the list's row template).
EmojiShopController* BuildEmojiShopRow(GameObject* parent);

}  // namespace vn
