/*
 * Carries a roll from a press or a given value through the animation to the board controller.
 * RollDice and RollDiceBot both end in RollDiceStart, which keeps the value in steps and starts
 * the animation. When that state ends, DiceController2 calls SetDiceValue, which shows the face,
 * restarts the turn timer and, for the local player or a bot, offers the pawns. Only then are the
 * waiting room events drained.
 */
#include "board/GameDiceController.h"

#include "board/TableBanner.h"

#include "board/LudoGameController.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/store/Device.h"

namespace vn {

// Looks for a button on its own object if none was wired, and keeps it off until EnableShot gives
// this seat the turn.
void GameDiceController::Start() {
  if (!button) button = gameObject()->GetComponent<Button>();
  if (Button* b = button.get()) b->interactable = false;
}

void GameDiceController::RollDice() {
  if (!isMyDice) return;
  LudoGameController* lc = controller();
  if (!lc) return;
  // Switched off before the roll is asked for or drawn, so a second press can't roll again in the
  // same turn.
  if (Button* b = button.get()) b->interactable = false;
  if (GameObject* arrow = arrowObject.get()) arrow->SetActive(false);
  // An online room draws the value; the dice roll when it arrives, and until then the turn
  // timer runs on, so a roll that never comes costs the turn and not the match.
  if (lc->RequestRoll(lc->currentSeat())) return;
  lc->PauseTurnTimer();
  // The upper bound is exclusive, so this draws 1 to 6, the range SetDiceValue accepts.
  steps = Random::Range(1, 7);
  RollDiceStart(steps);
  lc->RaiseDiceRoll(steps, lc->currentSeat());
}

// Starts the animation for a value already decided; the face stays hidden until SetDiceValue. The
// animation object is activated before Play, as it is inactive between rolls.
void GameDiceController::RollDiceStart(int value) {
  if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(rollSound);
  steps = value;
  if (GameObject* face = diceValueObject.get()) face->SetActive(false);
  if (GameObject* anim = diceAnim.get()) {
    anim->SetActive(true);
    if (auto* animator = anim->GetComponent<Animator>()) animator->Play(kRollState);
  }
}

// Plays a value that was given: it draws nothing and raises no roll event, unlike RollDice.
void GameDiceController::RollDiceBot(int value) {
  LudoGameController* lc = controller();
  if (!lc) return;
  lc->PauseTurnTimer();
  steps = value;
  RollDiceStart(value);
}

void GameDiceController::SetDiceValue() {
  // The value less one indexes the six sprite names, so anything outside 1 to 6 must stop here.
  if (steps < 1 || steps > 6) return;
  if (GameObject* face = diceValueObject.get()) {
    if (auto* img = face->GetComponent<Image>()) img->sprite = diceValueSprites[steps - 1];
    face->SetActive(true);
  }
  if (GameObject* anim = diceAnim.get()) anim->SetActive(false);
  // A six is good news for whoever rolled it (a third one is announced by the turn cycle).
  if (steps == 6)
    if (TableBanner* b = TableBanner::Find()) b->Show(banner::kSix, banner::kGoodNewsSound);
  LudoGameController* lc = controller();
  if (!lc) return;
  // Ends the pause that RollDice or RollDiceBot put on the turn timer. For another player's dice
  // the face is shown, but no pawns are highlighted on this device.
  lc->RestartTurnTimer();
  if (isMyDice || lc->currentSeatIsBot()) lc->HighlightPawnsToMove(player, steps);
}

// Tests the whole hierarchy, so an animation left active under a hidden parent doesn't count as
// rolling.
bool GameDiceController::rolling() const {
  const GameObject* anim = diceAnim.get();
  return anim && anim->activeInHierarchy();
}

// On a bot's turn the board is told to play it, and the button and arrow stay as they are, so the
// local player can't roll for the bot.
void GameDiceController::EnableShot() {
  LudoGameController* lc = controller();
  if (lc && lc->currentSeatIsBot()) {
    lc->BotTurn(false);
    if (GameObject* shadow = notInteractable.get()) shadow->SetActive(false);
    return;
  }
  // The stored value has the sense of "off": non-zero silences vibration, while a missing value or
  // a closed store leaves it on.
  const bool vibrationOff = Device::IsOpen() && Device::prefs().GetInt(std::string(StaticStrings::VibrationsKey), 0) != 0;
  if (!vibrationOff) Handheld::Vibrate();
  if (lc && lc->table()) lc->table()->PlayMyTurnSound();
  if (GameObject* shadow = notInteractable.get()) shadow->SetActive(false);
  if (Button* b = button.get()) b->interactable = true;
  if (GameObject* arrow = arrowObject.get()) arrow->SetActive(true);
}

// Hiding the arrow also ends the glow, whose cue watches it.
void GameDiceController::DisableShot() {
  if (GameObject* shadow = notInteractable.get()) shadow->SetActive(true);
  if (Button* b = button.get()) b->interactable = false;
  if (GameObject* arrow = arrowObject.get()) arrow->SetActive(false);
}

void GameDiceController::EnableDiceShadow() {
  if (GameObject* shadow = notInteractable.get()) shadow->SetActive(true);
}

void GameDiceController::DisableDiceShadow() {
  if (GameObject* shadow = notInteractable.get()) shadow->SetActive(false);
}

void DiceController2::Start() {
  if (auto* animator = gameObject()->GetComponent<Animator>()) {
    // The callback holds a raw this, so it tests the token before touching the component. Other
    // animator states are ignored by name.
    listener_ = animator->onStateEnd.AddListener(
        [this, token = token()](const std::string& state) {
          if (!token.expired() && state == GameDiceController::kRollState) FinishAnim();
        });
  }
}

void DiceController2::FinishAnim() {
  GameDiceController* d = mainDice.get();
  if (!d) return;
  // Comes before draining: it hides the animation, so rolling() is false when the queued events
  // are handled.
  d->SetDiceValue();
  // What the room sent while the dice rolled takes its turn now.
  if (LudoGameController* lc = d->LudoController.get()) lc->DrainRoomEvents();
}

}  // namespace vn
