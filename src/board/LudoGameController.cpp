/*
 * Runs a match by joining the rules core, which decides what is legal, the scene's dice and pawns,
 * which show it, and the room's events. SetUpBoard has to succeed before a turn starts, because
 * the match is built there. A shown dice value goes to HighlightPawnsToMove, which offers pawns or
 * starts a move; the landed pawn reports back through OnLandingDecided, which rolls on, hands the
 * turn back or tells the table that the seat has finished. Room events pass through one queue,
 * which DrainRoomEvents empties from the front as far as the board allows.
 */
#include "board/LudoGameController.h"

#include "board/MatchMode.h"
#include "board/TableBanner.h"
#include "board/rules/BoardEvents.h"
#include "foundation/GameManager.h"
#include "platform/engine/Debug.h"

namespace vn {

static bool IsBoardEvent(std::uint8_t code) {
  return code >= static_cast<std::uint8_t>(rules::EnumGame::DiceRoll) &&
         code <= static_cast<std::uint8_t>(rules::EnumGame::PawnRemove);
}

void LudoGameController::Start() {
  // Zero stands for no subscription, so a second Start does not subscribe twice and OnDestroy can
  // run without one.
  if (realtime && subscription_ == 0) {
    subscription_ = realtime->Subscribe(
        [token = token(), this](std::uint8_t code, const EventContent& content, int sender) {
          // The table's own events reach the queue through the table.
          if (!token.expired() && IsBoardEvent(code)) OnEvent(code, content, sender);
        });
  }
}

void LudoGameController::OnDestroy() {
  if (realtime && subscription_ != 0) realtime->Unsubscribe(subscription_);
  subscription_ = 0;
}

BoardTable* LudoGameController::table() const { return GameGui.get(); }

int LudoGameController::currentSeat() const { return match_ ? match_->seatInTurn() : 0; }

bool LudoGameController::currentSeatIsBot() const {
  const BoardTable* t = table();
  return t && t->IsBotSeat(currentSeat());
}

bool LudoGameController::anyPawnTravelling() const { return match_ && match_->anyPawnTravelling(); }

// Rules pawns are named by seat, scene pawns by display position; seatPositions_ translates. With
// positions {2, 0}, pawn 1 of seat 0 is pawnsByPosition[2][1]. The match is tested first because
// board() dereferences it.
LudoPawnController* LudoGameController::pawnOf(rules::PawnId p) const {
  if (!match_ || !board().validPawn(p)) return nullptr;
  return pawnsByPosition[seatPositions_[p.seat]][p.pawn].get();
}

GameDiceController* LudoGameController::diceOfSeat(int seat) const {
  if (!match_ || seat < 0 || seat >= board().seatCount()) return nullptr;
  return dice[seatPositions_[seat]].get();
}

bool LudoGameController::diceShot() const {
  const BoardTable* t = table();
  return t && t->Match().diceShot;
}

void LudoGameController::setDiceShot(bool shot) {
  if (BoardTable* t = table()) t->Match().diceShot = shot;
}

// The room's script arrives as the match state's two lists; every device reads it alike, so
// one that is not exactly 100 dice values 1..6 and 100 sane pauses is refused as a whole.
static std::optional<rules::BotScript> BotScriptOf(const GameManager& gm) {
  if (gm.botDiceValues.size() != rules::kBotScriptLength ||
      gm.botDelays.size() != rules::kBotScriptLength) {
    return std::nullopt;
  }
  rules::BotScript script;
  for (int i = 0; i < rules::kBotScriptLength; ++i) {
    const int value = gm.botDiceValues[i];
    const float delay = gm.botDelays[i];
    // Written as a negated range so that a NaN delay, for which both comparisons are false, is
    // refused too.
    if (value < 1 || value > 6 || !(delay >= 0 && delay <= rules::kMaxBotPauseSeconds)) {
      return std::nullopt;
    }
    script.diceValues[i] = value;
    script.delays[i] = delay;
  }
  return script;
}

// Everything that can refuse the set-up is checked before match_ is replaced, so a false return
// leaves the earlier match and its registration as they were.
bool LudoGameController::SetUpBoard(std::span<const int> positions, int firstSeat) {
  assert(positions.size() >= rules::kMinSeats && positions.size() <= rules::kMaxSeats &&
         "two to four seats");
  BoardTable* t = table();
  assert(t && "the board sits on a table");
  GameManager& gm = t->Match();
  const std::optional<rules::GameMode> mode = RulesModeOf(gm.mode);
  if (!mode) {
    Debug::LogError("Board not set up: unknown match mode");
    return false;
  }
  bool needsScript = false;
  for (size_t s = 0; s < positions.size(); ++s)
    needsScript = needsScript || t->IsBotSeat(static_cast<int>(s));
  // A valid script is taken even when no seat is a bot; a malformed one stops the set-up only if a
  // bot seat needs it.
  if (std::optional<rules::BotScript> script = BotScriptOf(gm)) {
    botScript_ = *script;
  } else if (needsScript) {
    Debug::LogError("Board not set up: the bot script is malformed");
    return false;
  }
  // The match comes first, since board() below reads it. A first seat out of range is clamped: 5
  // with two seats becomes 1, and -1 becomes 0.
  match_.emplace(*mode, positions,
                 std::clamp(firstSeat, 0, static_cast<int>(positions.size()) - 1));
  gm.miniGame = this;
  for (size_t s = 0; s < positions.size(); ++s) seatPositions_[s] = positions[s];
  for (int c = 0; c < rules::kCellCount; ++c) {
    if (LudoPathObjectController* cell = cells[c].get()) {
      cell->cellId = static_cast<rules::CellId>(c);
      cell->isProtectedPlace = board().cell(static_cast<rules::CellId>(c)).isProtectedPlace;
      cell->Bind(&board());
    }
  }
  for (int s = 0; s < board().seatCount(); ++s) {
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      LudoPawnController* pawn = pawnsByPosition[seatPositions_[s]][i].get();
      if (!pawn) continue;
      pawn->setPlayerIndex(s);
      pawn->index = i;
      pawn->ludoController = this;
      if (GameDiceController* d = dice[seatPositions_[s]].get()) {
        pawn->dice = d->gameObject();
        pawn->diceController = d;
      }
      // The same path index can mean a different cell for each seat, so the route is resolved per
      // seat here.
      for (int k = 0; k < rules::kPathLength; ++k) pawn->path[k] = cells[board().pathCellOf(s, k)];
    }
  }
  return true;
}

// Clears both halves of the turn state: the match's own and the diceShot flag kept in the match
// state. A pawn's Land reads that flag to tell whether this device plays the turn on.
void LudoGameController::ResetTurn() {
  if (match_) match_->beginTurn();
  setDiceShot(false);
}

// --- IMiniGame ---

void LudoGameController::setMyTurn() {
  ResetTurn();
  if (GameDiceController* d = dice[0].get()) d->EnableShot();
}

void LudoGameController::setOpponentTurn() {
  ResetTurn();
  if (GameDiceController* d = dice[0].get()) d->DisableShot();
  Unhighlight();
}

// Ludo has no shot to check: the dice decide through `HighlightPawnsToMove`.
void LudoGameController::CheckShot() {}

void LudoGameController::BotTurn(bool first) {
  // Only the first roll of a bot's turn resets it; a further roll leaves the match's turn state,
  // which holds the count of sixes, untouched.
  if (first) ResetTurn();
  // The counter moves between the two reads: starting at 4, the pause comes from delayAfter(4) and
  // the roll, once the pause is over, from diceValueAfter(5). Devices share the script, so an
  // extra or missing step on one of them would put it out of step with the others.
  const float pause = botScript_.delayAfter(botCounter);
  ++botCounter;
  Invoke("RollDiceWithDelay", pause, [this] { RollDiceWithDelay(); });
}

// Pass-and-play: the right to roll moves from the dice at `before` to the dice at `i`.
void LudoGameController::setOpponentTurnForOffline(int i, int before) {
  ResetTurn();
  if (GameDiceController* d = dice[before].get()) d->DisableShot();
  if (GameDiceController* d = dice[i].get()) d->EnableShot();
  Unhighlight();
}

// --- a value is shown ---

void LudoGameController::HighlightPawnsToMove(int /*player*/, int value) {
  botPawns.clear();
  RestartTurnTimer();
  if (!match_ || match_->isOver()) return;
  steps = value;
  const bool bot = currentSeatIsBot();
  const rules::DiceReaction reaction = match_->onDice(value);
  if (reaction.choice == rules::DiceChoice::ThirdSix) {
    Debug::Log("Third six: the turn ends");
    if (TableBanner* b = TableBanner::Find()) b->Show(banner::kThreeSixes, banner::kTurnLostSound);
    if (table()) sendFinishTurnWithDelay();
    return;
  }
  for (rules::PawnId p : reaction.movable) {
    if (LudoPawnController* pawn = pawnOf(p)) {
      // Highlight stays off for a bot seat, so a bot's pawns are listed in botPawns without
      // becoming tappable.
      pawn->Highlight(true);
      botPawns.push_back(pawn);
    }
  }
  Debug::Log("Movable pawns: " + std::to_string(reaction.movable.size()) + " for value " +
             std::to_string(value));
  switch (reaction.choice) {
    // A bot moves without announcing it, as its moves come from the shared script; a player's
    // forced move goes through MakeMove, which checks it and raises the event.
    case rules::DiceChoice::Automatic:
      if (LudoPawnController* pawn = pawnOf(reaction.pawn)) {
        if (bot) {
          movePawn(pawn, false);
        } else {
          pawn->MakeMove();
        }
      }
      break;
    case rules::DiceChoice::Choose:
      if (bot) {
        movePawn(pawnOf(rules::chooseBotPawn(board(), reaction.movable, value)), true);
      }
      break;
    // With nothing to move, the timer is paused so that it does not run on during the delay before
    // the hand-back.
    case rules::DiceChoice::None:
      if (table()) {
        PauseTurnTimer();
        sendFinishTurnWithDelay();
      }
      break;
    case rules::DiceChoice::ThirdSix:
      break;
  }
}

void LudoGameController::Unhighlight() {
  for (auto& position : pawnsByPosition) {
    for (auto& pawn : position) {
      if (LudoPawnController* p = pawn.get()) p->Highlight(false);
    }
  }
}

void LudoGameController::movePawn(LudoPawnController* pawn, bool delay) {
  if (!pawn) return;
  StartRoutine(MovePawnRoutine(pawn, delay));
}

// Takes a handle rather than a pointer because the pawn may be gone once the wait is over. The
// counter advances after the pause and only for a delayed move, so a forced bot move uses up no
// script step.
Routine LudoGameController::MovePawnRoutine(Handle<LudoPawnController> pawn, bool delay) {
  if (delay) {
    const float pause = botScript_.delayAfter(botCounter);
    co_await wait(pause);
    ++botCounter;
  }
  if (LudoPawnController* p = pawn.get()) p->MakeMovePC();
}

void LudoGameController::RollDiceWithDelay() {
  const int value = botScript_.diceValueAfter(botCounter);
  if (GameDiceController* d = diceOfSeat(currentSeat())) d->RollDiceBot(value);
}

void LudoGameController::OnLandingDecided(rules::TurnStep step, int seat, bool mine) {
  BoardTable* t = table();
  if (!t) return;
  switch (step) {
    case rules::TurnStep::Wait:
      return;
    case rules::TurnStep::RollAgain:
      // Only the device that plays the seat enables its dice, but the timer restarts on the
      // watching ones too.
      if (mine) {
        if (GameDiceController* d = diceOfSeat(seat)) d->EnableShot();
      }
      RestartTurnTimer();
      return;
    case rules::TurnStep::PassTurn:
      // Another device's turn goes on there: its hand-back arrives as an event.
      if (mine) {
        sendFinishTurnWithDelay();
      } else {
        RestartTurnTimer();
      }
      return;
    case rules::TurnStep::SeatFinished:
    case rules::TurnStep::MatchOver:
      t->SeatFinished(seat, mine);
      return;
  }
}

void LudoGameController::sendFinishTurnWithDelay() {
  Invoke("sendFinishTurnWithDelay", kFinishTurnDelay, [this] {
    if (BoardTable* t = table()) t->SendFinishTurn();
  });
}

// --- online hooks ---

void LudoGameController::PauseTurnTimer() {
  if (BoardTable* t = table()) t->PauseTimers();
}

void LudoGameController::RestartTurnTimer() {
  if (BoardTable* t = table()) t->restartTimer();
}

void LudoGameController::RaiseDiceRoll(int value, int seat) {
  if (realtime) {
    realtime->RaiseEvent(static_cast<std::uint8_t>(rules::EnumGame::DiceRoll),
                         rules::encodeDiceRoll({value, seat}));
  }
}

bool LudoGameController::RequestRoll(int seat) { return realtime && realtime->RequestRoll(seat); }

void LudoGameController::RaisePawnMove(int pawn, int seat, int value) {
  if (realtime) {
    realtime->RaiseEvent(static_cast<std::uint8_t>(rules::EnumGame::PawnMove),
                         rules::encodePawnMove({pawn, seat, value}));
  }
}

// --- board events from the room ---

void LudoGameController::OnEvent(std::uint8_t code, const EventContent& content, int senderId) {
  BoardTable* t = table();
  if (!IsBoardEvent(code) && !(t && t->QueuedWithBoardEvents(code))) return;
  Debug::Log("Received event Ludo: " + std::to_string(code));
  // Counts events already waiting: with 64 queued, the newcomer is dropped and the earlier ones
  // keep their order.
  if (roomEvents_.size() >= kMaxQueuedRoomEvents) {
    Debug::LogError("Board event dropped: " + std::to_string(roomEvents_.size()) +
                    " events wait already");
    return;
  }
  // Queued even when the board is at rest, so an event cannot overtake one that waits.
  roomEvents_.push_back({code, content, senderId});
  DrainRoomEvents();
}

void LudoGameController::DrainRoomEvents() {
  // An event applied here may itself end in a turn change that drains: the outer loop goes on.
  if (draining_) return;
  draining_ = true;
  while (!roomEvents_.empty()) {
    // The reference survives a nested OnEvent: push_back on a deque leaves references to its
    // elements valid, and draining_ keeps a nested drain from popping this entry.
    const RoomEvent& e = roomEvents_.front();
    BoardTable* t = table();
    const RoomEventOutcome outcome = IsBoardEvent(e.code) ? ApplyBoardEvent(e)
                                     : t ? t->ApplyQueuedEvent(e.code, e.content, e.sender)
                                         : RoomEventOutcome::Dropped;
    // A waiting event stays at the front and holds back those behind it; applied and dropped ones
    // are both removed.
    if (outcome == RoomEventOutcome::Wait) break;
    roomEvents_.pop_front();
  }
  draining_ = false;
}

bool LudoGameController::boardBusy() const {
  if (anyPawnTravelling()) return true;
  for (const auto& d : dice) {
    if (const GameDiceController* c = d.get(); c && c->rolling()) return true;
  }
  return false;
}

// If bot seat 1 is in turn here and an event for seat 2 arrives, the event is early and waits. A
// bot that is no longer playing is not waited for, so it cannot hold up the queue.
bool LudoGameController::behindOnBotTurn(int seat) const {
  return match_ && seat != currentSeat() && currentSeatIsBot() && match_->isPlaying(currentSeat());
}

RoomEventOutcome LudoGameController::ApplyBoardEvent(const RoomEvent& event) {
  using enum RoomEventOutcome;
  const auto* text = std::get_if<std::string>(&event.content);
  if (!text || !match_ || !table()) {
    Debug::LogError("Board event dropped: no text content");
    return Dropped;
  }
  const int seatCount = board().seatCount();
  // Only the player of the seat in turn rolls and moves; anything else is forged or stale.
  // A device ahead of this one speaks for its seat before this board got there: the event
  // waits until this board caught up, and only then must its seat be the one in turn.
  const int senderSeat = table()->SeatOfActor(event.sender);
  // Order matters: a wrong sender is dropped at once instead of blocking the queue, while the turn
  // is compared only after the waits, when the board has caught up.
  auto check = [&](int seat) {
    if (seat != senderSeat || table()->IsBotSeat(seat)) {
      Debug::LogError("Board event dropped: seat " + std::to_string(seat) + " is not the sender's");
      return Dropped;
    }
    if (boardBusy() || behindOnBotTurn(seat)) return Wait;
    if (seat != currentSeat()) {
      Debug::LogError("Board event dropped: seat " + std::to_string(seat) +
                      " is not the sender's turn");
      return Dropped;
    }
    return Applied;
  };
  switch (static_cast<rules::EnumGame>(event.code)) {
    case rules::EnumGame::DiceRoll: {
      const auto e = rules::parseDiceRoll(*text, seatCount);
      if (!e) {
        Debug::LogError("Board event dropped: " + e.error);
        return Dropped;
      }
      if (const RoomEventOutcome c = check(e.value->seat); c != Applied) return c;
      PauseTurnTimer();
      steps = e.value->value;
      if (GameDiceController* d = diceOfSeat(e.value->seat)) d->RollDiceStart(e.value->value);
      return Applied;
    }
    case rules::EnumGame::PawnMove: {
      const auto e = rules::parsePawnMove(*text, seatCount);
      if (!e) {
        Debug::LogError("Board event dropped: " + e.error);
        return Dropped;
      }
      if (const RoomEventOutcome c = check(e.value->seat); c != Applied) return c;
      const rules::PawnId p = rules::pawnId(e.value->seat, e.value->pawn);
      // Legality is tested only after check has let the event through, because it depends on where
      // the pawns stand by then.
      if (!rules::canMove(board(), p, e.value->value)) {
        Debug::LogError("Board event dropped: pawn " + std::to_string(e.value->pawn) +
                        " cannot move " + std::to_string(e.value->value));
        return Dropped;
      }
      steps = e.value->value;
      if (LudoPawnController* pawn = pawnOf(p)) pawn->MakeMovePC();
      return Applied;
    }
    case rules::EnumGame::PawnRemove: {
      const auto e = rules::parsePawnRemove(*text, seatCount);
      if (!e) {
        Debug::LogError("Board event dropped: " + e.error);
        return Dropped;
      }
      // A removal needs the sender's own seat but not its turn, so check is not used; it still
      // waits for the board to rest.
      if (senderSeat != e.value->seat) {
        Debug::LogError("Board event dropped: pawn removal for another seat");
        return Dropped;
      }
      if (boardBusy()) return Wait;
      const rules::PawnId p = rules::pawnId(e.value->seat, e.value->pawn);
      if (!board().pawn(p).isOnBoard()) return Dropped;
      for (rules::PawnId sent : match_->sendHome(p)) {
        if (LudoPawnController* pawn = pawnOf(sent)) pawn->GoToInitPosition(false);
      }
      return Applied;
    }
  }
  return Dropped;
}

}  // namespace vn
