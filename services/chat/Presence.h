// Who is connected to one chat application, their statuses, who follows whom, and the
// private messages between users. All of it lives on one strand.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/chat/ChatMember.h"

namespace vn::server::chat {

class Presence : public std::enable_shared_from_this<Presence> {
 public:
  explicit Presence(boost::asio::io_context& io);

  // Each posts to the strand. A user's newer connection replaces the older one, which is
  // told so and closed.
  void connect(std::shared_ptr<ChatMember> member);
  void disconnect(std::shared_ptr<ChatMember> member);
  void setStatus(std::shared_ptr<ChatMember> member, int status);
  void follow(std::shared_ptr<ChatMember> member, std::vector<std::string> userIds);
  void unfollow(std::shared_ptr<ChatMember> member, std::vector<std::string> userIds);
  void sendPrivate(std::shared_ptr<ChatMember> member, std::string to, std::string message);

 private:
  struct User {
    std::shared_ptr<ChatMember> connection;
    int status = 0;
  };
  struct Following {
    std::shared_ptr<ChatMember> member;
    std::set<std::string> userIds;
  };

  void publish(const std::string& userId, int status);
  bool isCurrent(const ChatMember& member) const;

  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  std::unordered_map<std::string, User> users_;
  std::unordered_map<std::uint64_t, Following> following_;              // by connection
  std::unordered_map<std::string, std::set<std::uint64_t>> followers_;  // by followed user
};

}  // namespace vn::server::chat
