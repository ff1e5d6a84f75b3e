#pragma once
// The shop's phrase packs: `AddChatBubbles` fills the list with one row a pack the first time
// the list shows, and each row (`ChatShopController`) shows the pack's name, price and six
// sample phrases and buys it with coins, once.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace vn {

// "1 000", "250 000": digit groups of three separated by a space.
std::string FormatPrice(int64_t price);

// A row's buy button once its pack is owned.
inline constexpr const char* kOwnedLabel = "Owned";

class ChatShopController : public Component {
 public:
  Handle<Text> priceText;
  Handle<Text> chatName;
  Handle<Button> button;
  Handle<Text> buttonText;
  int price = 0;
  int index = 0;
  std::vector<Handle<GameObject>> bubbles;
  GameManager* matchState = nullptr;

  void fillData(int i);
  void buyChat();

 private:
  GameManager& Match() const { return matchState ? *matchState : GameManager::Instance(); }
};

// Marks a row's button as owned: unusable, labelled "Owned".
void ShowOwned(Button* button, Text* label);
// The outcome of a purchase shown on the row, or the not-enough-coins dialog.
void ShowPurchase(int outcome, Button* button, Text* label, GameManager& gm);

class AddChatBubbles : public Component {
 public:
  // Builds one empty row under the list.
  std::function<ChatShopController*(GameObject* parent)> prefab;
  Handle<GameObject> parent;
  GameManager* matchState = nullptr;

  void OnEnable() override;

 private:
  bool filled_ = false;
};

// Builds an empty phrase-pack row (the list's row template).
ChatShopController* BuildChatShopRow(GameObject* parent);

}  // namespace vn
