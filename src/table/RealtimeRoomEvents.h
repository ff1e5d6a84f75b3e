#pragma once
// The table's room events over the realtime service's client: match and board events go out
// and come in through the real room, and players leaving it are reported to the table. The
// client belongs to the long-lived services manager; when that manager is gone, nothing is
// sent and nothing arrives.
#include <map>
#include <string>
#include <vector>

#include "accounts/PlayFabManager.h"
#include "platform/engine/Handle.h"
#include "platform/services/realtime/RealtimeClient.h"
#include "platform/services/realtime/RealtimeEvents.h"

namespace vn {

class RealtimeRoomEvents : public RealtimeEvents, public services::RealtimeCallbacks {
 public:
  explicit RealtimeRoomEvents(PlayFabManager& manager);
  ~RealtimeRoomEvents() override;
  RealtimeRoomEvents(const RealtimeRoomEvents&) = delete;
  RealtimeRoomEvents& operator=(const RealtimeRoomEvents&) = delete;

  // RealtimeEvents
  void RaiseEvent(std::uint8_t code, EventContent content, RaiseEventOptions options) override;
  int Subscribe(Handler handler) override;
  void Unsubscribe(int id) override;
  int LocalActorNumber() const override;
  std::string LocalPlayerName() const override;
  std::vector<std::string> PlayerNames() const override;
  int ActorOf(const std::string& playerName) const override;
  bool RequestRoll(int seat) override;
  void LeaveRoom() override;
  void SetBackgroundTimeout(double seconds) override;
  void SetRoomReports(PlayerLeftHandler playerLeft, RoomLeftHandler roomLeft) override;
  void SetDiceCheckReport(DiceCheckHandler report) override;

  // RealtimeCallbacks
  void OnPlayerLeftRoom(const services::Player& otherPlayer) override;
  void OnLeftRoom() override;
  // The server's roll for this client reaches the table as its own dice-roll event.
  void OnDiceRolled(const protocol::realtime::DiceRolled& roll) override;
  // Every roll of the room is recomputed from the revealed seed before the table hears of it.
  void OnDiceRevealed(const protocol::realtime::DiceRevealed& reveal) override;

 private:
  services::RealtimeClient* client() const;

  Handle<PlayFabManager> manager_;
  std::map<int, int> subscriptions_;  // our id -> the client's callback id
  std::map<int, Handler> handlers_;   // our id -> the table's handler
  int nextId_ = 1;
  PlayerLeftHandler playerLeft_;
  RoomLeftHandler roomLeft_;
  DiceCheckHandler diceCheck_;
};

}  // namespace vn
