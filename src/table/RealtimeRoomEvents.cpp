/*
 * Carries events between the table's handlers and the realtime client, which is looked up through
 * the manager's handle on each call, so that a call after the manager is gone does nothing or
 * gives an empty answer. Outgoing events are translated into the client's own option types, and
 * incoming ones reach the subscribed handlers. This device's own dice rolls take another path: the
 * server's roll is encoded as a dice-roll event and handed to the same handlers directly. When the
 * seed is revealed, the rolls the client kept are checked against it and the outcome is reported.
 */
#include "table/RealtimeRoomEvents.h"

#include "board/rules/BoardEvents.h"
#include "board/sim/MatchVerifier.h"
#include "platform/engine/Debug.h"
#include "platform/services/Endpoints.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "protocol/dice/DiceProof.h"

namespace vn {

RealtimeRoomEvents::RealtimeRoomEvents(PlayFabManager& manager) : manager_(&manager) {
  manager.realtime().AddCallbackTarget(this);
  // This device's share of the room's dice, given before the first roll.
  if (manager.realtime().InRoom()) {
    services::RoomProperties share;
    share[protocol::realtime::kContributionKey] = protocol::dice::drawContribution();
    manager.realtime().SetLocalPlayerProperties(share);
  }
}

RealtimeRoomEvents::~RealtimeRoomEvents() {
  // The client can outlive this object, and its callbacks lead back here and into the table's
  // handlers, so both kinds of registration are taken off.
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

// Returns 0 when there is no client. Real ids start at 1, so passing that 0 to Unsubscribe finds
// nothing and does no harm.
int RealtimeRoomEvents::Subscribe(Handler handler) {
  services::RealtimeClient* c = client();
  if (!c) return 0;
  const int id = nextId_++;
  // The handler is kept twice: this copy serves OnDiceRolled, which calls handlers without the
  // client, and the other lives in the client's callback. The copy must be made before the move
  // below empties the parameter.
  handlers_[id] = handler;
  subscriptions_[id] = c->AddEventCallback(
      [handler = std::move(handler)](int code, const EventContent& content, int sender) {
        // Codes outside a byte are no event of the game.
        if (code < 0 || code > 255) return;
        handler(static_cast<std::uint8_t>(code), content, sender);
      });
  return id;
}

// Both maps drop the id even when the client is gone. Removal from handlers_ also stops a delivery
// that OnDiceRolled has under way from reaching this handler.
void RealtimeRoomEvents::Unsubscribe(int id) {
  auto it = subscriptions_.find(id);
  if (it == subscriptions_.end()) return;
  if (services::RealtimeClient* c = client()) c->RemoveEventCallback(it->second);
  subscriptions_.erase(it);
  handlers_.erase(id);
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
  // Until there is a local player, the client's user id stands in for the nickname.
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

// Names are compared as exact text, and the first match in the room's order wins. No room or no
// such name gives -1.
int RealtimeRoomEvents::ActorOf(const std::string& playerName) const {
  const services::RealtimeClient* c = client();
  const services::Room* room = c ? c->CurrentRoom() : nullptr;
  if (!room) return -1;
  for (const auto& [actor, player] : room->players)
    if (player.nickName == playerName) return actor;
  return -1;
}

bool RealtimeRoomEvents::RequestRoll(int seat) {
  services::RealtimeClient* c = client();
  return c && c->RequestRoll(seat);
}

void RealtimeRoomEvents::OnDiceRolled(const protocol::realtime::DiceRolled& roll) {
  const int local = LocalActorNumber();
  if (roll.actor != local) return;  // the others' rolls arrive as their dice-roll events
  Debug::Log("Server roll " + std::to_string(roll.value) + " for seat " +
             std::to_string(roll.seat));
  // Encoded in the same form as a dice roll from the room, so a handler needs only one way to read
  // rolls.
  const EventContent content = rules::encodeDiceRoll({roll.value, roll.seat});
  // A handler may subscribe or unsubscribe while it runs, which could invalidate an iteration over
  // handlers_ itself. The loop walks a copy, and the contains test skips a handler that an earlier
  // one has just removed.
  const auto snapshot = handlers_;
  for (const auto& [id, handler] : snapshot) {
    if (handlers_.contains(id)) handler(static_cast<std::uint8_t>(rules::EnumGame::DiceRoll), content, local);
  }
}

void RealtimeRoomEvents::LeaveRoom() {
  if (services::RealtimeClient* c = client(); c && c->InRoom()) c->LeaveRoom();
}

void RealtimeRoomEvents::SetBackgroundTimeout(double seconds) {
  if (services::RealtimeClient* c = client()) c->SetBackgroundTimeout(seconds);
}

// Each call replaces both earlier handlers. An empty function turns its report off, since the
// callers test it first.
void RealtimeRoomEvents::SetRoomReports(PlayerLeftHandler playerLeft, RoomLeftHandler roomLeft) {
  playerLeft_ = std::move(playerLeft);
  roomLeft_ = std::move(roomLeft);
}

void RealtimeRoomEvents::SetDiceCheckReport(DiceCheckHandler report) {
  diceCheck_ = std::move(report);
}

// Builds a match record from three sources: the room's properties, the reveal, and the rolls this
// client kept. The last are what make the check cover the dice this device was told of. Outside a
// room there is nothing to compare, and no report is made.
void RealtimeRoomEvents::OnDiceRevealed(const protocol::realtime::DiceRevealed& reveal) {
  const services::RealtimeClient* c = client();
  const services::Room* room = c ? c->CurrentRoom() : nullptr;
  if (!room) return;
  // A property that is missing or holds something other than text reads as an empty string.
  auto textOf = [&](const char* key) {
    auto it = room->customProperties.find(key);
    const std::string* s = it == room->customProperties.end()
                               ? nullptr
                               : std::get_if<std::string>(&it->second);
    return s ? *s : std::string();
  };
  protocol::dice::MatchRecord record;
  record.room = room->name;
  record.match = reveal.match;
  // The digest as the room published it when this device joined, not as revealed.
  record.digest = textOf(protocol::realtime::kDiceDigestKey);
  record.seed = reveal.seed;
  record.contributions = reveal.contributions;
  record.botScript = textOf(protocol::realtime::kBotScriptKey);
  record.playerTime = record.botScript.empty() ? 0 : protocol::dice::kBotScriptTurnSeconds;
  for (const auto& r : c->ServerRolls()) record.rolls.push_back({r.counter, r.seat, r.value});
  const sim::Verification verification = sim::verifyMatch(record);
  DiceCheck check;
  // Both conditions are needed, because a record can be consistent and still be short. If the
  // reveal counts 40 rolls and this device kept 39 that verify, the result is not verified and the
  // summary names 40 and 39.
  check.verified = verification.ok() &&
                   static_cast<std::int64_t>(record.rolls.size()) == reveal.rolls;
  check.summary = check.verified ? verification.summary()
                  : verification.ok()
                      ? "the server drew " + std::to_string(reveal.rolls) + " rolls, this device saw " +
                            std::to_string(record.rolls.size())
                      : verification.summary();
  if (!reveal.match.empty() && !Endpoints::http().empty()) {
    check.proofUrl = Endpoints::http() + "/verify/" + reveal.match;
  }
  Debug::Log("Dice check: " + check.summary);
  if (diceCheck_) diceCheck_(check);
}

void RealtimeRoomEvents::OnPlayerLeftRoom(const services::Player& otherPlayer) {
  if (playerLeft_) playerLeft_(otherPlayer.nickName);
}

void RealtimeRoomEvents::OnLeftRoom() {
  if (roomLeft_) roomLeft_();
}

}  // namespace vn
