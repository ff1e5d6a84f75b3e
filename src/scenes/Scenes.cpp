#include "scenes/Scenes.h"

namespace vn::scenes {

DevOptions& devOptions() {
  static DevOptions options;
  return options;
}

void RegisterAll() {
  RegisterLoginSplash();
  RegisterGallery();
}

}  // namespace vn::scenes
