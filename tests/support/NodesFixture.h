// Several real servers on loopback ports that share one private Redis (and one server
// secret), as nodes of one deployment; tokens signed as the backend signs them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/app/EmbeddedServer.h"
#include "services/common/Clock.h"
#include "services/common/Config.h"
#include "services/common/TokenSigner.h"
#include "tests/support/RedisServer.h"
#include "tests/support/TempDir.h"

namespace vn::test {

class NodesFixture : public ::testing::Test {
 protected:
  static constexpr int kNodes = 2;

  void SetUp() override {
    std::string error;
    redis_ = RedisServer::Start(&error);
    ASSERT_NE(redis_, nullptr) << error;
    dir_ = std::make_unique<TempDir>("vn-nodes-test");
    for (int i = 0; i < kNodes; ++i) {
      const auto data = dir_->path() / ("node-" + std::to_string(i));
      std::filesystem::create_directories(data);
      if (i == 0) {
        auto secret = server::loadOrCreateSecret(data);
        ASSERT_TRUE(secret);
        secret_ = secret.value();
      } else {
        // Every node checks the others' tokens and tickets: one secret, copied.
        std::filesystem::copy_file(dir_->path() / "node-0" / server::kSecretFileName,
                                   data / server::kSecretFileName);
      }
      nodes_.push_back(std::make_unique<server::EmbeddedServer>(server::EmbeddedServerOptions{
          .dataDir = data, .clock = serverClock_, .redis = redis_->url()}));
      ASSERT_FALSE(nodes_.back()->start());
    }
  }
  void TearDown() override {
    nodes_.clear();
    dir_.reset();
    redis_.reset();
  }

  // Every node's clock, when a fixture sets one before SetUp; the system clock otherwise.
  std::shared_ptr<const server::Clock> serverClock_;

  std::uint16_t port(int node) const { return nodes_.at(node)->port(); }
  std::string wsUrl(int node) const { return "ws://127.0.0.1:" + std::to_string(port(node)); }

  std::string token(const std::string& userId, const std::string& appId) const {
    server::TokenSigner signer(secret_, server::kRealtimeTokenPurpose);
    return signer.sign({userId, appId, server::SystemClock().nowSeconds() + 3600});
  }

  std::unique_ptr<RedisServer> redis_;
  std::unique_ptr<TempDir> dir_;
  server::ServerSecret secret_{};
  std::vector<std::unique_ptr<server::EmbeddedServer>> nodes_;
};

}  // namespace vn::test
