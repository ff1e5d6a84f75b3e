// The real vornelle-server program: its `listening` line, /health, and a clean exit on
// SIGTERM and SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "TestClient.h"

namespace vn::server {
namespace {

TEST(ServerProgram, PrintsListeningServesHealthAndStopsCleanlyOnSignal) {
  for (int sig : {SIGTERM, SIGINT}) {
    test::TempDir dir;
    test::ServerProcess server(dir.path());
    ASSERT_NE(server.port(), 0) << "first line: " << server.firstLine();
    EXPECT_EQ(server.firstLine(), "listening 127.0.0.1:" + std::to_string(server.port()) + "\n");

    auto reply = test::request(server.port(), test::http::verb::get, "/health");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);

    server.signal(sig);
    EXPECT_EQ(server.waitForExit(), 0) << "signal " << sig;
    EXPECT_EQ(server.firstLine().find('\n'), server.firstLine().size() - 1)
        << "stdout carries only the listening line";
  }
}

}  // namespace
}  // namespace vn::server

namespace vn::server {
namespace {

using nlohmann::json;

std::optional<json> postJson(test::Connection& c, const std::string& path, const json& body,
                             const std::string& ticket = {}) {
  auto reply = c.send(test::http::verb::post, path, body.dump(), ticket);
  if (!reply || reply->status != 200) return std::nullopt;
  return json::parse(reply->body, nullptr, false);
}

// Writes keep going while the server is killed; after a restart on the same data, every
// write that was answered is there (a later, unanswered one may be there too).
TEST(ServerProgram, KillDuringWritesLosesNoAcknowledgedWrite) {
  test::TempDir dir;
  const json login = {{"titleId", "A1B2C"}, {"customId", "kill-device"}, {"createAccount", true}};
  constexpr int kKeys = 40;
  std::vector<int> lastAcked(kKeys, -1);
  std::string playFabId;
  {
    test::ServerProcess server(dir.path());
    ASSERT_NE(server.port(), 0);
    test::Connection c(server.port());
    auto session = postJson(c, "/backend/LoginWithCustomId", login);
    ASSERT_TRUE(session);
    playFabId = (*session)["playFabId"];
    const std::string ticket = (*session)["sessionTicket"];

    std::mutex mutex;
    std::condition_variable progressed;
    int acked = 0;
    std::thread writer([&] {
      test::Connection w(server.port());
      for (int i = 0;; ++i) {
        const int key = i % kKeys;
        auto r = postJson(
            w, "/backend/UpdateUserData",
            {{"data",
              {{"K" + std::to_string(key), std::to_string(i)}, {"Last", std::to_string(i)}}}},
            ticket);
        if (!r) break;  // the server is gone
        std::lock_guard lock(mutex);
        lastAcked[key] = i;
        ++acked;
        progressed.notify_all();
      }
    });
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(
          progressed.wait_for(lock, std::chrono::seconds(60), [&] { return acked >= 200; }));
    }
    server.signal(SIGKILL);
    writer.join();
    EXPECT_EQ(server.waitForExit(), 128 + SIGKILL);
  }

  test::ServerProcess restarted(dir.path());
  ASSERT_NE(restarted.port(), 0);
  test::Connection c(restarted.port());
  auto session = postJson(c, "/backend/LoginWithCustomId", login);
  ASSERT_TRUE(session);
  EXPECT_EQ((*session)["playFabId"], playFabId);
  auto data =
      postJson(c, "/backend/GetUserData", {{"playFabId", playFabId}}, (*session)["sessionTicket"]);
  ASSERT_TRUE(data);
  for (int key = 0; key < kKeys; ++key) {
    const auto& record = (*data)["data"]["K" + std::to_string(key)];
    ASSERT_TRUE(record.is_object()) << key;
    EXPECT_GE(std::stoi(record["value"].get<std::string>()), lastAcked[key]) << key;
  }
}

}  // namespace
}  // namespace vn::server
