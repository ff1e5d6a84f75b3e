/*
 * Runs the wallet client against a small HTTP server on the same machine and checks the text that
 * goes out, what the callback receives and what is logged. Requests leave through an HTTP client
 * that the tests poll in a loop until a callback has run or nothing is pending. The prepared reply
 * is shared by the test and the server's handler, so both touch it under a mutex, and it must be
 * set before the request it is meant to answer.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/net/TestServer.h"
#include "wallet/WalletClient.h"

namespace vn::wallet {
namespace {

using net::test::PollUntil;
using net::test::RecordedRequest;
using net::test::TestResponse;
using net::test::TestServer;

// The "Request" field's text as the service receives it.
std::string RequestText(const RecordedRequest& request) {
  const std::string prefix = "Request=";
  // The search is anchored at position 0, so the field must come first in the body. Anything else
  // gives a marker with the whole body, which fails the caller's comparison and shows what was
  // sent.
  if (request.body.rfind(prefix, 0) != 0) return "<no Request field: " + request.body + ">";
  std::string escaped = request.body.substr(prefix.size());
  int length = 0;
  // Curl turns %XX back into bytes but leaves a plus sign alone, so spaces in the expected texts
  // must travel as %20. The length comes back separately because the text may contain zero bytes,
  // and the buffer must be returned through curl_free.
  char* raw =
      curl_easy_unescape(nullptr, escaped.data(), static_cast<int>(escaped.size()), &length);
  std::string text(raw, static_cast<std::size_t>(length));
  curl_free(raw);
  return text;
}

class WalletClientTest : public ::testing::Test {
 protected:
  WalletClientTest() {
    server_.SetHandler([this](const RecordedRequest&) -> std::optional<TestResponse> {
      std::lock_guard lock(replyMutex_);
      return reply_;
    });
  }
  void Reply(TestResponse reply) {
    std::lock_guard lock(replyMutex_);
    reply_ = std::move(reply);
  }
  bool PollFor(const std::function<bool()>& done) {
    return PollUntil([&] { http_.Poll(); }, done);
  }

  TestServer server_;
  net::HttpClient http_;
  std::vector<std::string> log_;
  // Members are built in declaration order, so this one has to stay below the server and the HTTP
  // client it is given.
  WalletClient wallet_{http_,
                       {server_.HttpUrl("/wallet"), server_.HttpUrl("/wallet/betting")},
                       [this](std::string_view line) { log_.emplace_back(line); }};
  std::mutex replyMutex_;
  TestResponse reply_{200, R"({"status":0})", "application/json"};
};

// The whole text is compared, spaces included: some requests have a space after a comma and others
// do not. T_ID stands unquoted for the round list and the join but quoted for TouramentRoomCreate.
TEST_F(WalletClientTest, EveryRequestIsSentByteForByte) {
  // The quote and the backslash must both arrive escaped: p"1\x becomes p\"1\\x inside the JSON
  // text.
  const std::string id = R"(p"1\x)";
  const std::string name = "Ann \"Q\" \\ II\n";
  const ExchangeOwner always = ExchangeOwner::Forever();
  struct Case {
    std::string name;
    std::function<bool(bool& done)> send;
    std::string target;
    std::string text;
  };
  // The operations have different reply types, so the callback takes its argument as auto. It
  // keeps a reference to done, which therefore has to live until the exchange is over.
  auto flag = [](bool& done) { return [&done](const auto&) { done = true; }; };
  const Case cases[] = {
      {"CreateNewUser",
       [&](bool& d) {
         // The starting cash of 15000 in the expected text is not an argument here; the client
         // adds it.
         return wallet_.SaveUserToDatabase(id, name, "true", "fb-77", always, flag(d));
       },
       "/wallet",
       R"({"methodName":"CreateNewUser","PlayerID":"p\"1\\x", "Name":"Ann \"Q\" \\ II\n", "Cash":"15000", "Is_Social":"true", "SocialID":"fb-77"})"},
      {"GetBalance", [&](bool& d) { return wallet_.GetWalletBalance(id, always, flag(d)); },
       "/wallet", R"({"methodName":"GetBalance","PlayerID":"p\"1\\x"})"},
      {"UpdateBalance match",
       [&](bool& d) { return wallet_.UpdateBalance(id, "2400", always, flag(d)); }, "/wallet",
       R"({"methodName":"UpdateBalance","PlayerID":"p\"1\\x","coinvalue":"2400", "ispg":"0"})"},
      {"UpdateBalance top-up",
       [&](bool& d) { return wallet_.getPaymentUrl(id, "500", always, flag(d)); }, "/wallet",
       R"({"methodName":"UpdateBalance","PlayerID":"p\"1\\x", "coinvalue":"500", "ispg":"1"})"},
      {"DeductWallet", [&](bool& d) { return wallet_.DeductBalance(id, "1000", always, flag(d)); },
       "/wallet", R"({"methodName":"DeductWallet","PlayerID":"p\"1\\x","Amount":"1000"})"},
      {"WithdrawalRequest",
       [&](bool& d) { return wallet_.SendWithdrawalRequest(id, R"(12","x":"1)", always, flag(d)); },
       "/wallet",
       R"({"methodName":"WithdrawalRequest","PlayerID":"p\"1\\x","Amount":"12\",\"x\":\"1"})"},
      {"WinnerPercentage", [&](bool& d) { return wallet_.getPrizeListData(always, flag(d)); },
       "/wallet", R"({"methodName":"WinnerPercentage"})"},
      {"BettingList", [&](bool& d) { return wallet_.GetBettingList(always, flag(d)); },
       "/wallet/betting", R"({"methodName":"BettingList"})"},
      {"TournamentDetails", [&](bool& d) { return wallet_.GetTournamentList(id, always, flag(d)); },
       "/wallet", R"({"methodName":"TournamentDetails", "PlayerID":"p\"1\\x"})"},
      {"TournamentRoundDetails", [&](bool& d) { return wallet_.GetRounds("42", always, flag(d)); },
       "/wallet", R"({"methodName":"TournamentRoundDetails", "T_ID":42})"},
      {"Tournamentjoinplayer",
       [&](bool& d) { return wallet_.JoinTournament("42", id, always, flag(d)); }, "/wallet",
       R"({"methodName":"Tournamentjoinplayer", "T_ID":42, "T_joinstr":"p\"1\\x"})"},
      {"TouramentRoomCreate",
       [&](bool& d) { return wallet_.TouramentRoomCreate("42", id, "3", always, flag(d)); },
       "/wallet",
       R"({"methodName":"TouramentRoomCreate", "T_ID":"42", "PlayerID":"p\"1\\x", "RoundNo":"3"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's list grows over all cases, so the count is taken first; exactly one more
    // afterwards means that nothing was sent twice.
    std::size_t before = server_.Requests().size();
    bool done = false;
    ASSERT_TRUE(c.send(done));
    ASSERT_TRUE(PollFor([&] { return done; }));
    std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const RecordedRequest& sent = requests.back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, c.target);
    EXPECT_EQ(RequestText(sent), c.text);
    EXPECT_EQ(sent.headers.at("content-type"), "application/x-www-form-urlencoded");
    // No ticket source is set in this test, so a header outside these four is one the client added
    // without cause.
    for (const auto& [header, value] : sent.headers) {
      EXPECT_TRUE(header == "host" || header == "accept" || header == "content-type" ||
                  header == "content-length")
          << "added header " << header;
    }
  }
  EXPECT_TRUE(log_.empty());
}

// A refusal by the service is still an answer. The status arrives as the text "1" and is read as
// the number 1, so ok() is false, yet the callback runs and gets the message.
TEST_F(WalletClientTest, RepliesReachTheCallbackWhateverTheStatus) {
  Reply({200, R"({"status":"1","message":"Tournament is full"})", "application/json"});
  std::optional<WalletReply> joined;
  ASSERT_TRUE(wallet_.JoinTournament("7", "p1", ExchangeOwner::Forever(),
                                     [&](const WalletReply& r) { joined = r; }));
  ASSERT_TRUE(PollFor([&] { return joined.has_value(); }));
  EXPECT_EQ(joined->status, 1);
  EXPECT_FALSE(joined->ok());
  EXPECT_EQ(joined->message, "Tournament is full");

  Reply({200, R"({"status":0,"Balance":"3100"})", "application/json"});
  std::optional<BalanceReply> balance;
  wallet_.GetWalletBalance("p1", ExchangeOwner::Forever(),
                           [&](const BalanceReply& r) { balance = r; });
  ASSERT_TRUE(PollFor([&] { return balance.has_value(); }));
  EXPECT_TRUE(balance->ok());
  EXPECT_EQ(balance->balance, "3100");
}

// The callback is for a service that answered with a JSON object; what falls short of that is only
// logged. The 500 reply carries a good body, so the HTTP status alone decides there, and the array
// is valid JSON but not an object.
TEST_F(WalletClientTest, FailedExchangesEndWithALogLineAndNoCallback) {
  struct Case {
    std::string name;
    TestResponse reply;
    std::string baseUrl;
  };
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(TestServer::ClosedPort()) + "/wallet";
  const Case cases[] = {
      {"http error", {500, R"({"status":0})"}, server_.HttpUrl("/wallet")},
      {"not json", {200, "<html>oops</html>"}, server_.HttpUrl("/wallet")},
      {"json array", {200, R"([{"status":0}])"}, server_.HttpUrl("/wallet")},
      {"empty endpoint", {200, R"({"status":0})"}, ""},
      {"closed port", {200, R"({"status":0})"}, closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply(c.reply);
    wallet_.SetEndpoints({c.baseUrl, server_.HttpUrl("/wallet/betting")});
    log_.clear();
    std::size_t before = server_.Requests().size();
    bool called = false;
    wallet_.GetWalletBalance("p1", ExchangeOwner::Forever(),
                             [&](const BalanceReply&) { called = true; });
    ASSERT_TRUE(PollFor([&] { return http_.PendingCount() == 0; }));
    EXPECT_FALSE(called);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("GetBalance"), std::string::npos) << log_[0];
    // Only an address that begins with the test server's own can add to its list: /wallet on that
    // server expects 1, while the empty address and the closed port expect 0.
    std::size_t expectedSent = c.baseUrl.find(server_.HttpUrl("")) == 0 ? 1 : 0;
    EXPECT_EQ(server_.Requests().size(), before + expectedSent);
  }
}

// The service knows who is asking only from the backend session ticket in the header.
TEST_F(WalletClientTest, RequestsCarryTheSessionTicketOfTheSignedInPlayer) {
  std::string ticket = "tkt-1_A";
  // The source returns the variable as it is at the time of the call, so assigning ticket in the
  // loop is enough to change the next request's header.
  wallet_.SetSessionTicketSource([&] { return ticket; });
  const std::string expectedText = R"({"methodName":"GetBalance","PlayerID":"p1"})";
  for (const std::string current : {"tkt-1_A", "tkt-2_B", ""}) {
    SCOPED_TRACE(current);
    ticket = current;
    bool done = false;
    wallet_.GetWalletBalance("p1", ExchangeOwner::Forever(),
                             [&](const BalanceReply&) { done = true; });
    ASSERT_TRUE(PollFor([&] { return done; }));
    const RecordedRequest sent = server_.Requests().back();
    EXPECT_EQ(RequestText(sent), expectedText);
    auto header = sent.headers.find("x-session-ticket");
    if (current.empty()) {
      EXPECT_EQ(header, sent.headers.end()) << "a header without a ticket";
    } else {
      ASSERT_NE(header, sent.headers.end());
      EXPECT_EQ(header->second, current);
    }
  }
}

// A service that accepts the connection and never answers ends the exchange as a failed
// request within the limit; it is not sent again.
TEST_F(WalletClientTest, AHungServiceEndsTheExchangeOnceAsFailed) {
  server_.SetHandler([](const RecordedRequest&) -> std::optional<TestResponse> {
    return std::nullopt;  // held: never answered within the test
  });
  wallet_.SetRequestTimeout(std::chrono::milliseconds(300));
  bool called = false;
  wallet_.DeductBalance("p1", "100", ExchangeOwner::Forever(),
                        [&](const WalletReply&) { called = true; });
  ASSERT_TRUE(PollFor([&] { return http_.PendingCount() == 0; }));
  EXPECT_FALSE(called);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("DeductWallet failed"), std::string::npos) << log_[0];
  // A deduction repeated after a timeout could be taken twice, so the server must have seen it
  // just once.
  EXPECT_EQ(server_.Requests().size(), 1u);
  server_.ReleaseHeld();
}

TEST_F(WalletClientTest, RefusedTournamentIdSendsNothing) {
  bool called = false;
  auto mark = [&](const auto&) { called = true; };
  // T_ID is inserted without quotes, so this text would add a member to the request, and 07 is not
  // a valid JSON number. Both calls return false and leave one log line each.
  EXPECT_FALSE(wallet_.GetRounds("3, \"x\":1", ExchangeOwner::Forever(), mark));
  EXPECT_FALSE(wallet_.JoinTournament("07", "p1", ExchangeOwner::Forever(), mark));
  for (int i = 0; i < 100; ++i) http_.Poll();
  EXPECT_FALSE(called);
  EXPECT_EQ(http_.PendingCount(), 0u);
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(log_.size(), 2u);
}

// An owner can be a weak pointer, which lapses with the last shared pointer, or a function that
// answers whether the screen is still there. Both kinds are tried, and both lapse before the
// replies are handled.
TEST_F(WalletClientTest, AbandonedExchangeIsNeverHandled) {
  auto screen = std::make_shared<int>(0);
  bool screenOpen = true;
  int handled = 0;
  auto count = [&](const auto&) { ++handled; };
  wallet_.DeductBalance("p1", "100", ExchangeOwner(std::weak_ptr<const void>(screen)), count);
  wallet_.getPrizeListData(ExchangeOwner([&] { return screenOpen; }), count);
  wallet_.GetBettingList(ExchangeOwner(std::weak_ptr<const void>(screen)), count);
  // The screen closes before any reply is read.
  screen.reset();
  screenOpen = false;
  // The exchanges still run to their end in the HTTP client; it is the delivery of the reply that
  // is skipped, without a log line.
  ASSERT_TRUE(PollFor([&] { return http_.PendingCount() == 0; }));
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(server_.Requests().size(), 3u);  // each was sent once all the same
  EXPECT_TRUE(log_.empty());
}

TEST(WalletClientLifetime, RepliesMayArriveAfterTheClientIsGone) {
  TestServer server;
  server.SetHandler([](const RecordedRequest&) {
    return TestResponse{200, R"({"status":0,"Balance":"5"})", "application/json"};
  });
  net::HttpClient http;
  std::string balance;
  {
    // The client is destroyed at the closing brace, before the polling below, so the pending
    // exchange must not depend on the client object. The HTTP client and balance stand outside the
    // block because both are used afterwards.
    WalletClient wallet(http, {server.HttpUrl("/wallet"), ""}, [](std::string_view) {});
    wallet.GetWalletBalance("p1", ExchangeOwner::Forever(),
                            [&](const BalanceReply& r) { balance = r.balance; });
  }
  ASSERT_TRUE(PollUntil([&] { http.Poll(); }, [&] { return http.PendingCount() == 0; }));
  EXPECT_EQ(balance, "5");
}

}  // namespace
}  // namespace vn::wallet
