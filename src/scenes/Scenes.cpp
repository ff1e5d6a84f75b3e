#include "scenes/Scenes.h"

namespace vn::scenes {

DevOptions& devOptions() {
  static DevOptions options;
  return options;
}

void RegisterAll() {
  RegisterLoginSplash();
  RegisterGallery();
  RegisterOfflineGameScene();
}

}  // namespace vn::scenes
