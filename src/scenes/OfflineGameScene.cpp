#include "board/rules/Mode.h"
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
  GameGUIController* table = BuildTable(canvas, TableKind::Offline);
  const DevOptions& options = devOptions();
  table->setup.type = options.seats == 2 ? TableType::TwoPlayer : TableType::FourPlayer;
  table->setup.requiredPlayers = options.seats;
  table->setup.mode = rules::gameModeFromName(options.mode).value_or(rules::GameMode::Classic);
  table->setup.avatarMy = "avatar0";
  table->setup.payoutCoins = 0;
}

}  // namespace

void RegisterOfflineGameScene() {
  SceneManager::RegisterScene("OfflineGameScene", BuildOfflineGameScene);
}

}  // namespace vn::scenes
