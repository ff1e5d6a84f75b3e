/*
 * Requests are posted to the lobby's strand, where rooms_, byAge_ and listeners_ are read and
 * changed. Without a directory they are settled there, and publish() tells the listeners. With
 * one, work that needs the directory hops to the Redis strand and posts its outcome back, so room
 * state seen before the hop has to be looked up again after it. A join or create ends with the
 * room being handed the member, a MoveTo sending its client to another node, or backToMaster() and
 * a failure.
 */
#include "services/realtime/Lobby.h"

#include <algorithm>
#include <boost/asio/post.hpp>

#include "protocol/realtime/RealtimeWireLimits.h"
#include "services/common/Log.h"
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

// A property as the directory compares it: its kind and value in one text; nothing for
// values no random join across nodes can ask for.
std::optional<std::string> matchText(const rt::PropertyValue& v) {
  // The leading letter keeps kinds apart: true gives b1, the integer 1 gives i1 and the string 1
  // gives s1, so equal-looking values of different kinds never compare equal.
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "b1" : "b0";
  if (const auto* n = std::get_if<std::int64_t>(&v)) return "i" + std::to_string(*n);
  // Too long a string falls through to nothing. directoryRoom() then leaves that property out,
  // while joinRandomRoom() treats the whole request as unmatched.
  if (const auto* t = std::get_if<std::string>(&v); t && t->size() <= kDirectoryMatchValueMax) {
    return "s" + *t;
  }
  return std::nullopt;
}

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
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

Lobby::Lobby(net::io_context& io, std::shared_ptr<MatchRecords> records,
             std::optional<SharedLobby> shared)
    : strand_(net::make_strand(io)),
      names_(std::random_device{}()),
      records_(std::move(records)),
      shared_(std::move(shared)) {
  // directory_, redis_ and keepAliveTimer_ are set here or stay empty for good, which is why
  // enter(), createRoom() and joinRandomRoom() can test directory_ before they post to the strand.
  if (!shared_) return;
  directory_ = std::make_shared<RoomDirectory>(shared_->cluster->redisClient(), shared_->app,
                                               shared_->version, shared_->cluster->nodeId(),
                                               kDirectoryRoomTtl);
  redis_.emplace(shared_->cluster->redisStrand());
  keepAliveTimer_ = std::make_unique<net::steady_timer>(strand_);
}

void Lobby::start() {
  // Kept out of the constructor because weak_from_this() is empty until a shared_ptr owns the
  // lobby, and both the timer and the Redis work rely on it.
  if (keepAliveTimer_) scheduleKeepAlive();
}

void Lobby::scheduleKeepAlive() {
  keepAliveTimer_->expires_after(kDirectoryKeepAlive);
  // The wait holds a weak pointer, so a pending timer does not keep the lobby alive. Destroying or
  // re-arming the timer ends the wait with an error, which stops this chain; otherwise each firing
  // refreshes the directory and sets the next wait.
  keepAliveTimer_->async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) {
      self->keepAlive();
      self->scheduleKeepAlive();
    }
  });
}

// The rooms of a live node stay in the directory; an entry lost meanwhile (Redis restarted)
// is written again.
void Lobby::keepAlive() {
  // The names are copied here because rooms_ belongs to the lobby's strand and must not be read
  // from the Redis strand.
  std::vector<std::string> names;
  names.reserve(rooms_.size());
  for (const auto& [name, entry] : rooms_) names.push_back(name);
  if (names.empty()) return;
  onRedis([names = std::move(names)](const std::shared_ptr<Lobby>& self) {
    auto lost = self->directory_->keepAlive(names);
    if (!lost) {
      serverLog().warn("realtime: directory refresh failed: {}", lost.error().message);
      return;
    }
    if (lost.value().empty()) return;
    // Lost names go back to the lobby's strand to be rebuilt from the current listings; a room
    // removed meanwhile is skipped, so it is not written again.
    net::post(self->strand_, [self, lost = std::move(lost.value())] {
      for (const auto& name : lost) {
        auto it = self->rooms_.find(name);
        if (it == self->rooms_.end()) continue;
        auto room = self->directoryRoom(name, it->second.listing, true);
        self->onRedis([room = std::move(room)](const std::shared_ptr<Lobby>& self) {
          self->directory_->claim(room, nowMs());
        });
      }
    });
  });
}

DirectoryRoom Lobby::directoryRoom(const std::string& name, const RoomListing& listing,
                                   bool wasListed) const {
  DirectoryRoom room{name, {}, listing.playerCount, listing.maxPlayers, listing.isOpen,
                     listing.isVisible};
  // Keys get a p: prefix here and in joinRandomRoom(); the two must stay the same for a match. A
  // property mode with the integer 2 becomes the pair p:mode, i2.
  for (const auto& [key, value] : listing.properties) {
    if (auto text = matchText(value)) room.match.emplace_back("p:" + key, std::move(*text));
  }
  // Three outcomes: a visible room carries its encoded listing, a hidden one that was listed
  // carries a removed entry with zero counts, and a hidden one that was not listed leaves the text
  // empty, which enter() skips.
  if (listed(listing)) {
    room.listing = rt::encodeReport(rt::RoomList{{listedRoom(name, listing)}});
  } else if (wasListed) {
    room.listing = rt::encodeReport(rt::RoomList{{rt::ListedRoom{name, 0, 0, false, true, {}}}});
  }
  return room;
}

std::optional<rt::MoveTo> Lobby::moveTo(const Member& member, const std::string& node,
                                        const std::string& room, TicketKind kind,
                                        rt::OperationKind operation) {
  // The ticket is issued for this user, application, version, room and kind at the current time.
  // Without an address there is no move: createRoom() then makes the room here, while the joins
  // and watchRoom() answer with a failure.
  auto url = shared_->cluster->urlOf(node);
  if (!url) return std::nullopt;
  return rt::MoveTo{*url, room,
                    shared_->tickets->issue(member.userId(), shared_->app, shared_->version, room,
                                            kind, shared_->clock->nowSeconds()),
                    operation};
}

void Lobby::sendTo(const std::shared_ptr<Member>& member, rt::MoveTo move) {
  // The member stays on this node's master connection until its client moves.
  member->backToMaster();
  stopListing(*member);
  member->send(encoded(move));
}

void Lobby::relayListing(std::string text) {
  net::post(strand_, [self = shared_from_this(), text = std::move(text)] {
    if (self->listeners_.empty()) return;
    // Announced by a node of this deployment, still read as any text from outside is.
    auto report = rt::decodeReport(text);
    if (!report) return;
    const auto* list = std::get_if<rt::RoomList>(&*report);
    // Exactly one room with a valid name is accepted; anything else is dropped without a word to
    // the listeners. The text is then passed on as received, not encoded anew.
    if (!list || list->rooms.size() != 1 || !rt::isValidRoomName(list->rooms[0].name)) return;
    auto shared = std::make_shared<const std::string>(std::move(text));
    for (const auto& [id, m] : self->listeners_) m->send(shared);
  });
}

void Lobby::enter(std::shared_ptr<Member> member) {
  if (directory_) {
    // Every node's rooms: the listing as the directory has it, then the changes as they
    // are announced.
    onRedis([member = std::move(member)](const std::shared_ptr<Lobby>& self) {
      auto rooms = self->directory_->list(rt::kLobbyListMax * 4);
      net::post(self->strand_, [self, member, rooms = std::move(rooms)] {
        rt::RoomList list;
        if (rooms) {
          for (const auto& r : rooms.value()) {
            if (list.rooms.size() >= rt::kLobbyListMax) break;
            if (!r.visible || r.listing.empty()) continue;
            auto report = rt::decodeReport(r.listing);
            const auto* one = report ? std::get_if<rt::RoomList>(&*report) : nullptr;
            if (one && one->rooms.size() == 1) list.rooms.push_back(one->rooms[0]);
          }
        } else {
          // A failed read still lets the member in: it gets an empty list and hears of later
          // changes.
          serverLog().warn("realtime: lobby listing failed: {}", rooms.error().message);
        }
        // Registration and both sends share one turn of the strand, so no relayed change can slip
        // in between JoinedLobby and the list.
        self->listeners_[member->id()] = member;
        member->send(encoded(rt::JoinedLobby{}));
        member->send(encoded(list));
      });
    });
    return;
  }
  net::post(strand_, [self = shared_from_this(), member = std::move(member)] {
    self->listeners_[member->id()] = member;
    member->send(encoded(rt::JoinedLobby{}));
    rt::RoomList list;
    // Oldest rooms come first, so past kLobbyListMax the newest listed rooms are the ones left
    // out. rooms_.at() relies on byAge_ and rooms_ holding the same names.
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
    // Draws hex digits until the name is free on this node. Other nodes are checked by the claim
    // in createHere(), where a clash fails the request instead of drawing again.
    std::string name(kGeneratedRoomNameDigits, '0');
    for (char& c : name) c = kHex[names_() % 16];
    if (!rooms_.contains(name)) return name;
  }
}

void Lobby::createRoom(std::shared_ptr<Member> member, rt::CreateRoom request, bool placed) {
  // A placed request stays here, which keeps two nodes from passing a member back and forth.
  // Hidden rooms skip placement too.
  if (!directory_ || placed || !request.isVisible) return createHere(std::move(member), std::move(request));
  // A public room goes to the least loaded node when this one has many more connections.
  onRedis([member = std::move(member), request = std::move(request)](
              const std::shared_ptr<Lobby>& self) mutable {
    Cluster& cluster = *self->shared_->cluster;
    std::optional<rt::MoveTo> move;
    auto least = cluster.leastLoadedOther();
    // If the slack were 10 and the other node had 40 connections, 51 here would move the room and
    // 50 would not. With no other node, or no address for it, the room is made here.
    if (least && cluster.load() > least->second + kPlacementLoadSlack) {
      move = self->moveTo(*member, least->first, request.name, TicketKind::Create,
                          rt::OperationKind::CreateRoom);
    }
    if (move) {
      return net::post(self->strand_, [self, member, move = std::move(*move)] {
        self->sendTo(member, move);
      });
    }
    self->createHere(std::move(member), std::move(request));
  });
}

void Lobby::createHere(std::shared_ptr<Member> member, rt::CreateRoom request) {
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
              auto room = std::make_shared<Room>(member->home(), self->weak_from_this(), name,
                                                 request, self->records_);
              if (!self->directory_) return self->makeRoom(member, std::move(room));
              // The name is claimed among every node before the room is made.
              RoomListing listing = room->initialListing();
              listing.playerCount = 1;
              auto entry = self->directoryRoom(name, listing, false);
              self->onRedis([member, room, entry = std::move(entry)](const std::shared_ptr<Lobby>& self) {
                auto claimed = self->directory_->claim(entry, nowMs());
                net::post(self->strand_, [self, member, room, claimed] {
                  if (!claimed) {
                    serverLog().warn("realtime: room directory: {}", claimed.error().message);
                    member->backToMaster();
                    return self->fail(*member, rt::OperationKind::CreateRoom, rt::errors::kBusy,
                                      "Rooms cannot be made now. Please try again.");
                  }
                  // rooms_ is checked again because the first check was made before the Redis hop
                  // and other requests may have run on the strand since. A failed claim is
                  // answered as busy, not as a taken name.
                  if (claimed.value() == Claim::kNameTaken || self->rooms_.contains(room->name())) {
                    member->backToMaster();
                    return self->fail(*member, rt::OperationKind::CreateRoom,
                                      rt::errors::kNameTaken, "A room with this name exists.");
                  }
                  self->makeRoom(member, room);
                });
              });
            });
}

void Lobby::makeRoom(std::shared_ptr<Member> member, std::shared_ptr<Room> room) {
  const std::string& name = room->name();
  // Must run on the lobby's strand. The name is known to be free: both paths from createHere()
  // check rooms_ in the same turn of the strand, so emplace() inserts. The same order number goes
  // into the entry and byAge_, which lets removeRoom() find the second from the first.
  Entry entry{room, room->initialListing(), nextOrder_++};
  entry.listing.playerCount = 1;  // the creator, counted before the room confirms
  byAge_.emplace(entry.order, name);
  auto& stored = rooms_.emplace(name, std::move(entry)).first->second;
  stopListing(*member);
  publish(name, &stored, false);
  room->join(member, Room::JoinKind::Created);
}

void Lobby::joinRoom(std::shared_ptr<Member> member, std::string name,
                     std::optional<TicketKind> ticket) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member),
                      name = std::move(name), ticket] {
    auto it = self->rooms_.find(name);
    if (it != self->rooms_.end()) {
      // Counted at once so that random joins on the way see the seat taken.
      ++it->second.listing.playerCount;
      self->stopListing(*member);
      const bool random = ticket == TicketKind::Random;
      it->second.room->join(member, random ? Room::JoinKind::Random : Room::JoinKind::ByName);
      return;
    }
    // A member that came with a ticket is not sent on again, so a stale directory entry cannot
    // bounce it between nodes.
    if (!self->directory_ || ticket) {
      member->backToMaster();
      return self->fail(*member, rt::OperationKind::JoinRoom, rt::errors::kRoomNotFound,
                        "No room has this name.");
    }
    // Another node's room, maybe: the client goes there with a ticket.
    self->onRedis([member, name](const std::shared_ptr<Lobby>& self) {
      std::optional<rt::MoveTo> move;
      auto found = self->directory_->find(name);
      // An entry naming this node is not followed: the room was just looked for here and not
      // found, and a move would lead the client back to the same place.
      if (found && found->node != self->shared_->cluster->nodeId()) {
        move = self->moveTo(*member, found->node, name, TicketKind::ByName,
                            rt::OperationKind::JoinRoom);
      }
      net::post(self->strand_, [self, member, move = std::move(move)] {
        if (move) return self->sendTo(member, *move);
        member->backToMaster();
        self->fail(*member, rt::OperationKind::JoinRoom, rt::errors::kRoomNotFound,
                   "No room has this name.");
      });
    });
  });
}

void Lobby::joinRandomRoom(std::shared_ptr<Member> member, rt::JoinRandomRoom request) {
  if (directory_) {
    std::vector<MatchField> expected;
    bool possible = true;
    for (const auto& [key, value] : request.expectedProperties) {
      auto text = matchText(value);
      // A value without match text cannot be compared in the directory. The request is then marked
      // impossible and the directory is not asked, because dropping the condition would match too
      // widely.
      if (!text) possible = false;
      if (text) expected.emplace_back("p:" + key, std::move(*text));
    }
    // The oldest matching room of any node, its seat reserved in the same step.
    onRedis([member = std::move(member), request,
                        expected = std::move(expected), possible](const std::shared_ptr<Lobby>& self) {
      std::optional<DirectoryRoom> found;
      if (possible) {
        auto reserved = self->directory_->reserveRandom(request.expectedMaxPlayers, expected);
        if (reserved) {
          found = reserved.value();
        } else {
          serverLog().warn("realtime: random join: {}", reserved.error().message);
        }
      }
      std::optional<rt::MoveTo> move;
      if (found && found->node != self->shared_->cluster->nodeId()) {
        move = self->moveTo(*member, found->node, found->name, TicketKind::Random,
                            rt::OperationKind::JoinRandomRoom);
        // Cleared so that the step below does not search this node for a room that belongs to
        // another.
        if (!move) found.reset();
      }
      net::post(self->strand_, [self, member, found = std::move(found), move = std::move(move)] {
        if (move) return self->sendTo(member, *move);
        if (found) {
          auto it = self->rooms_.find(found->name);
          // The local room may have filled, closed or gone since the reservation, so it is looked
          // up and tested again before the seat is counted; if it fails the test, no match is
          // answered.
          if (it != self->rooms_.end() && joinable(it->second.listing)) {
            ++it->second.listing.playerCount;
            self->stopListing(*member);
            it->second.room->join(member, Room::JoinKind::Random);
            return;
          }
        }
        member->backToMaster();
        self->fail(*member, rt::OperationKind::JoinRandomRoom, rt::errors::kNoMatch,
                   "No open room matches.");
      });
    });
    return;
  }
  net::post(strand_, [self = shared_from_this(), member = std::move(member),
                      request = std::move(request)] {
    for (const auto& [order, name] : self->byAge_) {
      Entry& e = self->rooms_.at(name);
      if (!joinable(e.listing)) continue;
      if (request.expectedMaxPlayers != 0 && e.listing.maxPlayers != request.expectedMaxPlayers) {
        continue;
      }
      if (!rt::matchesExpected(e.listing.properties, request.expectedProperties)) continue;
      // Counting right away lets a second random join queued behind this one see the seat as
      // taken. In a room of 4 with 3 players, the first join makes it 4 and joinable() then
      // refuses it.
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
    // The pointer is used for comparison and not followed, so a late report from a room that is
    // already gone cannot overwrite the listing of a newer room under that name.
    if (it == self->rooms_.end() || it->second.room.get() != room) return;
    const bool wasListed = listed(it->second.listing);
    it->second.listing = std::move(listing);
    if (self->directory_) {
      auto room = self->directoryRoom(name, it->second.listing, wasListed);
      self->onRedis([room = std::move(room)](const std::shared_ptr<Lobby>& self) {
        auto r = self->directory_->refresh(room);
        if (!r) serverLog().warn("realtime: room directory: {}", r.error().message);
      });
      return;
    }
    self->publish(name, &it->second, wasListed);
  });
}

void Lobby::removeRoom(const std::string& name, const Room* room) {
  net::post(strand_, [self = shared_from_this(), name, room] {
    auto it = self->rooms_.find(name);
    if (it == self->rooms_.end() || it->second.room.get() != room) return;
    const bool wasListed = listed(it->second.listing);
    // byAge_ goes first because its key is read through the iterator that the next line
    // invalidates. A name left in byAge_ without its room would make rooms_.at() throw in enter()
    // and joinRandomRoom().
    self->byAge_.erase(it->second.order);
    self->rooms_.erase(it);
    if (self->directory_) {
      std::string removal =
          wasListed ? rt::encodeReport(rt::RoomList{{rt::ListedRoom{name, 0, 0, false, true, {}}}})
                    : std::string();
      // Released even when the lobby goes meanwhile (its last player left with this room).
      net::post(*self->redis_, [directory = self->directory_, name, removal = std::move(removal)] {
        auto r = directory->release(name, removal);
        if (!r) serverLog().warn("realtime: room directory: {}", r.error().message);
      });
      return;
    }
    self->publish(name, nullptr, wasListed);
  });
}

void Lobby::publish(const std::string& name, const Entry* entry, bool wasListed) {
  // With a directory every node's listeners hear of changes through it.
  if (directory_ || listeners_.empty()) return;
  const bool isListed = entry && listed(entry->listing);
  // A room hidden before and after sends nothing; one now listed sends its current values; one
  // that was listed and is now hidden or deleted sends an entry marked removed. A null entry
  // stands for a deleted room.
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
              // Rejoining looks at this node alone and issues no move, even with a directory.
              if (it == self->rooms_.end()) {
                member->backToMaster();
                return self->fail(*member, rt::OperationKind::RejoinRoom,
                                  rt::errors::kRoomNotFound, "No room has this name.");
              }
              self->stopListing(*member);
              it->second.room->rejoin(member, request.actor, request.seq);
            });
}

void Lobby::watchRoom(std::shared_ptr<Member> member, std::string name, bool ticketed) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member),
                      name = std::move(name), ticketed] {
    auto it = self->rooms_.find(name);
    if (it != self->rooms_.end()) {
      self->stopListing(*member);
      it->second.room->watch(member);
      return;
    }
    // The lobby and member are arguments rather than captures, so the copies passed through both
    // hops hold no reference that could dangle and no pointer that would keep the lobby alive.
    auto notFound = [](Lobby& lobby, Member& member) {
      member.backToMaster();
      lobby.fail(member, rt::OperationKind::WatchRoom, rt::errors::kRoomNotFound,
                 "No room has this name.");
    };
    if (!self->directory_ || ticketed) return notFound(*self, *member);
    // Another node's table, maybe: the spectator goes there with a ticket to watch it.
    self->onRedis([member, name, notFound](const std::shared_ptr<Lobby>& self) {
      std::optional<rt::MoveTo> move;
      auto found = self->directory_->find(name);
      if (found && found->node != self->shared_->cluster->nodeId()) {
        move = self->moveTo(*member, found->node, name, TicketKind::Watch,
                            rt::OperationKind::WatchRoom);
      }
      net::post(self->strand_, [self, member, move = std::move(move), notFound] {
        if (move) return self->sendTo(member, *move);
        notFound(*self, *member);
      });
    });
  });
}

}  // namespace vn::server::realtime
