// Who is connected to one chat application, their statuses, who follows whom, and the
// private messages between users. All of it lives on one strand.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/chat/ChatMessages.h"
#include "services/chat/ChatMember.h"
#include "services/chat/SharedPresence.h"
#include "services/common/Clock.h"
#include "services/common/Cluster.h"

namespace vn::server::chat {

namespace wire = protocol::chat;

class Presence : public std::enable_shared_from_this<Presence> {
 public:
  // With `cluster`, the application's users on every node are one presence. `clock` times
  // the grace of a dropped connection (the system clock when null).
  explicit Presence(boost::asio::io_context& io, std::shared_ptr<Cluster> cluster = nullptr,
                    std::string app = {}, std::shared_ptr<const Clock> clock = nullptr);

  // Each posts to the strand. A user's newer connection replaces the older one, which is
  // told so and closed. A user whose connection dropped keeps the status friends see for
  // the grace; coming back within it shows nothing, and only after it the user reads
  // offline.
  void connect(std::shared_ptr<ChatMember> member);
  void disconnect(std::shared_ptr<ChatMember> member);
  // `room`: the realtime room the user plays in (empty: none). Only followers the user
  // follows back see it.
  void setStatus(std::shared_ptr<ChatMember> member, int status, std::string room = {});
  void follow(std::shared_ptr<ChatMember> member, std::vector<std::string> userIds);
  void unfollow(std::shared_ptr<ChatMember> member, std::vector<std::string> userIds);
  void sendPrivate(std::shared_ptr<ChatMember> member, std::string to, std::string message);

  // From the other nodes, through Redis.
  void noticed(PresenceNotice notice);
  void deliver(std::string to, std::string text);
  void nodeGone(std::string node);

 private:
  struct User {
    std::shared_ptr<ChatMember> connection;
    int status = 0;
    std::string room;
    // Across nodes: this connection's generation once Redis answered, and the newest one
    // another node announced meanwhile.
    std::uint64_t generation = 0;
    std::uint64_t newestElsewhere = 0;
    // Set while the connection is gone and the grace runs: until then on the clock, and the
    // id of the connection that dropped.
    std::optional<std::int64_t> awayUntil;
    std::uint64_t awayConnection = 0;
  };
  // A followed user who is connected to another node.
  struct RemoteUser {
    std::string node;
    int status = 0;
  };
  struct Following {
    std::shared_ptr<ChatMember> member;
    std::set<std::string> userIds;
  };

  void publish(const std::string& userId, int status);
  // Whether `userId`'s current connection follows `followerId`: then `followerId` sees the
  // room `userId` plays in.
  bool followsBack(const std::string& userId, const std::string& followerId) const;
  // `userId`'s status and room as `to` may see them.
  wire::UserStatus seenBy(const std::string& userId, int status, const std::string& to) const;
  // Tells `userId`'s followers among `changed` his status again: whether he follows them
  // changed what they see.
  void republishTo(const std::string& userId, const std::vector<std::string>& changed);
  bool isCurrent(const ChatMember& member) const;
  void replace(User& user);
  // Users whose grace ran out read offline; the timer wakes for the next one.
  void expireAway();
  void armAwayTimer();
  void goOffline(const std::string& userId, std::uint64_t connection, int lastStatus);
  // Runs f(self) on the Redis strand, in order, unless the presence is gone by then: work
  // waiting for Redis never keeps it alive.
  template <class F>
  void onRedis(F&& f) {
    boost::asio::post(*redis_, [weak = weak_from_this(), f = std::forward<F>(f)]() mutable {
      if (auto self = weak.lock()) f(self);
    });
  }

  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  std::unordered_map<std::string, User> users_;
  std::unordered_map<std::uint64_t, Following> following_;              // by connection
  std::unordered_map<std::string, std::set<std::uint64_t>> followers_;  // by followed user
  std::shared_ptr<Cluster> cluster_;
  std::unique_ptr<SharedPresence> shared_;
  std::optional<Cluster::RedisStrand> redis_;
  std::unordered_map<std::string, RemoteUser> remote_;
  std::shared_ptr<const Clock> clock_;
  // Users in their grace by its end; an entry whose user came back meanwhile is skipped.
  std::multimap<std::int64_t, std::string> awayEnds_;
  std::unique_ptr<boost::asio::steady_timer> awayTimer_;
};

}  // namespace vn::server::chat
