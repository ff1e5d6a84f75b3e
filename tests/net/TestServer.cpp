// First: it brings <utility>, which Boost 1.74's asio/awaitable.hpp uses without including.
#include "TestServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <deque>
#include <utility>

namespace vn::net::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Serves one upgraded connection. Every pending operation holds a shared_ptr to the session, so it
// lives until no read, write or close is outstanding.
class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  explicit WsSession(tcp::socket socket) : ws_(std::move(socket)) {}

  // HttpSession has already read the upgrade request from the socket, so it is handed to the
  // handshake here. This cannot be done in the constructor, where shared_from_this() does not work
  // yet.
  void Start(http::request<http::string_body> request) {
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Read();
    });
  }

 private:
  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      std::string text = beast::buffers_to_string(self->buffer_.data());
      // async_read appends to the buffer; without this the next message would begin with the text
      // of this one.
      self->buffer_.consume(self->buffer_.size());
      if (text == "close-me") {
        websocket::close_reason reason(4000);
        reason.reason = "asked to close";
        self->ws_.async_close(reason, [self](beast::error_code) {});
        return;
      }
      self->outgoing_.push_back(std::move(text));
      // A stream allows one write at a time. A size of 1 after the push means none is running;
      // with a larger size the running write takes the next entry when it completes, which keeps
      // the echoes in order.
      if (self->outgoing_.size() == 1) self->Write();
      self->Read();
    });
  }
  void Write() {
    ws_.text(true);
    // The write refers to the bytes of the front entry, so that entry stays queued until
    // completion. Pushing to the back of a deque does not move it.
    ws_.async_write(asio::buffer(outgoing_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      if (ec) return;
                      self->outgoing_.pop_front();
                      if (!self->outgoing_.empty()) self->Write();
                    });
  }

  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outgoing_;
};

}  // namespace

struct TestServer::Impl {
  class HttpSession;

  asio::io_context ioc;
  tcp::acceptor acceptor{ioc};
  // Guards handler and requests, which the test thread and the server thread both use. held needs
  // no lock because it is touched on the server thread only.
  mutable std::mutex mutex;
  Handler handler;
  std::vector<RecordedRequest> requests;
  std::vector<std::function<void()>> held;  // run on the server thread

  void Accept();
};

// Serves one connection in a loop of Read, OnRequest and Answer for as long as it is kept alive.
// Reading resumes only after an answer is written, so a held request also holds back later ones on
// its connection.
class TestServer::Impl::HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Impl& server, tcp::socket socket) : server_(server), socket_(std::move(socket)) {}

  void Read() {
    // Drops the fields and body of the previous request. buffer_ is kept, since it may already
    // contain bytes of the next one.
    request_ = {};
    http::async_read(socket_, buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (!ec) self->OnRequest();
                     });
  }

 private:
  void OnRequest() {
    if (websocket::is_upgrade(request_)) {
      // The socket moves to the WebSocket session and this one ends. Upgrades are not recorded in
      // requests.
      std::make_shared<WsSession>(std::move(socket_))->Start(std::move(request_));
      return;
    }
    RecordedRequest recorded;
    recorded.method = std::string(request_.method_string());
    recorded.target = std::string(request_.target());
    for (const auto& field : request_) {
      std::string name(field.name_string());
      // The cast matters because tolower is undefined for negative values other than EOF.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      recorded.headers[name] = std::string(field.value());
    }
    recorded.body = request_.body();
    Handler handler;
    {
      // The request is recorded before it is answered, so a client that has its answer will find
      // it in Requests(). The handler is copied and called after unlocking, so it may itself call
      // Requests() or SetHandler() without a deadlock.
      std::lock_guard lock(server_.mutex);
      server_.requests.push_back(recorded);
      handler = server_.handler;
    }
    std::optional<TestResponse> response =
        handler ? handler(recorded) : TestResponse{200, recorded.body, "text/plain"};
    if (response) return Answer(*response);

    auto timer = std::make_shared<asio::steady_timer>(server_.ioc, kHoldLimit);
    // Shared by the timer and ReleaseHeld(), whichever comes first: the later one finds it true
    // and does not write a second answer.
    auto answered = std::make_shared<bool>(false);
    auto release = [self = shared_from_this(), answered] {
      if (*answered) return;
      *answered = true;
      self->Answer({200, "released", "text/plain"});
    };
    // The completion handler owns the timer; if the last reference went away here, the wait would
    // be cancelled and release the request at once.
    timer->async_wait([timer, release](beast::error_code) { release(); });
    server_.held.push_back(release);
  }

  void Answer(const TestResponse& answer) {
    // The message must outlive the asynchronous write, so the completion handler shares ownership
    // of it.
    auto response = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer.status), request_.version());
    response->set(http::field::content_type, answer.contentType);
    response->body() = answer.body;
    response->keep_alive(request_.keep_alive());
    // Derives Content-Length from the body, so it has to follow the body assignment.
    response->prepare_payload();
    http::async_write(socket_, *response,
                      [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        if (response->keep_alive()) self->Read();
                      });
  }

  Impl& server_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

void TestServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    std::make_shared<HttpSession>(*this, std::move(socket))->Read();
    Accept();
  });
}

TestServer::TestServer() : impl_(std::make_unique<Impl>()) {
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Binding to port 0 lets the system pick a free port, which is known only from here on.
  port_ = impl_->acceptor.local_endpoint().port();
  // Queued before the thread starts, because run() returns at once when there is no work.
  impl_->Accept();
  thread_ = std::thread([this] { impl_->ioc.run(); });
}

TestServer::~TestServer() {
  // Pending handlers are dropped, not run. The join keeps the server thread from using Impl after
  // it is destroyed.
  impl_->ioc.stop();
  thread_.join();
}

std::string TestServer::HttpUrl(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string TestServer::WsUrl(std::string_view path) const {
  return "ws://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void TestServer::SetHandler(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

std::vector<RecordedRequest> TestServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

void TestServer::ReleaseHeld() {
  // Posted to the server thread, so this returns before the answers are written. The list is
  // emptied first and then run from the local copy.
  asio::post(impl_->ioc, [impl = impl_.get()] {
    auto held = std::move(impl->held);
    impl->held.clear();
    for (auto& release : held) release();
  });
}

// Has the system pick a free port, then closes the acceptor on return, so connections to that port
// are refused.
unsigned short TestServer::ClosedPort() {
  asio::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the first poll and again after each one, ahead of the deadline.
  // The limit is checked only between polls, so it cannot interrupt a poll that blocks.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    poll();
  }
  return true;
}

}  // namespace vn::net::test
