#include "platform/engine/Debug.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/ReplayTable.h"

namespace vn::scenes {
namespace {

// "ReplayScene": the stored match the player picked in "My matches", on the real table.
void BuildReplayScene() {
  std::shared_ptr<ReplaySession> session = TakePendingReplay();
  if (!session) {
    Debug::LogError("Replay scene without a replay: back to the menu");
    SceneManager::LoadScene("MenuScene");
    return;
  }
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  BuildReplayTable(canvas, std::move(session));
}

}  // namespace

void RegisterReplayScene() { SceneManager::RegisterScene(kReplayScene, BuildReplayScene); }

}  // namespace vn::scenes
