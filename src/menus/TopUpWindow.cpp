/*
 * Sells coin top-ups through a payment page and keeps the shown balance fresh. BuildTopUpWindow
 * makes one button per entry of kItems and gives it a BuyItemControl, which takes its price and
 * amount from the table by index. A tap sends that amount with the signed-in player's id to the
 * wallet and opens the returned address. TopUpBalanceRefresh polls the balance between OnEnable
 * and OnDisable.
 */
#include "menus/TopUpWindow.h"

#include <array>

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "menus/BalanceLabels.h"
#include "menus/MenuLimits.h"
#include "menus/MenuServices.h"
#include "menus/MenuWindows.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/Build.h"
#include "wallet/WalletClient.h"

namespace vn {
namespace {

constexpr Color kDark = Color::FromRgb(40, 44, 70);

constexpr std::array<TopUpItem, 4> kItems = {{
    {"10000Rs", "20"},
    {"15000Rs", "50"},
    {"20000Rs", "100"},
    {"25000Rs", "200"},
}};

// Empty when there is no account manager; getPaymentUrl then sends no request.
std::string SignedInPlayerId() {
  PlayFabManager* manager = GameManager::Instance().playfabManager.get();
  return manager ? manager->PlayFabId : std::string();
}

void HideOnClick(Button* button, GameObject* window) {
  Handle<GameObject> w = window;
  button->onClick.AddListener([w] { menus::HideMenuWindow(w.get()); });
}

}  // namespace

// Indices start at 1: 1 gives the first entry and 4 the last, while 0 and 5 give null.
const TopUpItem* TopUpItemOf(int index) {
  if (index < 1 || index > static_cast<int>(kItems.size())) return nullptr;
  return &kItems[static_cast<std::size_t>(index - 1)];
}

void BuyItemControl::Awake() {
  const TopUpItem* item = TopUpItemOf(index);
  if (!item) return;
  if (Text* t = priceText.get()) t->text = item->priceText;
  amount = item->amount;
}

// The reply handler captures nothing of the item, so it does not depend on the item still
// existing. A failed reply opens no page.
void BuyItemControl::getPaymentUrl(const std::string& id) {
  wallet::WalletClient* client = menus::menuWallet();
  if (!client || id.empty()) return;
  client->getPaymentUrl(id, amount, wallet::ExchangeOwner(token()),
                        [](const wallet::PaymentUrlReply& reply) {
                          if (reply.ok()) SystemBrowser::OpenURL(reply.paymentUrl);
                        });
}

// The first read comes one full interval after opening, not at once. The timer's name must match
// the one OnDisable cancels.
void TopUpBalanceRefresh::OnEnable() {
  InvokeRepeating("GetWalletBalance", menus::kTopUpBalanceSeconds, menus::kTopUpBalanceSeconds,
                  [this] {
                    if (UpdateCoinsFrameValue* c = coins.get())
                      c->GetWalletBalance(SignedInPlayerId());
                  });
}

void TopUpBalanceRefresh::OnDisable() { CancelInvoke("GetWalletBalance"); }

GameObject* BuildTopUpWindow(GameObject* canvas) {
  GameObject* root = ui::Fill(canvas, "TopUpWindow");
  // Hidden before its components are added, so the items' Awake waits until index and priceText
  // are set and the balance timer does not start during the build.
  root->SetActive(false);
  root->AddComponent<Image>("", Color{0, 0, 0, 0.55f});
  GameObject* window = ui::Picture(root, "Window", {{0, 0}, {500, 720}}, "window")->gameObject();
  ui::Label(window, "TitleText", {{0, 300}, {420, 56}}, "Top up coins", 36, kDark)->bold = true;
  Button* close = ui::MakeButton(window, "CloseButton", {{205, 315}, {56, 56}}, "close_button");
  HideOnClick(close, root);
  ui::Picture(window, "Coin", {{-80, 225}, {44, 44}}, "coin");
  Text* coinsText = ui::Label(window, "coinsText", {{40, 225}, {200, 50}}, "0", 32, kDark);
  coinsText->bold = true;
  auto* coins = coinsText->gameObject()->AddComponent<UpdateCoinsFrameValue>();
  root->AddComponent<TopUpBalanceRefresh>()->coins = coins;

  for (int index = 1; index <= static_cast<int>(kItems.size()); ++index) {
    // The four buttons land at 120, 15, -90 and -195; with a height of 90 the last ends at -240,
    // above the note.
    const float y = 120 - static_cast<float>(index - 1) * 105;
    Button* item = ui::MakeButton(window, "BuyItem" + std::to_string(index), {{0, y}, {420, 90}},
                                  "button_blue");
    ui::Picture(item->gameObject(), "Coins", {{-160, 0}, {56, 56}}, "coin_stack");
    Text* amount = ui::Label(item->gameObject(), "amountText", {{-60, 0}, {120, 60}},
                             kItems[static_cast<std::size_t>(index - 1)].amount, 32);
    amount->bold = true;
    Text* price = ui::Label(item->gameObject(), "priceText", {{110, 0}, {180, 60}}, "", 28);
    auto* control = item->gameObject()->AddComponent<BuyItemControl>();
    control->index = index;
    control->priceText = price;
    Handle<BuyItemControl> c = control;
    item->onClick.AddListener([c] {
      if (BuyItemControl* b = c.get()) b->getPaymentUrl(SignedInPlayerId());
    });
  }
  ui::Label(window, "NoteText", {{0, -300}, {440, 40}}, "The payment page opens in your browser",
            20, kDark);
  return root;
}

}  // namespace vn
