#include <memory>

#include "accounts/PlayFabManager.h"
#include "board/rules/BotScript.h"
#include "foundation/GameManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/LoopbackRoom.h"
#include "table/RealtimeRoomEvents.h"
#include "table/TablePrefab.h"

namespace vn::scenes {
namespace {

// The local player's id in the development room.
constexpr const char* kDevPlayerId = "Player";

// Bot scripts are drawn from the engine's one seeded source, so `--seed` repeats a match.
class EngineScriptRandom : public rules::ScriptRandom {
 public:
  int range(int low, int highExclusive) override { return Random::Range(low, highExclusive); }
  float range(float low, float highInclusive) override { return Random::Range(low, highInclusive); }
};

// Sets the match up as matchmaking would for a game against the computer: the local
// player, bots in the other seats, the local player first, no stake.
void SetUpDevMatch(GameManager& gm, const DevOptions& options) {
  gm.resetAllData();
  gm.mode = ModeOfName(options.mode).value_or(MyGameMode::Classic);
  gm.type = options.seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  gm.requiredPlayers = options.seats;
  gm.playWith = MyGamePlayWith::Coin;
  gm.payoutCoins = 0;
  gm.firstPlayerInGame = 0;
  if (gm.nameMy.empty()) gm.nameMy = kDevPlayerId;
  if (gm.avatarMy.empty()) gm.avatarMy = "avatar0";
  for (int k = 0; k + 1 < options.seats && k < GameManager::kOpponentSlots; ++k) {
    gm.opponentsIDs[k] = "Bot" + std::to_string(k + 1) + "_BOT";
    gm.opponentsNames[k] = "Bot " + std::to_string(k + 1);
    gm.opponentsAvatars[k] = "avatar" + std::to_string(k + 5);
  }
  EngineScriptRandom random;
  const auto script = rules::extractBotMoves(rules::generateBotMoves(random, gm.playerTime));
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  if (!script) {
    Debug::LogError("Development room: bot script refused: " + script.error);
    return;
  }
  gm.botDiceValues.assign(script.value->diceValues.begin(), script.value->diceValues.end());
  gm.botDelays.assign(script.value->delays.begin(), script.value->delays.end());
}

// The table on the realtime room that matchmaking brought this device into: every match
// and board event travels through the service, and players leaving it reach the table.
void BuildOnlineTable(PlayFabManager& manager) {
  auto events = std::make_shared<RealtimeRoomEvents>(manager);
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  GameGUIController* table = BuildTable(canvas, TableKind::Online);
  table->realtime = events.get();
  table->realtimeOwner = events;
  table->wallet = matchWallet();
  if (LudoGameController* board = table->ludo.get()) {
    board->realtime = events.get();
    board->realtimeOwner = events;
  }
  Handle<GameGUIController> seated = table;
  events->SetRoomReports(
      [seated](const std::string& playerName) {
        if (GameGUIController* t = seated.get()) t->OnPlayerLeftRoom(playerName);
      },
      [] { Debug::Log("The table's room was left"); });
}

void BuildGameScene() {
  GameManager& gm = GameManager::Instance();
  if (PlayFabManager* manager = gm.playfabManager.get(); manager && manager->realtime().InRoom()) {
    BuildOnlineTable(*manager);
    return;
  }
  SetUpDevMatch(gm, devOptions());
  // The development room: only the local player is in it; the other seats are bots that
  // this device plays from the room's script. The table and board keep it alive.
  auto room = std::make_shared<LoopbackRoom>();
  LoopbackClient& client = room->Join(kDevPlayerId);
  room->AttachToWorld();
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  GameGUIController* table = BuildTable(canvas, TableKind::Online);
  table->realtime = &client;
  table->realtimeOwner = room;
  table->wallet = matchWallet();
  if (LudoGameController* board = table->ludo.get()) {
    board->realtime = &client;
    board->realtimeOwner = room;
  }
}

}  // namespace

void RegisterGameScene() { SceneManager::RegisterScene("GameScene", BuildGameScene); }

}  // namespace vn::scenes
