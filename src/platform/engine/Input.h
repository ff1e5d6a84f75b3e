#pragma once
// Keys as components read them during a frame: a key pressed since the previous frame is
// "down" for exactly one frame. The window and the automation driver press keys.

#include <set>
#include <string>
#include <string_view>

namespace vn {

class Input {
 public:
  // Queues a key press ("escape", "return", "backspace", ...) for the next frame.
  static void PressKey(std::string name);
  static bool GetKeyDown(std::string_view name);
  // Called by the world at the start of every frame.
  static void BeginFrame();
  static void Reset();
};

}  // namespace vn
