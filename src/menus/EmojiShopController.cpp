/*
 * Fills the emoji shop's rows from the emoji table and sells their packs through the steps
 * inherited from PackShopRow. BuildEmojiShopRow prepares an empty row and a function that places
 * one picture; fillData later calls that function for the pack's pictures. Two numberings meet
 * here: pictures are looked up by pack number, which is the row number plus one, while price,
 * name, ownership and purchase use the row number.
 */
#include "menus/EmojiShopController.h"

#include <array>

#include "accounts/PlayerDataService.h"
#include "foundation/StaticStrings.h"
#include "menus/ChatShopController.h"
#include "menus/EmojiSprites.h"
#include "platform/engine/Debug.h"
#include "platform/ui/Build.h"
#include "platform/ui/Image.h"

namespace vn {
namespace {

constexpr Color kDark = Color::FromRgb(60, 36, 90);
// The names of the packs the shop sells, by shop row.
constexpr std::array<const char*, 5> kEmojiPackNames = {
    "Hands & hearts", "Animals", "Food & sweets", "Games & wins", "Nature & magic"};

}  // namespace

// Adds pictures without removing earlier ones, so it should run once for a row, as PackRows does.
void EmojiShopController::fillData(int i) {
  const EmojiTable table = ReadEmojiTable();
  emojiSprites = table.emojiSprites;
  emojiPerPack = table.emojiPerPack;
  packsCount = table.packsCount;
  // The pack behind the row, i + 1, must exist too: with 6 packs, row 4 shows pack 5 and is the
  // last, and row 5 is refused.
  if (i < 0 || i >= static_cast<int>(StaticStrings::emojisPrices.size()) || i + 1 >= packsCount)
    return;
  index = i;
  price = StaticStrings::emojisPrices[i];
  if (Text* t = chatName.get()) {
    // Rows beyond the named packs get a numbered name: row 5 would read "Pack 6".
    t->text = i < static_cast<int>(kEmojiPackNames.size()) ? kEmojiPackNames[i]
                                                           : "Pack " + std::to_string(i + 1);
  }
  GameObject* holder = parent.get();
  for (int k = 0; k < emojiPerPack && holder && emojiPrefab; ++k) {
    // Skips the free pack's pictures at the front of the table. With 12 to a pack, row 0 takes 12
    // to 23, and k = 3 in row 2 gives 3 + 12 * 3 = 39.
    const size_t global = static_cast<size_t>(k + emojiPerPack * (i + 1));
    if (global < emojiSprites.size()) emojiPrefab(holder, emojiSprites[global]);
  }
  ShowPriceAndOwnership(Match().myPlayerData.GetEmoji());
}

void EmojiShopController::buyEmoji() { BuyPack(MyPlayerData::EmojiKey, "emoji"); }

// An empty table gives -1, for which the loop in PackRows builds nothing.
int AddEmojiBubbles::rowCount() const { return ReadEmojiTable().packsCount - 1; }

EmojiShopController* BuildEmojiShopRow(GameObject* parent) {
  GameObject* row = ui::Node(parent, "EmojiPack", {{0, 0}, {470, 176}});
  ui::Picture(row, "Background", {{0, 0}, {470, 176}}, "list_row");
  auto* c = row->AddComponent<EmojiShopController>();
  Text* name = ui::Label(row, "chatName", {{-125, 60}, {200, 40}}, "", 26, kDark);
  name->bold = true;
  name->align = Text::Align::Left;
  name->bestFit = true;
  ui::Picture(row, "Coin", {{0, 60}, {30, 30}}, "coin");
  // The price keeps clear of the buy button: a long price shrinks instead of running under it.
  Text* price = ui::Label(row, "priceText", {{61, 60}, {90, 36}}, "", 24, kDark);
  price->bold = true;
  price->bestFit = true;
  price->align = Text::Align::Left;
  Button* buy = ui::MakeButton(row, "button", {{172, 60}, {112, 48}}, "button_green", "BUY", 22);
  GameObject* labelObject = buy->gameObject()->Child("Text");
  labelObject->SetName("buttonText");
  Handle<EmojiShopController> self = c;
  buy->onClick.AddListener([self] {
    if (EmojiShopController* r = self.get()) r->buyEmoji();
  });
  GameObject* pictures = ui::Node(row, "Emoji", {{0, -28}, {450, 100}});
  c->parent = pictures;
  c->emojiPrefab = [](GameObject* holder, const Sprite& sprite) -> GameObject* {
    // The place follows from the pictures already in the holder, so nothing else may be put there.
    // The eighth picture has k = 7: column 1, x = -112.5, y = -24. Two lines of six hold a pack of
    // twelve.
    const int k = static_cast<int>(holder->children().size());
    const float x = -187.5f + 75.f * static_cast<float>(k % 6);
    const float y = k < 6 ? 24.f : -24.f;
    Image* img = ui::Picture(holder, "Emoji" + std::to_string(k), {{x, y}, {44, 44}}, sprite);
    img->preserveAspect = true;
    img->raycastTarget = false;
    return img->gameObject();
  };
  c->priceText = price;
  c->chatName = name;
  c->button = buy;
  c->buttonText = labelObject->GetComponent<Text>();
  return c;
}

}  // namespace vn
