#pragma once
// A realtime room inside one process: several clients (tables of several "devices") raise
// events that the room delivers to the others, one at a time and in the order they were
// raised, on the next pump, as the room service does over the network.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/realtime/RealtimeEvents.h"

namespace vn {

class LoopbackRoom;

class LoopbackClient : public RealtimeEvents {
 public:
  LoopbackClient(LoopbackRoom& room, int actor, std::string name)
      : room_(room), actor_(actor), name_(std::move(name)) {}
  void RaiseEvent(std::uint8_t code, EventContent content, RaiseEventOptions options) override;
  int Subscribe(Handler handler) override;
  void Unsubscribe(int id) override;
  int LocalActorNumber() const override { return actor_; }
  std::string LocalPlayerName() const override { return name_; }
  std::vector<std::string> PlayerNames() const override;
  int ActorOf(const std::string& playerName) const override;

  void Deliver(std::uint8_t code, const EventContent& content, int sender);
  // A slow connection: while held, what the room sends this client waits; the release hands
  // it all over at once, in order.
  void Hold() { held_ = true; }
  void Release();

 private:
  struct Held {
    std::uint8_t code;
    EventContent content;
    int sender;
  };
  LoopbackRoom& room_;
  int actor_;
  std::string name_;
  std::map<int, Handler> handlers_;
  int nextHandler_ = 1;
  bool held_ = false;
  std::deque<Held> inbox_;
};

class LoopbackRoom {
 public:
  // A player joins: actor numbers count from 1 in joining order.
  LoopbackClient& Join(const std::string& name);
  void Leave(const std::string& name);
  // Delivers every event raised so far, and those raised while delivering, in order.
  void Pump();
  // Pumps at the start of every frame of the current world.
  void AttachToWorld();
  void DetachFromWorld();
  ~LoopbackRoom();

  std::vector<std::string> PlayerNames() const;
  int ActorOf(const std::string& name) const;
  void Enqueue(int sender, std::uint8_t code, EventContent content, RaiseEventOptions options);
  size_t delivered() const { return delivered_; }

 private:
  struct Pending {
    int sender;
    std::uint8_t code;
    EventContent content;
    RaiseEventOptions options;
  };
  std::vector<std::unique_ptr<LoopbackClient>> clients_;
  std::vector<std::unique_ptr<LoopbackClient>> left_;
  std::deque<Pending> queue_;
  int nextActor_ = 1;
  int hook_ = 0;
  size_t delivered_ = 0;
};

}  // namespace vn
