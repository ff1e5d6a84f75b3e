/*
 * Drives one named state at a time: Play applies its start, and each Update adds the frame's time
 * and applies the new position. A looping state runs until it is stopped or replaced.
 */
#include "platform/ui/Animator.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"

namespace vn {

void Animator::Play(const std::string& name) {
  auto it = states_.find(name);
  if (it == states_.end()) {
    Debug::LogError("Animator on " + gameObject()->name() + " has no state " + name);
    return;
  }
  current_ = name;
  elapsed_ = 0;
  if (it->second.apply) it->second.apply(0);
}

void Animator::Stop() { current_.clear(); }

void Animator::Update() {
  if (current_.empty()) return;
  auto it = states_.find(current_);
  if (it == states_.end()) return;
  State& s = it->second;
  elapsed_ += Time::deltaTime();
  if (s.loop) {
    const double t = s.seconds > 0 ? elapsed_ / s.seconds : 0;
    // Keeps only the fraction: 1.25 seconds into a 0.5 second loop is 2.5 rounds, so t is 0.5.
    if (s.apply) s.apply(static_cast<float>(t - static_cast<long>(t)));
    return;
  }
  // The small margin absorbs rounding in the summed frame times. A state of zero length is done at
  // once, so the division below is not reached.
  const bool done = elapsed_ + 1e-6 >= s.seconds;
  if (s.apply) s.apply(done ? 1.f : static_cast<float>(elapsed_ / s.seconds));
  if (done) {
    // Cleared before the notification, so a handler can start another state without it being wiped
    // afterwards.
    std::string ended = std::exchange(current_, {});
    onStateEnd.Invoke(ended);
  }
}

}  // namespace vn
