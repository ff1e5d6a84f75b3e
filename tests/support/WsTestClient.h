// A blocking WebSocket client for server tests: every wait is bounded by a deadline on a
// real socket event, so a missing answer fails the test instead of hanging it.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace vn::test {

inline constexpr std::chrono::seconds kSocketDeadline{10};

class WsTestClient {
 public:
  WsTestClient(std::uint16_t port, const std::string& path) : ws_(io_) {
    namespace net = boost::asio;
    auto& stream = boost::beast::get_lowest_layer(ws_);
    stream.expires_after(kSocketDeadline);
    boost::beast::error_code ec;
    stream.socket().connect({net::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return;
    // As the game's client: a small request leaves at once, not after the last one's ack.
    stream.socket().set_option(net::ip::tcp::no_delay(true), ec);
    ws_.read_message_max(4 * 1024 * 1024);
    bool done = false;
    ws_.async_handshake("127.0.0.1", path, [&](boost::beast::error_code e) {
      ec = e;
      done = true;
    });
    runUntil(done);
    stream.expires_never();
    open_ = done && !ec;
  }

  bool open() const { return open_; }

  // False once the connection failed; a write waits at most the deadline.
  bool send(const std::string& text) {
    if (!open_) return false;
    boost::beast::error_code ec;
    bool done = false;
    boost::beast::get_lowest_layer(ws_).expires_after(kSocketDeadline);
    ws_.text(true);
    ws_.async_write(boost::asio::buffer(text), [&](boost::beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    runUntil(done);
    boost::beast::get_lowest_layer(ws_).expires_never();
    if (!done || ec) {
      open_ = false;
      closedByServer_ = done && ec != boost::beast::error::timeout;
    }
    return open_;
  }

  // The next message, or nothing when the connection ended or the deadline passed. The
  // server writes messages that waited together, one a line; they come back one by one.
  std::optional<std::string> receive(
      std::chrono::steady_clock::duration deadline = kSocketDeadline) {
    if (!pending_.empty()) {
      std::string next = std::move(pending_.front());
      pending_.pop_front();
      return next;
    }
    auto frame = receiveFrame(deadline);
    if (!frame) return std::nullopt;
    std::size_t begin = 0;
    for (;;) {
      const std::size_t end = frame->find('\n', begin);
      pending_.push_back(frame->substr(begin, end == std::string::npos ? end : end - begin));
      if (end == std::string::npos) break;
      begin = end + 1;
    }
    return receive(deadline);
  }

  std::optional<std::string> receiveFrame(std::chrono::steady_clock::duration deadline) {
    if (!open_) return std::nullopt;
    boost::beast::error_code ec;
    bool done = false;
    boost::beast::flat_buffer buffer;
    boost::beast::get_lowest_layer(ws_).expires_after(deadline);
    ws_.async_read(buffer, [&](boost::beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    runUntil(done);
    if (!done || ec) {
      open_ = false;
      // Any end before the deadline is the server's doing: closed, reset or cut.
      closedByServer_ = done && ec != boost::beast::error::timeout;
      return std::nullopt;
    }
    boost::beast::get_lowest_layer(ws_).expires_never();
    return boost::beast::buffers_to_string(buffer.data());
  }

  // Reads until the server ends the connection; false if it is still open at the deadline.
  bool waitForClose() {
    while (receive()) {
    }
    return closedByServer_;
  }

  // Drops the connection without a close handshake, as a lost network would.
  void drop() {
    boost::beast::error_code ignored;
    boost::beast::get_lowest_layer(ws_).socket().close(ignored);
    open_ = false;
  }

 private:
  void runUntil(bool& done) {
    io_.restart();
    while (!done && io_.run_one() > 0) {
    }
  }

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  bool open_ = false;
  bool closedByServer_ = false;
  std::deque<std::string> pending_;
};

}  // namespace vn::test
