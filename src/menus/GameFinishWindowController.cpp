/*
 * Builds the results window once, hidden, and fills it when a match ends. `BuildGameFinishWindow`
 * makes the node tree and stores handles to its parts in the controller, which `showWindow` and
 * `ShowDiceCheck` later write through. `showWindow` sets the prize boxes, makes the window visible
 * with its sounds, then lays out the ranked seats followed by the unranked ones. Handles are
 * resolved at each use and a missing object is skipped, so a partly built window still works.
 */
#include "menus/GameFinishWindowController.h"

#include <cmath>
#include <functional>

#include "platform/engine/Time.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Build.h"

namespace vn {

void GameFinishWindowController::Start() {
  // `showWindow` calls this directly, so a later call may follow. Without the guard that call
  // would hide the rows `showWindow` has just filled.
  if (started_) return;
  started_ = true;
  for (auto& row : AvatarsMain) {
    if (GameObject* r = row.get()) r->SetActive(false);
  }
}

void GameFinishWindowController::Update() {
  // The rays behind the winner turn while the window is up.
  GameObject* r = rays.get();
  // The rays sit under the window node, so a hidden window stops the turning as well.
  if (!r || !r->activeInHierarchy()) return;
  // At 40 degrees a second a full turn takes nine seconds. `fmod` keeps the sign, so the angle
  // stays between -360 and 360 instead of growing without end.
  r->rect().rotation = std::fmod(r->rect().rotation - kRaysDegreesPerSecond * Time::deltaTime(), 360.0f);
}

// The row must be below `kRows`, since the arrays are indexed unchecked; both loops in
// `showWindow` stop before that limit.
void GameFinishWindowController::ShowRow(int row, const FinishRow& seat) {
  if (GameObject* r = AvatarsMain[row].get()) r->SetActive(true);
  if (Image* img = AvatarsImage[row].get())
    img->sprite = seat.avatar.empty() ? defaultAvatar : seat.avatar;
  if (Text* t = Names[row].get()) t->text = seat.name;
  if (GameObject* bg = Backgrounds[row].get()) bg->SetActive(seat.id == localPlayerId);
}

void GameFinishWindowController::showWindow(const std::vector<FinishRow>& playersFinished,
                                            const std::vector<FinishRow>& otherPlayers,
                                            std::int64_t firstPlacePrize,
                                            std::int64_t secondPlacePrize) {
  Start();  // rows hidden even when the window shows in its first frame
  // A second prize of zero means that place pays nothing, so its box goes.
  if (secondPlacePrize == 0) {
    if (GameObject* p = PrizeMainObjects[1].get()) p->SetActive(false);
  }
  if (Text* t = prizeText[0].get()) t->text = std::to_string(firstPlacePrize);
  if (Text* t = prizeText[1].get()) t->text = std::to_string(secondPlacePrize);
  if (!prizesAtStake) {
    for (auto& prize : PrizeMainObjects) {
      if (GameObject* p = prize.get()) p->SetActive(false);
    }
  }
  GameObject* w = Window.get();
  // Read before the window is activated: a repeated call on an open window refreshes the rows and
  // prizes but plays no sound.
  const bool opening = w && !w->activeSelf();
  if (w) w->SetActive(true);
  if (opening) {
    // First in the finishing order counts as the win. An unset local id can't match by accident,
    // because it is tested for being empty first.
    const bool localWon = !playersFinished.empty() &&
                          (passAndPlay || (!localPlayerId.empty() && playersFinished[0].id == localPlayerId));
    auto* source = gameObject()->GetComponent<AudioSource>();
    // A fanfare the table has just played for the same win is not played again.
    const bool fanfare = localWon && !Audio::StartedWithin(winSound, kFanfareSeconds);
    // Without a fanfare the second entry is an empty name, which the loop skips; clearing either
    // sound field silences that sound the same way.
    for (const std::string& sound : {windowSound, fanfare ? winSound : std::string()}) {
      if (sound.empty()) continue;
      if (source)
        source->PlayOneShot(sound);
      else
        Audio::PlayOneShot(sound);
    }
  }
  int row = 0;
  for (const FinishRow& seat : playersFinished) {
    if (row >= kRows) break;
    ShowRow(row++, seat);
  }
  for (const FinishRow& seat : otherPlayers) {
    if (row >= kRows) break;
    // An unranked seat in the second row means nobody has taken second place, so its prize is not
    // shown. With one finisher and three others, the first of the others lands in row 1 and hides
    // the box; with two finishers the others start at row 2 and the box stays.
    if (row == 1) {
      if (GameObject* p = PrizeMainObjects[1].get()) p->SetActive(false);
    }
    ShowRow(row, seat);
    // Unranked seats carry no place marker; a single remaining seat keeps the last place's.
    if (otherPlayers.size() > 1) {
      // For example, three finishers and one other seat leave the fourth marker visible, while one
      // finisher and three others lose the markers of rows 1 to 3.
      if (GameObject* m = placeIndicators[row].get()) m->SetActive(false);
    }
    ++row;
  }
}

void GameFinishWindowController::ShowDiceCheck(const std::string& summary,
                                               const std::string& proofUrl) {
  // An empty text hides its label. For the proof link that also removes the tap target, as its
  // button sits on the same object.
  if (Text* t = diceCheckText.get()) {
    t->text = summary;
    t->gameObject()->SetActive(!summary.empty());
  }
  if (Text* t = proofLinkText.get()) {
    t->text = proofUrl;
    t->gameObject()->SetActive(!proofUrl.empty());
  }
}

GameFinishWindowController* BuildGameFinishWindow(GameObject* parent, std::function<void()> onLeave,
                                                  std::function<void()> onPlayAgain) {
  // The holder stays active and carries the controller and audio source; showing and hiding act on
  // the "Window" child alone.
  GameObject* holder = ui::Node(parent, "GameFinishWindow", {{0, 0}, {540, 960}});
  holder->AddComponent<AudioSource>();
  auto* controller = holder->AddComponent<GameFinishWindowController>();
  GameObject* window = ui::Node(holder, "Window", {{0, 0}, {540, 960}});
  ui::Picture(window, "Dim", {{0, 0}, {540, 960}}, "", Color(0, 0, 0, 0.6f));
  // The panel reaches below the buttons far enough to hold the proof address as well.
  ui::Picture(window, "Panel", {{0, -20}, {440, 680}}, "window");
  auto* title = ui::Label(window, "Title", {{0, 262}, {380, 56}}, "RESULTS", 38,
                          Color::FromRgb(255, 206, 84));
  title->bold = true;
  title->outline = true;
  Image* rays = ui::Picture(window, "Rays", {{0, 150}, {240, 240}}, "rays");
  rays->raycastTarget = false;
  controller->rays = rays->gameObject();
  for (int i = 0; i < GameFinishWindowController::kRows; ++i) {
    // Row centres fall at 170, 78, -14 and -106: a step of 92 for rows 84 high leaves a gap of 8.
    const float y = 170 - 92.0f * static_cast<float>(i);
    GameObject* row = ui::Node(window, "Row" + std::to_string(i), {{0, y}, {380, 84}});
    GameObject* bg = ui::Picture(row, "Background", {{0, 0}, {380, 80}}, "list_row",
                                 Color::FromRgb(255, 236, 160))
                         ->gameObject();
    GameObject* place =
        ui::Picture(row, "Place", {{-150, 0}, {40, 48}}, "place" + std::to_string(i + 1))
            ->gameObject();
    Image* avatar = ui::Picture(row, "Avatar", {{-90, 0}, {64, 64}}, "avatar0");
    Text* name = ui::Label(row, "Name", {{50, 0}, {200, 50}}, "", 26, Color::FromRgb(70, 40, 90));
    name->align = Text::Align::Left;
    name->bold = true;
    controller->AvatarsMain[i] = row;
    controller->AvatarsImage[i] = avatar;
    controller->Names[i] = name;
    controller->Backgrounds[i] = bg;
    controller->placeIndicators[i] = place;
    // Highlights start off; `ShowRow` turns one on when the seat's id is the local player's.
    bg->SetActive(false);
  }
  const char* prizeNames[2] = {"FirstPrize", "SecondPrize"};
  for (int i = 0; i < 2; ++i) {
    GameObject* prize = ui::Node(window, prizeNames[i], {{i == 0 ? -95.f : 95.f, -205}, {170, 56}});
    ui::Picture(prize, "Back", {{0, 0}, {170, 56}}, "panel_dark");
    ui::Picture(prize, "Coins", {{-58, 0}, {40, 36}}, "coin_stack");
    ui::Label(prize, "Place", {{-58, 24}, {60, 20}}, i == 0 ? "1st" : "2nd", 16);
    Text* amount = ui::Label(prize, "Amount", {{20, 0}, {110, 44}}, "0", 26);
    amount->bold = true;
    controller->PrizeMainObjects[i] = prize;
    controller->prizeText[i] = amount;
  }
  Text* diceCheck = ui::Label(window, "DiceCheck", {{0, -160}, {380, 26}}, "", 18,
                              Color::FromRgb(30, 130, 60));
  diceCheck->bold = true;
  diceCheck->gameObject()->SetActive(false);
  controller->diceCheckText = diceCheck;
  Text* proofLink = ui::Label(window, "ProofLink", {{0, -252}, {400, 22}}, "", 14,
                              Color::FromRgb(30, 90, 200));
  // The address stays on one line and its font shrinks to fit the label, however long it is.
  proofLink->wrap = false;
  proofLink->bestFit = true;
  proofLink->gameObject()->SetActive(false);
  controller->proofLinkText = proofLink;
  // A tap opens the proof page, where the browser recomputes every roll.
  Button* openProof = proofLink->gameObject()->AddComponent<Button>();
  // The address is read at the moment of the tap, because the label is still empty here and
  // `ShowDiceCheck` fills it later.
  openProof->onClick.AddListener([link = Handle<Text>(proofLink)] {
    if (Text* t = link.get()) SystemBrowser::OpenURL(t->text);
  });
  // Tested before `onPlayAgain` is moved into its listener. It also picks the layout: two buttons
  // 190 wide centred at -100 and 100, or a single one 240 wide in the middle.
  const bool again = static_cast<bool>(onPlayAgain);
  Button* leave = ui::MakeButton(window, "LeaveButton", {{again ? -100.f : 0.f, -302}, {again ? 190.f : 240.f, 70}},
                                 again ? "button_blue" : "button_green", "CONTINUE", again ? 24 : 28);
  leave->onClick.AddListener([onLeave = std::move(onLeave)] {
    if (onLeave) onLeave();
  });
  if (again) {
    Button* play = ui::MakeButton(window, "PlayAgainButton", {{100, -302}, {190, 70}}, "button_green",
                                  "PLAY AGAIN", 24);
    // No check for an empty function is needed here, since `again` has established that there is
    // one; `onLeave` has no such test and is checked on each tap.
    play->onClick.AddListener([onPlayAgain = std::move(onPlayAgain)] { onPlayAgain(); });
  }
  controller->Window = window;
  // Starting hidden is what lets the first `showWindow` count as an opening and play its sounds.
  window->SetActive(false);
  return controller;
}

}  // namespace vn
