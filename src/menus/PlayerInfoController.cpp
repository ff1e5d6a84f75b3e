/*
 * Builds the player window and fills it with a player's picture, name and statistics. Both
 * ShowPlayerInfo overloads run Start, choose between the add-friend and edit buttons, show the
 * window and, once they have a player's data, end in FillData, which derives the wins and the win
 * rate from the stored counts. The controller sits on a holder object, and only the holder's child
 * "Window" is switched on and off here. The controller's methods test each handle before use, so
 * one that is not wired up is passed over.
 */
#include "menus/PlayerInfoController.h"

#include <algorithm>
#include <cmath>

#include "foundation/GameManager.h"
#include "platform/engine/Debug.h"
#include "platform/ui/Build.h"

namespace vn {

// The early return also keeps zero matches out of the division. For 2 wins in 3 matches the rate
// is 66.67, the fraction is above a half, and the text is "67%".
std::string WinRateText(std::int64_t wins, std::int64_t gamesPlayed) {
  if (wins == 0 || gamesPlayed == 0) return "0%";
  const double rate = 100.0 * static_cast<double>(wins) / static_cast<double>(gamesPlayed);
  // Halves go to the even neighbour: 37.5 shows 38, 12.5 shows 12.
  const double whole = std::floor(rate);
  // A tie can be compared with exactly 0.5, because such a quotient has an exact double value: 3
  // wins in 8 give 300 / 8 = 37.5, and as 37 is odd it goes up.
  const double frac = rate - whole;
  double rounded = whole;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0)) rounded = whole + 1;
  return std::to_string(static_cast<std::int64_t>(rounded)) + "%";
}

// Takes effect once, whether the engine or ShowPlayerInfo calls it first. A second pass would be
// wrong: FillData may have changed the sprite by then, and defaultAvatar would become some
// player's picture.
void PlayerInfoController::Start() {
  if (started_) return;
  started_ = true;
  if (!isFourPlayerModeEnabled) {
    if (Text* t = FourPlayerWinsValue.get()) t->gameObject()->SetActive(false);
    if (GameObject* o = FourPlayerWinsText.get()) o->SetActive(false);
  }
  if (Image* img = avatar.get()) defaultAvatar = img->sprite;
}

void PlayerInfoController::ShowPlayerInfo(int seatIndex) {
  Start();
  index = seatIndex;
  GameManager& gm = matchState ? *matchState : GameManager::Instance();
  if (GameObject* w = window.get()) w->SetActive(true);
  const bool own = seatIndex == 0;
  if (GameObject* b = addFriendButton.get()) b->SetActive(!own);
  if (GameObject* b = editProfileButton.get()) b->SetActive(own);
  if (own) {
    FillData(gm.avatarMy, gm.nameMy, gm.myPlayerData);
    return;
  }
  Debug::Log("Player info " + std::to_string(seatIndex));
  // The index comes from the caller, so both bounds are checked before the seat is read; with four
  // seats, 4 is already outside. FillData is not reached then, and the texts keep their earlier
  // values.
  if (!gm.playerObjects || seatIndex < 0 ||
      seatIndex >= static_cast<int>(gm.playerObjects->size())) {
    return;
  }
  const PlayerObject& p = *(*gm.playerObjects)[seatIndex];
  FillData(p.avatar, p.name, p.data);
}

// For a player given by data and not by seat: it is treated as somebody else, so the add-friend
// button shows, and index stays unchanged.
void PlayerInfoController::ShowPlayerInfo(const std::string& avatarSprite, const std::string& name,
                                          const std::optional<MyPlayerData>& data) {
  Start();
  if (GameObject* b = editProfileButton.get()) b->SetActive(false);
  if (GameObject* b = addFriendButton.get()) b->SetActive(true);
  if (GameObject* w = window.get()) w->SetActive(true);
  FillData(avatarSprite, name, data);
}

void PlayerInfoController::FillData(const std::string& avatarSprite, const std::string& name,
                                    const std::optional<MyPlayerData>& data) {
  // An empty sprite name falls back to the picture that Start saved, so Start has to run before
  // this.
  if (Image* img = avatar.get()) img->sprite = avatarSprite.empty() ? defaultAvatar : avatarSprite;
  if (Text* t = playername.get()) t->text = name;
  // A profile not loaded yet, or a record that is missing or malformed, shows 0.
  auto read = [&](std::optional<int32_t> (MyPlayerData::*get)() const) -> std::int64_t {
    // value_or(0) covers a value the getter cannot give, and max lifts a negative one to 0. The
    // result is 64 bits wide, so adding the two win counts below cannot overflow.
    return data ? std::max<std::int64_t>(0, (*data.*get)().value_or(0)) : 0;
  };
  const std::int64_t totalEarnings = read(&MyPlayerData::GetTotalEarnings);
  const std::int64_t coins = read(&MyPlayerData::GetCoins);
  const std::int64_t twoPlayerWins = read(&MyPlayerData::GetTwoPlayerWins);
  const std::int64_t fourPlayerWins = read(&MyPlayerData::GetFourPlayerWins);
  const std::int64_t gamesPlayed = read(&MyPlayerData::GetPlayedGamesCount);
  const std::int64_t wins = twoPlayerWins + fourPlayerWins;
  auto set = [](const Handle<Text>& h, const std::string& v) {
    if (Text* t = h.get()) t->text = v;
  };
  set(TotalEarningsValue, std::to_string(totalEarnings));
  set(CurrentMoneyValue, std::to_string(coins));
  set(GamesWonValue, std::to_string(wins));
  set(TwoPlayerWinsValue, std::to_string(twoPlayerWins));
  set(FourPlayerWinsValue, std::to_string(fourPlayerWins));
  set(WinRateValue, WinRateText(wins, gamesPlayed));
  set(GamesPlayedValue, std::to_string(gamesPlayed));
}

void PlayerInfoController::Hide() {
  if (GameObject* w = window.get()) w->SetActive(false);
}

PlayerInfoController* BuildPlayerInfoWindow(GameObject* parent, std::function<void()> onAddFriend) {
  GameObject* holder = ui::Node(parent, "PlayerInfoWindow", {{0, 0}, {540, 960}});
  auto* c = holder->AddComponent<PlayerInfoController>();
  GameObject* window = ui::Node(holder, "Window", {{0, 0}, {540, 960}});
  ui::Picture(window, "Dim", {{0, 0}, {540, 960}}, "", Color(0, 0, 0, 0.55f));
  ui::Picture(window, "Panel", {{0, 0}, {400, 560}}, "window");
  c->avatar = ui::Picture(window, "Avatar", {{0, 170}, {120, 120}}, "avatar0");
  ui::Picture(window, "Frame", {{0, 170}, {128, 128}}, "avatar_frame")->raycastTarget = false;
  c->playername =
      ui::Label(window, "Name", {{0, 85}, {340, 44}}, "", 30, Color::FromRgb(70, 40, 90));
  c->playername->bold = true;
  const Color dark = Color::FromRgb(70, 40, 90);
  // Pairs a label with the controller's handle for its value, so that one loop can build each row
  // and connect it.
  struct Line {
    const char* label;
    Handle<Text>* value;
  };
  Line lines[] = {{"Total earnings", &c->TotalEarningsValue},
                  {"Coins", &c->CurrentMoneyValue},
                  {"Games played", &c->GamesPlayedValue},
                  {"Games won", &c->GamesWonValue},
                  {"Win rate", &c->WinRateValue},
                  {"Two-player wins", &c->TwoPlayerWinsValue},
                  {"Four-player wins", &c->FourPlayerWinsValue}};
  // The rows step down by 34 from here, so the seventh stands at 40 - 6 * 34 = -164, clear of the
  // buttons centred at -235.
  float y = 40;
  for (const Line& line : lines) {
    Text* label = ui::Label(window, std::string(line.label) + "Label", {{-60, y}, {220, 30}},
                            line.label, 20, dark);
    label->align = Text::Align::Left;
    Text* value =
        ui::Label(window, std::string(line.label) + "Value", {{120, y}, {120, 30}}, "0", 22, dark);
    value->bold = true;
    value->align = Text::Align::Right;
    *line.value = value;
    // Start hides this label along with its value when four-player mode is off, so this label
    // needs a handle of its own.
    if (line.value == &c->FourPlayerWinsValue) c->FourPlayerWinsText = label->gameObject();
    y -= 34;
  }
  Button* add = ui::MakeButton(window, "AddFriendButton", {{-90, -235}, {160, 56}}, "button_blue",
                               "ADD FRIEND", 20);
  // Calling an empty std::function throws, so the test lets a caller pass none.
  add->onClick.AddListener([onAddFriend = std::move(onAddFriend)] {
    if (onAddFriend) onAddFriend();
  });
  c->addFriendButton = add->gameObject();
  // Takes the same box as the add-friend button, which works because ShowPlayerInfo shows exactly
  // one of the two.
  c->editProfileButton = ui::MakeButton(window, "EditProfileButton", {{-90, -235}, {160, 56}},
                                        "button_orange", "EDIT", 22)
                             ->gameObject();
  c->editProfileButton->SetActive(false);
  Button* close =
      ui::MakeButton(window, "CloseButton", {{90, -235}, {160, 56}}, "button_red", "CLOSE", 22);
  close->onClick.AddListener([h = Handle<PlayerInfoController>(c)] {
    if (h) h->Hide();
  });
  c->window = window;
  window->SetActive(false);
  return c;
}

}  // namespace vn
