// The backend over a real socket: logins, session tickets, user data, display names,
// friends and realtime tokens, with their error answers; a refused request writes nothing.
#include <SQLiteCpp/SQLiteCpp.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <thread>
#include <vector>

#include "BackendFixture.h"
#include "services/backend/Schema.h"
#include "services/common/Config.h"
#include "services/common/Limits.h"
#include "services/common/TokenSigner.h"

namespace vn::server::test {
namespace {

using nlohmann::json;

// Each test gets its own server and data directory, makes the accounts it needs through guest() or
// the login operations, and compares the status and error code of each kind of answer. Tables of
// cases run in order against one server, so a row may depend on what an earlier row wrote.
// Expiries and waiting times are passed by moving the fixture's clock, not by sleeping. Some tests
// also open the server's database file beside it, either to read rows directly or to hold an
// exclusive lock that stalls logins until the test lets them go on.
class BackendTest : public BackendFixture {};

TEST_F(BackendTest, GuestLoginCreatesTheAccountOnceAndFindsItAgain) {
  auto first = post("/backend/LoginWithCustomId",
                    {{"titleId", "A1B2C"}, {"customId", "device-1"}, {"createAccount", true}});
  ASSERT_EQ(first.status, 200);
  EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
  EXPECT_EQ(first.body["playFabId"].get<std::string>().size(), 16u);
  EXPECT_GE(first.body["sessionTicket"].get<std::string>().size(), 43u);

  // The same customId finds the same account, but each login hands out a fresh ticket;
  // newlyCreated is what tells the two answers apart.
  auto again = post("/backend/LoginWithCustomId",
                    {{"titleId", "A1B2C"}, {"customId", "device-1"}, {"createAccount", true}});
  ASSERT_EQ(again.status, 200);
  EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
  EXPECT_EQ(again.body["playFabId"], first.body["playFabId"]);
  EXPECT_NE(again.body["sessionTicket"], first.body["sessionTicket"]);

  // With createAccount false an unknown customId is an error, so a mere lookup leaves no account
  // behind.
  auto unknown = post("/backend/LoginWithCustomId",
                      {{"titleId", "A1B2C"}, {"customId", "device-2"}, {"createAccount", false}});
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.code(), "account_not_found");
}

TEST_F(BackendTest, SignedInCallsNeedALiveSessionTicket) {
  auto [id, ticket] = guest("device-ticket");
  struct Case {
    std::string ticket;
    int status;
  };
  // The last row sends the same request with the live ticket, which shows that the 401s above come
  // from the tickets and not from the empty body. The ticket with one character added checks that
  // a matching beginning is not enough.
  const Case cases[] = {
      {"", 401},     {"not-a-ticket", 401}, {ticket + "x", 401}, {std::string(500, 'a'), 401},
      {ticket, 200},
  };
  for (const Case& c : cases) {
    auto r = post("/backend/GetUserData", json::object(), c.ticket);
    EXPECT_EQ(r.status, c.status) << c.ticket.substr(0, 20);
    if (c.status == 401) {
      EXPECT_EQ(r.code(), "not_logged_in");
    }
  }
  // Moves the clock by 86,400 seconds: the ticket that was just accepted is refused once a full
  // day has passed.
  clock->advance(24 * 3600);
  EXPECT_EQ(post("/backend/GetUserData", json::object(), ticket).status, 401);
}

TEST_F(BackendTest, UserDataIsWrittenAsAWholeAndReadByOthersWhenPublic) {
  auto [me, myTicket] = guest("device-data");
  auto [other, otherTicket] = guest("device-other");

  auto w = post("/backend/UpdateUserData",
                {{"data", {{"Coins", "5000"}, {"Chats", ""}, {"PlayerName", "Guest123456"}}},
                 {"permission", "Public"}},
                myTicket);
  ASSERT_EQ(w.status, 200) << w.body.dump();
  const auto version = w.body["dataVersion"].get<std::int64_t>();
  // A separate write, because the permission applies to the whole request: Secret becomes Private
  // while the keys written before stay Public.
  ASSERT_EQ(post("/backend/UpdateUserData",
                 {{"data", {{"Secret", "x"}}}, {"permission", "Private"}}, myTicket)
                .status,
            200);
  // Last writer wins per key; other keys stay.
  auto w2 = post("/backend/UpdateUserData",
                 {{"data", {{"Coins", "4500"}}}, {"keysToRemove", {"Chats"}}}, myTicket);
  ASSERT_EQ(w2.status, 200);
  // Only growth is checked, not a step of one, since the write of Secret lies between the two
  // versions.
  EXPECT_GT(w2.body["dataVersion"].get<std::int64_t>(), version);

  auto mine = userData(myTicket);
  EXPECT_EQ(mine["Coins"]["value"], "4500");
  EXPECT_EQ(mine["PlayerName"]["value"], "Guest123456");
  EXPECT_EQ(mine["PlayerName"]["permission"], "Public");
  EXPECT_FALSE(mine.contains("Chats"));
  EXPECT_TRUE(mine.contains("Secret"));

  // The second write of Coins named no permission, yet the other account still reads the new
  // value: leaving the permission out does not hide a key that was Public.
  auto seen = userData(otherTicket, me);
  EXPECT_EQ(seen["Coins"]["value"], "4500");
  EXPECT_FALSE(seen.contains("Secret"));

  // This id has the form of a real one but belongs to no account, so the answer is 404 and not the
  // 400 of a malformed request.
  auto missing = post("/backend/GetUserData", {{"playFabId", "0123456789ABCDEF"}}, otherTicket);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.code(), "account_not_found");
}

TEST_F(BackendTest, RefusedWritesChangeNothing) {
  auto [me, ticket] = guest("device-refused");
  // Coins = "1" is the marker for the whole test: refused bodies below try to replace it, and the
  // end checks that it still holds.
  ASSERT_EQ(post("/backend/UpdateUserData", {{"data", {{"Coins", "1"}}}}, ticket).status, 200);

  json tooMany = json::object();
  // Makes K0 to K32, 33 keys, one more than the batches of 32 further down that are accepted.
  for (int i = 0; i < 33; ++i) tooMany["K" + std::to_string(i)] = "v";
  std::string deep;
  // Builds 20 nested objects around a 1, closed by 20 braces, so the text is well-formed JSON and
  // is not refused for its syntax.
  for (int i = 0; i < 20; ++i) deep += "{\"a\":";
  deep += "1" + std::string(20, '}');
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  // The bodies are raw text because some could not pass through post(): dump() throws on invalid
  // UTF-8, and "Coins=2" is not JSON at all. The bad key row also carries a valid Coins, so a
  // write that stored the good keys and skipped the bad one would show at the end. In the
  // oversized row the value alone is kHttpBodyMax long, and the JSON around it takes the body over
  // the limit; it answers 413, so its error code is not compared.
  const Case cases[] = {
      {"not json", "Coins=2", 400},
      {"array", "[1,2]", 400},
      {"number value", R"({"data":{"Coins":2}})", 400},
      {"bad key", R"({"data":{"Coins":"2","bad key":"x"}})", 400},
      {"long value", json{{"data", {{"Coins", std::string(10'001, '9')}}}}.dump(), 400},
      {"too many keys", json{{"data", tooMany}}.dump(), 400},
      {"bad permission", R"({"data":{"Coins":"2"},"permission":"Everyone"})", 400},
      {"deep nesting", deep, 400},
      {"invalid utf-8", "{\"data\":{\"Coins\":\"\xff\xfe\"}}", 400},
      {"oversized", json{{"data", {{"Coins", std::string(limits::kHttpBodyMax, '2')}}}}.dump(),
       413},
  };
  for (const Case& c : cases) {
    auto r = postRaw("/backend/UpdateUserData", c.body, ticket);
    EXPECT_EQ(r.status, c.status) << c.what;
    if (c.status == 400) {
      EXPECT_EQ(r.code(), "invalid_request") << c.what;
    }
  }
  // Over the per-account record cap: the whole write is rolled back.
  for (int batch = 0; batch < 8; ++batch) {
    // Coins is already one record. Batches 0 to 6 add 7 * 32 = 224, which makes 225 and is
    // accepted; batch 7, with R224 to R255, would make 257 and is refused as a whole.
    json data = json::object();
    for (int i = 0; i < 32; ++i) data["R" + std::to_string(batch * 32 + i)] = "v";
    auto r = post("/backend/UpdateUserData", {{"data", data}}, ticket);
    EXPECT_EQ(r.status, batch < 7 ? 200 : 400) << batch;
    if (batch == 7) {
      EXPECT_EQ(r.code(), "too_many_records");
    }
  }
  auto data = userData(ticket);
  EXPECT_EQ(data["Coins"]["value"], "1");
  EXPECT_FALSE(data.contains("R255"));
  // The exact count covers the rest of the refused batch: had even one of R224 to R254 stayed,
  // there would be more than 225 records.
  EXPECT_EQ(data.size(), 1u + 7 * 32);
}

TEST_F(BackendTest, EmailRegistrationAndLogin) {
  const json account = {
      {"titleId", "A1B2C"}, {"email", "ada@example.org"}, {"password", "secret6"}};
  auto reg = post("/backend/Register", account);
  ASSERT_EQ(reg.status, 200) << reg.body.dump();
  EXPECT_TRUE(reg.body["newlyCreated"].get<bool>());

  struct Case {
    const char* what;
    json body;
    int status;
    const char* code;
  };
  // The first two rows need the registration above; the second differs from it only in letter
  // case, so addresses are compared without regard to case. The others use an address not yet
  // registered, so each 400 comes from the field at fault. Five characters are too short for a
  // password, while the recovery mail test registers with six.
  const Case registrations[] = {
      {"taken", account, 409, "email_taken"},
      {"taken in other case",
       {{"titleId", "A1B2C"}, {"email", "ADA@example.org"}, {"password", "secret6"}},
       409,
       "email_taken"},
      {"short password",
       {{"titleId", "A1B2C"}, {"email", "bo@example.org"}, {"password", "12345"}},
       400,
       "invalid_request"},
      {"no domain",
       {{"titleId", "A1B2C"}, {"email", "bo@example"}, {"password", "123456"}},
       400,
       "invalid_request"},
      {"missing password",
       {{"titleId", "A1B2C"}, {"email", "bo@example.org"}},
       400,
       "invalid_request"},
  };
  for (const Case& c : registrations) {
    auto r = post("/backend/Register", c.body);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.code(), c.code) << c.what;
  }
  // Repeats the taken row to check the message text as well, which the table leaves out.
  EXPECT_EQ(post("/backend/Register", registrations[0].body).body["error"]["message"],
            "Email address not available.");

  auto login = post("/backend/LoginWithEmail", account);
  ASSERT_EQ(login.status, 200);
  EXPECT_EQ(login.body["playFabId"], reg.body["playFabId"]);
  EXPECT_FALSE(login.body["newlyCreated"].get<bool>());

  // A wrong password and an unknown address must get the same status and code, so that a failed
  // login does not tell which of the two was wrong.
  for (const json& wrong :
       {json{{"titleId", "A1B2C"}, {"email", "ada@example.org"}, {"password", "secret7"}},
        json{{"titleId", "A1B2C"}, {"email", "nobody@example.org"}, {"password", "secret6"}}}) {
    auto r = post("/backend/LoginWithEmail", wrong);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.code(), "invalid_credentials");
  }
}

TEST_F(BackendTest, RepeatedWrongPasswordsLockTheAddressForAWhile) {
  const json good = {
      {"titleId", "A1B2C"}, {"email", "lock@example.org"}, {"password", "right-one"}};
  json bad = good;
  bad["password"] = "wrong-one";
  ASSERT_EQ(post("/backend/Register", good).status, 200);
  // The ten failures are each still answered 401; the wait begins with the attempt after them.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(post("/backend/LoginWithEmail", bad).status, 401) << i;
  // The right password is refused too while the wait lasts, so a 429 says nothing about whether
  // the password was correct.
  auto locked = post("/backend/LoginWithEmail", good);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.code(), "rate_limited");
  // Fifteen minutes is well beyond the 30 seconds that are enough after ten failures in the next
  // test.
  clock->advance(15 * 60);
  EXPECT_EQ(post("/backend/LoginWithEmail", good).status, 200);
}

TEST_F(BackendTest, WrongPasswordsBackOffPerAddressAndNeverLockTheOwnerOut) {
  const json good = {
      {"titleId", "A1B2C"}, {"email", "owner@example.org"}, {"password", "right-one"}};
  json bad = good;
  bad["password"] = "wrong-one";
  ASSERT_EQ(post("/backend/Register", good).status, 200);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(postFrom("127.0.0.2", "/backend/LoginWithEmail", bad).status, 401) << i;
  }
  // The guesser waits, then gets one more try before a wait twice as long; the owner, from
  // elsewhere, logs in throughout.
  EXPECT_EQ(postFrom("127.0.0.2", "/backend/LoginWithEmail", good).status, 429);
  EXPECT_EQ(postFrom("127.0.0.1", "/backend/LoginWithEmail", good).status, 200);
  // The guesser's times, in seconds from the tenth failure: at 30 the first wait is over and a
  // wrong try gets 401, which starts a wait of 60. At 60 only half of it has passed, so the answer
  // is 429. At 90 it is over and the right password works. The refused try at 60 did not lengthen
  // the wait, and the owner's login at 0 did not clear the guesser's count.
  clock->advance(30);
  EXPECT_EQ(postFrom("127.0.0.2", "/backend/LoginWithEmail", bad).status, 401);
  clock->advance(30);
  EXPECT_EQ(postFrom("127.0.0.2", "/backend/LoginWithEmail", bad).status, 429);
  clock->advance(30);
  EXPECT_EQ(postFrom("127.0.0.2", "/backend/LoginWithEmail", good).status, 200);
  EXPECT_EQ(postFrom("127.0.0.1", "/backend/LoginWithEmail", good).status, 200);
}

TEST_F(BackendTest, LoginAttemptsPerAddressAreLimited) {
  // Replaces the server from SetUp() with one that allows three attempts, few enough to use up
  // here.
  startServer(3);
  const json login = {{"titleId", "A1B2C"}, {"customId", "flood"}, {"createAccount", true}};
  // Successful logins count as well: the first creates the account, the next two find it, and the
  // fourth within the same minute is refused.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post("/backend/LoginWithCustomId", login).status, 200);
  auto refused = post("/backend/LoginWithCustomId", login);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.code(), "rate_limited");
  clock->advance(60);
  EXPECT_EQ(post("/backend/LoginWithCustomId", login).status, 200);
}

TEST_F(BackendTest, RecoveryMailGoesToTheOutboxOnlyForKnownAddresses) {
  ASSERT_EQ(post("/backend/Register",
                 {{"titleId", "A1B2C"}, {"email", "mail@example.org"}, {"password", "123456"}})
                .status,
            200);
  auto unknown = post("/backend/SendAccountRecoveryEmail",
                      {{"titleId", "A1B2C"}, {"email", "none@example.org"}});
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.code(), "account_not_found");
  auto sent = post("/backend/SendAccountRecoveryEmail",
                   {{"titleId", "A1B2C"}, {"email", "mail@example.org"}});
  EXPECT_EQ(sent.status, 200);

  // The outbox is read straight from the database file, through a read-only connection opened
  // while the server is still running.
  SQLite::Database db((dir.path() / backend::kDatabaseFileName).string(), SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM mail_outbox WHERE recipient = 'mail@example.org'")
                .getInt(),
            1);
  // One row for the known address and one row in total together prove that the refused request
  // queued nothing.
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM mail_outbox").getInt(), 1);
  // Passwords and tickets are kept only as one-way hashes.
  EXPECT_EQ(
      db.execAndGet("SELECT COUNT(*) FROM email_logins WHERE password_hash LIKE '$argon2id$%'")
          .getInt(),
      1);
}

TEST_F(BackendTest, DisplayNamesAreUniquePerTitle) {
  auto [a, aTicket] = guest("device-name-a");
  auto [b, bTicket] = guest("device-name-b");
  // The account's own id serves as its display name: it differs from account to account, so the
  // name is free.
  auto set = post("/backend/UpdateDisplayName", {{"displayName", a}}, aTicket);
  ASSERT_EQ(set.status, 200);
  EXPECT_EQ(set.body["displayName"], a);

  struct Case {
    std::string name;
    std::string ticket;
    int status;
    const char* code;
  };
  // Should the id hold no letters, this equals the original name and the row still expects the
  // same conflict.
  std::string lower = a;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // The rows run in order. The second account is refused until the last row, where its own id is
  // free; the first may set the name it already holds without clashing with itself. An empty code
  // stands for success, as code() returns that for a body without an error.
  const Case cases[] = {
      {a, bTicket, 409, "name_not_available"},
      {lower, bTicket, 409, "name_not_available"},
      {a, aTicket, 200, ""},
      {"ab", bTicket, 400, "invalid_request"},
      {std::string(26, 'n'), bTicket, 400, "invalid_request"},
      {"bad\nname", bTicket, 400, "invalid_request"},
      {b, bTicket, 200, ""},
  };
  for (const Case& c : cases) {
    auto r = post("/backend/UpdateDisplayName", {{"displayName", c.name}}, c.ticket);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.code(), c.code) << c.name;
  }
}

TEST_F(BackendTest, FriendsAreOneDirectional) {
  auto [a, aTicket] = guest("device-friend-a");
  auto [b, bTicket] = guest("device-friend-b");
  // The second account needs a display name first, because the friends list is expected to carry
  // it as titleDisplayName.
  ASSERT_EQ(post("/backend/UpdateDisplayName", {{"displayName", b}}, bTicket).status, 200);

  struct Step {
    const char* path;
    std::string friendId;
    int status;
    const char* code;
  };
  // The second row fails only because the first succeeded. The third is the caller's own id, and
  // the last two tell a well-formed id without an account (404) from text that is no id (400).
  const Step steps[] = {
      {"/backend/AddFriend", b, 200, ""},
      {"/backend/AddFriend", b, 409, "already_friends"},
      {"/backend/AddFriend", a, 400, "invalid_request"},
      {"/backend/AddFriend", "0123456789ABCDEF", 404, "account_not_found"},
      {"/backend/AddFriend", "not an id", 400, "invalid_request"},
  };
  for (const Step& s : steps) {
    auto r = post(s.path, {{"friendPlayFabId", s.friendId}}, aTicket);
    EXPECT_EQ(r.status, s.status) << s.friendId;
    EXPECT_EQ(r.code(), s.code) << s.friendId;
  }
  auto list = post("/backend/GetFriendsList", json::object(), aTicket);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body["friends"].size(), 1u);
  EXPECT_EQ(list.body["friends"][0]["friendPlayFabId"], b);
  EXPECT_EQ(list.body["friends"][0]["titleDisplayName"], b);
  // The added account's own list stays empty, which is the one direction the test is about.
  EXPECT_TRUE(post("/backend/GetFriendsList", json::object(), bTicket).body["friends"].empty());

  EXPECT_EQ(post("/backend/RemoveFriend", {{"friendPlayFabId", b}}, aTicket).status, 200);
  // Removing is not silently repeatable: the second call finds no friendship left and answers 404.
  auto again = post("/backend/RemoveFriend", {{"friendPlayFabId", b}}, aTicket);
  EXPECT_EQ(again.status, 404);
  EXPECT_EQ(again.code(), "not_friends");
  EXPECT_TRUE(post("/backend/GetFriendsList", json::object(), aTicket).body["friends"].empty());
}

TEST_F(BackendTest, RealtimeTokenIsSignedForTheUserAndApplication) {
  auto [id, ticket] = guest("device-token");
  auto r = post("/backend/GetRealtimeToken",
                {{"applicationId", "3f2a9c1e-0d4b-4e8a-9b1c-2d3e4f5a6b7c"}}, ticket);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  // Loads the secret the server keeps in the same data directory. The signature can be checked
  // only if both sides hold the same secret, so a newly made one would fail the verification
  // below.
  auto secret = loadOrCreateSecret(dir.path());
  ASSERT_TRUE(secret);
  TokenSigner verifier(secret.value(), kRealtimeTokenPurpose);
  // The token is checked at the time of the test's clock, which the server also runs on, and for
  // the application id it was requested for.
  auto claims = verifier.verify(r.body["token"].get<std::string>(), clock->nowSeconds(),
                                "3f2a9c1e-0d4b-4e8a-9b1c-2d3e4f5a6b7c");
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->userId, id);
  EXPECT_EQ(claims->expiresAt, r.body["expiresAt"].get<std::int64_t>());

  // The first request has a live ticket and a malformed id; the second has an acceptable id and no
  // ticket. Each thus fails for one reason only.
  EXPECT_EQ(post("/backend/GetRealtimeToken", {{"applicationId", "bad id!"}}, ticket).status, 400);
  EXPECT_EQ(post("/backend/GetRealtimeToken", {{"applicationId", "app"}}).status, 401);
}

TEST_F(BackendTest, UnknownOperationsAndMethods) {
  EXPECT_EQ(post("/backend/DeleteEverything", json::object()).status, 404);
  // A longer path that begins with a known operation must not reach that operation.
  EXPECT_EQ(post("/backend/LoginWithCustomId/extra", json::object()).status, 404);
  // The path is known here and only the method is wrong, hence 405 and not 404.
  EXPECT_EQ(get("/backend/LoginWithCustomId").status, 405);
}

TEST_F(BackendTest, ALockedDatabaseHoldsNoNetworkThread) {
  // More account requests than the server has network threads, all waiting on a lock taken
  // from outside: health still answers while none of them has been answered.
  SQLite::Database outside((dir.path() / backend::kDatabaseFileName).string(),
                           SQLite::OPEN_READWRITE);
  // Keeps other connections from writing until the ROLLBACK, so a login that has to create its
  // account cannot finish.
  outside.exec("BEGIN EXCLUSIVE");
  boost::asio::io_context io;
  std::vector<boost::asio::ip::tcp::socket> waiting;
  const std::string body = R"({"titleId":"A1B2C","customId":"locked","createAccount":true})";
  const std::string login =
      "POST /backend/LoginWithCustomId HTTP/1.1\r\nHost: a\r\n"
      "Connection: close\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  // Six requests against the two threads the fixture gives the server: if a waiting login held its
  // thread, none would be left for /health. The reference s is used only within its round, as the
  // next emplace_back may move the sockets.
  for (int i = 0; i < 6; ++i) {
    auto& s = waiting.emplace_back(io);
    s.connect({boost::asio::ip::make_address("127.0.0.1"), server->port()});
    boost::asio::write(s, boost::asio::buffer(login));
  }
  auto health = request(server->port(), http::verb::get, "/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // No byte has arrived on these connections, so health was answered while the logins were still
  // waiting, not after them.
  for (auto& s : waiting) EXPECT_EQ(s.available(), 0u) << "answered while the lock was held";

  outside.exec("ROLLBACK");
  for (auto& s : waiting) {
    std::string answer;
    boost::system::error_code ec;
    // Reads until the server closes the connection, as the request asked. The end of the stream
    // arrives as an error in ec instead of an exception, and the status line decides the result.
    boost::asio::read(s, boost::asio::dynamic_buffer(answer), ec);
    EXPECT_EQ(statusOf(answer), 200) << answer;
  }
}

// Logins whose commit waits (here on a lock taken from outside) when the server stops: the
// stop waits for them to end, so that no answer outlives the network threads it goes to.
TEST_F(BackendTest, StoppingWaitsForLoginsStillAtTheWriter) {
  // Restarts before the lock is taken, since the new server has to open the same database. The
  // test counts on a limit of 0 not refusing its logins.
  startServer(0);
  SQLite::Database outside((dir.path() / backend::kDatabaseFileName).string(),
                           SQLite::OPEN_READWRITE);
  outside.exec("BEGIN EXCLUSIVE");
  const std::uint16_t port = server->port();
  boost::asio::io_context io;
  std::vector<boost::asio::ip::tcp::socket> waiting;
  // Each login has its own customId, so an answered connection can be matched to its account after
  // the restart.
  for (int i = 0; i < 8; ++i) {
    const std::string body = R"({"titleId":"A1B2C","customId":"stopping-)" + std::to_string(i) +
                             R"(","createAccount":true})";
    const std::string login =
        "POST /backend/LoginWithCustomId HTTP/1.1\r\nHost: a\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    auto& s = waiting.emplace_back(io);
    s.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    boost::asio::write(s, boost::asio::buffer(login));
  }
  auto health = request(port, http::verb::get, "/health");
  ASSERT_TRUE(health);
  for (auto& s : waiting) EXPECT_EQ(s.available(), 0u) << "answered while the lock was held";

  // The stop begins while they wait, and they commit while it runs: some may be answered
  // before the network threads stop, the others are not; no answer may outlive them.
  std::thread stopping([&] { server->stop(); });
  // The lock must go before the join: stop() waits for the logins and they wait for this lock, so
  // joining first would leave the test waiting on itself.
  outside.exec("ROLLBACK");
  stopping.join();
  std::vector<std::string> answered;
  for (int i = 0; i < 8; ++i) {
    std::string answer;
    boost::system::error_code ec;
    boost::asio::read(waiting[static_cast<std::size_t>(i)], boost::asio::dynamic_buffer(answer),
                      ec);
    // A connection closed without an answer is no failure here; it is left out of the list, and
    // nothing is claimed about its account.
    if (statusOf(answer) == 200) answered.push_back("stopping-" + std::to_string(i));
  }

  // Every answered login is there after a restart.
  startServer(0);
  for (const std::string& device : answered) {
    // With createAccount false a lost account shows as 404; with true the login would create it
    // again and hide the loss.
    EXPECT_EQ(post("/backend/LoginWithCustomId",
                   {{"titleId", "A1B2C"}, {"customId", device}, {"createAccount", false}})
                  .status,
              200)
        << device;
  }
  // A new account also proves that the restarted server can write to the database, not only read
  // what was there.
  EXPECT_EQ(post("/backend/LoginWithCustomId",
                 {{"titleId", "A1B2C"}, {"customId", "after-stop"}, {"createAccount", true}})
                .status,
            200);
}

}  // namespace
}  // namespace vn::server::test
