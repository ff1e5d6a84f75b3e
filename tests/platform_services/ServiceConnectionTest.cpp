/*
 * Checks how an HTTP result becomes either a success or a backend error. ErrorOf looks at the
 * transport error, status and body, and keeps a code only if the body carries one in the service's
 * error form; the other failures become kTransportError. Decoding wraps a pair of callbacks and
 * sends a body it cannot read to the failure one.
 */
#include <gtest/gtest.h>

#include "platform/services/http/ServiceConnection.h"
#include "protocol/BackendMessages.h"

namespace vn {
namespace {

TEST(ServiceConnectionTest, OnlyTheServicesOwnErrorAnswersKeepTheirCode) {
  struct Case {
    const char* what;
    net::HttpResult result;
    std::optional<std::string> code;  // nothing: a success
  };
  const Case cases[] = {
      {"success", {"", 200, R"({"playFabId":"A"})"}, std::nullopt},
      {"refused",
       {"", 401, R"({"error":{"code":"not_logged_in","message":"Log in."}})"},
       "not_logged_in"},
      {"no connection", {"Couldn't connect to server", 0, ""}, std::string(kTransportError)},
      {"a proxy's page", {"", 502, "<html>Bad Gateway</html>"}, std::string(kTransportError)},
      {"error without code",
       {"", 500, R"({"error":{"message":"x"}})"},
       std::string(kTransportError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto error = ServiceConnection::ErrorOf(c.result);
    // Presence is compared first, as both optionals are dereferenced below.
    ASSERT_EQ(error.has_value(), c.code.has_value());
    if (!error) continue;
    EXPECT_EQ(error->code, *c.code);
    EXPECT_FALSE(error->message.empty()) << "every failure has a message to show";
  }
}

TEST(ServiceConnectionTest, AnAnswerThatDoesNotDecodeIsAFailureNotASuccess) {
  // The fourth body has a number for the id; the last has a proper id but lacks the rest of a
  // login answer.
  for (const char* body : {"", "not json", "[]", R"({"playFabId":7})", R"({"playFabId":"A"})"}) {
    SCOPED_TRACE(body);
    int successes = 0;
    std::string code;
    auto decode = ServiceConnection::Decoding<protocol::backend::LoginResult>(
        [&](const protocol::backend::LoginResult&) { ++successes; },
        [&](const BackendError& e) { code = e.code; });
    decode(body);
    EXPECT_EQ(successes, 0) << "none of them is a whole login answer";
    EXPECT_EQ(code, kTransportError);
  }
}

}  // namespace
}  // namespace vn
