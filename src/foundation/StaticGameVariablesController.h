#pragma once
// The picture tables of the object "StaticGameVariablesContainer": the avatars a player can
// choose, by 0-based index (the profile's "AvatarIndex"). The menu fills it in its scene.

#include <vector>

#include "foundation/Sprite.h"
#include "platform/engine/GameObject.h"

namespace vn {

class StaticGameVariablesController : public Component {
 public:
  static constexpr const char* kObjectName = "StaticGameVariablesContainer";
  std::vector<Sprite> avatars;
};

}  // namespace vn
