/*
 * Tests HttpBackendClient end to end against a running backend, with several clients acting as
 * different players. Each call takes a success and a failure callback; an Answer or DoneAnswer
 * supplies both, and Wait() returns once one has come. An empty code() then stands for success,
 * and otherwise it holds the error code. Most operations need a login first, which the fixture's
 * Guest() performs, and the case tables run in order because later rows depend on what earlier
 * ones stored.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ServiceTestFixture.h"
#include "platform/services/http/HttpBackendClient.h"
#include "protocol/BackendMessages.h"
#include "services/common/Config.h"
#include "services/common/TokenSigner.h"

namespace vn {
namespace {

namespace errors = protocol::backend::errors;
using test::Answer;
using test::DoneAnswer;

// Shared by the clients made here, so they meet in the same title and can see each other's names
// and records.
constexpr const char* kTitle = "VN1";

// Wraps the asynchronous calls as blocking helpers. They can return their local Answer because
// Wait() comes first.
class HttpBackendClientTest : public test::ServiceTest {
 protected:
  // Every client holds its own login, so two of them can act as two players at once.
  std::unique_ptr<HttpBackendClient> NewClient() {
    auto client = std::make_unique<HttpBackendClient>(backendUrl(), world);
    client->SetTitleId(kTitle);
    return client;
  }

  // Signs `client` in as the guest of `deviceId`; answers the player id.
  std::string Guest(HttpBackendClient& client, const std::string& deviceId) {
    Answer<LoginResult> login;
    client.LoginWithCustomId(deviceId, CreateAccount::Yes, login.onSuccess(), login.onFailure());
    Wait(login);
    EXPECT_EQ(login.code(), "");
    // After a failed login the id is empty; the expectation above has then already marked the test
    // as failed.
    return login.value ? login.value->playerId : std::string();
  }

  // Returns the error code of the write, empty on success, so that callers can compare it
  // directly.
  std::string Write(HttpBackendClient& client, UserDataEntries entries,
                    UserDataPermission permission = UserDataPermission::Public) {
    DoneAnswer write;
    client.UpdateUserData(std::move(entries), permission, write.onDone(), write.onFailure());
    return Wait(write).code();
  }

  // An empty playerId reads the records of the signed-in player. The whole Answer is returned
  // because callers look at the records or at the refusal.
  Answer<UserDataRecords> Read(HttpBackendClient& client, const std::string& playerId) {
    Answer<UserDataRecords> read;
    client.GetUserData(playerId, read.onSuccess(), read.onFailure());
    Wait(read);
    return read;
  }

  Answer<std::vector<FriendInfo>> Friends(HttpBackendClient& client) {
    Answer<std::vector<FriendInfo>> list;
    client.GetFriends(IncludeSocialFriends::Yes, list.onSuccess(), list.onFailure());
    Wait(list);
    return list;
  }
};

TEST_F(HttpBackendClientTest, CustomIdLoginCreatesOnlyWhenAskedThenFindsTheAccount) {
  struct Case {
    const char* what;
    CreateAccount create;
    std::string_view code;
    bool newlyCreated;
  };
  // All rows use the same device id. The first must not leave an account behind, or the second
  // would not report a new one; the last two then have to find the account the second made.
  const Case cases[] = {
      {"unknown device without creation", CreateAccount::No, errors::kAccountNotFound, false},
      {"first login creates", CreateAccount::Yes, "", true},
      {"second login finds", CreateAccount::Yes, "", false},
      {"login without creation finds", CreateAccount::No, "", false},
  };
  auto client = NewClient();
  std::string firstId;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Answer<LoginResult> login;
    client->LoginWithCustomId("device-7f3a", c.create, login.onSuccess(), login.onFailure());
    Wait(login);
    ASSERT_EQ(login.code(), c.code);
    // The refused first row has no value to compare.
    if (!login.value) continue;
    EXPECT_EQ(login.value->newlyCreated, c.newlyCreated);
    // Set by the first successful login; later ones must give the same id.
    if (firstId.empty()) firstId = login.value->playerId;
    EXPECT_EQ(login.value->playerId, firstId);
    EXPECT_EQ(client->playerId(), firstId);
  }
  EXPECT_TRUE(client->signedIn());
}

TEST_F(HttpBackendClientTest, EmailAccountsRegisterLogInAndGetRecoveryMail) {
  auto client = NewClient();
  Answer<LoginResult> registered;
  client->Register("ada@example.org", "correct-horse", registered.onSuccess(),
                   registered.onFailure());
  // An ASSERT, since registered.value is dereferenced right below and in the loop.
  ASSERT_EQ(Wait(registered).code(), "");
  EXPECT_TRUE(registered.value->newlyCreated);

  struct Case {
    const char* what;
    bool registering;
    std::string email, password;
    std::string_view code;
  };
  // The first row shows that addresses are compared without regard to case. A wrong password and
  // an unknown address answer with the same code, so the game cannot tell them apart by it.
  const Case cases[] = {
      {"address taken, in other case", true, "ADA@example.org", "another-pass",
       errors::kEmailTaken},
      {"wrong password", false, "ada@example.org", "wrong-horse", errors::kInvalidCredentials},
      {"unknown address", false, "bob@example.org", "correct-horse", errors::kInvalidCredentials},
      {"right password", false, "ada@example.org", "correct-horse", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Answer<LoginResult> login;
    if (c.registering)
      client->Register(c.email, c.password, login.onSuccess(), login.onFailure());
    else
      client->LoginWithEmail(c.email, c.password, login.onSuccess(), login.onFailure());
    Wait(login);
    EXPECT_EQ(login.code(), c.code);
    if (login.error) {
      EXPECT_FALSE(login.error->message.empty()) << "a message the game shows";
    }
    if (login.value) {
      // Logging in by address must lead to the account made at the top, not to a new one.
      EXPECT_EQ(login.value->playerId, registered.value->playerId);
      EXPECT_FALSE(login.value->newlyCreated);
    }
  }

  // Unlike a login, a recovery request for an unknown address is answered as account not found.
  for (auto [email, code] : {std::pair{"ada@example.org", std::string_view()},
                             std::pair{"nobody@example.org", errors::kAccountNotFound}}) {
    DoneAnswer mail;
    client->SendRecoveryEmail(email, mail.onDone(), mail.onFailure());
    EXPECT_EQ(Wait(mail).code(), code) << email;
  }
}

TEST_F(HttpBackendClientTest, CallsBeforeLoginAreRefusedAsNotLoggedIn) {
  auto client = NewClient();
  using Call = std::function<void(HttpBackendClient&, ErrorCallback)>;
  // The success callbacks are left empty because a refused call has only its failure to report.
  // The parameters are generic so that one function type covers operations with different
  // signatures.
  const std::pair<const char*, Call> calls[] = {
      {"link", [](auto& c, auto fail) { c.LinkSocialAccount("abc", ForceLink::Yes, {}, fail); }},
      {"display name", [](auto& c, auto fail) { c.SetDisplayName("Someone", {}, fail); }},
      {"read", [](auto& c, auto fail) { c.GetUserData("", {}, fail); }},
      {"write",
       [](auto& c, auto fail) {
         c.UpdateUserData({{"Coins", "1"}}, UserDataPermission::Public, {}, fail);
       }},
      {"friends", [](auto& c, auto fail) { c.GetFriends(IncludeSocialFriends::No, {}, fail); }},
      {"add friend", [](auto& c, auto fail) { c.AddFriend("0123456789ABCDEF", {}, fail); }},
      {"remove friend", [](auto& c, auto fail) { c.RemoveFriend("0123456789ABCDEF", {}, fail); }},
      {"realtime token", [](auto& c, auto fail) { c.GetRealtimeToken("vornelle", {}, fail); }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    // New for every call, so an earlier refusal cannot satisfy the wait.
    DoneAnswer refused;
    call(*client, refused.onFailure());
    EXPECT_EQ(Wait(refused).code(), errors::kNotLoggedIn);
  }
  // Signing out drops the ticket: the same calls are refused again.
  Guest(*client, "device-signout");
  client->SignOut();
  DoneAnswer afterSignOut;
  client->GetUserData("", {}, afterSignOut.onFailure());
  EXPECT_EQ(Wait(afterSignOut).code(), errors::kNotLoggedIn);
}

TEST_F(HttpBackendClientTest, DisplayNamesAreUniquePerTitle) {
  auto ann = NewClient(), ben = NewClient();
  Guest(*ann, "device-ann");
  Guest(*ben, "device-ben");
  struct Case {
    HttpBackendClient* client;
    const char* name;
    std::string_view code;
  };
  // The first name is taken by one player, so the other is refused the same name in lower case.
  // "x" fails as an invalid request rather than as a taken name, and after both refusals a free
  // name is still accepted.
  const Case cases[] = {
      {ann.get(), "Saffron Ace", ""},
      {ben.get(), "saffron ace", errors::kNameNotAvailable},
      {ben.get(), "x", errors::kInvalidRequest},
      {ben.get(), "Cobalt Rook", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer<std::string> set;
    c.client->SetDisplayName(c.name, set.onSuccess(), set.onFailure());
    Wait(set);
    EXPECT_EQ(set.code(), c.code);
    if (set.value) {
      // The name comes back exactly as it was given, capitals included.
      EXPECT_EQ(*set.value, c.name);
    }
  }
}

TEST_F(HttpBackendClientTest, UserDataWrittenIsReadBackAndOthersSeeOnlyPublicRecords) {
  auto ann = NewClient(), ben = NewClient();
  const std::string annId = Guest(*ann, "device-ann");
  Guest(*ben, "device-ben");
  ASSERT_EQ(Write(*ann, {{"Coins", "500"}, {"PlayerName", "Ann \xE2\x9C\x93"}}), "");
  // Rewrites Coins with a new value and also turns it from public to private, while PlayerName
  // from the first write stays public.
  ASSERT_EQ(Write(*ann, {{"Coins", "750"}, {"Note", "mine"}}, UserDataPermission::Private), "");
  // One invalid key refuses the whole write, including the valid Cash entry next to it.
  EXPECT_EQ(Write(*ann, {{"bad key!", "1"}, {"Cash", "9"}}), errors::kInvalidRequest);

  // The owner sees private records too.
  auto own = Read(*ann, "");
  ASSERT_TRUE(own.value) << own.code();
  EXPECT_EQ(own.value->at("Coins").value, "750") << "the last write wins";
  EXPECT_EQ(own.value->at("Coins").permission, UserDataPermission::Private);
  EXPECT_EQ(own.value->at("PlayerName").value, "Ann \xE2\x9C\x93");
  EXPECT_GT(own.value->at("PlayerName").lastUpdated, 0);
  EXPECT_FALSE(own.value->contains("Cash")) << "a refused write changes nothing";

  auto seen = Read(*ben, annId);
  ASSERT_TRUE(seen.value) << seen.code();
  // Of the three stored records, Coins and Note are private by now, which leaves PlayerName alone.
  EXPECT_EQ(seen.value->size(), 1u);
  EXPECT_TRUE(seen.value->contains("PlayerName"));

  EXPECT_EQ(Read(*ben, "00000000000000AB").code(), errors::kAccountNotFound);
}

TEST_F(HttpBackendClientTest, FriendsAreAddedAndRemovedOneWay) {
  auto ann = NewClient(), ben = NewClient();
  Guest(*ann, "device-ann");
  const std::string benId = Guest(*ben, "device-ben");
  // Gives the friend a display name, which the friend list is expected to show next to the id.
  Answer<std::string> named;
  ben->SetDisplayName("Cobalt Rook", named.onSuccess(), named.onFailure());
  ASSERT_EQ(Wait(named).code(), "");

  using Op = void (HttpBackendClient::*)(std::string, DoneCallback, ErrorCallback);
  struct Case {
    const char* what;
    Op op;
    std::string_view code;
    size_t friendsAfter;
  };
  // The rows form one sequence on the same pair of players. The list size goes 1, 1, 0, 0: a
  // repeated add or remove is refused with its own code and changes nothing.
  const Case cases[] = {
      {"add", &HttpBackendClient::AddFriend, "", 1},
      {"add again", &HttpBackendClient::AddFriend, errors::kAlreadyFriends, 1},
      {"remove", &HttpBackendClient::RemoveFriend, "", 0},
      {"remove again", &HttpBackendClient::RemoveFriend, errors::kNotFriends, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoneAnswer done;
    ((*ann).*c.op)(benId, done.onDone(), done.onFailure());
    EXPECT_EQ(Wait(done).code(), c.code);
    auto list = Friends(*ann);
    ASSERT_TRUE(list.value) << list.code();
    // An ASSERT, because front() below must not be called on an empty list.
    ASSERT_EQ(list.value->size(), c.friendsAfter);
    if (c.friendsAfter) {
      EXPECT_EQ(list.value->front().friendPlayerId, benId);
      EXPECT_EQ(list.value->front().titleDisplayName, "Cobalt Rook");
    }
    // Read through the other client, to show that adding a friend makes no entry in the opposite
    // direction.
    auto theirs = Friends(*ben);
    ASSERT_TRUE(theirs.value);
    EXPECT_TRUE(theirs.value->empty()) << "the friend's own list is unchanged";
  }
}

TEST_F(HttpBackendClientTest, RealtimeTokenVerifiesUnderTheServerSecret) {
  auto client = NewClient();
  const std::string playerId = Guest(*client, "device-rt");
  Answer<std::string> token;
  client->GetRealtimeToken("vornelle-rt", token.onSuccess(), token.onFailure());
  ASSERT_EQ(Wait(token).code(), "");

  // Reads the secret from the directory the backend uses. A different secret would make the
  // verification below fail, so its success shows that both sides share one.
  auto secret = server::loadOrCreateSecret(dir_);
  ASSERT_TRUE(secret);
  // The purpose is part of what the signer checks, so it has to match the one used for realtime
  // tokens.
  server::TokenSigner signer(secret.value(), server::kRealtimeTokenPurpose);
  // The current time in whole seconds since the epoch, which verify() takes as an argument.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  auto claims = signer.verify(*token.value, now, "vornelle-rt");
  ASSERT_TRUE(claims);
  // The token names the player who asked for it, so a realtime server can identify the player
  // without a call to the backend.
  EXPECT_EQ(claims->userId, playerId);
  EXPECT_FALSE(signer.verify(*token.value, now, "another-app")) << "bound to its application";

  Answer<std::string> badApp;
  client->GetRealtimeToken("no spaces allowed", badApp.onSuccess(), badApp.onFailure());
  EXPECT_EQ(Wait(badApp).code(), errors::kInvalidRequest);
}

TEST_F(HttpBackendClientTest, NoServerAnswersAsTransportError) {
  // Read while the server is still up, then used after it has stopped.
  const std::string url = backendUrl();
  server_->stop();
  HttpBackendClient client(url, world);
  client.SetTitleId(kTitle);
  Answer<LoginResult> login;
  client.LoginWithCustomId("device-x", CreateAccount::Yes, login.onSuccess(), login.onFailure());
  // With nobody to answer, the client reports its own code instead of one of the backend's.
  EXPECT_EQ(Wait(login).code(), kTransportError);
  EXPECT_FALSE(login.error->message.empty());
  EXPECT_FALSE(client.signedIn());
}

TEST_F(HttpBackendClientTest, AnswersOfAClientThatIsGoneAreNeverDelivered) {
  int delivered = 0;
  auto doomed = NewClient();
  auto count = [&](const LoginResult&) { ++delivered; };
  // The failure callback stays empty; only deliveries to count matter here.
  doomed->LoginWithCustomId("device-a", CreateAccount::Yes, count, {});
  // Destroyed before anything waits or pumps, so the login is still undelivered at this point.
  doomed.reset();

  // A callback that destroys its client drops the client's other answers with it.
  auto selfDestroying = NewClient();
  // Captures the pointer by reference, so that the callback can destroy the very client that is
  // delivering to it.
  auto destroy = [&](const LoginResult&) {
    ++delivered;
    selfDestroying.reset();
  };
  selfDestroying->LoginWithCustomId("device-b", CreateAccount::Yes, destroy, {});
  // The second login uses the same callback. If its answer were still delivered after the first
  // destroyed the client, the count would reach 2.
  selfDestroying->LoginWithCustomId("device-c", CreateAccount::Yes, destroy, {});

  // Once a later request of another client is answered, the earlier ones were too.
  auto witness = NewClient();
  Guest(*witness, "device-d");
  ASSERT_TRUE(PumpUntil([&] { return !selfDestroying; }));
  // The one delivery is the first answer of the self-destroying client; the client reset before
  // any pumping adds none.
  EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace vn
