/*
 * Builds the wheel window's objects under a canvas and connects them to a FortuneWheelManager on
 * the window's root. Each entry of kWheelSectors becomes a label on the circle and a
 * FortuneWheelSector whose callback hands the entry's coins to RewardCoins. Sectors are added in
 * table order, because a sector's index decides its stop angle. The callbacks hold Handles, so a
 * click or a reward that comes after its target is gone does nothing. The manager's own handles
 * are filled in last, and the window is returned hidden.
 */
#include "menus/FortuneWheelPrefab.h"

#include <cmath>
#include <numbers>

#include "menus/MenuWindows.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

constexpr Color kGold = Color::FromRgb(255, 214, 90);
constexpr Color kGreen = Color::FromRgb(60, 200, 110);
constexpr float kWheelSize = 380;
constexpr float kLabelRadius = 146;

}  // namespace

GameObject* BuildFortuneWheelWindow(GameObject* canvas) {
  GameObject* root =
      ui::Node(canvas, std::string(kFortuneWheelWindowName), {{0, 0}, World::kCanvasSize});
  root->AddComponent<Image>("", Color{0, 0, 0, 0.6f});
  GameObject* window = ui::Node(root, "Window", {{0, 0}, {510, 880}});
  ui::Picture(window, "Panel", {{0, 0}, {510, 880}}, "window");
  ui::Picture(window, "Title", {{0, 420}, {330, 76}}, "window_title");
  Text* title = ui::Label(window, "TitleText", {{0, 424}, {300, 50}}, "LUCKY WHEEL", 30);
  title->bold = true;
  title->outline = true;

  // The wheel's own counter of coins won and spent here.
  ui::Picture(window, "CoinsPlate", {{0, 330}, {230, 56}}, "panel_dark");
  ui::Picture(window, "Coin", {{-80, 330}, {38, 38}}, "coin");
  // The same number as the manager's starting _currentCoinsAmount, which Awake writes over this
  // text.
  Text* coins = ui::Label(window, "CurrentCoinsText", {{20, 330}, {160, 48}}, "1000", 30, kGold);
  coins->bold = true;
  Text* delta = ui::Label(window, "DeltaCoinsText", {{175, 330}, {120, 44}}, "", 30, kGreen);
  delta->bold = true;
  delta->outline = true;
  delta->gameObject()->SetActive(false);

  GameObject* wheelArea = ui::Node(window, "WheelArea", {{0, 60}, {kWheelSize, kWheelSize}});
  ui::Picture(wheelArea, "Glow", {{0, 0}, {kWheelSize + 70, kWheelSize + 70}}, "glow",
              Color{1, 0.85f, 0.4f, 0.55f})
      ->raycastTarget = false;
  Image* circle =
      ui::Picture(wheelArea, "Circle", {{0, 0}, {kWheelSize, kWheelSize}}, "fortune_wheel");
  auto* manager = root->AddComponent<FortuneWheelManager>();
  const int n = static_cast<int>(std::size(kWheelSectors));
  for (int i = 0; i < n; ++i) {
    const WheelSectorLayout& layout = kWheelSectors[i];
    // The label sits where the pointer reads it once the wheel has turned by its stop angle
    // (turns are counter-clockwise; the pointer is at the top).
    const float clockwise = FortuneWheelManager::StopAngle(i, n) * std::numbers::pi_v<float> / 180;
    // Sector 1 of eight stops at 90 degrees, so its label sits at (146, 0), right of the centre,
    // and a quarter turn brings it to the top. Sector 7, at 360 degrees, sits at the top while the
    // wheel is at rest.
    const Vec2 at{kLabelRadius * std::sin(clockwise), kLabelRadius * std::cos(clockwise)};
    // The labels are children of the circle, so they turn with it.
    GameObject* sectorObject =
        ui::Node(circle->gameObject(), "Sector" + std::to_string(i), {at, {84, 34}});
    Text* label = ui::Label(sectorObject, "Value", {{0, 0}, {84, 34}}, layout.label, 26);
    label->bold = true;
    label->outline = true;
    label->wrap = false;
    label->bestFit = true;
    auto* sector = sectorObject->AddComponent<FortuneWheelSector>();
    sector->ValueTextObject = label;
    sector->RewardValue = layout.label;
    // The weights in the table add up to 1000, so 220 is a chance of 22% and 20 one of 2%.
    sector->Probability = layout.probability;
    Handle<FortuneWheelManager> m = manager;
    // What is paid comes from the coins column and not from the label, so the two columns of the
    // table have to agree.
    sector->RewardCallback = [m, coinsWon = layout.coins] {
      if (FortuneWheelManager* w = m.get()) w->RewardCoins(coinsWon);
    };
    manager->Sectors.push_back(sector);
  }
  // A child of the wheel's area and not of the circle, so it stays at the top while the circle
  // turns.
  ui::Picture(wheelArea, "Pointer", {{0, kWheelSize / 2 + 6}, {48, 64}}, "fortune_wheel_pointer");

  // The countdown, or the free spin ready.
  GameObject* wrapper = ui::Node(window, "NextTurnTimerWrapper", {{0, -190}, {440, 70}});
  ui::Picture(wrapper, "Plate", {{0, 0}, {300, 64}}, "panel_dark");
  Text* timer = ui::Label(wrapper, "NextFreeTurnTimerText", {{0, -8}, {280, 40}}, "", 30, kGold);
  timer->bold = true;
  // At height 20 with the text 28 below it, the copy lands at -8, the height of the plate's own
  // text.
  GameObject* waiting = ui::Node(wrapper, "TimeToFreeTurnIndicator", {{0, 20}, {300, 24}});
  Text* caption = ui::Label(waiting, "Caption", {{0, 0}, {300, 24}}, "FREE SPIN IN", 16);
  caption->bold = true;
  // The indicator's own copy of the countdown lies exactly over the plate's.
  Text* second = ui::Label(waiting, "timeToFreeText", {{0, -28}, {280, 40}}, "", 30, kGold);
  second->bold = true;
  GameObject* ready = ui::Node(wrapper, "FreeTurnIndicator", {{0, 20}, {300, 24}});
  Text* readyText = ui::Label(ready, "Caption", {{0, 0}, {300, 24}}, "YOUR FREE SPIN", 16, kGreen);
  readyText->bold = true;
  // The window starts in the waiting state; UpdateFreeTurnTimer swaps the two indicators when the
  // spin is due.
  ready->SetActive(false);

  Button* paid =
      ui::MakeButton(window, "PaidTurnButton", {{0, -290}, {300, 84}}, "button_orange", "SPIN", 32);
  if (GameObject* label = paid->gameObject()->Child("Text")) {
    // Moves the caption left to make room for the coin and the price.
    label->rect().anchoredPosition = {-50, 0};
  }
  ui::Picture(paid->gameObject(), "Coin", {{40, 0}, {34, 34}}, "coin");
  // The price is read once, while building: a later change of TurnCost would not reach this text.
  Text* cost = ui::Label(paid->gameObject(), "Cost", {{95, 0}, {80, 40}},
                         std::to_string(manager->TurnCost), 28);
  cost->bold = true;
  Button* free = ui::MakeButton(window, "FreeTurnButton", {{0, -290}, {300, 84}}, "button_green",
                                "SPIN FREE", 32);
  free->gameObject()->SetActive(false);
  Handle<FortuneWheelManager> m = manager;
  // Both buttons share one action, since TurnWheelButtonClick decides between a free and a paid
  // spin by what is available at that moment.
  auto spin = [m] {
    if (FortuneWheelManager* w = m.get()) w->TurnWheelButtonClick();
  };
  paid->onClick.AddListener(spin);
  free->onClick.AddListener(spin);

  Button* close = ui::MakeButton(window, "CloseButton", {{220, 405}, {58, 58}}, "close_button");
  Handle<GameObject> self = root;
  close->onClick.AddListener([self] { menus::HideMenuWindow(self.get()); });

  manager->FreeTurnIndicator = ready;
  manager->timeToFreeText = second;
  manager->TimeToFreeTurnIndicator = waiting;
  manager->PaidTurnButton = paid;
  manager->FreeTurnButton = free;
  manager->Circle = circle->gameObject();
  manager->DeltaCoinsText = delta;
  manager->CurrentCoinsText = coins;
  manager->NextTurnTimerWrapper = wrapper;
  manager->NextFreeTurnTimerText = timer;
  // Replaces the manager's default interval of ten seconds; the minutes and seconds must be set as
  // well, or those ten seconds would be added to the 24 hours.
  manager->TimerMaxHours = kWheelFreeTurnHours;
  manager->TimerMaxMinutes = 0;
  manager->TimerMaxSeconds = 0;
  root->SetActive(false);
  return root;
}

}  // namespace vn
