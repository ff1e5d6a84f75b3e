#pragma once
// Frame pacing against a deadline: frames are due one period apart on a fixed grid, so the
// loop keeps sixty frames a second however long a frame took (a fixed wait after each frame
// would add the frame's own time to the period). A loop that fell behind by more than a
// frame starts a new grid instead of rushing to catch up.

namespace vn {

class FramePacer {
 public:
  static constexpr double kDefaultPeriod = 1.0 / 60.0;

  explicit FramePacer(double periodSeconds = kDefaultPeriod) : period_(periodSeconds) {}

  // Called after a frame at clock time `now`: seconds to wait until the next frame is due
  // (0 when it is already due).
  double NextWait(double now) {
    if (!started_ || now - deadline_ > period_) {
      deadline_ = now;
      started_ = true;
    }
    deadline_ += period_;
    return deadline_ > now ? deadline_ - now : 0.0;
  }
  double period() const { return period_; }

 private:
  double period_;
  double deadline_ = 0;
  bool started_ = false;
};

}  // namespace vn
