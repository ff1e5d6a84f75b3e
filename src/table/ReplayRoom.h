#pragma once
// A recorded match played back as the table's room: the recorded events reach the table
// through the same entry point a live room's do, each at its recorded time from the match
// start on the game's clock, and never before the table is ready for it (the pawn landed,
// the dice stopped, the seat is in turn). The replay's speed is the game's time scale, so the
// dice, the pawns and the bots the table plays itself run faster with it, and a pause holds
// all of them. A replay sends nothing: whatever the table raises goes nowhere.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/realtime/RealtimeEvents.h"
#include "table/ReplayRecord.h"

namespace vn {

// The speeds a player may pick.
inline constexpr std::array<float, 3> kReplaySpeeds{1, 2, 4};
// An event that the table is still not ready for after this much game time is delivered
// anyway (the table checks it as any event and drops what does not fit), so that a record
// the board cannot follow ends instead of holding the replay for ever.
inline constexpr double kReplayStallSeconds = 60;

class ReplayRoom final : public RealtimeEvents {
 public:
  // Whether the table can take this event now.
  using Ready = std::function<bool(const ReplayEvent& event)>;

  // `actorsById`: the actor number each person's seat was played by; `viewerId` the player
  // watching (who may have played a seat).
  ReplayRoom(std::vector<ReplayEvent> events, std::map<std::string, int> actorsById,
             std::string viewerId);
  // The game's time scale goes back to what it was.
  ~ReplayRoom() override;
  ReplayRoom(const ReplayRoom&) = delete;
  ReplayRoom& operator=(const ReplayRoom&) = delete;

  // The replay's clock runs once a table says when it is ready.
  void SetReady(Ready ready) { ready_ = std::move(ready); }
  // One of kReplaySpeeds (anything else is refused); the game runs that many times faster.
  bool SetSpeed(float speed);
  float speed() const { return speed_; }
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

  // Runs the replay on by `gameSeconds` (already scaled by the speed) and delivers every
  // event that is due and that the table is ready for.
  void Advance(double gameSeconds);
  // Advances by each frame's game time in the current world.
  void AttachToWorld();
  void DetachFromWorld();

  std::size_t delivered() const { return next_; }
  std::size_t total() const { return events_.size(); }
  bool finished() const { return next_ >= events_.size(); }
  // The replay's own time: where in the recorded match it stands, in ms from its start.
  double clockMs() const { return clockMs_; }

  // --- RealtimeEvents ---
  void RaiseEvent(std::uint8_t, EventContent, RaiseEventOptions) override {}
  int Subscribe(Handler handler) override;
  void Unsubscribe(int id) override;
  // A replay's viewer holds no seat in any room: actor 0, as a spectator.
  int LocalActorNumber() const override { return 0; }
  std::string LocalPlayerName() const override { return viewerId_; }
  std::vector<std::string> PlayerNames() const override;
  int ActorOf(const std::string& playerName) const override;

 private:
  void ApplyTimeScale();
  void Deliver(const ReplayEvent& event);

  std::vector<ReplayEvent> events_;
  std::map<std::string, int> actorsById_;
  std::string viewerId_;
  Ready ready_;
  std::map<int, Handler> handlers_;
  int nextHandler_ = 1;
  std::size_t next_ = 0;
  double clockMs_ = 0;
  double waitedSeconds_ = 0;
  float speed_ = 1;
  bool paused_ = false;
  float baseTimeScale_ = 1;
  int hook_ = 0;
};

}  // namespace vn
