/*
 * Fills the bet menu with its cash balance, its game and wallet buttons, and the wallet lookup for
 * the coin label. The screens are built first, because the button table holds pointers to them. A
 * click stores the match type, if the entry has one, in the GameManager and brings the entry's
 * screen to the front.
 */
#include "menus/BetMenu.h"

#include <optional>
#include <string>

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "menus/BalanceLabels.h"
#include "menus/GameConfiguration.h"
#include "menus/TopUpWindow.h"
#include "menus/WithdrawalWindow.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

// Opens `screen` on top, for a match of `type` (none: the type stays as it is).
void Opens(Button* button, GameObject* screen, std::optional<MyGameType> type) {
  // The click comes after this call has returned, so the listener keeps a handle and skips a
  // screen that is gone; the type is set either way.
  Handle<GameObject> s = screen;
  button->onClick.AddListener([s, type] {
    if (type) GameManager::Instance().type = *type;
    if (GameObject* o = s.get()) {
      o->SetAsLastSibling();
      o->SetActive(true);
    }
  });
}

}  // namespace

void BuildBetMenu(GameObject* canvas, GameObject* menu) {
  GameObject* coinScreen = BuildGameConfigurationScreen(canvas);
  GameObject* cashScreen = BuildGameCashConfigurationScreen(canvas);
  GameObject* vsComputer = BuildVsComputerScreen(canvas);
  GameObject* topUp = BuildTopUpWindow(canvas);
  GameObject* withdrawal = BuildWithdrawalWindow(canvas);

  ui::Picture(menu, "Cash", {{-70, 295}, {40, 40}}, "cash");
  Text* cashText = ui::Label(menu, "cashText", {{50, 295}, {200, 44}}, "0", 28);
  cashText->align = Text::Align::Left;
  cashText->bold = true;
  // Goes on the text's own object, where Start looks for the Text. The "0" drawn above suits a
  // balance of 0, which the poll does not redraw.
  cashText->gameObject()->AddComponent<UpdateCashFrameValue>();

  ui::Label(menu, "OnlineHeading", {{0, 118}, {480, 36}}, "Online", 22,
            Color::FromRgb(180, 190, 230));
  struct Entry {
    const char* name;
    const char* label;
    float x, y;
    const char* sprite;
    GameObject* opens;
    std::optional<MyGameType> type;
  };
  const Entry entries[] = {
      {"TwoPlayerButton", "2 PLAYERS", -125, 70, "button_green", coinScreen, MyGameType::TwoPlayer},
      {"FourPlayerButton", "4 PLAYERS", 125, 70, "button_green", coinScreen, MyGameType::FourPlayer},
      {"PrivateRoomButton", "PRIVATE ROOM", -125, 10, "button_purple", coinScreen,
       MyGameType::Private},
      {"VsComputerButton", "VS COMPUTER", 125, 10, "button_blue", vsComputer, std::nullopt},
      {"CashGameButton", "CASH", -160, -50, "button_orange", cashScreen, MyGameType::TwoPlayer},
      {"TopUpButton", "TOP UP", 0, -50, "button_orange", topUp, std::nullopt},
      {"WithdrawButton", "WITHDRAW", 160, -50, "button_grey", withdrawal, std::nullopt},
  };
  for (const Entry& e : entries) {
    // The lower row has three buttons 160 apart, so a width of 150 leaves gaps of 10; the rows
    // above have two, 250 apart, with gaps of 20.
    const float width = e.y < 0 ? 150 : 230;
    Button* b = ui::MakeButton(menu, e.name, {{e.x, e.y}, {width, 54}}, e.sprite, e.label, 22);
    Opens(b, e.opens, e.type);
  }

  // The wallet holds the player's coins where it knows the player.
  if (GameObject* coins = menu->Child("coinsText")) {
    // Without a PlayFabManager, or with an empty id, no wallet request is made and the label just
    // polls the profile.
    auto* label = coins->AddComponent<UpdateCoinsFrameValue>();
    if (PlayFabManager* manager = GameManager::Instance().playfabManager.get())
      label->GetWalletBalance(manager->PlayFabId);
  }
}

}  // namespace vn
