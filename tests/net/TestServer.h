#pragma once
// A small HTTP and WebSocket server on 127.0.0.1 and an ephemeral port, running on its own
// thread, for the client tests: it records every HTTP request, answers through a handler,
// can hold answers back until released, and echoes WebSocket text messages on /ws.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vn::net::test {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct TestResponse {
  unsigned status = 200;
  std::string body;
  std::string contentType = "text/plain";
};

class TestServer {
 public:
  // Answers a request, or nothing to hold the answer until ReleaseHeld().
  using Handler = std::function<std::optional<TestResponse>(const RecordedRequest&)>;

  TestServer();
  ~TestServer();

  unsigned short port() const { return port_; }
  std::string HttpUrl(std::string_view path) const;
  std::string WsUrl(std::string_view path) const;

  // Replaces the handler; the default answers 200 with the request body.
  void SetHandler(Handler handler);
  std::vector<RecordedRequest> Requests() const;
  // Answers every held request with 200 "released". Held requests are also released on
  // their own after kHoldLimit, so a test never hangs on them.
  void ReleaseHeld();
  static constexpr std::chrono::seconds kHoldLimit{10};

  // A port on 127.0.0.1 on which nothing listens.
  static unsigned short ClosedPort();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  unsigned short port_ = 0;
  std::thread thread_;
};

// Calls `poll` until `done` holds or `limit` passes; true when `done` held.
bool PollUntil(const std::function<void()>& poll, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace vn::net::test
