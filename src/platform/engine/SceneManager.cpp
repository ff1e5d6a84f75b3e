/*
 * Passes scene calls on to the current World, which holds the builders, listeners and active name,
 * so a world must exist first and a new one starts with none registered.
 */
#include "platform/engine/SceneManager.h"

#include "platform/engine/World.h"

namespace vn {

void SceneManager::RegisterScene(const std::string& name, Builder builder) {
  World::Current().scenes()[name] = std::move(builder);
}

bool SceneManager::HasScene(const std::string& name) {
  return World::Current().scenes().count(name) > 0;
}

void SceneManager::LoadScene(const std::string& name) {
  World& w = World::Current();
  // During a frame or input handling the load waits, and a second request replaces the first.
  if (w.inFrame())
    w.RequestScene(name);
  else
    w.LoadSceneNow(name);
}

const std::string& SceneManager::activeSceneName() { return World::Current().activeScene(); }

void SceneManager::AddLoadedListener(std::function<void(const std::string&)> listener) {
  World::Current().sceneListeners().push_back(std::move(listener));
}

std::vector<GameObject*> SceneManager::RootObjects() {
  std::vector<GameObject*> out;
  for (auto& r : World::Current().roots()) out.push_back(r.get());
  return out;
}

}  // namespace vn
