/*
 * Carries events between clients through one queue that the room owns. Raising an event only
 * queues it; `Pump`, called directly or by the frame hook, picks the receivers and calls `Deliver`
 * on each, which runs the handlers or, while the client is held, fills its inbox. The room owns
 * its clients, even those that left, so references from `Join` stay valid as long as the room
 * does.
 */
#include "table/LoopbackRoom.h"

#include "platform/engine/World.h"

namespace vn {

void LoopbackClient::RaiseEvent(std::uint8_t code, EventContent content, RaiseEventOptions options) {
  room_.Enqueue(actor_, code, std::move(content), options);
}

int LoopbackClient::Subscribe(Handler handler) {
  handlers_[nextHandler_] = std::move(handler);
  return nextHandler_++;
}

void LoopbackClient::Unsubscribe(int id) { handlers_.erase(id); }

std::vector<std::string> LoopbackClient::PlayerNames() const { return room_.PlayerNames(); }

int LoopbackClient::ActorOf(const std::string& playerName) const { return room_.ActorOf(playerName); }

void LoopbackClient::Deliver(std::uint8_t code, const EventContent& content, int sender) {
  if (held_) {
    inbox_.push_back({code, content, sender});
    return;
  }
  // A handler subscribed during this event first hears the next one, and one unsubscribed during
  // it may still be called once more.
  auto copy = handlers_;  // a handler may unsubscribe
  for (auto& [id, handler] : copy) handler(code, content, sender);
}

void LoopbackClient::Release() {
  held_ = false;
  // `held_` is tested again each round because a handler may call `Hold`; the rest then stays in
  // the inbox, in order.
  while (!inbox_.empty() && !held_) {
    Held e = std::move(inbox_.front());
    inbox_.pop_front();
    Deliver(e.code, e.content, e.sender);
  }
}

LoopbackClient& LoopbackRoom::Join(const std::string& name) {
  clients_.push_back(std::make_unique<LoopbackClient>(*this, nextActor_++, name));
  return *clients_.back();
}

void LoopbackRoom::Leave(const std::string& name) {
  // The client object stays (its table may still hold it); it is no longer in the room.
  for (auto& c : clients_) {
    if (c->LocalPlayerName() == name) {
      // The move leaves a null entry, which is erased after the loop so that the iteration stays
      // valid.
      left_.push_back(std::move(c));
    }
  }
  std::erase(clients_, nullptr);
}

std::vector<std::string> LoopbackRoom::PlayerNames() const {
  std::vector<std::string> names;
  for (const auto& c : clients_) names.push_back(c->LocalPlayerName());
  return names;
}

int LoopbackRoom::ActorOf(const std::string& name) const {
  for (const auto& c : clients_) {
    if (c->LocalPlayerName() == name) return c->LocalActorNumber();
  }
  return -1;
}

void LoopbackRoom::Enqueue(int sender, std::uint8_t code, EventContent content,
                           RaiseEventOptions options) {
  queue_.push_back({sender, code, std::move(content), options});
}

void LoopbackRoom::Pump() {
  while (!queue_.empty()) {
    Pending e = std::move(queue_.front());
    queue_.pop_front();
    ++delivered_;
    // Receivers are collected before any handler runs, so a handler may call `Join` or `Leave`
    // without disturbing the loop over `clients_`.
    std::vector<LoopbackClient*> targets;
    for (const auto& c : clients_) {
      const bool self = c->LocalActorNumber() == e.sender;
      // With actors 1, 2 and 3, an event from 2 to Others reaches 1 and 3. MasterClient means the
      // longest-joined client still present: 1, or 2 once 1 has left, even if 2 is the sender.
      const bool wanted = e.options.receivers == EventReceivers::All ||
                          (e.options.receivers == EventReceivers::Others && !self) ||
                          (e.options.receivers == EventReceivers::MasterClient &&
                           c.get() == clients_.front().get());
      if (wanted) targets.push_back(c.get());
    }
    for (LoopbackClient* c : targets) c->Deliver(e.code, e.content, e.sender);
  }
}

void LoopbackRoom::AttachToWorld() {
  if (hook_ == 0) hook_ = World::Current().AddPreFrameHook([this] { Pump(); });
}

void LoopbackRoom::DetachFromWorld() {
  if (hook_ != 0) {
    if (World* w = World::CurrentOrNull()) w->RemoveHook(hook_);
  }
  hook_ = 0;
}

// The hook holds this room's address, so it must not outlive the room.
LoopbackRoom::~LoopbackRoom() { DetachFromWorld(); }

}  // namespace vn
