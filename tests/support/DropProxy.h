// A TCP relay on a loopback port between a client and a server, that a test can cut as a
// lost network would: cut() closes every relayed connection and turns new ones away until
// restore(). Runs on a thread of its own, joined when the proxy goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace vn::test {

class DropProxy {
 public:
  explicit DropProxy(std::uint16_t target);
  ~DropProxy();
  DropProxy(const DropProxy&) = delete;
  DropProxy& operator=(const DropProxy&) = delete;

  std::uint16_t port() const { return port_; }
  // Both wait until the relay thread has done it.
  void cut();
  void restore();
  // The network stops carrying: what either side sends from now on is lost on the way,
  // while the connections stay open, until cut() ends them (restore() carries again). What
  // a device sent just before a drop is lost so.
  void stall();
  // Connections accepted so far.
  int accepted() const { return accepted_.load(); }
  // Bytes the clients sent that a stall lost.
  std::size_t lostFromClients() const { return lostFromClients_.load(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<std::size_t> lostFromClients_{0};
  std::thread thread_;
};

}  // namespace vn::test
