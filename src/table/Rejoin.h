#pragma once
// What the player sees while a dropped connection is rejoined: the reconnect window while
// this device tries, and at the table, the seat of another player whose connection dropped
// says so until that player is back (its turn timer runs on as for any seat).
#include <map>
#include <string>

#include "accounts/PlayFabManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/services/realtime/RealtimeClient.h"

namespace vn {

class GameGUIController;

// The seat's name while its player's connection is away.
inline constexpr const char* kReconnectingSeatText = "Reconnecting...";

// Registers with the services manager's realtime client while it exists.
class RealtimeListener : public Component, public services::RealtimeCallbacks {
 public:
  void Start() override;
  void OnDestroy() override;

 private:
  Handle<PlayFabManager> manager_;
};

class RejoinWindow : public RealtimeListener {
 public:
  Handle<GameObject> window;

  void OnReconnecting() override;
  void OnRejoinedRoom() override;
  void OnDisconnected(const std::string& cause) override;

 private:
  void show(bool shown);
};

// The online table as players compare it across devices, as JSON text: by player id each
// seat's pawn path positions (-1 in base), place (0 while playing) and whether it left; the
// player in turn and the stake. "{}" when no table is up.
std::string DescribeTable();

// Joins the room `roomName` as a spectator (the friends window's watch action calls this);
// false when the realtime connection cannot ask now.
bool WatchRoom(const std::string& roomName);

class RejoinSeats : public RealtimeListener {
 public:
  Handle<GameGUIController> table;

  void OnPlayerAway(const services::Player& player) override;
  void OnPlayerBack(const services::Player& player) override;
  void OnPlayerLeftRoom(const services::Player& player) override;

 private:
  void restore(const services::Player& player);
  std::map<int, std::string> shownNames_;  // by seat, while away
};

}  // namespace vn
