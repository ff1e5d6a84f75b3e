#pragma once
// Timed sequences as C++20 coroutines: `co_await wait(0.1f)` pauses for game time,
// `co_await nextFrame()` until the next frame, `co_await waitUntil(pred)` until a condition
// holds (tested once per frame). A component owns each routine it starts.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace vn {

using RoutineId = uint64_t;

struct WaitSeconds {
  float seconds;
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> condition;
};

inline WaitSeconds wait(float seconds) { return {seconds}; }
inline NextFrame nextFrame() { return {}; }
inline WaitUntil waitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

class Routine {
 public:
  struct promise_type {
    enum class Wake { Now, Time, Frame, Condition };
    Wake wake = Wake::Now;
    double wakeTime = 0;
    uint64_t wakeFrame = 0;
    std::function<bool()> condition;

    Routine get_return_object() {
      return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitUntil w);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  // Hands the coroutine frame to the scheduler.
  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_{};
};

}  // namespace vn
