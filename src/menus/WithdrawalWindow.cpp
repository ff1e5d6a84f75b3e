/*
 * Builds the withdrawal window and sends its request to the wallet service. BuildWithdrawalWindow
 * lays out the entry, the buttons and a hidden refusal label, then hands the entry and label to a
 * WithdrawalRequest on the root. The request button calls sendRequest, whose reply arrives in a
 * callback: success hides the window, failure goes to ShowRefusal. The label is hidden again when
 * the window is enabled or the amount is edited.
 */
#include "menus/WithdrawalWindow.h"

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "menus/BalanceLabels.h"
#include "menus/MenuLimits.h"
#include "menus/MenuServices.h"
#include "menus/MenuWindows.h"
#include "platform/engine/Debug.h"
#include "platform/ui/Build.h"
#include "platform/ui/Text.h"
#include "wallet/WalletClient.h"

namespace vn {
namespace {
constexpr Color kDark = Color::FromRgb(40, 44, 70);
constexpr Color kRefusal = Color::FromRgb(200, 50, 50);
constexpr const char* kRefusedWithoutReason = "The request was refused.";
}  // namespace

// A refusal from an earlier visit must not greet the player when the window opens again.
void WithdrawalRequest::OnEnable() {
  if (Text* t = refusalText.get()) t->gameObject()->SetActive(false);
}

void WithdrawalRequest::ShowRefusal(const std::string& message) {
  Text* t = refusalText.get();
  if (!t) return;
  // A refusal with an empty message still shows the fixed sentence, so the label never appears
  // blank.
  t->text = message.empty() ? kRefusedWithoutReason : message;
  t->gameObject()->SetActive(true);
}

void WithdrawalRequest::sendRequest() {
  wallet::WalletClient* client = menus::menuWallet();
  PlayFabManager* manager = GameManager::Instance().playfabManager.get();
  // Without a wallet client or a PlayFab manager nothing is sent and the window stays as it is.
  if (!client || !manager) return;
  const std::string typed = text.get() ? text.get()->text() : std::string();
  // The reply may come after the window is destroyed, so the callback reaches it through a handle
  // and tests that each time.
  Handle<WithdrawalRequest> self = this;
  client->SendWithdrawalRequest(
      manager->PlayFabId, typed, wallet::ExchangeOwner(token()),
      [self](const wallet::WalletReply& reply) {
        if (!reply.ok()) {
          Debug::Log("Withdrawal request refused: status " + std::to_string(reply.status));
          // A refusal the player cannot see reads as a button that does nothing.
          if (WithdrawalRequest* w = self.get()) w->ShowRefusal(reply.message);
          return;
        }
        Debug::Log("Withdrawal request received");
        if (WithdrawalRequest* w = self.get()) menus::HideMenuWindow(w->gameObject());
      });
}

GameObject* BuildWithdrawalWindow(GameObject* canvas) {
  GameObject* root = ui::Fill(canvas, "WithdrawalWindow");
  // The root starts inactive, so the window stays closed until something shows it.
  root->SetActive(false);
  root->AddComponent<Image>("", Color{0, 0, 0, 0.55f});
  GameObject* window = ui::Picture(root, "Window", {{0, 0}, {480, 460}}, "window")->gameObject();
  ui::Label(window, "TitleText", {{0, 170}, {400, 56}}, "Withdraw", 36, kDark)->bold = true;
  Button* close = ui::MakeButton(window, "CloseButton", {{195, 185}, {56, 56}}, "close_button");
  ui::Picture(window, "Coin", {{-80, 95}, {44, 44}}, "coin");
  Text* coinsText = ui::Label(window, "coinsText", {{40, 95}, {200, 50}}, "0", 32, kDark);
  coinsText->bold = true;
  coinsText->gameObject()->AddComponent<UpdateCoinsFrameValue>();
  InputField* amount =
      ui::MakeInputField(window, "text", {{0, 0}, {360, 70}}, "input_field", "Amount", 30);
  amount->contentType = InputField::ContentType::IntegerNumber;
  amount->characterLimit = menus::kWithdrawalAmountMaxCharacters;
  Button* send =
      ui::MakeButton(window, "SendButton", {{0, -120}, {280, 80}}, "button_green", "REQUEST", 30);
  Text* refusal =
      ui::Label(window, "refusalText", {{0, -58}, {420, 34}}, "", 20, kRefusal);
  refusal->bestFit = true;
  refusal->gameObject()->SetActive(false);
  auto* request = root->AddComponent<WithdrawalRequest>();
  request->text = amount;
  request->refusalText = refusal;
  // Once the amount changes, the old refusal no longer speaks about what is typed, so it goes
  // away.
  amount->onValueChanged.AddListener([t = Handle<Text>(refusal)](const std::string&) {
    if (Text* shown = t.get()) shown->gameObject()->SetActive(false);
  });
  Handle<WithdrawalRequest> r = request;
  send->onClick.AddListener([r] {
    if (WithdrawalRequest* w = r.get()) w->sendRequest();
  });
  Handle<GameObject> rootHandle = root;
  close->onClick.AddListener([rootHandle] { menus::HideMenuWindow(rootHandle.get()); });
  return root;
}

}  // namespace vn
