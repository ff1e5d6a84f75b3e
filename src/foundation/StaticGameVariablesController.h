#pragma once
// The picture tables of the object "StaticGameVariablesContainer", kept for the whole process:
// the avatars a player can choose, by 0-based index (the profile's "AvatarIndex"), and the
// emoji, `emojiPerPack` to a pack, `packsCount` packs (pack 0 free, the others bought).

#include <cstdint>
#include <vector>

#include "foundation/Sprite.h"
#include "platform/engine/GameObject.h"

namespace vn {

class StaticGameVariablesController : public Component {
 public:
  static constexpr const char* kObjectName = "StaticGameVariablesContainer";
  std::vector<Sprite> avatars;
  std::vector<Sprite> emoji;
  int32_t emojiPerPack = 12;
  int32_t packsCount = 6;

  void Start() override { GameObject::DontDestroyOnLoad(gameObject()); }
  void destroy() { GameObject::Destroy(gameObject()); }
};

}  // namespace vn
