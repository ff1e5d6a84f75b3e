/*
 * Fills the phrase shop's rows and carries out the price, ownership and buying steps that the
 * emoji rows share through PackShopRow. BuildChatShopRow makes an empty row and stores handles to
 * its parts; fillData then writes through them and sets `index` and `price`. A tap on the button
 * hands those two numbers to PlayerDataService by way of BuyPack, so a row has to be filled before
 * it can sell anything. The outcome returns through ShowPurchase, which marks the row owned or
 * opens the dialog.
 */
#include "menus/ChatShopController.h"

#include "accounts/PlayerDataService.h"
#include "foundation/StaticStrings.h"
#include "menus/BalanceLabels.h"
#include "platform/engine/Debug.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Build.h"
#include "platform/ui/Image.h"

namespace vn {
namespace {

constexpr Color kDark = Color::FromRgb(60, 36, 90);
constexpr int kSampleBubbles = 6;

}  // namespace

// Either pointer may be null. Nothing here makes the button usable again, so a row once marked
// stays so until it is rebuilt.
void ShowOwned(Button* button, Text* label) {
  if (button) {
    button->interactable = false;
    if (Image* img = button->gameObject()->GetComponent<Image>()) img->sprite = "button_grey";
  }
  if (label) label->text = kOwnedLabel;
}

// `outcome` is a PlayerDataService::Purchase carried as an int, since the header declares this
// function without knowing that type. An unreadable result leaves the button as it was, so the
// player can press it again.
void ShowPurchase(int outcome, Button* button, Text* label, GameManager& gm) {
  using P = PlayerDataService::Purchase;
  switch (static_cast<P>(outcome)) {
    case P::Bought:
      Audio::PlayOneShot("coins");
      ShowOwned(button, label);
      break;
    case P::AlreadyOwned:
      ShowOwned(button, label);
      break;
    case P::NotEnoughCoins:
      if (GameObject* dialog = gm.dialog.get()) dialog->SetActive(true);
      break;
    case P::Unreadable:
      break;
  }
}

void ChatShopController::fillData(int i) {
  const auto& packs = StaticStrings::chatMessagesExtended;
  // This checks `i` against the phrase table alone. The price and name tables are read with the
  // same `i`, and rowCount counts the names, so the three tables must stay equally long.
  if (i < 0 || i >= static_cast<int>(packs.size())) return;
  index = i;
  price = StaticStrings::chatPrices[i];
  if (Text* t = chatName.get()) t->text = std::string(StaticStrings::chatNames[i]);
  const auto& phrases = packs[i];
  for (size_t j = 0; j < bubbles.size(); ++j) {
    GameObject* b = bubbles[j].get();
    if (!b) continue;
    // A pack with 4 phrases shows bubbles 0 to 3 and hides 4 and 5; phrases beyond the last bubble
    // are not shown.
    b->SetActive(j < phrases.size());
    if (j >= phrases.size()) continue;
    // The bubble's label is its first child.
    if (!b->children().empty()) {
      if (Text* t = b->children().front()->GetComponent<Text>()) t->text = std::string(phrases[j]);
    }
  }
  ShowPriceAndOwnership(Match().myPlayerData.GetChats());
}

void ChatShopController::buyChat() { BuyPack(MyPlayerData::ChatsKey, "chat"); }

void PackShopRow::ShowPriceAndOwnership(const std::optional<std::string>& owned) {
  if (Text* t = priceText.get()) t->text = FormatBalance(price);
  // A missing or empty list of owned packs leaves the row buyable.
  if (owned && !owned->empty() && MyPlayerData::IsPackOwned(*owned, index))
    ShowOwned(button.get(), buttonText.get());
}

void PackShopRow::BuyPack(std::string_view key, std::string_view what) {
  GameManager& gm = Match();
  const auto outcome =
      PlayerDataService(gm.backendClient, gm.myPlayerData).BuyPack(key, index, price);
  Debug::Log("Buy " + std::string(what) + " pack " + std::to_string(index) + ": " +
             std::to_string(static_cast<int>(outcome)));
  ShowPurchase(static_cast<int>(outcome), button.get(), buttonText.get(), gm);
}

int AddChatBubbles::rowCount() const {
  return static_cast<int>(StaticStrings::chatNames.size());
}

ChatShopController* BuildChatShopRow(GameObject* parent) {
  GameObject* row = ui::Node(parent, "ChatPack", {{0, 0}, {470, 196}});
  ui::Picture(row, "Background", {{0, 0}, {470, 196}}, "list_row");
  auto* c = row->AddComponent<ChatShopController>();
  Text* name = ui::Label(row, "chatName", {{-125, 70}, {200, 40}}, "", 26, kDark);
  name->bold = true;
  name->align = Text::Align::Left;
  ui::Picture(row, "Coin", {{0, 70}, {30, 30}}, "coin");
  // The price keeps clear of the buy button: a long price shrinks instead of running under it.
  Text* price = ui::Label(row, "priceText", {{61, 70}, {90, 36}}, "", 24, kDark);
  price->bold = true;
  price->bestFit = true;
  price->align = Text::Align::Left;
  Button* buy = ui::MakeButton(row, "button", {{172, 70}, {112, 48}}, "button_green", "BUY", 22);
  // The label is fetched under the name "Text" first, because the next line renames it.
  Text* label = buy->gameObject()->Child("Text")->GetComponent<Text>();
  buy->gameObject()->Child("Text")->SetName("buttonText");
  Handle<ChatShopController> self = c;
  buy->onClick.AddListener([self] {
    if (ChatShopController* r = self.get()) r->buyChat();
  });
  for (int j = 0; j < kSampleBubbles; ++j) {
    // Three columns and two lines: j = 4 gives column 1, so x = 0 and y = -52.
    const float x = -150.f + 150.f * static_cast<float>(j % 3);
    const float y = j < 3 ? 8.f : -52.f;
    Image* bubble =
        ui::Picture(row, "Bubble" + std::to_string(j), {{x, y}, {144, 52}}, "chat_bubble");
    bubble->raycastTarget = false;
    // The text stays inside the bubble's body, above its tail: two lines shrink to fit it.
    Text* t = ui::Label(bubble->gameObject(), "Text", {{3, 5}, {124, 30}}, "", 17, kDark);
    t->bestFit = true;
    c->bubbles.push_back(bubble->gameObject());
  }
  c->priceText = price;
  c->chatName = name;
  c->button = buy;
  c->buttonText = label;
  return c;
}

}  // namespace vn
