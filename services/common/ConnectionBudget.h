// How many connections the server holds at once: in all, from one client address, and as
// WebSockets. One address cannot take every slot, and WebSockets leave room for HTTP, so
// health checks and logins still get through while sockets are at their cap.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "services/common/Limits.h"

namespace vn::server {

struct ConnectionCaps {
  int total = 0;
  int perAddress = limits::kMaxConnectionsPerAddress;  // 0: no cap per address
  int webSockets = 0;  // below `total`
};

class ConnectionBudget;

// One open connection counted against the budget; the counts drop when the slot is
// destroyed with the session that holds it.
class ConnectionSlot {
 public:
  ConnectionSlot() = default;
  ~ConnectionSlot();
  ConnectionSlot(ConnectionSlot&& other) noexcept;
  ConnectionSlot& operator=(ConnectionSlot&& other) noexcept;
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;

  // Counts this connection as a WebSocket too; false when WebSockets are at their cap.
  bool becomeWebSocket();

 private:
  friend class ConnectionBudget;
  ConnectionSlot(std::shared_ptr<ConnectionBudget> budget, std::string key)
      : budget_(std::move(budget)), key_(std::move(key)) {}
  void release();

  std::shared_ptr<ConnectionBudget> budget_;
  std::string key_;
  bool webSocket_ = false;
};

class ConnectionBudget : public std::enable_shared_from_this<ConnectionBudget> {
 public:
  explicit ConnectionBudget(ConnectionCaps caps) : caps_(caps) {}

  // A slot for a client at `address`, or nullopt when the server or that address is full.
  std::optional<ConnectionSlot> admit(const boost::asio::ip::address& address);

  int open() const;
  int webSockets() const;

  // IPv6 clients are counted by their /64 network, which one subscriber usually holds whole.
  static std::string keyOf(const boost::asio::ip::address& address);

 private:
  friend class ConnectionSlot;
  bool takeWebSocket();
  void release(const std::string& key, bool webSocket);

  const ConnectionCaps caps_;
  mutable std::mutex mutex_;
  int open_ = 0;
  int webSockets_ = 0;
  std::unordered_map<std::string, int> perAddress_;
};

}  // namespace vn::server
