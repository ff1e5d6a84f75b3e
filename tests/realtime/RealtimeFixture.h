// A real server on a loopback port and test players that speak the realtime protocol to it
// over real sockets, with tokens signed under the server's own secret.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "protocol/realtime/RealtimeMessages.h"
#include "services/app/EmbeddedServer.h"
#include "services/common/Clock.h"
#include "services/common/Config.h"
#include "services/common/TokenSigner.h"
#include "tests/support/WsTestClient.h"

namespace vn::test {

namespace rt = protocol::realtime;

inline constexpr const char* kAppId = "vornelle-test-app";
inline constexpr const char* kAppVersion = "1.4";

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vn-realtime-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    auto secret = server::loadOrCreateSecret(dir_);
    ASSERT_TRUE(secret);
    secret_ = secret.value();
    server_ = std::make_unique<server::EmbeddedServer>(server::EmbeddedServerOptions{dir_});
    ASSERT_FALSE(server_->start());
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::uint16_t port() const { return server_->port(); }

  std::string token(const std::string& userId, const std::string& appId = kAppId,
                    std::int64_t lifetime = 3600, const char* purpose = "realtime") const {
    server::TokenSigner signer(secret_, purpose);
    return signer.sign({userId, appId, server::SystemClock().nowSeconds() + lifetime});
  }

  std::filesystem::path dir_;
  server::ServerSecret secret_{};
  std::unique_ptr<server::EmbeddedServer> server_;
};

// One player on /realtime.
class RtPlayer {
 public:
  explicit RtPlayer(std::uint16_t port) : socket(port, "/realtime") {}

  void send(const rt::Request& request) { socket.send(rt::encodeRequest(request)); }

  // The next report, or nothing when the connection ended or nothing came in time.
  std::optional<rt::Report> next() {
    auto text = socket.receive();
    if (!text) return std::nullopt;
    auto report = rt::decodeReport(*text);
    EXPECT_TRUE(report) << "undecodable report: " << *text;
    return report;
  }

  // The next report, which must be a T.
  template <class T>
  T expect() {
    auto report = next();
    if (!report) {
      ADD_FAILURE() << "no report came";
      return T{};
    }
    if (auto* t = std::get_if<T>(&*report)) return *t;
    ADD_FAILURE() << "another report came: " << rt::encodeReport(*report);
    return T{};
  }

  std::string errorCode() { return expect<rt::ErrorReport>().error.code; }

  void authenticate(const std::string& userId, const std::string& token,
                    const std::string& version = kAppVersion) {
    this->userId = userId;
    send(rt::Authenticate{userId, token, kAppId, version});
  }

  WsTestClient socket;
  std::string userId;
};

}  // namespace vn::test
