#pragma once
// Forgets this device's player: every key of the preference store, and the stored login
// password with it, so that nobody who picks the device up next signs in as them.

#include "platform/engine/GameObject.h"

namespace vn {

class ClearPlayerPrefs : public Component {
 public:
  static void clear();
};

}  // namespace vn
