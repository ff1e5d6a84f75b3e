#include "services/chat/Presence.h"

#include <boost/asio/post.hpp>

#include "protocol/chat/ChatMessages.h"
#include "protocol/chat/ChatWireLimits.h"

namespace vn::server::chat {

namespace net = boost::asio;
namespace wire = protocol::chat;

namespace {
std::shared_ptr<const std::string> encoded(const wire::Report& report) {
  return std::make_shared<const std::string>(wire::encodeReport(report));
}
}  // namespace

Presence::Presence(net::io_context& io) : strand_(net::make_strand(io)) {}

bool Presence::isCurrent(const ChatMember& member) const {
  auto it = users_.find(member.userId());
  return it != users_.end() && it->second.connection.get() == &member;
}

void Presence::connect(std::shared_ptr<ChatMember> member) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member)] {
    User& user = self->users_[member->userId()];
    if (user.connection) {
      user.connection->send(encoded(wire::ErrorReport{
          {std::string(wire::errors::kReplaced), "This user connected again elsewhere."}}));
      user.connection->closeConnection();
    }
    user.connection = member;
    self->following_[member->id()].member = member;
    member->send(encoded(wire::Connected{member->userId()}));
  });
}

void Presence::disconnect(std::shared_ptr<ChatMember> member) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member)] {
    if (auto it = self->following_.find(member->id()); it != self->following_.end()) {
      for (const auto& userId : it->second.userIds) {
        auto f = self->followers_.find(userId);
        if (f == self->followers_.end()) continue;
        f->second.erase(member->id());
        if (f->second.empty()) self->followers_.erase(f);
      }
      self->following_.erase(it);
    }
    // A replaced connection's end says nothing: the user is still here.
    if (!self->isCurrent(*member)) return;
    const std::string userId = member->userId();
    self->users_.erase(userId);
    self->publish(userId, wire::kStatusOffline);
  });
}

void Presence::setStatus(std::shared_ptr<ChatMember> member, int status) {
  net::post(strand_, [self = shared_from_this(), member = std::move(member), status] {
    if (!self->isCurrent(*member)) return;
    self->users_[member->userId()].status = status;
    self->publish(member->userId(), status);
  });
}

void Presence::follow(std::shared_ptr<ChatMember> member, std::vector<std::string> userIds) {
  net::post(strand_,
            [self = shared_from_this(), member = std::move(member), userIds = std::move(userIds)] {
              auto it = self->following_.find(member->id());
              if (it == self->following_.end()) return;
              auto& followed = it->second.userIds;
              std::size_t fresh = 0;
              for (const auto& id : userIds) fresh += followed.contains(id) ? 0 : 1;
              if (followed.size() + fresh > wire::kFriendsMax) {
                member->send(encoded(wire::ErrorReport{
                    {std::string(wire::errors::kTooMany), "Too many users followed."}}));
                return;
              }
              wire::StatusUpdate current;
              for (const auto& id : userIds) {
                followed.insert(id);
                self->followers_[id].insert(member->id());
                auto u = self->users_.find(id);
                current.users.push_back(
                    {id, u == self->users_.end() ? wire::kStatusOffline : u->second.status});
              }
              member->send(encoded(current));
            });
}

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
    if (to == member->userId()) return;
    if (auto u = self->users_.find(to); u != self->users_.end() && u->second.connection) {
      u->second.connection->send(text);
    }
  });
}

void Presence::publish(const std::string& userId, int status) {
  auto f = followers_.find(userId);
  if (f == followers_.end()) return;
  auto text = encoded(wire::StatusUpdate{{wire::UserStatus{userId, status}}});
  for (std::uint64_t id : f->second) {
    if (auto it = following_.find(id); it != following_.end()) it->second.member->send(text);
  }
}

}  // namespace vn::server::chat
