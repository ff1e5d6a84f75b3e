#include "scenes/Scenes.h"

namespace vn::scenes {

DevOptions& devOptions() {
  static DevOptions options;
  return options;
}

std::optional<MyGameMode> ModeOfName(std::string_view name) {
  for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
    if (ToString(mode) == name) return mode;
  }
  return std::nullopt;
}

void RegisterAll() {
  RegisterLoginSplash();
  RegisterGallery();
  RegisterOfflineGameScene();
  RegisterGameScene();
}

}  // namespace vn::scenes
