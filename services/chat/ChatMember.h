// One authenticated chat connection as presence and channels see it: its user and where
// its messages go. Immutable once made, so every strand may read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/common/Router.h"

namespace vn::server::chat {

class ChatMember {
 public:
  ChatMember(std::uint64_t id, std::string userId, std::weak_ptr<WebSocketPeer> peer)
      : id_(id), userId_(std::move(userId)), peer_(std::move(peer)) {}

  std::uint64_t id() const { return id_; }
  const std::string& userId() const { return userId_; }
  void send(std::shared_ptr<const std::string> text) const {
    if (auto p = peer_.lock()) p->send(std::move(text));
  }
  void closeConnection() const {
    if (auto p = peer_.lock()) p->close();
  }

 private:
  const std::uint64_t id_;
  const std::string userId_;
  const std::weak_ptr<WebSocketPeer> peer_;
};

}  // namespace vn::server::chat
