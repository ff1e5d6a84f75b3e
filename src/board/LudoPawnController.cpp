/*
 * Plays on screen the moves that the match has planned, and reports when they end. MakeMove, for a
 * player's tap or forced move, and MakeMovePC, for bots and mirrored moves, both lead to
 * StartMove, which asks the match for a plan and sends the travelling pawns hopping through
 * MoveDelayed. The last hop calls MoveFinished: Land settles the landing with the match, shows its
 * effects and passes the turn decision to the board controller, and then waiting room events are
 * drained.
 */
#include "board/LudoPawnController.h"

#include <algorithm>
#include <cmath>

#include "board/CaptureBurst.h"
#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "board/TableBanner.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Tween.h"

namespace vn {

void LudoPawnController::Start() {
  if (GameObject* d = dice.get()) diceController = d->GetComponent<GameDiceController>();
  // Scale and position at this point become the rest values that hops, shared-cell layouts and the
  // way home work from, so they must be read before the pawn moves.
  initScale = rectTransform().localScale;
  initPosition = rectTransform().anchoredPosition;
  if (GameObject* t = pawnTop.get()) topRest_ = t->rect().anchoredPosition;
  if (GameObject* m = pawnTopMultiple.get()) multipleRest_ = m->rect().anchoredPosition;
  if (auto* b = gameObject()->GetComponent<Button>()) b->interactable = false;
}

const rules::Board& LudoPawnController::board() const { return ludoController->board(); }

int LudoPawnController::currentPosition() const {
  const LudoGameController* lc = ludoController.get();
  return lc && lc->hasBoard() ? board().pawn(id()).currentPosition : rules::kBasePosition;
}

bool LudoPawnController::mainInJoint() const {
  const LudoGameController* lc = ludoController.get();
  return lc && lc->hasBoard() && board().pawn(id()).mainInJoint;
}

LudoPawnController* LudoPawnController::pawnInJoint() const {
  const LudoGameController* lc = ludoController.get();
  if (!lc || !lc->hasBoard() || !board().pawn(id()).inPair()) return nullptr;
  return lc->pawnOf(board().partnerOf(id()));
}

Vec2 LudoPawnController::CellPosition(int pathIndex) const {
  if (LudoPathObjectController* c = path[pathIndex].get()) return c->position();
  const rules::Vec2 p = rules::cellPosition(board().pathCellOf(playerIndex, pathIndex));
  return {p.x, p.y};
}

void LudoPawnController::PlaySound(const std::string& name) {
  if (name.empty()) return;
  if (auto* source = gameObject()->GetComponent<AudioSource>()) {
    source->PlayOneShot(name);
  } else {
    Audio::output().Play(name, 1, false);
    Audio::NotePlayed(name);
  }
}

void LudoPawnController::ShowPairState() {
  const bool paired = pawnInJoint() != nullptr;
  if (GameObject* top = pawnTop.get()) top->SetActive(!paired);
  if (GameObject* multiple = pawnTopMultiple.get()) multiple->SetActive(paired);
}

// --- placement ---

void LudoPawnController::GoToInitPosition(bool /*callEnd*/) {
  PlaySound(killedPawnSound);
  gameObject()->SetAsLastSibling();
  if (GameObject* top = pawnTop.get()) top->SetActive(true);
  if (GameObject* multiple = pawnTopMultiple.get()) multiple->SetActive(false);
  StartRoutine(MoveDelayed(0, rectTransform().anchoredPosition, initPosition,
                           MoveToStartPositionSpeed, true, false));
}

void LudoPawnController::GoToStartPosition() {
  gameObject()->SetAsLastSibling();
  StartRoutine(MoveDelayed(0, initPosition, CellPosition(0), MoveToStartPositionSpeed, true, true));
}

// Call it after the match has started the move. With the pawn already at 9 and 4 cells to go, from
// is 5 and the hops run from 5 to 6 up to 8 to 9; only the fourth, k = 3, reports the end.
void LudoPawnController::MoveBySteps(int cellsToGo) {
  gameObject()->SetAsLastSibling();
  // The core already names the arrival cell; the hops start where the pawn stood.
  const int from = currentPosition() - cellsToGo;
  for (int k = 0; k < cellsToGo; ++k) {
    StartRoutine(MoveDelayed(k, CellPosition(from + k), CellPosition(from + k + 1), singlePathSpeed,
                             k == cellsToGo - 1, true));
  }
}

// The hops of a move are started together, and hop k waits for k hop lengths, so they follow one
// another. Only the hop marked last finishes the move; otherwise the landing would be handled
// while later hops are still to come.
Routine LudoPawnController::MoveDelayed(int delay, Vec2 from, Vec2 to, float time, bool last,
                                        bool playSound) {
  ++hopsRunning_;
  rectTransform().localScale = {kHopScale * initScale.x, kHopScale * initScale.y, initScale.z};
  if (delay == 0) {
    co_await nextFrame();
  } else {
    co_await wait(singlePathSpeed * static_cast<float>(delay));
  }
  if (playSound && !sound.empty()) {
    PlaySound(sound[static_cast<size_t>(currentAudioSource) % sound.size()]);
    ++currentAudioSource;
  }
  Tween::Value(
      this, from, to, time,
      [this, from, to](Vec2 p) {
        UpdatePosition(p);
        // Progress is the travelled part projected on the whole hop: 4 units along a hop of 10
        // give 40 / 100 = 0.4. A hop of no length counts as finished, which avoids dividing by
        // zero.
        const Vec2 span = to - from, done = p - from;
        const float len2 = span.x * span.x + span.y * span.y;
        ShowHopBounce(len2 > 0 ? (done.x * span.x + done.y * span.y) / len2 : 1.0f);
      },
      [this, last] {
        ShowHopBounce(1.0f);
        --hopsRunning_;
        if (last) MoveFinished();
      });
}

void LudoPawnController::ShowHopBounce(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // A parabola that is 0 at both ends and peaks at t = 0.5, where 4 * 0.5 * 0.5 = 1 gives the full
  // kHopLift. The squash peaks at t = 0.9 and is 0 at t = 1, so the picture ends at rest.
  const float lift = kHopLift * 4 * t * (1 - t);
  // The last fifth of a hop squashes the picture as it lands.
  const float squash =
      t > 0.8f && t < 1.0f ? kLandingSquash * std::sin((t - 0.8f) / 0.2f * 3.14159265f) : 0;
  auto apply = [&](GameObject* o, Vec2 rest) {
    if (!o) return;
    o->rect().anchoredPosition = {rest.x, rest.y + lift};
    o->rect().localScale = {1 + squash, 1 - squash, 1};
  };
  apply(pawnTop.get(), topRest_);
  apply(pawnTopMultiple.get(), multipleRest_);
}

void LudoPawnController::RepositionPawns(int otherCount, int position) {
  if (otherCount <= 0 || position < 0) return;
  LudoGameController* lc = ludoController.get();
  const rules::CellId cell = board().pathCellOf(playerIndex, position);
  const Vec2 at = CellPosition(position);
  const rules::SharedCellLayout layout = rules::layOutSharedCell(
      board().cell(cell).pawns.view(), {at.x, at.y}, lc->table()->MyPlayerIndex(), pawnTable());
  for (int i = 0; i < layout.count; ++i) {
    const rules::PawnPlacement& place = layout.placements[i];
    LudoPawnController* p = lc->pawnOf(place.pawn);
    if (!p) continue;
    p->rectTransform().anchoredPosition = {place.position.x, place.position.y};
    p->rectTransform().localScale = {place.scale * initScale.x, place.scale * initScale.y, 0};
    p->gameObject()->SetAsLastSibling();
  }
}

// --- moves ---

void LudoPawnController::Highlight(bool active) {
  LudoGameController* lc = ludoController.get();
  const bool on = active && lc && !lc->currentSeatIsBot();
  if (auto* b = gameObject()->GetComponent<Button>()) b->interactable = on;
  if (GameObject* h = highlight.get()) h->SetActive(on);
}

void LudoPawnController::MakeMove() {
  LudoGameController* lc = ludoController.get();
  if (!lc || !lc->hasBoard()) return;
  // A tap only moves a highlighted pawn of the seat in turn with a legal value.
  if (lc->currentSeat() != playerIndex || board().pawn(id()).travelling ||
      !rules::canMove(board(), id(), lc->steps)) {
    Debug::LogError("Pawn tap refused: pawn " + std::to_string(index) + " of seat " +
                    std::to_string(playerIndex));
    return;
  }
  Debug::Log("Pawn tapped: " + std::to_string(index) + " of seat " + std::to_string(playerIndex));
  // Raised before StartMove, which may overwrite steps with the planned cells; the room has to
  // receive the rolled value.
  lc->RaisePawnMove(index, lc->currentSeat(), lc->steps);
  lc->setDiceShot(true);
  myTurn = true;
  lc->PauseTurnTimer();
  lc->Unhighlight();
  StartMove();
}

void LudoPawnController::MakeMovePC() {
  LudoGameController* lc = ludoController.get();
  if (!lc || !lc->hasBoard()) return;
  // False marks a move that was not made through MakeMove; for a bot, Land still counts it as this
  // device's own because of the seat. No event is raised and legality is not checked here, so
  // callers must pass a legal move.
  myTurn = false;
  lc->PauseTurnTimer();
  StartMove();
}

void LudoPawnController::StartMove() {
  LudoGameController* lc = ludoController.get();
  const rules::MovePlan plan = lc->match().startMove(id(), lc->steps);
  if (!plan.fromBase) lc->steps = plan.cells;
  for (int i = 0; i < plan.travellerCount; ++i) {
    LudoPawnController* traveller = lc->pawnOf(plan.travellers[i]);
    if (!traveller) continue;
    // The plan may name more than one pawn, and each gets the same myTurn, so whichever settles
    // the landing knows whose move it was.
    traveller->myTurn = myTurn;
    if (plan.fromBase) {
      traveller->GoToStartPosition();
    } else {
      traveller->MoveBySteps(plan.cells);
    }
  }
  if (plan.departsCell) {
    const int left = board().cell(plan.fromCell).pawns.size();
    if (left > 0) {
      // One pawn left behind lays out the cell for those remaining. Its own position is passed
      // because path indexes depend on the seat, and the stayer may belong to another seat than
      // the moving pawn.
      const rules::PawnId stayer = board().cell(plan.fromCell).pawns[0];
      if (LudoPawnController* p = lc->pawnOf(stayer)) {
        p->RepositionPawns(left, board().pawn(stayer).currentPosition);
      }
    }
  }
}

void LudoPawnController::MoveFinished() {
  // Landing comes first: until the match knows of it, the pawn counts as travelling, boardBusy
  // holds, and queued board events would keep waiting. The drain runs even when Land returns
  // early.
  Land();
  if (LudoGameController* lc = ludoController.get()) lc->DrainRoomEvents();
}

void LudoPawnController::Land() {
  resetScale();
  LudoGameController* lc = ludoController.get();
  if (!lc || !lc->hasBoard()) return;
  if (!board().pawn(id()).travelling) return;  // the way back to base ended
  const rules::Landing landing = lc->match().onLanded(id());
  const rules::LandingResult& r = landing.result;
  if (!r.landed) return;  // a pair's partner: its main member handles the landing
  // Whose pawn landed decides, not whose turn it is now: a watching device may already have
  // been handed the next turn when a remote player's mirrored move lands.
  const bool bot = lc->table() && lc->table()->IsBotSeat(playerIndex);

  for (rules::PawnId q : r.captured) {
    if (LudoPawnController* victim = lc->pawnOf(q)) victim->GoToInitPosition(false);
  }
  // The captured pawn plays its own sound on the way home.
  if (!r.captured.empty()) {
    PlayCaptureBurst(gameObject()->parent(), rectTransform().anchoredPosition);
    if (TableBanner* b = TableBanner::Find()) b->Show(banner::kCapture);
  }
  if (r.homeUnlocked) {
    Debug::Log("Home unlocked for seat " + std::to_string(playerIndex));
    lc->table()->HideHomeLock(playerIndex);
  }
  if (r.pairFormed || r.pairDissolved) {
    Debug::Log(r.pairFormed ? "Pair formed" : "Pair parted");
    if (LudoPawnController* partner = lc->pawnOf(r.partner)) partner->ShowPairState();
  }
  ShowPairState();
  if (r.layOutCell) {
    RepositionPawns(board().cell(board().cellOf(id())).pawns.size(), currentPosition());
  }
  if (!r.finished.empty()) {
    Debug::Log("Pawn finished: seat " + std::to_string(playerIndex));
    PlaySound(inHomeSound);
  }
  // This device plays the turn on when it made the move: its own tap after its own roll, or
  // a bot it plays.
  const bool finishing =
      landing.step == rules::TurnStep::SeatFinished || landing.step == rules::TurnStep::MatchOver;
  // A remote player's mirrored move has myTurn false and no bot seat, so mine is false and this
  // device only watches. A finishing move does not need the diceShot flag.
  const bool mine = bot || (myTurn && (finishing || lc->diceShot()));
  // Comes last because it may let the next roll begin, after the captures, pair pictures and cell
  // layout have been dealt with.
  lc->OnLandingDecided(landing.step, playerIndex, mine);
}

}  // namespace vn
