/*
 * Presses gather in one set and BeginFrame moves them to the set that readers see, so repeated
 * presses of a key within a frame count once.
 */
#include "platform/engine/Input.h"

namespace vn {
namespace {
struct KeyState {
  std::set<std::string, std::less<>> queued, down;
};
KeyState& Keys() {
  static KeyState keys;
  return keys;
}
}  // namespace

void Input::PressKey(std::string name) { Keys().queued.insert(std::move(name)); }

bool Input::GetKeyDown(std::string_view name) { return Keys().down.count(name) > 0; }

void Input::BeginFrame() {
  KeyState& k = Keys();
  k.down = std::move(k.queued);
  // A moved-from set has unspecified contents, so it is emptied explicitly.
  k.queued.clear();
}

void Input::Reset() {
  Keys().down.clear();
  Keys().queued.clear();
}

}  // namespace vn
