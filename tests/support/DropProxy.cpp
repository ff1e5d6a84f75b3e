/*
 * Accepts clients on a loopback port, opens a second connection to the target for each, and copies
 * bytes between the two. A Pair owns both sockets and lives as long as some handler still holds
 * it. Once the relay thread runs, the flags and the list of pairs are touched there alone, so
 * cut(), restore() and stall() post their work to it and wait. The byte and connection counters
 * are atomics because callers read them from other threads.
 */
#include "tests/support/DropProxy.h"

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <future>
#include <vector>

namespace vn::test {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// One relayed connection: bytes both ways until either side ends or the proxy cuts it.
struct Pair : std::enable_shared_from_this<Pair> {
  Pair(net::io_context& io, const bool& stalled, std::atomic<std::size_t>& lostUp)
      : client(io), server(io), stalled(stalled), lostUp(lostUp) {}
  tcp::socket client;
  tcp::socket server;
  std::array<char, 16 * 1024> up{};
  std::array<char, 16 * 1024> down{};
  const bool& stalled;  // the proxy's, read on its thread
  std::atomic<std::size_t>& lostUp;

  // Closing makes pending operations on both sockets finish with an error, so their handlers run,
  // call this again harmlessly and drop their references to the pair.
  void close() {
    boost::system::error_code ignored;
    client.close(ignored);
    server.close(ignored);
  }
  void pump(tcp::socket& from, tcp::socket& to, std::array<char, 16 * 1024>& buffer) {
    // Each direction has one operation pending at a time: the next read starts only after the
    // write has finished, so the buffer is not overwritten while in use. The captured `self` keeps
    // the sockets and buffers alive.
    from.async_read_some(net::buffer(buffer), [self = shared_from_this(), &from, &to, &buffer](
                                                  boost::system::error_code ec, std::size_t n) {
      if (ec) return self->close();
      // Reading goes on during a stall, so the sender notices nothing: 100 bytes from the client
      // add 100 to lostUp and are never written to the server.
      if (self->stalled) {  // lost on the way
        if (&from == &self->client) self->lostUp += n;
        return self->pump(from, to, buffer);
      }
      net::async_write(to, net::buffer(buffer.data(), n),
                       [self, &from, &to, &buffer](boost::system::error_code ec, std::size_t) {
                         if (ec) return self->close();
                         self->pump(from, to, buffer);
                       });
    });
  }
};

}  // namespace

struct DropProxy::Impl {
  explicit Impl(std::uint16_t target)
      : acceptor(io, {net::ip::make_address("127.0.0.1"), 0}),
        target({net::ip::make_address("127.0.0.1"), target}) {}
  net::io_context io;
  tcp::acceptor acceptor;
  tcp::endpoint target;
  bool isCut = false;
  bool isStalled = false;
  // Weak, so that the list does not keep a finished connection alive.
  std::vector<std::weak_ptr<Pair>> pairs;

  // Keeps one accept pending and renews it after each connection. An error, such as the closed
  // acceptor at destruction, ends the chain.
  void accept(std::atomic<int>& accepted, std::atomic<std::size_t>& lostUp) {
    auto pair = std::make_shared<Pair>(io, isStalled, lostUp);
    acceptor.async_accept(pair->client, [this, pair, &accepted,
                                         &lostUp](boost::system::error_code ec) {
      if (ec) return;
      ++accepted;
      // During a cut a client still connects and is counted, then sees its connection close; no
      // connection to the target is made.
      if (isCut) {
        pair->close();
      } else {
        std::erase_if(pairs, [](const auto& p) { return p.expired(); });
        pairs.push_back(pair);
        pair->server.async_connect(target, [pair](boost::system::error_code ec) {
          if (ec) return pair->close();
          pair->pump(pair->client, pair->server, pair->up);
          pair->pump(pair->server, pair->client, pair->down);
        });
      }
      accept(accepted, lostUp);
    });
  }

  // Runs `f` on the relay thread and waits for it.
  template <class F>
  void onThread(F f) {
    // Everything is captured by reference, which holds only because this call waits. Calling it
    // from the relay thread would deadlock.
    std::promise<void> done;
    net::post(io, [&] {
      f();
      done.set_value();
    });
    done.get_future().wait();
  }
};

DropProxy::DropProxy(std::uint16_t target) : impl_(std::make_unique<Impl>(target)) {
  // The acceptor is bound to port 0, so the system chose the number, which is read back here.
  port_ = impl_->acceptor.local_endpoint().port();
  // An accept must be pending before the thread starts, or run() would find no work and return.
  impl_->accept(accepted_, lostFromClients_);
  thread_ = std::thread([this] { impl_->io.run(); });
}

DropProxy::~DropProxy() {
  // With the acceptor and the pairs closed no work remains, so run() returns and the join below
  // can finish.
  net::post(impl_->io, [this] {
    boost::system::error_code ignored;
    impl_->acceptor.close(ignored);
    for (auto& weak : impl_->pairs) {
      if (auto p = weak.lock()) p->close();
    }
  });
  thread_.join();
}

void DropProxy::cut() {
  impl_->onThread([this] {
    impl_->isCut = true;
    for (auto& weak : impl_->pairs) {
      if (auto p = weak.lock()) p->close();
    }
    impl_->pairs.clear();
  });
}

void DropProxy::restore() {
  impl_->onThread([this] {
    impl_->isCut = false;
    impl_->isStalled = false;
  });
}

void DropProxy::stall() {
  impl_->onThread([this] { impl_->isStalled = true; });
}

}  // namespace vn::test
