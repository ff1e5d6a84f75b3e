#pragma once
// One seat of a match: who sits there, the seat's scene objects (dice, pawns, timer, avatar
// panel, chat bubble) and its progress. A bot seat carries invented statistics; a person's
// profile is fetched from the backend when the seat is made.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/MyPlayerData.h"
#include "protocol/realtime/SeatOrder.h"
#include "foundation/Sprite.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class PlayerObject : public Object {
 public:
  // Every id that contains this text (exactly, case-sensitive) is a bot's.
  static constexpr std::string_view kBotMarker = kBotIdMarker;
  static bool IsBotId(std::string_view id) { return IsBotSeatId(id); }

  PlayerObject(std::string name, std::string id, Sprite avatar);

  // Asks the backend for the profile records of `id`; on success `data` holds them, on
  // failure it stays as it was.
  void getPlayerDataRequest(const std::string& id);

  Handle<GameObject> dice;
  std::array<Handle<GameObject>, 4> pawns;
  Handle<GameObject> homeLockObjects;
  bool canEnterHome = false;
  std::string name;
  Sprite avatar;
  std::string id;
  Handle<GameObject> timer;
  bool isActive = true;
  Handle<GameObject> AvatarObject;
  Handle<GameObject> ChatBubble;
  Handle<GameObject> ChatBubbleText;
  Handle<GameObject> ChatbubbleImage;
  // Absent until the backend has answered (always present for bots).
  std::optional<MyPlayerData> data;
  bool isBot = false;
  int32_t finishedPawns = 0;

 private:
  static UserDataRecords InventBotStatistics();
};

}  // namespace vn
