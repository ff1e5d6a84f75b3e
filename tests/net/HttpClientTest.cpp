/*
 * Drives HttpClient against a real TestServer on the loopback interface and checks both ends of an
 * exchange: what the server recorded and what the callback received. A test starts a request with
 * a callback, then calls Poll() on the test thread until that callback has stored its HttpResult.
 * The server works on its own thread meanwhile, so tests read its side through Requests(), which
 * returns a copy taken under a lock. Handlers that return nullopt keep a request open, which lets
 * the tests observe polling, cancelling and destruction while an answer is outstanding.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestServer.h"
#include "platform/net/HttpClient.h"

namespace vn::net::test {
namespace {

// gtest builds a new fixture for each test, so recorded requests and pending callbacks do not
// carry over. Members are destroyed in reverse order, which ends the client before the server it
// talks to.
class HttpClientTest : public ::testing::Test {
 protected:
  // Issues through `start` and polls until its callback ran.
  HttpResult Await(const std::function<RequestHandle(HttpCallback)>& start) {
    std::optional<HttpResult> result;
    start([&](HttpResult r) { result = std::move(r); });
    // An EXPECT, because the ASSERT macros can only be used in functions returning void. If the
    // limit passes, the caller gets the placeholder below and goes on to its own checks.
    EXPECT_TRUE(PollUntil([&] { client_.Poll(); }, [&] { return result.has_value(); }));
    return result.value_or(HttpResult{"never finished", 0, {}});
  }

  TestServer server_;
  HttpClient client_;
};

TEST_F(HttpClientTest, FormPostSendsTheEncodedBodyBytes) {
  struct Case {
    FormFields fields;
    std::string body;
  };
  // In the first case the space becomes %20 rather than a plus sign, the plus becomes %2B, and é
  // is escaped as its two UTF-8 bytes, %C3%A9. The second keeps - . _ ~ as they are and still
  // writes "c=" for an empty value. No fields at all give an empty body.
  const Case cases[] = {
      {{{"Request", R"({"methodName":"GetBalance","PlayerID":"a b&c=d+é"})"}},
       "Request=%7B%22methodName%22%3A%22GetBalance%22%2C%22PlayerID%22%3A%22a%20b%26c%3Dd%2B"
       "%C3%A9%22%7D"},
      {{{"a", "1"}, {"b", "-._~"}, {"c", ""}}, "a=1&b=-._~&c="},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(HttpClient::EncodeForm(c.fields), c.body);
    HttpResult result = Await([&](HttpCallback done) {
      return client_.PostForm(server_.HttpUrl("/wallet"), c.fields, std::move(done));
    });
    EXPECT_TRUE(result.Ok()) << result.ErrorText();
    // The server records a request before answering it, so once the callback has run the newest
    // entry is this one. It is copied because Requests() returns a temporary, and it is not const
    // because operator[] on the header map needs that.
    RecordedRequest sent = server_.Requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/wallet");
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.headers["content-type"], "application/x-www-form-urlencoded");
    // count() tests for absence; operator[] would insert an empty entry and could not tell a
    // missing header from an empty one.
    EXPECT_EQ(sent.headers.count("expect"), 0u);
    EXPECT_EQ(result.body, c.body);  // the default handler echoes
  }
}

TEST_F(HttpClientTest, JsonPostCarriesItsHeaders) {
  RequestOptions options;
  options.headers = {{"X-Session-Ticket", "t-123"}};
  HttpResult result = Await([&](HttpCallback done) {
    return client_.PostJson(server_.HttpUrl("/backend/login"), R"({"a":[1,2]})", std::move(done),
                            options);
  });
  EXPECT_EQ(result.status, 200);
  RecordedRequest sent = server_.Requests().back();
  EXPECT_EQ(sent.body, R"({"a":[1,2]})");
  EXPECT_EQ(sent.headers["content-type"], "application/json");
  // The server folds header names to lower case, so the name set above as X-Session-Ticket is
  // looked up this way.
  EXPECT_EQ(sent.headers["x-session-ticket"], "t-123");
}

TEST_F(HttpClientTest, GetReturnsBinaryBodies) {
  std::string picture;
  // 16384 bytes holding each byte value 64 times. The zero bytes would expose a body cut off at a
  // terminator, and the values above 127 a text conversion.
  for (int i = 0; i < 256 * 64; ++i) picture.push_back(static_cast<char>(i % 256));
  // Runs on the server thread and refers to picture, which is not changed after this point.
  server_.SetHandler([&](const RecordedRequest&) {
    return TestResponse{200, picture, "image/png"};
  });
  HttpResult result = Await([&](HttpCallback done) {
    return client_.Get(server_.HttpUrl("/social/picture/1"), std::move(done));
  });
  EXPECT_TRUE(result.Ok());
  EXPECT_EQ(result.body, picture);
  EXPECT_EQ(server_.Requests().back().method, "GET");
}

TEST_F(HttpClientTest, FailuresAreReportedAsSuch) {
  // The return type is spelled out because a lambda cannot deduce one type from both TestResponse
  // and nullopt.
  server_.SetHandler([](const RecordedRequest& r) -> std::optional<TestResponse> {
    if (r.target == "/missing") return TestResponse{404, "no such thing"};
    if (r.target == "/broken") return TestResponse{500, "oops"};
    if (r.target == "/big") return TestResponse{200, std::string(5000, 'x')};
    return std::nullopt;  // held: never answers within the test
  });
  RequestOptions shortLimit;
  // Far below the 10 seconds for which the server holds an answer, so the client's own limit has
  // to end the request.
  shortLimit.timeout = std::chrono::milliseconds(50);
  RequestOptions smallBody;
  smallBody.maxResponseBytes = 4096;
  const std::string closed = "http://127.0.0.1:" + std::to_string(TestServer::ClosedPort());

  struct Case {
    std::string name;
    std::string url;
    RequestOptions options;
    long status;
    bool transportError;
    std::string errorPart;
  };
  // Status is 0 wherever the client gives up, even for /big, where the server did send 200 but its
  // 5000 bytes exceed the limit of 4096. "onnect" matches the word with or without a capital, and
  // the empty part in the last case is found in any text, so only the kind of failure is checked
  // there.
  const Case cases[] = {
      {"http 404", server_.HttpUrl("/missing"), {}, 404, false, "404"},
      {"http 500", server_.HttpUrl("/broken"), {}, 500, false, "500"},
      {"closed port", closed + "/wallet", {}, 0, true, "onnect"},
      {"empty url", "", {}, 0, true, "no URL"},
      {"time limit", server_.HttpUrl("/held"), shortLimit, 0, true, "timed out"},
      {"body too large", server_.HttpUrl("/big"), smallBody, 0, true, "larger than 4096"},
      {"not http", "file:///etc/passwd", {}, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResult result = Await([&](HttpCallback done) {
      return client_.PostForm(c.url, {{"Request", "{}"}}, std::move(done), c.options);
    });
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.IsTransportError(), c.transportError);
    // Each case fails, so exactly one of the two kinds must apply.
    EXPECT_EQ(result.IsHttpError(), !c.transportError);
    EXPECT_NE(result.ErrorText().find(c.errorPart), std::string::npos) << result.ErrorText();
    // A transport error never comes with a partial body.
    EXPECT_TRUE(result.transportError.empty() || result.body.empty());
  }
}

TEST_F(HttpClientTest, PollNeverWaitsForAnAnswer) {
  server_.SetHandler([](const RecordedRequest&) { return std::nullopt; });
  std::optional<HttpResult> result;
  client_.Get(server_.HttpUrl("/held"), [&](HttpResult r) { result = std::move(r); });
  // Were Poll() to wait for the answer, the first call would not return before the server
  // gives up holding it, and the answer would be there.
  ASSERT_TRUE(PollUntil([&] { client_.Poll(); }, [&] { return server_.Requests().size() == 1; }));
  // The request has reached the server by now and is being held, so these calls run while an
  // answer is truly outstanding.
  for (int i = 0; i < 1000; ++i) client_.Poll();
  EXPECT_FALSE(result.has_value());
  server_.ReleaseHeld();
  ASSERT_TRUE(PollUntil([&] { client_.Poll(); }, [&] { return result.has_value(); }));
  EXPECT_EQ(result->body, "released");
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBack) {
  server_.SetHandler([](const RecordedRequest& r) -> std::optional<TestResponse> {
    if (r.target == "/held") return std::nullopt;
    return TestResponse{200, "ok"};
  });
  // Shared by both cancelled callbacks: either one running would set it.
  bool cancelledRan = false;
  RequestHandle held =
      client_.Get(server_.HttpUrl("/held"), [&](HttpResult) { cancelledRan = true; });
  ASSERT_TRUE(PollUntil([&] { client_.Poll(); }, [&] { return server_.Requests().size() == 1; }));
  // Its failure is already known, but waits for the next Poll() to be delivered.
  RequestHandle failing = client_.Get("", [&](HttpResult) { cancelledRan = true; });
  // Cancel() answers true only for a request that is still pending, so repeating it with the same
  // handle or passing a default-made handle answers false.
  EXPECT_TRUE(client_.Cancel(held));
  EXPECT_TRUE(client_.Cancel(failing));
  EXPECT_FALSE(client_.Cancel(held));
  EXPECT_FALSE(client_.Cancel(RequestHandle{}));
  server_.ReleaseHeld();

  // Completing another request keeps Poll() running after the release, which gives a wrongly kept
  // callback the chance to fire before the flag is checked.
  HttpResult next = Await(
      [&](HttpCallback done) { return client_.Get(server_.HttpUrl("/next"), std::move(done)); });
  EXPECT_EQ(next.body, "ok");
  EXPECT_FALSE(cancelledRan);
  EXPECT_EQ(client_.PendingCount(), 0u);
}

TEST_F(HttpClientTest, CallbacksMayStartAndCancelRequests) {
  server_.SetHandler([](const RecordedRequest& r) -> std::optional<TestResponse> {
    if (r.target == "/held-back") return std::nullopt;
    return TestResponse{200, "ok"};
  });
  std::vector<std::string> order;
  // Declared ahead of the first request so that its callback can refer to it. It is assigned
  // before the first Poll(), so the callback finds the real handle.
  RequestHandle second;
  client_.Get(server_.HttpUrl("/first"), [&](HttpResult r) {
    order.push_back("first " + std::to_string(r.status));
    client_.Cancel(second);
    client_.Get(server_.HttpUrl("/third"),
                [&](HttpResult t) { order.push_back("third " + std::to_string(t.status)); });
  });
  second =
      client_.Get(server_.HttpUrl("/held-back"), [&](HttpResult) { order.push_back("second"); });
  // The first callback adds one entry and the request started inside it adds the other. Had the
  // cancelled request called back, its "second" would show up in the comparison below.
  ASSERT_TRUE(PollUntil([&] { client_.Poll(); }, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first 200", "third 200"}));
}

TEST(HttpClientLifetime, DestroyingTheClientDropsRequestsInFlight) {
  TestServer server;
  server.SetHandler([](const RecordedRequest&) { return std::nullopt; });
  bool ran = false;
  {
    // The inner scope ends the client while the server still holds its request. The flag lives
    // outside, so a late callback would still have a valid place to write.
    HttpClient client;
    client.PostForm(server.HttpUrl("/held"), {{"Request", "{}"}}, [&](HttpResult) { ran = true; });
    ASSERT_TRUE(PollUntil([&] { client.Poll(); }, [&] { return server.Requests().size() == 1; }));
    // Adds a failure that has not been delivered yet, so destruction has to drop both a waiting
    // request and a finished one.
    client.Get("", [&](HttpResult) { ran = true; });
  }
  server.ReleaseHeld();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vn::net::test
