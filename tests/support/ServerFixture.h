// A real server on a loopback port for service tests, with tokens signed under the
// server's own secret as the backend signs them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "services/app/EmbeddedServer.h"
#include "services/common/Clock.h"
#include "services/common/Config.h"
#include "services/common/TokenSigner.h"
#include "tests/support/TempDir.h"

namespace vn::test {

inline constexpr const char* kAppId = "vornelle-test-app";
inline constexpr const char* kAppVersion = "1.4";

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dirOwner_ = std::make_unique<TempDir>("vn-service-test");
    dir_ = dirOwner_->path();
    auto secret = server::loadOrCreateSecret(dir_);
    ASSERT_TRUE(secret);
    secret_ = secret.value();
    server::EmbeddedServerOptions options{dir_};
    options.clock = serverClock_;
    server_ = std::make_unique<server::EmbeddedServer>(options);
    ASSERT_FALSE(server_->start());
  }
  void TearDown() override {
    server_.reset();
    dirOwner_.reset();
  }

  std::uint16_t port() const { return server_->port(); }

  std::string token(const std::string& userId, const std::string& appId = kAppId,
                    std::int64_t lifetime = 3600, const char* purpose = "realtime") const {
    server::TokenSigner signer(secret_, purpose);
    return signer.sign({userId, appId, server::SystemClock().nowSeconds() + lifetime});
  }

  // The server's clock, when a fixture sets one before SetUp; the system clock otherwise.
  std::shared_ptr<const server::Clock> serverClock_;
  std::unique_ptr<TempDir> dirOwner_;
  std::filesystem::path dir_;
  server::ServerSecret secret_{};
  std::unique_ptr<server::EmbeddedServer> server_;
};

}  // namespace vn::test
