/*
 * Counts open connections in total, per client key and as WebSockets, all under one mutex.
 * Admission hands out a move-only slot that shares ownership of the budget, and ending the slot's
 * life takes its counts back. A WebSocket is counted on top of the connection it already is, so an
 * upgrade leaves the total unchanged.
 */
#include "services/common/ConnectionBudget.h"

namespace vn::server {

ConnectionSlot::~ConnectionSlot() { release(); }

ConnectionSlot::ConnectionSlot(ConnectionSlot&& other) noexcept
    : budget_(std::move(other.budget_)), key_(std::move(other.key_)), webSocket_(other.webSocket_) {
  other.budget_.reset();
}

ConnectionSlot& ConnectionSlot::operator=(ConnectionSlot&& other) noexcept {
  if (this != &other) {
    // The connection this slot held so far is given back first; overwriting the members without
    // that would leave it counted for good.
    release();
    budget_ = std::move(other.budget_);
    key_ = std::move(other.key_);
    webSocket_ = other.webSocket_;
    other.budget_.reset();
  }
  return *this;
}

bool ConnectionSlot::becomeWebSocket() {
  if (!budget_) return false;
  // Asking twice must not count twice, since release gives back only one WebSocket.
  if (webSocket_) return true;
  webSocket_ = budget_->takeWebSocket();
  return webSocket_;
}

void ConnectionSlot::release() {
  if (!budget_) return;
  budget_->release(key_, webSocket_);
  budget_.reset();
}

std::string ConnectionBudget::keyOf(const boost::asio::ip::address& address) {
  if (address.is_v6()) {
    const auto v6 = address.to_v6();
    if (v6.is_v4_mapped()) {
      return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    }
    auto bytes = v6.to_bytes();
    // Clearing the last 8 of 16 bytes gives all hosts of one /64 the same key.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
  }
  return address.to_string();
}

std::optional<ConnectionSlot> ConnectionBudget::admit(const boost::asio::ip::address& address) {
  std::string key = keyOf(address);
  std::lock_guard lock(mutex_);
  if (open_ >= caps_.total) return std::nullopt;
  // This may insert a zero entry, but with a positive cap a zero count passes the check below, so
  // a refusal leaves no empty entry behind.
  int& fromAddress = perAddress_[key];
  if (caps_.perAddress > 0 && fromAddress >= caps_.perAddress) {
    return std::nullopt;
  }
  ++fromAddress;
  ++open_;
  return ConnectionSlot(shared_from_this(), std::move(key));
}

bool ConnectionBudget::takeWebSocket() {
  std::lock_guard lock(mutex_);
  if (webSockets_ >= caps_.webSockets) return false;
  ++webSockets_;
  return true;
}

void ConnectionBudget::release(const std::string& key, bool webSocket) {
  std::lock_guard lock(mutex_);
  --open_;
  if (webSocket) --webSockets_;
  if (auto it = perAddress_.find(key); it != perAddress_.end() && --it->second <= 0) {
    perAddress_.erase(it);
  }
}

int ConnectionBudget::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

int ConnectionBudget::webSockets() const {
  std::lock_guard lock(mutex_);
  return webSockets_;
}

}  // namespace vn::server
