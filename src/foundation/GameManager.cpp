/*
 * Hands out the one shared match state, resets its per-match part and counts readiness by sender.
 */
#include "foundation/GameManager.h"

namespace vn {

GameManager& GameManager::Instance() {
  static GameManager instance;
  return instance;
}

GameManager::GameManager()
    : opponentsAvatars(kOpponentSlots),
      opponentsNames(kOpponentSlots),
      opponentsIDs(kOpponentSlots),
      invitationID("") {}

void GameManager::resetAllData() {
  gameSceneStarted = false;
  // The count starts at 1 with no sender recorded and CountReady raises both together, so both are
  // reset together; a sender left in the set would be refused in the next match.
  readyPlayersCount = 1;
  readySenders.clear();
  opponentsIDs = std::vector<std::optional<std::string>>(kOpponentSlots);
  opponentsAvatars = std::vector<std::optional<Sprite>>(kOpponentSlots);
  opponentsNames = std::vector<std::optional<std::string>>(kOpponentSlots);
  currentPlayersCount = 0;
  offlineMode = false;
  stopTimer = false;
}

bool GameManager::CountReady(int senderActor) {
  if (!readySenders.insert(senderActor).second) return false;
  ++readyPlayersCount;
  return true;
}

void GameManager::resetTurnVariables() { stopTimer = false; }

}  // namespace vn
