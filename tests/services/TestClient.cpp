/*
 * Drives a server from the outside, over loopback sockets or as a child process. The socket
 * helpers start asynchronous operations and then run a private io_context until it has no work
 * left, so callers see blocking calls that end by the deadline. Failures come back as empty
 * results or flags, not as exceptions, except for errors while opening or binding the raw socket.
 * The process wrapper learns the port from the child's first output line and takes the end of that
 * output as the sign of its exit.
 */
#include "TestClient.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <stdexcept>

namespace vn::server::test {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The stream refers to io, so io must be declared first and destroyed last. The buffer belongs to
// the connection because a read may take in bytes beyond the current response.
struct Connection::Impl {
  net::io_context io;
  beast::tcp_stream stream{io};
  beast::flat_buffer buffer;
  bool connected = false;
  std::string host;
};

Connection::Connection(std::uint16_t port) : impl_(new Impl) {
  impl_->host = "127.0.0.1:" + std::to_string(port);
  beast::error_code ec;
  // Beast applies this deadline to asynchronous operations only, hence async_connect plus run()
  // even though the caller waits.
  impl_->stream.expires_after(kIoDeadline);
  impl_->stream.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
                              [&](beast::error_code e) { ec = e; });
  impl_->io.run();
  impl_->connected = !ec;
}

Connection::~Connection() { delete impl_; }

std::optional<Reply> Connection::send(http::verb method, const std::string& target,
                                      const std::string& body, const std::string& sessionTicket) {
  if (!impl_->connected) return std::nullopt;
  http::request<http::string_body> req{method, target, 11};
  req.set(http::field::host, impl_->host);
  req.keep_alive(true);
  if (!body.empty()) req.set(http::field::content_type, "application/json");
  if (!sessionTicket.empty()) req.set("X-Session-Ticket", sessionTicket);
  req.body() = body;
  // Derives Content-Length from the body, so it must come after the body is set.
  req.prepare_payload();

  http::response_parser<http::string_body> parser;
  parser.body_limit(16 * 1024 * 1024);
  bool ok = false;
  // Set once, so write and read share a single deadline.
  impl_->stream.expires_after(kIoDeadline);
  http::async_write(impl_->stream, req, [&](beast::error_code ec, std::size_t) {
    if (ec) return;
    http::async_read(impl_->stream, impl_->buffer, parser,
                     [&](beast::error_code e, std::size_t) { ok = !e; });
  });
  // The previous run() ended for lack of work and left the context stopped; without restart() the
  // next run() would return at once.
  impl_->io.restart();
  impl_->io.run();
  if (!ok) {
    // After a failure the stream's position is unknown, so later sends return nullopt without
    // trying.
    impl_->connected = false;
    return std::nullopt;
  }
  return Reply{static_cast<int>(parser.get().result_int()), parser.get().body()};
}

std::optional<Reply> request(std::uint16_t port, http::verb method, const std::string& target,
                             const std::string& body, const std::string& sessionTicket) {
  Connection c(port);
  return c.send(method, target, body, sessionTicket);
}

RawResult rawExchange(std::uint16_t port, const std::string& bytes, const std::string& from,
                      std::string_view until) {
  net::io_context io;
  beast::tcp_stream stream(io);
  RawResult result;
  stream.socket().open(tcp::v4());
  // Binding must come between open and connect; port 0 lets the system choose one.
  stream.socket().bind(tcp::endpoint(net::ip::make_address(from), 0));
  std::array<char, 4096> chunk{};
  std::function<void()> readMore = [&] {
    stream.async_read_some(net::buffer(chunk), [&](beast::error_code ec, std::size_t n) {
      result.received.append(chunk.data(), n);
      // A reset counts as a close too; a timeout leaves closedByServer false.
      if (ec == net::error::eof || ec == net::error::connection_reset) {
        result.closedByServer = true;
        return;
      }
      // Searches everything received so far, so a marker split across two reads is still found.
      if (!until.empty() && result.received.find(until) != std::string::npos) return;
      if (!ec) readMore();
    });
  };
  stream.expires_after(kIoDeadline);
  stream.async_connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code ec) {
        if (ec) return;
        // Reading starts without waiting for this write, so an early answer or close is noticed.
        net::async_write(stream, net::buffer(bytes), [&](beast::error_code, std::size_t) {});
        readMore();
      });
  io.run();
  return result;
}

std::string clientTextFrame(std::string_view text) {
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  // 0x81 is a final text frame, and 0x80 marks the payload as masked. "Hi" gives 81 82, the mask
  // 11 22 33 44, then 59 4B. Lengths 126 and 127 would announce an extended length field.
  std::string frame = {char(0x81), char(0x80 | text.size())};
  frame.append(mask, 4);
  for (std::size_t i = 0; i < text.size(); ++i) frame += char(text[i] ^ mask[i % 4]);
  return frame;
}

int statusOf(const std::string& rawAnswer) {
  if (!rawAnswer.starts_with("HTTP/1.")) return 0;
  // Skips "HTTP/1.x " (9 characters): "HTTP/1.1 400 Bad Request" gives 400.
  return std::atoi(rawAnswer.c_str() + 9);
}

std::filesystem::path serverBinary() {
  return std::filesystem::path(VN_BINARY_DIR) / "services" / "vornelle-server";
}

ServerProcess::ServerProcess(const std::filesystem::path& dataDir) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string binary = serverBinary().string();
  const std::string dir = dataDir.string();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--data-dir", dir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // With the parent's write end closed, read() reports the end once the child's side is gone,
  // which waitForExit() relies on.
  stdoutFd_ = fds[0];

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line_.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{stdoutFd_, POLLIN, 0};
    // Leaves port_ at 0 and the child possibly running; the destructor ends it.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
    char c[256];
    const ssize_t n = ::read(stdoutFd_, c, sizeof c);
    if (n <= 0) return;
    line_.append(c, static_cast<std::size_t>(n));
  }
  const std::string prefix = "listening 127.0.0.1:";
  if (line_.starts_with(prefix))
    port_ = static_cast<std::uint16_t>(std::atoi(line_.c_str() + prefix.size()));
}

void ServerProcess::signal(int sig) {
  // The guard matters: kill() with pid -1 would signal every process it may reach.
  if (pid_ > 0) ::kill(pid_, sig);
}

std::optional<int> ServerProcess::waitForExit() {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{stdoutFd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    char c[256];
    const ssize_t n = ::read(stdoutFd_, c, sizeof c);
    if (n <= 0) break;  // stdout closed: the process has ended
    // Keeps draining the output, since a full pipe would block the child before it could exit.
    line_.append(c, static_cast<std::size_t>(n));
  }
  int status = 0;
  if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  // Already reaped, so the destructor must not signal a pid the system may have reused.
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // For example, SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
}

}  // namespace vn::server::test
