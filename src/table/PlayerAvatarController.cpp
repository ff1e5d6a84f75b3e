/*
 * Reads a seat's state from the board's match at each call, so the panel keeps no copy that could
 * go stale, and changes its look when the player leaves or takes a place.
 */
#include "table/PlayerAvatarController.h"

namespace vn {

void PlayerAvatarController::Bind(LudoGameController* board, int seat) {
  board_ = board;
  seat_ = seat;
}

bool PlayerAvatarController::Active() const {
  const LudoGameController* b = board_.get();
  // With no board, or a seat outside the match, both queries answer as for a seat in play: true
  // here, false in finished().
  if (!b || !b->hasBoard() || seat_ < 0 || seat_ >= b->match().seatCount()) return true;
  return b->match().isPlaying(seat_);
}

bool PlayerAvatarController::finished() const {
  const LudoGameController* b = board_.get();
  if (!b || !b->hasBoard() || seat_ < 0 || seat_ >= b->match().seatCount()) return false;
  return b->match().placeOf(seat_) > 0;
}

void PlayerAvatarController::PlayerLeftRoom() {
  // A seat that already has its place keeps its panel unchanged when its player goes.
  if (finished()) return;
  if (auto* source = gameObject()->GetComponent<AudioSource>())
    source->PlayOneShot(PlayerLeftRoomAudio);
  if (Text* t = Name.get()) t->text.clear();
  if (GameObject* main = MainObject.get()) main->rect().localScale = {0.8f, 0.8f, 1};
  if (GameObject* left = leftRoomObject.get()) left->SetActive(true);
}

void PlayerAvatarController::setPositionSprite(int place) {
  // Places count from 1, so place 1 shows PositionSprites[0]; place 0, a seat still playing,
  // changes nothing.
  if (place < 1 || place > static_cast<int>(PositionSprites.size())) return;
  if (Image* badge = Position.get()) {
    badge->sprite = PositionSprites[place - 1];
    badge->gameObject()->SetActive(true);
  }
}

}  // namespace vn
