#include "foundation/GameManager.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/TablePrefab.h"

namespace vn::scenes {
namespace {

// Pass-and-play: people take turns on one device. The seats and mode come from the
// development entry until the menu hands them over.
void BuildOfflineGameScene() {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  BuildTable(canvas, TableKind::Offline);
  const DevOptions& options = devOptions();
  GameManager& gm = GameManager::Instance();
  gm.type = options.seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  gm.requiredPlayers = options.seats;
  gm.mode = ModeOfName(options.mode).value_or(MyGameMode::Classic);
  if (gm.avatarMy.empty()) gm.avatarMy = "avatar0";
  gm.payoutCoins = 0;
}

}  // namespace

void RegisterOfflineGameScene() {
  SceneManager::RegisterScene("OfflineGameScene", BuildOfflineGameScene);
}

}  // namespace vn::scenes
