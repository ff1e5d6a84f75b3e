// The real vornelle-server program: its `listening` line, /health, and a clean exit on
// SIGTERM and SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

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
