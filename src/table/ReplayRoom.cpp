/*
 * Plays a fixed list of events to the subscribed handlers along a millisecond clock that frame
 * time pushes on. Speed and pause act on the engine's time scale, so Advance receives time already
 * scaled and never multiplies by the speed itself.
 */
#include "table/ReplayRoom.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace vn {

ReplayRoom::ReplayRoom(std::vector<ReplayEvent> events, std::map<std::string, int> actorsById,
                       std::string viewerId)
    : events_(std::move(events)),
      actorsById_(std::move(actorsById)),
      viewerId_(std::move(viewerId)) {
  // Kept as the factor for every speed, and put back by the destructor.
  if (World::CurrentOrNull()) baseTimeScale_ = Time::timeScale();
}

ReplayRoom::~ReplayRoom() {
  // The hook captures this, so it has to go before the members do.
  DetachFromWorld();
  if (World::CurrentOrNull()) Time::SetTimeScale(baseTimeScale_);
}

bool ReplayRoom::SetSpeed(float speed) {
  if (std::find(kReplaySpeeds.begin(), kReplaySpeeds.end(), speed) == kReplaySpeeds.end())
    return false;
  speed_ = speed;
  ApplyTimeScale();
  return true;
}

void ReplayRoom::SetPaused(bool paused) {
  paused_ = paused;
  ApplyTimeScale();
}

void ReplayRoom::ApplyTimeScale() {
  if (World::CurrentOrNull()) Time::SetTimeScale(paused_ ? 0.f : baseTimeScale_ * speed_);
}

void ReplayRoom::Advance(double gameSeconds) {
  // The clock starts once a table takes the events.
  if (paused_ || !ready_ || gameSeconds <= 0) return;
  clockMs_ += gameSeconds * 1000;
  while (next_ < events_.size()) {
    const ReplayEvent& e = events_[next_];
    if (static_cast<double>(e.atMs) > clockMs_) break;
    if (!ready_(e)) {
      // Example: an event at 5000 ms meets an unready table at clock 5016. The clock drops back to
      // 5000, so an event recorded at 6000 still follows a full second later.
      waitedSeconds_ += gameSeconds;
      if (waitedSeconds_ < kReplayStallSeconds) {
        // The recorded match waits with the table: what follows keeps its spacing.
        clockMs_ = static_cast<double>(e.atMs);
        break;
      }
      Debug::LogError("Replay event " + std::to_string(e.seq) + " delivered after " +
                      std::to_string(static_cast<int>(kReplayStallSeconds)) +
                      " s: the table was not ready for it");
    }
    waitedSeconds_ = 0;
    // Counted before delivery, so a handler that asks delivered() or finished() finds this event
    // included.
    ++next_;
    Deliver(e);
    if (next_ == events_.size()) Debug::Log("Replay: every recorded event played");
  }
}

void ReplayRoom::Deliver(const ReplayEvent& event) {
  auto copy = handlers_;  // a handler may unsubscribe
  for (auto& [id, handler] : copy) {
    // A handler removed earlier in this round is skipped; one added during it waits for the next
    // event.
    if (handlers_.contains(id)) handler(event.code, event.content, event.actor);
  }
}

void ReplayRoom::AttachToWorld() {
  // Zero means no hook, so a second call adds none.
  if (hook_ == 0) hook_ = World::Current().AddPreFrameHook([this] { Advance(Time::deltaTime()); });
}

void ReplayRoom::DetachFromWorld() {
  if (hook_ != 0) {
    if (World* w = World::CurrentOrNull()) w->RemoveHook(hook_);
  }
  hook_ = 0;
}

int ReplayRoom::Subscribe(Handler handler) {
  handlers_[nextHandler_] = std::move(handler);
  return nextHandler_++;
}

void ReplayRoom::Unsubscribe(int id) { handlers_.erase(id); }

std::vector<std::string> ReplayRoom::PlayerNames() const {
  std::vector<std::string> names;
  for (const auto& [id, actor] : actorsById_) names.push_back(id);
  return names;
}

int ReplayRoom::ActorOf(const std::string& playerName) const {
  auto it = actorsById_.find(playerName);
  return it == actorsById_.end() ? -1 : it->second;
}

}  // namespace vn
