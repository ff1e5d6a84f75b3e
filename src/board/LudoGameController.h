#pragma once
// The Ludo side of a match table: holds the match (the rules core's state machine), gives the
// right to roll, shows what the match answers to every dice value by offering the legal pawns
// or moving one, plays the bot seats from the room's shared script, and mirrors the local
// player's rolls and moves to the room as board events.
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardTable.h"
#include "board/GameDiceController.h"
#include "board/IMiniGame.h"
#include "board/LudoPathObjectController.h"
#include "board/LudoPawnController.h"
#include "board/rules/BotScript.h"
#include "board/rules/Match.h"
#include "platform/engine/GameObject.h"
#include "platform/services/realtime/RealtimeEvents.h"

namespace vn {

class LudoGameController : public IMiniGame {
 public:
  static constexpr float kFinishTurnDelay = 1.0f;
  static constexpr int kInitialSteps = 5;
  // Room events waiting for the board to come to rest; a device that falls further behind
  // than this drops what comes next (logged).
  static constexpr size_t kMaxQueuedRoomEvents = 64;

  // Scene data: one dice and four pawns per display position, the board's cells by id.
  std::array<Handle<GameDiceController>, rules::kBoardPositions> dice{};
  Handle<BoardTable> GameGui;
  std::array<std::array<Handle<LudoPawnController>, rules::kPawnsPerSeat>, rules::kBoardPositions>
      pawnsByPosition{};
  std::array<Handle<LudoPathObjectController>, rules::kCellCount> cells{};
  // The room's event transport (none on the pass-and-play table).
  RealtimeEvents* realtime = nullptr;
  // Keeps the room behind `realtime` alive while this controller is (an in-process room).
  std::shared_ptr<const void> realtimeOwner;

  int steps = kInitialSteps;
  int botCounter = 0;
  std::vector<Handle<LudoPawnController>> botPawns;

  void Start() override;
  void OnDestroy() override;

  // The table seats the players: seat s sits at display position positions[s] and
  // `firstSeat` rolls first. Starts the match in the match state's mode, hands every pawn its
  // seat, path and cells, takes the room's bot script from the match state and registers this
  // board as its `miniGame`. False (logged, nothing built) for a mode outside the three or a
  // malformed bot script.
  bool SetUpBoard(std::span<const int> positions, int firstSeat = 0);
  // The current seat has rolled in this turn (the match state's `diceShot`).
  bool diceShot() const;
  void setDiceShot(bool shot);

  // IMiniGame.
  void setMyTurn() override;
  void setOpponentTurn() override;
  void CheckShot() override;
  void BotTurn(bool first) override;
  void setOpponentTurnForOffline(int i, int before) override;

  void HighlightPawnsToMove(int player, int value);
  void Unhighlight();
  void movePawn(LudoPawnController* pawn, bool delay);
  void RollDiceWithDelay();
  void sendFinishTurnWithDelay();
  // Every board event of the room (from the room's subscription), and the table's events
  // that keep their place among them (handed on by the table), enters here. They are applied in the
  // order they came, each once the board is at rest (no pawn travels, no dice rolls) and this
  // device is not still playing a bot turn that the sender's device already played; so every device
  // ends on the same board whatever the timing. One that is illegal when its turn comes is logged
  // and dropped.
  void OnEvent(std::uint8_t code, const EventContent& content, int senderId);
  // Applies the waiting events as far as the board allows: after a landing, a shown roll and
  // a turn change.
  void DrainRoomEvents();
  size_t queuedRoomEvents() const { return roomEvents_.size(); }
  // A pawn travels or a dice rolls.
  bool boardBusy() const;
  // This device still plays the bot in turn while the sender already speaks for `seat`: the
  // sender's device played that bot turn sooner.
  bool behindOnBotTurn(int seat) const;

  bool nextShotPossible() const { return match_ && match_->turn().nextShotPossible; }
  int SixStepsCount() const { return match_ ? match_->turn().sixStepsCount : 0; }

  // The match every component reads: the board, the seat in turn, the places.
  rules::Match& match() { return *match_; }
  const rules::Match& match() const { return *match_; }
  const rules::Board& board() const { return match_->board(); }
  bool hasBoard() const { return match_.has_value(); }
  // A pawn's landing decided `step` for its seat; `mine` when this device plays that seat's
  // turn (the local player's own move, or a bot), so that it also rolls on or hands back.
  void OnLandingDecided(rules::TurnStep step, int seat, bool mine);
  // Some pawn is on its way (a move or a way back to base) and has not landed yet.
  bool anyPawnTravelling() const;
  BoardTable* table() const;
  int currentSeat() const;
  bool currentSeatIsBot() const;
  LudoPawnController* pawnOf(rules::PawnId p) const;
  GameDiceController* diceOfSeat(int seat) const;

  // Online hooks: the turn timer and the board events; the pass-and-play twin has neither.
  virtual void PauseTurnTimer();
  virtual void RestartTurnTimer();
  virtual void RaiseDiceRoll(int value, int seat);
  // Online rooms draw the local player's roll on the server: true when it was asked for.
  virtual bool RequestRoll(int seat);
  virtual void RaisePawnMove(int pawn, int seat, int value);

 protected:
  Routine MovePawnRoutine(Handle<LudoPawnController> pawn, bool delay);
  void ResetTurn();

  struct RoomEvent {
    std::uint8_t code;
    EventContent content;
    int sender;
  };
  RoomEventOutcome ApplyBoardEvent(const RoomEvent& e);

  std::optional<rules::Match> match_;
  std::deque<RoomEvent> roomEvents_;
  bool draining_ = false;
  rules::BotScript botScript_{};
  std::array<int, rules::kMaxSeats> seatPositions_{0, 1, 2, 3};
  int subscription_ = 0;
};

// The pass-and-play board: the right to roll moves from dice to dice on one device; no
// timers and no room events.
class OfflineLudoGameController : public LudoGameController {
 public:
  void PauseTurnTimer() override {}
  void RestartTurnTimer() override {}
  void RaiseDiceRoll(int, int) override {}
  bool RequestRoll(int) override { return false; }
  void RaisePawnMove(int, int, int) override {}
};

}  // namespace vn
