// A real server on a temporary data directory with a clock the test moves, and a JSON
// client for its operations.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestClient.h"
#include "protocol/SocialMessages.h"
#include "services/app/EmbeddedServer.h"

namespace vn::server::test {

// Turns each exchange with the server into a status and a parsed body, so that tests compare
// values and not text. post() serialises its JSON and passes it to postRaw(), which also takes
// text that is not JSON; postFrom() writes its HTTP request by hand, and the account helpers build
// on post(). An exchange without a reply leaves status 0, and a body that does not parse becomes a
// discarded value instead of an exception, which code() reads as an empty code. The request
// helpers ask the current server for its port, so startServer() must have run before them.
struct JsonReply {
  int status = 0;
  nlohmann::json body;
  std::string code() const {
    return body.is_object() && body.contains("error") ? body["error"].value("code", "") : "";
  }
};

class BackendFixture : public ::testing::Test {
 protected:
  void SetUp() override { startServer(); }

  void startServer(int loginAttemptsPerMinute = 120) {
    // Ends the old server before the next is built on the same directory; the assignment below
    // alone would construct the new one while the old still existed. Accounts and clock time carry
    // over, as dir and clock belong to the fixture.
    server.reset();
    EmbeddedServerOptions options{.dataDir = dir.path(), .threads = 2, .clock = clock};
    options.loginAttemptsPerAddressPerMinute = loginAttemptsPerMinute;
    server = std::make_unique<EmbeddedServer>(options);
    auto error = server->start();
    // A fatal failure returns only from startServer(): under SetUp() it keeps the test body from
    // running, but a body that calls it goes on.
    ASSERT_FALSE(error) << error->message;
  }

  JsonReply post(const std::string& path, const nlohmann::json& body,
                 const std::string& ticket = {}) {
    return postRaw(path, body.dump(), ticket);
  }

  JsonReply postRaw(const std::string& path, const std::string& body,
                    const std::string& ticket = {}) {
    auto reply = request(server->port(), http::verb::post, path, body, ticket);
    if (!reply) return {};
    return {reply->status, nlohmann::json::parse(reply->body, nullptr, false)};
  }

  // As post(), from another client address of 127.0.0.0/8.
  JsonReply postFrom(const std::string& from, const std::string& path,
                     const nlohmann::json& body) {
    const std::string text = body.dump();
    const auto result = rawExchange(
        server->port(),
        "POST " + path + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n" +
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
            "\r\n\r\n" + text,
        from);
    const auto bodyAt = result.received.find("\r\n\r\n");
    if (bodyAt == std::string::npos) return {};
    return {statusOf(result.received),
            nlohmann::json::parse(result.received.substr(bodyAt + 4), nullptr, false)};
  }

  JsonReply get(const std::string& target) {
    auto reply = request(server->port(), http::verb::get, target);
    if (!reply) return {};
    return {reply->status, nlohmann::json::parse(reply->body, nullptr, false)};
  }

  // A new guest account; returns {playFabId, sessionTicket}.
  std::pair<std::string, std::string> guest(const std::string& customId) {
    auto r = post("/backend/LoginWithCustomId",
                  {{"titleId", "A1B2C"}, {"customId", customId}, {"createAccount", true}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return {r.body.value("playFabId", ""), r.body.value("sessionTicket", "")};
  }

  // With a ticket alone this reads the caller's own records; with another account's playFabId,
  // what that account shows to others.
  nlohmann::json userData(const std::string& ticket, const std::string& playFabId = {}) {
    auto r = post("/backend/GetUserData", {{"playFabId", playFabId}}, ticket);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["data"];
  }

  // An access token of the social stand-in for one of its people.
  std::string socialToken(const std::string& personId) {
    auto r = post("/social/login",
                  {{"userId", personId},
                   {"password", std::string(vn::protocol::social::seededPassword(personId))},
                   {"permissions", {"public_profile", "email"}}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body.value("accessToken", "");
  }

  // Members are destroyed in reverse order, so the server goes first, while its clock and
  // directory object still exist.
  TempDir dir;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::unique_ptr<EmbeddedServer> server;
};

}  // namespace vn::server::test
