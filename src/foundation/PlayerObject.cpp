#include "foundation/PlayerObject.h"

#include "foundation/GameManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/services/BackendClient.h"

namespace vn {

PlayerObject::PlayerObject(std::string name, std::string id, Sprite avatar)
    : name(std::move(name)), avatar(std::move(avatar)), id(std::move(id)) {
  isActive = true;
  if (IsBotId(this->id)) {
    isBot = true;
    data.emplace(InventBotStatistics());
  } else {
    isBot = false;
    getPlayerDataRequest(this->id);
  }
}

// Bots show plausible statistics in the player information window. The draws exclude their
// upper bound; the two amounts are whole hundreds.
UserDataRecords PlayerObject::InventBotStatistics() {
  auto record = [](int32_t value) {
    return UserDataRecord{std::to_string(value), {}, UserDataPermission::Public};
  };
  UserDataRecords records;
  records.emplace(MyPlayerData::GamesPlayedKey, record(Random::Range(500, 999)));
  records.emplace(MyPlayerData::TwoPlayerWinsKey, record(Random::Range(1, 249)));
  records.emplace(MyPlayerData::FourPlayerWinsKey, record(Random::Range(1, 249)));
  records.emplace(MyPlayerData::TotalEarningsKey, record(Random::Range(10000, 49999) * 100));
  records.emplace(MyPlayerData::CoinsKey, record(Random::Range(1, 9999) * 100));
  return records;
}

void PlayerObject::getPlayerDataRequest(const std::string& id) {
  Debug::Log("Get player data request: " + id);
  const auto& backend = GameManager::Instance().backendClient;
  if (!backend) {
    Debug::LogError("Data updated error no backend service");
    return;
  }
  // The seat may be gone (a new table replaced the list) before the answer arrives.
  LifeToken alive = lifeToken();
  backend->GetUserData(
      id,
      [this, alive](const UserDataRecords& records) {
        if (alive.expired()) return;
        data.emplace(records);
      },
      [](const BackendError& error) { Debug::LogError("Data updated error " + error.message); });
}

}  // namespace vn
