// Presence of one chat application across every node on one Redis: who is connected on
// which node (the newest connection of a user wins; the older one is replaced wherever it
// is), statuses published to every node, and private messages sent to the receiver's node.
// Its commands block: they run on a Redis strand, never on a network thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/common/Cluster.h"

namespace vn::server::chat {

// A change of one user's presence as a node announced it.
struct PresenceNotice {
  enum class Kind { Connected, Status, Offline };
  Kind kind = Kind::Status;
  std::string userId;
  std::string node;
  std::uint64_t connection = 0;
  // Every connect draws a higher number: the higher one is the newer connection.
  std::uint64_t generation = 0;
  int status = 0;
};
std::optional<PresenceNotice> parsePresenceNotice(std::string_view text);

// A private message for a user on this node.
struct RemoteMessage {
  std::string app;
  std::string to;
  std::string text;  // the report as the receiver gets it
};
std::optional<RemoteMessage> parseRemoteMessage(std::string_view text);

class SharedPresence {
 public:
  SharedPresence(Cluster& cluster, std::string app) : cluster_(cluster), app_(std::move(app)) {}

  // The connection is the user's current one now; answers its generation (0: Redis failed).
  std::uint64_t connect(const std::string& userId, std::uint64_t connection);
  void setStatus(const std::string& userId, std::uint64_t connection, int status);
  // Only the user's current connection takes the user offline.
  void disconnect(const std::string& userId, std::uint64_t connection);
  struct Seen {
    std::string userId;
    std::string node;  // empty: offline
    int status = 0;
  };
  // The users' statuses as their nodes last wrote them; users of a dead node are offline.
  std::vector<Seen> read(const std::vector<std::string>& userIds);
  // Sends `text` to the node `to` is connected to; false when `to` is nowhere.
  bool sendPrivate(const std::string& to, const std::string& text);

  // The channel on which every node announces its users' changes.
  std::string channel() const { return "vn:presence:" + app_; }

 private:
  std::string userKey(std::string_view userId) const;

  Cluster& cluster_;
  const std::string app_;
};

}  // namespace vn::server::chat
