#include "table/RealtimeRoomEvents.h"

namespace vn {

RealtimeRoomEvents::RealtimeRoomEvents(PlayFabManager& manager) : manager_(&manager) {
  manager.realtime().AddCallbackTarget(this);
}

RealtimeRoomEvents::~RealtimeRoomEvents() {
  if (services::RealtimeClient* c = client()) {
    for (const auto& [id, clientId] : subscriptions_) c->RemoveEventCallback(clientId);
    c->RemoveCallbackTarget(this);
  }
}

services::RealtimeClient* RealtimeRoomEvents::client() const {
  PlayFabManager* m = manager_.get();
  return m ? &m->realtime() : nullptr;
}

void RealtimeRoomEvents::RaiseEvent(std::uint8_t code, EventContent content,
                                    RaiseEventOptions options) {
  services::RealtimeClient* c = client();
  if (!c) return;
  services::RaiseEventOptions raise;
  switch (options.receivers) {
    case EventReceivers::Others: raise.receivers = services::ReceiverGroup::Others; break;
    case EventReceivers::All: raise.receivers = services::ReceiverGroup::All; break;
    case EventReceivers::MasterClient:
      raise.receivers = services::ReceiverGroup::MasterClient;
      break;
  }
  services::SendOptions send;
  send.reliability = options.reliability == EventReliability::Reliable;
  c->OpRaiseEvent(code, content, raise, send);
}

int RealtimeRoomEvents::Subscribe(Handler handler) {
  services::RealtimeClient* c = client();
  if (!c) return 0;
  const int id = nextId_++;
  subscriptions_[id] = c->AddEventCallback(
      [handler = std::move(handler)](int code, const EventContent& content, int sender) {
        // Codes outside a byte are no event of the game.
        if (code < 0 || code > 255) return;
        handler(static_cast<std::uint8_t>(code), content, sender);
      });
  return id;
}

void RealtimeRoomEvents::Unsubscribe(int id) {
  auto it = subscriptions_.find(id);
  if (it == subscriptions_.end()) return;
  if (services::RealtimeClient* c = client()) c->RemoveEventCallback(it->second);
  subscriptions_.erase(it);
}

int RealtimeRoomEvents::LocalActorNumber() const {
  const services::RealtimeClient* c = client();
  const services::Player* p = c ? c->LocalPlayer() : nullptr;
  return p ? p->actorNumber : -1;
}

std::string RealtimeRoomEvents::LocalPlayerName() const {
  const services::RealtimeClient* c = client();
  if (!c) return {};
  const services::Player* p = c->LocalPlayer();
  return p ? p->nickName : c->UserId();
}

std::vector<std::string> RealtimeRoomEvents::PlayerNames() const {
  std::vector<std::string> names;
  const services::RealtimeClient* c = client();
  const services::Room* room = c ? c->CurrentRoom() : nullptr;
  if (!room) return names;
  for (const auto& [actor, player] : room->players) names.push_back(player.nickName);
  return names;
}

int RealtimeRoomEvents::ActorOf(const std::string& playerName) const {
  const services::RealtimeClient* c = client();
  const services::Room* room = c ? c->CurrentRoom() : nullptr;
  if (!room) return -1;
  for (const auto& [actor, player] : room->players)
    if (player.nickName == playerName) return actor;
  return -1;
}

void RealtimeRoomEvents::LeaveRoom() {
  if (services::RealtimeClient* c = client(); c && c->InRoom()) c->LeaveRoom();
}

void RealtimeRoomEvents::SetBackgroundTimeout(double seconds) {
  if (services::RealtimeClient* c = client()) c->SetBackgroundTimeout(seconds);
}

void RealtimeRoomEvents::SetRoomReports(PlayerLeftHandler playerLeft, RoomLeftHandler roomLeft) {
  playerLeft_ = std::move(playerLeft);
  roomLeft_ = std::move(roomLeft);
}

void RealtimeRoomEvents::OnPlayerLeftRoom(const services::Player& otherPlayer) {
  if (playerLeft_) playerLeft_(otherPlayer.nickName);
}

void RealtimeRoomEvents::OnLeftRoom() {
  if (roomLeft_) roomLeft_();
}

}  // namespace vn
