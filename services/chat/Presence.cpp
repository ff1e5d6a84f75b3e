/*
 * Keeps the users of one application, their statuses and who follows whom, and sends status
 * changes and private messages to the connections concerned. The public calls only post to the
 * strand, so the maps need no lock, and a call returns before its work has run. Work for Redis
 * goes to the Redis strand, uses the shared presence there and posts any answer back, where the
 * maps are looked up again because they may have changed meanwhile. A dropped connection leaves
 * its user in place until the grace ends, the user returns or another node announces him.
 */
#include "services/chat/Presence.h"

#include <algorithm>
#include <boost/asio/post.hpp>

#include "protocol/chat/ChatMessages.h"
#include "protocol/chat/ChatWireLimits.h"
#include "services/chat/ChatLimits.h"

namespace vn::server::chat {

namespace net = boost::asio;
namespace wire = protocol::chat;

namespace {
// The text is shared and constant, so one encoding can go to many connections without a copy for
// each.
std::shared_ptr<const std::string> encoded(const wire::Report& report) {
  return std::make_shared<const std::string>(wire::encodeReport(report));
}
}  // namespace

// Without a cluster, shared_ and redis_ stay empty. onRedis dereferences redis_ unchecked, so call
// it only where shared_ is known to be set.
Presence::Presence(net::io_context& io, std::shared_ptr<Cluster> cluster, std::string app,
                   std::shared_ptr<const Clock> clock)
    : strand_(net::make_strand(io)),
      cluster_(std::move(cluster)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {
  if (!cluster_) return;
  shared_ = std::make_unique<SharedPresence>(*cluster_, std::move(app));
  redis_.emplace(cluster_->redisStrand());
}

// Leaves the entry in users_ as it is: the caller must overwrite or erase it afterwards, or the
// closed connection would still count as current.
void Presence::replace(User& user) {
  user.connection->send(encoded(wire::ErrorReport{
      {std::string(wire::errors::kReplaced), "This user connected again elsewhere."}}));
  user.connection->closeConnection();
}

// Compares the connection object, not just the user id, so late calls from a replaced connection
// are ignored. It is also false during the grace, when the user has no connection.
bool Presence::isCurrent(const ChatMember& member) const {
  auto it = users_.find(member.userId());
  return it != users_.end() && it->second.connection.get() == &member;
}

void Presence::connect(std::shared_ptr<ChatMember> member) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member)] {
    // Must come before the lookup: a user whose grace has already run out has to be dropped and
    // published offline first, or the old status would be carried on.
    self->expireAway();
    User& user = self->users_[member->userId()];
    if (user.connection) self->replace(user);
    // Back within the grace: the friends saw nothing, and the status goes on.
    const int status = user.awayUntil ? user.status : 0;
    // Taken out before the reset below wipes the entry. Only a return within the grace keeps the
    // room; replacing a live connection starts with status 0 and no room.
    std::string room = user.awayUntil ? std::move(user.room) : std::string();
    // The reset also clears awayUntil, which makes the entry left in awayEnds_ stale, and sets the
    // generation to 0 until Redis answers for this connection.
    user = User{};
    user.connection = member;
    user.status = status;
    user.room = std::move(room);
    self->following_[member->id()].member = member;
    member->send(encoded(wire::Connected{member->userId()}));
    if (!self->shared_) return;
    // Every node hears of the new connection; an older one elsewhere is replaced there.
    self->onRedis([member](const std::shared_ptr<Presence>& self) {
      const std::uint64_t generation = self->shared_->connect(member->userId(), member->id());
      net::post(self->strand_, [self, member, generation] {
        auto it = self->users_.find(member->userId());
        // While Redis answered, the user may have left or connected again; the number belongs to
        // this connection only.
        if (it == self->users_.end() || it->second.connection != member) return;
        it->second.generation = generation;
        // Settles what noticed() had to leave open. If another node announced 6 while ours was
        // unnumbered and ours turns out to be 4, ours is the older one and goes. A generation of 0
        // decides nothing.
        if (generation != 0 && it->second.newestElsewhere > generation) {
          self->replace(it->second);
          self->users_.erase(it);
        }
      });
    });
  });
}

void Presence::disconnect(std::shared_ptr<ChatMember> member) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member)] {
    // Done for a replaced connection too, since follows are kept by connection id. Both maps are
    // undone together, and a followed user with no followers left loses his entry.
    if (auto it = self->following_.find(member->id()); it != self->following_.end()) {
      for (const auto& userId : it->second.userIds) {
        auto f = self->followers_.find(userId);
        if (f == self->followers_.end()) continue;
        f->second.erase(member->id());
        if (f->second.empty()) self->followers_.erase(f);
      }
      self->following_.erase(it);
    }
    self->expireAway();
    // A replaced connection's end says nothing: the user is still here.
    if (!self->isCurrent(*member)) return;
    // Status and room stay in the entry for a return within the grace. The connection id is kept
    // because goOffline needs it once the member is gone.
    User& user = self->users_[member->userId()];
    user.connection.reset();
    user.awayUntil = self->clock_->nowSeconds() + kPresenceGraceSeconds;
    user.awayConnection = member->id();
    self->awayEnds_.emplace(*user.awayUntil, member->userId());
    self->armAwayTimer();
  });
}

// Runs at the start of connect, setStatus and follow as well as from the timer, so those never act
// on a user whose grace is over, even if the timer is late.
void Presence::expireAway() {
  const std::int64_t now = clock_->nowSeconds();
  while (!awayEnds_.empty() && awayEnds_.begin()->first <= now) {
    const auto [end, userId] = *awayEnds_.begin();
    awayEnds_.erase(awayEnds_.begin());
    auto it = users_.find(userId);
    // An entry counts only if it matches the user's present end. With an entry for 130, a user who
    // came back has no end, and one who dropped again may have 150; both differ and are skipped.
    if (it == users_.end() || it->second.awayUntil != end) continue;  // back, or away anew
    const std::uint64_t connection = it->second.awayConnection;
    const int status = it->second.status;
    // Erased before goOffline, and the id, connection and status are copied first, because the
    // iterator is dead after this.
    users_.erase(it);
    goOffline(userId, connection, status);
  }
}

void Presence::armAwayTimer() {
  if (awayEnds_.empty()) {
    awayTimer_.reset();
    return;
  }
  // One timer serves the whole application. Setting a new expiry cancels the pending wait, whose
  // handler then gets an error and returns, so only the latest wait acts.
  if (!awayTimer_) awayTimer_ = std::make_unique<net::steady_timer>(strand_);
  // With the first end at 130 and the clock at 128, left is 2 and the timer waits 3 seconds. An
  // end already past gives 0, not a negative wait.
  const std::int64_t left =
      std::max<std::int64_t>(0, awayEnds_.begin()->first - clock_->nowSeconds());
  // The clock counts whole seconds: wake a second late rather than a moment early.
  awayTimer_->expires_after(std::chrono::seconds(left + 1));
  // Holds only a weak pointer, so a running grace doesn't keep the presence alive.
  awayTimer_->async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) {
      self->expireAway();
      self->armAwayTimer();
    }
  });
}

void Presence::goOffline(const std::string& userId, std::uint64_t connection, int lastStatus) {
  // A user who said offline before leaving was published so then.
  if (lastStatus != wire::kStatusOffline) publish(userId, wire::kStatusOffline);
  if (!shared_) return;
  // Passes the id of the connection that dropped, so that the shared presence can tell it from a
  // newer one of the same user.
  onRedis([userId, connection](const std::shared_ptr<Presence>& self) {
    self->shared_->disconnect(userId, connection);
  });
}

void Presence::setStatus(std::shared_ptr<ChatMember> member, int status, std::string room) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member), status,
                      room = std::move(room)]() mutable {
    self->expireAway();
    if (!self->isCurrent(*member)) return;
    User& user = self->users_[member->userId()];
    // Status and room must be stored before publish, which reads the room from the entry.
    user.status = status;
    // Offline plays in no room.
    user.room = status == wire::kStatusOffline ? std::string() : std::move(room);
    self->publish(member->userId(), status);
    if (self->shared_) {
      self->onRedis([member, status](const std::shared_ptr<Presence>& self) {
        self->shared_->setStatus(member->userId(), member->id(), status);
      });
    }
  });
}

void Presence::follow(std::shared_ptr<ChatMember> member, std::vector<std::string> userIds) {
  net::post(strand_,
            [self = shared_from_this(), member = std::move(member), userIds = std::move(userIds)] {
              self->expireAway();
              auto it = self->following_.find(member->id());
              // No entry means the connection never got through connect or has already ended;
              // adding follows then would leave followers nobody removes.
              if (it == self->following_.end()) return;
              auto& followed = it->second.userIds;
              std::size_t fresh = 0;
              // Users already followed take no new place: with 3 followed, asking for one of them
              // and one other gives 3 + 1. The check comes before any change, so a request is
              // refused whole.
              for (const auto& id : userIds) fresh += followed.contains(id) ? 0 : 1;
              if (followed.size() + fresh > wire::kFriendsMax) {
                member->send(encoded(wire::ErrorReport{
                    {std::string(wire::errors::kTooMany), "Too many users followed."}}));
                return;
              }
              wire::StatusUpdate current;
              std::vector<std::string> elsewhere;
              for (const auto& id : userIds) {
                // Both directions are written together; disconnect walks userIds to find what to
                // remove from followers_.
                followed.insert(id);
                self->followers_[id].insert(member->id());
                auto u = self->users_.find(id);
                // Without a cluster, a user not found here is simply offline. With one, he may be
                // on another node, and the whole answer waits for Redis.
                if (u == self->users_.end() && self->shared_) {
                  elsewhere.push_back(id);
                  continue;
                }
                current.users.push_back(
                    u == self->users_.end()
                        ? wire::UserStatus{id, wire::kStatusOffline, {}}
                        : self->seenBy(id, u->second.status, member->userId()));
              }
              // Following back: those who follow this user now see his room.
              self->republishTo(member->userId(), userIds);
              if (elsewhere.empty()) return member->send(encoded(current));
              // Users not on this node: as their nodes last wrote them.
              self->onRedis([member, current = std::move(current),
                                        elsewhere = std::move(elsewhere)](const std::shared_ptr<Presence>& self) mutable {
                auto seen = self->shared_->read(elsewhere);
                net::post(self->strand_, [self, member, current = std::move(current),
                                          seen = std::move(seen)]() mutable {
                  for (const auto& s : seen) {
                    // The user may have connected here while Redis was read; what this node knows
                    // then wins over what was read.
                    if (auto local = self->users_.find(s.userId); local != self->users_.end()) {
                      current.users.push_back(
                          self->seenBy(s.userId, local->second.status, member->userId()));
                      continue;
                    }
                    // An empty node means the user is connected nowhere. Otherwise the node is
                    // remembered, so that nodeGone can report him offline if it dies.
                    if (s.node.empty()) {
                      self->remote_.erase(s.userId);
                    } else {
                      self->remote_[s.userId] = RemoteUser{s.node, s.status};
                    }
                    current.users.push_back({s.userId,
                                             s.node.empty() ? wire::kStatusOffline : s.status,
                                             {}});
                  }
                  member->send(encoded(current));
                });
              });
            });
}

// Also works for a connection that was replaced but has not ended yet. Ids that were not followed
// are passed over.
void Presence::unfollow(std::shared_ptr<ChatMember> member, std::vector<std::string> userIds) {
  net::post(strand_,
            [self = shared_from_this(), member = std::move(member), userIds = std::move(userIds)] {
              auto it = self->following_.find(member->id());
              if (it == self->following_.end()) return;
              for (const auto& id : userIds) {
                it->second.userIds.erase(id);
                auto f = self->followers_.find(id);
                if (f == self->followers_.end()) continue;
                f->second.erase(member->id());
                if (f->second.empty()) self->followers_.erase(f);
              }
              // No longer followed back: those who follow this user stop seeing his room.
              self->republishTo(member->userId(), userIds);
            });
}

void Presence::sendPrivate(std::shared_ptr<ChatMember> member, std::string to,
                           std::string message) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member), to = std::move(to),
                      message = std::move(message)]() mutable {
    if (!self->isCurrent(*member)) return;
    // The sender is the connection's user; the sender gets its own copy back.
    auto text = encoded(wire::PrivateMessage{
        member->userId(), wire::privateChannelName(member->userId(), to), std::move(message)});
    member->send(text);
    // A message to oneself has already arrived as the sender's copy.
    if (to == member->userId()) return;
    // A user in his grace has an entry but no connection. His message goes on to Redis, as he may
    // already be on another node.
    if (auto u = self->users_.find(to); u != self->users_.end() && u->second.connection) {
      u->second.connection->send(text);
      return;
    }
    // Not here: to the node the receiver is connected to, if any.
    if (!self->shared_) return;
    self->onRedis([to = std::move(to), text](const std::shared_ptr<Presence>& self) {
      self->shared_->sendPrivate(to, *text);
    });
  });
}

void Presence::noticed(PresenceNotice notice) {
  net::post(strand_, [self = shared_from_this(), notice = std::move(notice)] {
    // This node's own announcements come back to it and were already applied here.
    if (!self->cluster_ || notice.node == self->cluster_->nodeId()) return;
    if (notice.kind == PresenceNotice::Kind::Connected) {
      auto it = self->users_.find(notice.userId);
      if (it != self->users_.end() && !it->second.connection) {
        // Came back on another node within the grace: that node has the user now.
        self->users_.erase(it);
        it = self->users_.end();
      }
      if (it != self->users_.end()) {
        User& user = it->second;
        // Kept even when ours has no number yet, so connect can compare later. With ours at 5, a
        // notice of 7 replaces it and a notice of 3 changes nothing.
        user.newestElsewhere = std::max(user.newestElsewhere, notice.generation);
        // Newer than ours: ours is replaced. Ours not yet numbered: decided when it is.
        if (user.generation != 0 && user.generation < notice.generation) {
          self->replace(user);
          self->users_.erase(it);
        } else {
          return;
        }
      }
      // Followers are sent nothing here; only the Offline and status notices below are published.
      self->remote_[notice.userId] = RemoteUser{notice.node, notice.status};
      return;
    }
    if (self->users_.contains(notice.userId)) return;  // the user's newer connection is here
    if (notice.kind == PresenceNotice::Kind::Offline) {
      self->remote_.erase(notice.userId);
      self->publish(notice.userId, wire::kStatusOffline);
      return;
    }
    self->remote_[notice.userId] = RemoteUser{notice.node, notice.status};
    self->publish(notice.userId, notice.status);
  });
}

// The text is already encoded and goes out unchanged. If the receiver has no connection here by
// now it is dropped, not passed on, so it can't circle between nodes.
void Presence::deliver(std::string to, std::string text) {
  net::post(strand_, [self = shared_from_this(), to = std::move(to), text = std::move(text)] {
    if (auto u = self->users_.find(to); u != self->users_.end() && u->second.connection) {
      u->second.connection->send(std::make_shared<const std::string>(text));
    }
  });
}

// The users of a node that died read offline.
void Presence::nodeGone(std::string node) {
  net::post(strand_, [self = shared_from_this(), node = std::move(node)] {
    for (auto it = self->remote_.begin(); it != self->remote_.end();) {
      if (it->second.node != node) {
        ++it;
        continue;
      }
      // Copied because erasing the entry destroys the key that publish still needs.
      const std::string userId = it->first;
      it = self->remote_.erase(it);
      self->publish(userId, wire::kStatusOffline);
    }
  });
}

// False while the user is in his grace, so his room is hidden from everyone until he is back.
bool Presence::followsBack(const std::string& userId, const std::string& followerId) const {
  auto u = users_.find(userId);
  if (u == users_.end() || !u->second.connection) return false;
  auto f = following_.find(u->second.connection->id());
  return f != following_.end() && f->second.userIds.contains(followerId);
}

wire::UserStatus Presence::seenBy(const std::string& userId, int status,
                                  const std::string& to) const {
  wire::UserStatus seen{userId, status, {}};
  auto u = users_.find(userId);
  if (u != users_.end() && !u->second.room.empty() && followsBack(userId, to)) {
    seen.room = u->second.room;
  }
  return seen;
}

void Presence::publish(const std::string& userId, int status) {
  auto f = followers_.find(userId);
  if (f == followers_.end()) return;
  // Two texts at most: with the room for the followers he follows back, without for the rest.
  auto plain = encoded(wire::StatusUpdate{{wire::UserStatus{userId, status, {}}}});
  // Built for the first follower who may see the room and reused, as user, status and room are the
  // same for each of them. With five followers, two of them followed back, two texts are encoded.
  std::shared_ptr<const std::string> withRoom;
  for (std::uint64_t id : f->second) {
    auto it = following_.find(id);
    if (it == following_.end()) continue;
    const wire::UserStatus seen = seenBy(userId, status, it->second.member->userId());
    if (seen.room.empty()) {
      it->second.member->send(plain);
      continue;
    }
    if (!withRoom) withRoom = encoded(wire::StatusUpdate{{seen}});
    it->second.member->send(withRoom);
  }
}

// Call it after the follows have changed, since seenBy reads them. If a user in room "r1"
// unfollows "bob", and "bob" follows him, "bob" gets the same status with an empty room.
void Presence::republishTo(const std::string& userId, const std::vector<std::string>& changed) {
  auto u = users_.find(userId);
  if (u == users_.end() || u->second.room.empty()) return;  // nothing they see changes
  auto f = followers_.find(userId);
  if (f == followers_.end()) return;
  const std::set<std::string> names(changed.begin(), changed.end());
  for (std::uint64_t id : f->second) {
    auto it = following_.find(id);
    if (it == following_.end() || !names.contains(it->second.member->userId())) continue;
    it->second.member->send(encoded(
        wire::StatusUpdate{{seenBy(userId, u->second.status, it->second.member->userId())}}));
  }
}

}  // namespace vn::server::chat
