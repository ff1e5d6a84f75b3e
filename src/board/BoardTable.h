#pragma once
// What the board controllers ask of the match table they sit on: who plays each seat, the
// match state, and the turn hand-back, finish report and timer calls. Whose turn it is and
// who finished come from the board's own match.
#include <cstdint>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/services/realtime/RealtimeEvents.h"

namespace vn {

class GameManager;

// What became of a room event the board took from its queue: done (applied, or dropped as
// stale, forged or illegal), or waiting for the board to come to rest.
enum class RoomEventOutcome : std::uint8_t { Applied, Dropped, Wait };

class BoardTable : public Component {
 public:
  // The local player's seat: its pawns are drawn last on a shared cell.
  virtual int MyPlayerIndex() const = 0;
  virtual bool IsBotSeat(int seat) const = 0;
  // The seat whose player sent an event from the room, or -1.
  virtual int SeatOfActor(int actorNumber) const = 0;
  virtual void SendFinishTurn() = 0;
  // A landing ranked `seat` (its last needed pawn is home), or ended the match; `mine` when
  // this device played that turn, so that it also reports it and hands the turn on.
  virtual void SeatFinished(int seat, bool mine) = 0;
  virtual void PauseTimers() = 0;
  virtual void restartTimer() = 0;
  virtual void deductChances() = 0;
  virtual bool isChancesDeducted() const = 0;
  virtual void PlayMyTurnSound() = 0;
  // A seat's first capture opens its home column: its lock goes away.
  virtual void HideHomeLock(int seat) = 0;
  // The match state this table plays in (the process-wide one in the game).
  virtual GameManager& Match() const = 0;
  // The table's own events that keep their place among the board events (a turn hand-over,
  // a finish report): the board queues them with its own and hands each back in its turn.
  virtual bool QueuedWithBoardEvents(std::uint8_t /*code*/) const { return false; }
  virtual RoomEventOutcome ApplyQueuedEvent(std::uint8_t /*code*/, const EventContent& /*content*/,
                                            int /*sender*/) {
    return RoomEventOutcome::Dropped;
  }
};

}  // namespace vn
