// A real server on a loopback port with a temporary data directory, and a world on the
// virtual clock whose frames deliver the clients' answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/engine/World.h"
#include "platform/services/BackendClient.h"
#include "services/app/EmbeddedServer.h"
#include "tests/support/TempDir.h"

namespace vn::test {

// What one call answered: its value or its error, and how many answers came.
template <class T>
struct Answer {
  std::optional<T> value;
  std::optional<BackendError> error;
  int calls = 0;

  std::function<void(const T&)> onSuccess() {
    return [this](const T& v) {
      value = v;
      ++calls;
    };
  }
  ErrorCallback onFailure() {
    return [this](const BackendError& e) {
      error = e;
      ++calls;
    };
  }
  bool done() const { return calls > 0; }
  // The error code; empty for a success.
  std::string code() const { return error ? error->code : std::string(); }
};

struct Done {};
struct DoneAnswer : Answer<Done> {
  DoneCallback onDone() {
    return [this] {
      value = Done{};
      ++calls;
    };
  }
};

class ServiceTest : public ::testing::Test {
 protected:
  // Real time a test waits for an answer; the server hashes passwords, which is slow in
  // sanitizer builds.
  static constexpr std::chrono::seconds kAnswerDeadline{30};

  void SetUp() override {
    dirOwner_ = std::make_unique<test::TempDir>("vn-client-test");
    dir_ = dirOwner_->path();
    server_ = std::make_unique<server::EmbeddedServer>(
        server::EmbeddedServerOptions{.dataDir = dir_, .threads = 2});
    auto error = server_->start();
    ASSERT_FALSE(error) << error->message;
  }
  void TearDown() override {
    server_.reset();
    dirOwner_.reset();
  }

  std::string backendUrl() const { return server_->url() + "/backend"; }
  std::string socialUrl() const { return server_->url() + "/social"; }

  // Runs frames until `done` holds; false when the deadline passed first.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      world.Step(World::kVirtualFrameSeconds);
      std::this_thread::yield();
    }
    return true;
  }
  template <class A>
  A& Wait(A& answer) {
    EXPECT_TRUE(PumpUntil([&] { return answer.done(); })) << "no answer before the deadline";
    return answer;
  }

  std::unique_ptr<test::TempDir> dirOwner_;
  std::filesystem::path dir_;
  std::unique_ptr<server::EmbeddedServer> server_;
  VirtualClock clock;
  World world{&clock};
};

}  // namespace vn::test
