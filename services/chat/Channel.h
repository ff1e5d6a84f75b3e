// A public chat channel: its subscribers and the messages published to them, on its own
// strand.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <string>
#include <unordered_map>

#include "services/chat/ChatMember.h"
#include "services/chat/SharedChannels.h"

namespace vn::server::chat {

class Channel : public std::enable_shared_from_this<Channel> {
 public:
  // With `shared`, the channel's subscribers on every node hear each other.
  Channel(boost::asio::io_context& io, std::string name,
          std::shared_ptr<SharedChannels> shared = nullptr);

  void subscribe(std::shared_ptr<ChatMember> member);
  void unsubscribe(std::shared_ptr<ChatMember> member);
  // Reaches every subscriber; the sender must be one.
  void publish(std::shared_ptr<ChatMember> member, std::string message);
  // A message another node's subscriber published, stamped by that node.
  void deliver(std::string sender, std::string message);

 private:
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  const std::string name_;
  std::unordered_map<std::uint64_t, std::shared_ptr<ChatMember>> subscribers_;
  std::shared_ptr<SharedChannels> shared_;
};

}  // namespace vn::server::chat
