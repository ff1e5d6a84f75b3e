#pragma once
// The shop's phrase packs: `AddChatBubbles` fills the list with one row a pack the first time
// the list shows, and each row (`ChatShopController`) shows the pack's name, price and six
// sample phrases and buys it with coins, once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace vn {

// A row's buy button once its pack is owned.
inline constexpr const char* kOwnedLabel = "Owned";

// What a shop row of either kind has: the pack's name, price and buy button, and the buying.
class PackShopRow : public Component {
 public:
  Handle<Text> priceText;
  Handle<Text> chatName;
  Handle<Button> button;
  Handle<Text> buttonText;
  int price = 0;
  int index = 0;
  GameManager* matchState = nullptr;

 protected:
  GameManager& Match() const { return matchState ? *matchState : GameManager::Instance(); }
  // The price in the balance format, and the row shown owned when the profile's list of
  // owned packs (`owned`) holds this one.
  void ShowPriceAndOwnership(const std::optional<std::string>& owned);
  // Buys this pack with coins, once; `key` is the profile record of the owned packs.
  void BuyPack(std::string_view key, std::string_view what);
};

class ChatShopController : public PackShopRow {
 public:
  std::vector<Handle<GameObject>> bubbles;

  void fillData(int i);
  void buyChat();
};

// Marks a row's button as owned: unusable, labelled "Owned".
void ShowOwned(Button* button, Text* label);
// The outcome of a purchase shown on the row, or the not-enough-coins dialog.
void ShowPurchase(int outcome, Button* button, Text* label, GameManager& gm);

// Fills a shop list with one row a pack the first time the list shows.
template <class Row>
class PackRows : public Component {
 public:
  // Builds one empty row under the list.
  std::function<Row*(GameObject* parent)> prefab;
  Handle<GameObject> parent;
  GameManager* matchState = nullptr;

  void OnEnable() override {
    if (filled_ || !prefab) return;
    filled_ = true;
    GameObject* list = parent.get() ? parent.get() : gameObject();
    const int rows = rowCount();
    for (int i = 0; i < rows; ++i) {
      Row* row = prefab(list);
      if (!row) continue;
      row->matchState = matchState;
      row->gameObject()->SetName(rowName() + std::to_string(i));
      row->fillData(i);
      row->gameObject()->rect().localScale = {1, 1, 1};
    }
  }

 protected:
  virtual int rowCount() const = 0;
  virtual std::string rowName() const = 0;

 private:
  bool filled_ = false;
};

class AddChatBubbles : public PackRows<ChatShopController> {
 protected:
  int rowCount() const override;
  std::string rowName() const override { return "ChatPack"; }
};

// Builds an empty phrase-pack row (the list's row template).
ChatShopController* BuildChatShopRow(GameObject* parent);

}  // namespace vn
