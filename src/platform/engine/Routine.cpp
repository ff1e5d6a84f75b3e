/*
 * Turns what a routine awaits into a wake rule stored in its promise, which World::RunRoutines
 * tests once per frame, and logs an error that escapes a routine.
 */
#include "platform/engine/Routine.h"

#include <exception>

#include "platform/engine/Debug.h"
#include "platform/engine/World.h"

namespace vn {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrowing gives access to the exception in flight and its type.
    throw;
  } catch (const std::exception& e) {
    Debug::LogError(std::string("a routine stopped on an error: ") + e.what());
  } catch (...) {
    Debug::LogError("a routine stopped on an unknown error");
  }
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  // A wait of zero or less becomes a one-frame wait: awaited in frame 10, it wakes in frame 11.
  if (w.seconds <= 0) {
    wake = Wake::Frame;
    wakeFrame = World::Current().time().frameCount + 1;
  } else {
    wake = Wake::Time;
    wakeTime = World::Current().time().time + w.seconds;
  }
  return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wake = Wake::Frame;
  wakeFrame = World::Current().time().frameCount + 1;
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wake = Wake::Condition;
  condition = std::move(w.condition);
  return {};
}

}  // namespace vn
