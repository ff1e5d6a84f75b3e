// One authenticated realtime connection as the lobby and the rooms see it: who it is,
// where its messages go, which thread it runs on, and which room it is in. The room
// decides membership; the connection reads it under the lock to know where to send its
// requests.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "services/common/Clock.h"
#include "services/common/IoPool.h"
#include "services/common/Router.h"

namespace vn::server::realtime {

class Room;

class Member {
 public:
  enum class Stage { Master, Joining, InRoom, Leaving };

  Member(std::uint64_t id, std::string userId, std::weak_ptr<WebSocketPeer> peer,
         boost::asio::any_io_executor home)
      : id_(id), userId_(std::move(userId)), peer_(std::move(peer)), home_(std::move(home)) {}

  std::uint64_t id() const { return id_; }
  const std::string& userId() const { return userId_; }
  // The connection's executor now: a room made by this member runs there.
  boost::asio::any_io_executor home() const {
    if (auto p = peer_.lock()) return p->executor();
    return home_;
  }
  // The connection moves to the calling thread when it is one of the server's pool: a room
  // and its members' sockets then share one thread, and an event reaches the others
  // without a hand-over between threads.
  void moveHere() const {
    if (auto* context = IoPool::current()) {
      if (auto p = peer_.lock()) p->moveTo(*context);
    }
  }

  void send(std::shared_ptr<const std::string> text) const {
    if (auto p = peer_.lock()) p->send(std::move(text));
  }
  void send(std::string text) const { send(std::make_shared<const std::string>(std::move(text))); }

  struct Place {
    Stage stage = Stage::Master;
    std::shared_ptr<Room> room;
    int actor = 0;
    bool closed = false;
  };
  Place place() const {
    std::lock_guard lock(mutex_);
    return place_;
  }
  // Moves from `from` to `to`; false (and no change) when the member is elsewhere or closed.
  bool moveStage(Stage from, Stage to) {
    std::lock_guard lock(mutex_);
    if (place_.closed || place_.stage != from) return false;
    place_.stage = to;
    return true;
  }
  // Called by a room on its strand when the join took effect; false when the connection
  // closed meanwhile, in which case the room does not keep the member.
  bool enterRoom(std::shared_ptr<Room> room, int actor) {
    std::lock_guard lock(mutex_);
    if (place_.closed) return false;
    place_ = Place{Stage::InRoom, std::move(room), actor, false};
    return true;
  }
  void backToMaster() {
    std::lock_guard lock(mutex_);
    place_.stage = Stage::Master;
    place_.room.reset();
    place_.actor = 0;
  }
  // How long a room keeps this player's seat after the connection drops: the background
  // timeout the game asked for, measured on the service's clock. None until it asks.
  struct SeatKeep {
    std::int64_t seconds = 0;
    std::shared_ptr<const Clock> clock;
  };
  void keepSeat(std::int64_t seconds, std::shared_ptr<const Clock> clock) {
    std::lock_guard lock(mutex_);
    seatKeep_ = SeatKeep{seconds, std::move(clock)};
  }
  SeatKeep seatKeep() const {
    std::lock_guard lock(mutex_);
    return seatKeep_;
  }

  // The connection ended: the room it was in, if any, to leave.
  std::shared_ptr<Room> close() {
    std::lock_guard lock(mutex_);
    place_.closed = true;
    place_.stage = Stage::Master;
    place_.actor = 0;
    return std::move(place_.room);
  }

 private:
  const std::uint64_t id_;
  const std::string userId_;
  const std::weak_ptr<WebSocketPeer> peer_;
  const boost::asio::any_io_executor home_;
  mutable std::mutex mutex_;
  Place place_;
  SeatKeep seatKeep_;
};

}  // namespace vn::server::realtime
