#pragma once
// The top-up window: four items, each asking the wallet service for a payment page for its
// amount and opening it in the system's browser; while the window is open the coin balance
// is read from the wallet again and again, so a payment made in the browser shows.

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class Text;
class UpdateCoinsFrameValue;

// One top-up item: its price label and the amount sent to the wallet service, by `index`.
class BuyItemControl : public Component {
 public:
  int index = 1;
  Handle<Text> priceText;
  std::string amount = "0";

  // Sets the price label and amount as the item first becomes active, before any tap.
  void Awake() override;
  // Asks for a payment page for `amount` on behalf of player `id`, and opens it.
  void getPaymentUrl(const std::string& id);
};

// The price label and amount of item `index`; none for an index without an item.
struct TopUpItem {
  const char* priceText;
  const char* amount;
};
const TopUpItem* TopUpItemOf(int index);

// Reads the coin balance from the wallet while its window is open.
class TopUpBalanceRefresh : public Component {
 public:
  Handle<UpdateCoinsFrameValue> coins;
  void OnEnable() override;
  void OnDisable() override;
};

GameObject* BuildTopUpWindow(GameObject* canvas);

}  // namespace vn
