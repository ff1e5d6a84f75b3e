#pragma once
// Scenes by name. A scene builder creates the scene's objects and sets their fields, as an
// editor's scene file would; loading a scene destroys every object that is not kept.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vn {

class GameObject;

class SceneManager {
 public:
  using Builder = std::function<void()>;

  static void RegisterScene(const std::string& name, Builder builder);
  static bool HasScene(const std::string& name);
  // Loads at the end of the current frame (at once when no frame is running).
  static void LoadScene(const std::string& name);
  static const std::string& activeSceneName();
  // Called after each load with the scene's name.
  static void AddLoadedListener(std::function<void(const std::string&)> listener);
  // The scene's root objects, kept roots included.
  static std::vector<GameObject*> RootObjects();
};

}  // namespace vn
