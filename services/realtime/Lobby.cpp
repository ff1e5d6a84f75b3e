#include "services/realtime/Lobby.h"

#include <algorithm>
#include <boost/asio/post.hpp>

#include "protocol/realtime/RealtimeWireLimits.h"
#include "services/realtime/RealtimeLimits.h"

namespace vn::server::realtime {

namespace net = boost::asio;
namespace rt = protocol::realtime;

namespace {

std::shared_ptr<const std::string> encoded(const rt::Report& report) {
  return std::make_shared<const std::string>(rt::encodeReport(report));
}

bool listed(const RoomListing& l) { return l.isVisible; }

// Random joins look only at rooms a player could enter now.
bool joinable(const RoomListing& l) {
  return l.isOpen && l.isVisible && l.playerCount < l.maxPlayers;
}

}  // namespace

rt::ListedRoom listedRoom(const std::string& name, const RoomListing& listing) {
  rt::ListedRoom r{name, listing.playerCount, listing.maxPlayers, listing.isOpen, false, {}};
  for (const auto& key : listing.lobbyProperties) {
    auto it = listing.properties.find(key);
    if (it != listing.properties.end()) r.properties.emplace(key, it->second);
  }
  return r;
}

Lobby::Lobby(net::io_context& io, std::shared_ptr<MatchRecords> records)
    : strand_(net::make_strand(io)), names_(std::random_device{}()), records_(std::move(records)) {}

void Lobby::enter(std::shared_ptr<Member> member) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member)] {
    self->listeners_[member->id()] = member;
    member->send(encoded(rt::JoinedLobby{}));
    rt::RoomList list;
    for (const auto& [order, name] : self->byAge_) {
      if (list.rooms.size() >= rt::kLobbyListMax) break;
      const Entry& e = self->rooms_.at(name);
      if (listed(e.listing)) list.rooms.push_back(listedRoom(name, e.listing));
    }
    member->send(encoded(list));
  });
}

void Lobby::exit(std::shared_ptr<Member> member, bool report) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member), report] {
    const bool was = self->listeners_.erase(member->id()) > 0;
    if (was && report) member->send(encoded(rt::LeftLobby{}));
  });
}

void Lobby::stopListing(const Member& member) { listeners_.erase(member.id()); }

void Lobby::fail(const Member& member, rt::OperationKind kind, std::string_view code,
                 std::string message) {
  member.send(encoded(rt::OperationFailed{kind, {std::string(code), std::move(message)}}));
}

std::string Lobby::freshName() {
  static constexpr char kHex[] = "0123456789abcdef";
  for (;;) {
    std::string name(kGeneratedRoomNameDigits, '0');
    for (char& c : name) c = kHex[names_() % 16];
    if (!rooms_.contains(name)) return name;
  }
}

void Lobby::createRoom(std::shared_ptr<Member> member, rt::CreateRoom request) {
  net::post(strand_,
            [self = shared_from_this(), member = std::move(member), request = std::move(request)] {
              if (self->rooms_.size() >= kRoomsPerLobbyMax) {
                member->backToMaster();
                return self->fail(*member, rt::OperationKind::CreateRoom, rt::errors::kTooManyRooms,
                                  "No more rooms can be made now.");
              }
              std::string name = request.name.empty() ? self->freshName() : request.name;
              if (self->rooms_.contains(name)) {
                member->backToMaster();
                return self->fail(*member, rt::OperationKind::CreateRoom, rt::errors::kNameTaken,
                                  "A room with this name exists.");
              }
              // The room runs on its creator's thread: one of its players, at least, then
              // reaches it without a hand-over.
              auto room =
                  std::make_shared<Room>(member->home(), self->weak_from_this(), name, request, self->records_);
              Entry entry{room, room->initialListing(), self->nextOrder_++};
              entry.listing.playerCount = 1;  // the creator, counted before the room confirms
              self->byAge_.emplace(entry.order, name);
              auto& stored = self->rooms_.emplace(name, std::move(entry)).first->second;
              self->stopListing(*member);
              self->publish(name, &stored, false);
              room->join(member, Room::JoinKind::Created);
            });
}

void Lobby::joinRoom(std::shared_ptr<Member> member, std::string name) {
  net::post(strand_,
            [self = shared_from_this(), member = std::move(member), name = std::move(name)] {
              auto it = self->rooms_.find(name);
              if (it == self->rooms_.end()) {
                member->backToMaster();
                return self->fail(*member, rt::OperationKind::JoinRoom, rt::errors::kRoomNotFound,
                                  "No room has this name.");
              }
              // Counted at once so that random joins on the way see the seat taken.
              ++it->second.listing.playerCount;
              self->stopListing(*member);
              it->second.room->join(member, Room::JoinKind::ByName);
            });
}

void Lobby::joinRandomRoom(std::shared_ptr<Member> member, rt::JoinRandomRoom request) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member),
                      request = std::move(request)] {
    for (const auto& [order, name] : self->byAge_) {
      Entry& e = self->rooms_.at(name);
      if (!joinable(e.listing)) continue;
      if (request.expectedMaxPlayers != 0 && e.listing.maxPlayers != request.expectedMaxPlayers) {
        continue;
      }
      if (!rt::matchesExpected(e.listing.properties, request.expectedProperties)) continue;
      ++e.listing.playerCount;
      self->stopListing(*member);
      e.room->join(member, Room::JoinKind::Random);
      return;
    }
    member->backToMaster();
    self->fail(*member, rt::OperationKind::JoinRandomRoom, rt::errors::kNoMatch,
               "No open room matches.");
  });
}

void Lobby::updateListing(const std::string& name, const Room* room, RoomListing listing) {
  net::post(strand_, [self = shared_from_this(), name, room, listing = std::move(listing)] {
    auto it = self->rooms_.find(name);
    if (it == self->rooms_.end() || it->second.room.get() != room) return;
    const bool wasListed = listed(it->second.listing);
    it->second.listing = std::move(listing);
    self->publish(name, &it->second, wasListed);
  });
}

void Lobby::removeRoom(const std::string& name, const Room* room) {
  net::post(strand_, [self = shared_from_this(), name, room] {
    auto it = self->rooms_.find(name);
    if (it == self->rooms_.end() || it->second.room.get() != room) return;
    const bool wasListed = listed(it->second.listing);
    self->byAge_.erase(it->second.order);
    self->rooms_.erase(it);
    self->publish(name, nullptr, wasListed);
  });
}

void Lobby::publish(const std::string& name, const Entry* entry, bool wasListed) {
  if (listeners_.empty()) return;
  const bool isListed = entry && listed(entry->listing);
  if (!isListed && !wasListed) return;
  rt::ListedRoom r =
      entry ? listedRoom(name, entry->listing) : rt::ListedRoom{name, 0, 0, false, true, {}};
  r.removed = !isListed;
  auto text = encoded(rt::RoomList{{std::move(r)}});
  for (const auto& [id, m] : listeners_) m->send(text);
}

void Lobby::rejoinRoom(std::shared_ptr<Member> member, rt::RejoinRoom request) {
  net::post(strand_,
            [self = shared_from_this(), member = std::move(member), request = std::move(request)] {
              auto it = self->rooms_.find(request.name);
              if (it == self->rooms_.end()) {
                member->backToMaster();
                return self->fail(*member, rt::OperationKind::RejoinRoom,
                                  rt::errors::kRoomNotFound, "No room has this name.");
              }
              self->stopListing(*member);
              it->second.room->rejoin(member, request.actor, request.seq);
            });
}

void Lobby::watchRoom(std::shared_ptr<Member> member, std::string name) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member),
                      name = std::move(name)] {
    auto it = self->rooms_.find(name);
    if (it == self->rooms_.end()) {
      member->backToMaster();
      return self->fail(*member, rt::OperationKind::WatchRoom, rt::errors::kRoomNotFound,
                        "No room has this name.");
    }
    self->stopListing(*member);
    it->second.room->watch(member);
  });
}

}  // namespace vn::server::realtime
