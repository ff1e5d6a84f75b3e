#include "services/realtime/Room.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "protocol/realtime/RealtimeWireLimits.h"
#include "services/realtime/Lobby.h"

namespace vn::server::realtime {

namespace net = boost::asio;
namespace rt = protocol::realtime;

namespace {

std::shared_ptr<const std::string> encoded(const rt::Report& report) {
  return std::make_shared<const std::string>(rt::encodeReport(report));
}

rt::OperationKind operationOf(Room::JoinKind kind) {
  switch (kind) {
    case Room::JoinKind::Created:
      return rt::OperationKind::CreateRoom;
    case Room::JoinKind::ByName:
      return rt::OperationKind::JoinRoom;
    case Room::JoinKind::Random:
      return rt::OperationKind::JoinRandomRoom;
  }
  return rt::OperationKind::JoinRoom;
}

}  // namespace

bool applyChanges(rt::Properties& target, const rt::Properties& changes) {
  rt::Properties next = target;
  for (const auto& [key, value] : changes) {
    if (std::holds_alternative<std::nullptr_t>(value)) {
      next.erase(key);
    } else {
      next[key] = value;
    }
  }
  if (next.size() > rt::kPropertiesMax) return false;
  target = std::move(next);
  return true;
}

Room::Room(net::any_io_executor home, std::weak_ptr<Lobby> lobby, std::string name,
           const rt::CreateRoom& options)
    : home_(std::move(home)),
      lobby_(std::move(lobby)),
      name_(std::move(name)),
      maxPlayers_(options.maxPlayers > 0 ? options.maxPlayers : rt::kMaxPlayersLimit),
      isOpen_(options.isOpen),
      isVisible_(options.isVisible),
      properties_(options.properties),
      lobbyProperties_(options.lobbyProperties) {
  // Null values in a new room mean nothing.
  std::erase_if(properties_,
                [](const auto& kv) { return std::holds_alternative<std::nullptr_t>(kv.second); });
}

RoomListing Room::initialListing() const {
  return RoomListing{0, maxPlayers_, isOpen_, isVisible_, properties_, lobbyProperties_};
}

void Room::join(std::shared_ptr<Member> member, JoinKind kind) {
  net::post(home_, [self = shared_from_this(), member = std::move(member), kind] {
    self->doJoin(member, kind);
  });
}

void Room::leave(std::shared_ptr<Member> member) {
  net::dispatch(home_,
                [self = shared_from_this(), member = std::move(member)] { self->doLeave(member); });
}

void Room::fail(const Member& member, JoinKind kind, std::string_view code, std::string message) {
  member.send(
      encoded(rt::OperationFailed{operationOf(kind), {std::string(code), std::move(message)}}));
}

void Room::doJoin(const std::shared_ptr<Member>& member, JoinKind kind) {
  auto refuse = [&](std::string_view code, std::string message) {
    member->backToMaster();
    // A random join picked this room from the lobby's listing, which can lag behind the room
    // closing or filling up; for the player that is simply no open room.
    if (kind == JoinKind::Random && code != rt::errors::kAlreadyInRoom) {
      code = rt::errors::kNoMatch;
      message = "No open room matches.";
    }
    fail(*member, kind, code, std::move(message));
    reportListing();  // the lobby may have counted this join in advance
  };
  if (ended_) return refuse(rt::errors::kRoomNotFound, "The room no longer exists.");
  if (kind != JoinKind::Created && !isOpen_)
    return refuse(rt::errors::kRoomClosed, "The room is closed.");
  if (static_cast<int>(players_.size()) >= maxPlayers_) {
    return refuse(rt::errors::kRoomFull, "The room is full.");
  }
  const bool sameUser = std::any_of(players_.begin(), players_.end(), [&](const Player& p) {
    return p.member->userId() == member->userId();
  });
  if (sameUser) return refuse(rt::errors::kAlreadyInRoom, "This user is already in the room.");

  const int actor = nextActor_;
  if (!member->enterRoom(shared_from_this(), actor)) {
    // The connection closed while its join was on the way.
    reportListing();
    if (players_.empty()) {
      ended_ = true;
      if (auto lobby = lobby_.lock()) lobby->removeRoom(name_, this);
    }
    return;
  }
  ++nextActor_;
  players_.push_back(Player{actor, member, {}});
  if (masterActor_ == 0) masterActor_ = actor;

  if (kind == JoinKind::Created) member->send(encoded(rt::CreatedRoom{name_}));
  rt::JoinedRoom joined;
  joined.room = rt::RoomInfo{name_, maxPlayers_, isOpen_, isVisible_, masterActor_, properties_};
  joined.actor = actor;
  for (const Player& p : players_) {
    joined.players.push_back(rt::PlayerInfo{p.actor, p.member->userId(), p.properties});
  }
  member->send(encoded(joined));
  broadcast(encoded(rt::PlayerEntered{rt::PlayerInfo{actor, member->userId(), {}}}), member.get());
  reportListing();
}

void Room::doLeave(const std::shared_ptr<Member>& member) {
  auto it = std::find_if(players_.begin(), players_.end(),
                         [&](const Player& p) { return p.member == member; });
  if (it == players_.end()) return;  // a second leave, or a close after a leave
  const int actor = it->actor;
  players_.erase(it);
  member->backToMaster();
  member->send(encoded(rt::LeftRoom{}));
  member->send(encoded(rt::ConnectedToMaster{member->userId()}));

  if (players_.empty()) {
    ended_ = true;
    if (auto lobby = lobby_.lock()) lobby->removeRoom(name_, this);
    return;
  }
  broadcast(encoded(rt::PlayerLeft{actor}));
  if (actor == masterActor_) {
    // The longest-present player, the lowest actor number, takes over.
    masterActor_ = players_.front().actor;
    for (const Player& p : players_) masterActor_ = std::min(masterActor_, p.actor);
    broadcast(encoded(rt::MasterClientSwitched{masterActor_}));
  }
  reportListing();
}

Room::Player* Room::find(const Member& member) {
  for (Player& p : players_) {
    if (p.member.get() == &member) return &p;
  }
  return nullptr;
}

void Room::raiseEvent(std::shared_ptr<Member> member, rt::RaiseEvent event) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member),
                      event = std::move(event)]() mutable {
    const Player* sender = self->find(*member);
    if (!sender) return;  // left meanwhile: the event belongs to no room any more
    // The sender is the server's record of who sent it, never a field of the request.
    auto text = encoded(rt::EventReport{event.code, std::move(event.content), sender->actor});
    for (const Player& p : self->players_) {
      const bool wanted =
          event.receivers == rt::Receivers::All ||
          (event.receivers == rt::Receivers::Others && p.actor != sender->actor) ||
          (event.receivers == rt::Receivers::MasterClient && p.actor == self->masterActor_);
      if (wanted) p.member->send(text);
    }
  });
}

void Room::setProperties(std::shared_ptr<Member> member, rt::Properties changes) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member),
                      changes = std::move(changes)] {
    if (!self->find(*member)) return;
    if (!applyChanges(self->properties_, changes)) {
      member->send(encoded(rt::ErrorReport{
          {std::string(rt::errors::kBadRequest), "The room would hold too many properties."}}));
      return;
    }
    self->broadcast(encoded(rt::RoomPropertiesChanged{changes, self->isOpen_, self->isVisible_}));
    self->reportListing();
  });
}

void Room::setFlags(std::shared_ptr<Member> member, rt::SetRoomFlags flags) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member), flags] {
    if (!self->find(*member)) return;
    if (flags.isOpen) self->isOpen_ = *flags.isOpen;
    if (flags.isVisible) self->isVisible_ = *flags.isVisible;
    self->broadcast(encoded(rt::RoomPropertiesChanged{{}, self->isOpen_, self->isVisible_}));
    self->reportListing();
  });
}

void Room::setPlayerProperties(std::shared_ptr<Member> member, rt::Properties changes) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member),
                      changes = std::move(changes)] {
    // Only the sender's own player: the actor comes from the server's record.
    Player* p = self->find(*member);
    if (!p) return;
    if (!applyChanges(p->properties, changes)) {
      member->send(encoded(rt::ErrorReport{
          {std::string(rt::errors::kBadRequest), "The player would hold too many properties."}}));
      return;
    }
    self->broadcast(encoded(rt::PlayerPropertiesChanged{p->actor, changes}));
  });
}

void Room::broadcast(const std::shared_ptr<const std::string>& text, const Member* except) {
  for (const Player& p : players_) {
    if (p.member.get() != except) p.member->send(text);
  }
}

void Room::reportListing() {
  if (ended_) return;
  if (auto lobby = lobby_.lock()) {
    lobby->updateListing(name_, this,
                         RoomListing{static_cast<int>(players_.size()), maxPlayers_, isOpen_,
                                     isVisible_, properties_, lobbyProperties_});
  }
}

}  // namespace vn::server::realtime
