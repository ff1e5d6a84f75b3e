/*
 * Runs the social client against a real embedded server and follows a person from login to graph
 * reads, friends, invitations, shares and finally a backend login with the social token. Calls
 * return at once; Wait steps the world until the answer's callbacks have run, and only then are
 * value and code read. A login leaves the token in the client, and later calls on that client
 * depend on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ServiceTestFixture.h"
#include "platform/services/http/HttpBackendClient.h"
#include "platform/services/http/SocialClient.h"
#include "protocol/BackendMessages.h"
#include "protocol/SocialMessages.h"

namespace vn {
namespace {

namespace errors = protocol::social::errors;
using test::Answer;

// People of a fresh stand-in: Mira is friends with Jonas and Anouk.
constexpr const char* kMira = "100001";
constexpr const char* kJonas = "100002";

// The base starts a new server with an empty data directory for each test, so invitations and
// linked accounts do not carry over.
class SocialClientTest : public test::ServiceTest {
 protected:
  // Logs a seeded person in and hands over the client that holds the token. The check is an EXPECT
  // because a fatal ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<SocialClient> SignedIn(const char* userId) {
    auto client = std::make_unique<SocialClient>(socialUrl(), world);
    Answer<SocialAccessToken> login;
    client->LogInWithReadPermissions(userId,
                                     std::string(protocol::social::seededPassword(userId)),
                                     SocialClient::DefaultReadPermissions(), login.onSuccess(),
                                     login.onFailure());
    EXPECT_EQ(Wait(login).code(), "");
    return client;
  }

  Answer<std::string> Graph(SocialClient& client, std::string_view query) {
    // The callbacks write through this object's address, so it has to stay in place until Wait has
    // seen the answer; the copy returned afterwards is plain data.
    Answer<std::string> answer;
    client.GraphGet(query, answer.onSuccess(), answer.onFailure());
    Wait(answer);
    return answer;
  }
};

TEST_F(SocialClientTest, LoginGivesTheCurrentTokenWithReadPermissions) {
  SocialClient client(socialUrl(), world);
  Answer<std::vector<SocialPerson>> people;
  // The list of people is readable before login, and reading it must not log anybody in.
  client.GetPeople(people.onSuccess(), people.onFailure());
  ASSERT_EQ(Wait(people).code(), "");
  EXPECT_TRUE(std::any_of(people.value->begin(), people.value->end(),
                          [](const SocialPerson& p) { return p.id == kMira; }));
  EXPECT_FALSE(client.IsLoggedIn());

  Answer<SocialAccessToken> unknown;
  client.LogInWithReadPermissions("999999", "whatever", SocialClient::DefaultReadPermissions(),
                                  unknown.onSuccess(), unknown.onFailure());
  EXPECT_EQ(Wait(unknown).code(), errors::kUserNotFound);
  EXPECT_FALSE(client.IsLoggedIn());

  Answer<SocialAccessToken> wrong;
  // Mira exists, so the refusal is for the password, unlike the unknown user above.
  client.LogInWithReadPermissions(kMira, "jonas-social", SocialClient::DefaultReadPermissions(),
                                  wrong.onSuccess(), wrong.onFailure());
  EXPECT_EQ(Wait(wrong).code(), errors::kInvalidCredentials);
  EXPECT_FALSE(client.IsLoggedIn());

  Answer<SocialAccessToken> login;
  client.LogInWithReadPermissions(kMira, "mira-social", SocialClient::DefaultReadPermissions(),
                                  login.onSuccess(), login.onFailure());
  ASSERT_EQ(Wait(login).code(), "");
  ASSERT_TRUE(client.IsLoggedIn());
  const SocialAccessToken& token = *client.CurrentAccessToken();
  EXPECT_EQ(token.userId, kMira);
  // A copy is sorted because the order of the permissions is not part of what is checked.
  auto granted = token.permissions;
  std::sort(granted.begin(), granted.end());
  EXPECT_EQ(granted, (std::vector<std::string>{"email", "public_profile"}));
  EXPECT_FALSE(token.tokenString.empty());
  EXPECT_GT(token.expiresAt, 0);
}

TEST_F(SocialClientTest, GraphReadsAnswerThePersonsNameAndPicture) {
  auto client = SignedIn(kMira);
  // Written without a leading slash here and with one below; both forms are accepted.
  auto name = Graph(*client, "me?fields=name");
  ASSERT_EQ(name.code(), "");
  EXPECT_EQ(nlohmann::json::parse(*name.value).value("name", ""), "Mira Castell");

  auto picture = Graph(*client, "/me?fields=picture.width(200).height(200)");
  ASSERT_EQ(picture.code(), "");
  auto data = nlohmann::json::parse(*picture.value)["picture"]["data"];
  EXPECT_EQ(data.value("width", 0), 200);
  const std::string url = data.value("url", "");
  // The server's own address is the expected start, since its port is not fixed in the test.
  EXPECT_TRUE(url.starts_with(server_->url() + "/social/picture/")) << url;

  auto invitable = Graph(*client, "/me/invitable_friends?limit=5000&fields=id,name");
  ASSERT_EQ(invitable.code(), "");
  // Only the shape is checked, so an empty list would pass too.
  EXPECT_TRUE(nlohmann::json::parse(*invitable.value)["data"].is_array());
}

TEST_F(SocialClientTest, GraphReadsOutsideTheOwnGraphOrWithoutTokenAreRefused) {
  SocialClient anonymous(socialUrl(), world);
  // The same query succeeds for a signed-in client, which leaves the missing token as the reason.
  EXPECT_EQ(Graph(anonymous, "me?fields=name").code(), errors::kInvalidToken);

  auto client = SignedIn(kMira);
  // These go through a signed-in client, so the query itself is refused: empty, outside "me",
  // climbing out of it with "..", or holding a fragment, a line break or a space.
  for (const char* query : {"", "accounts", "me/../accounts", "me?fields=name#x",
                            "me?fields=name\r\nX-Evil: 1", "me?fields=na me"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(Graph(*client, query).code(), errors::kInvalidRequest);
  }
}

TEST_F(SocialClientTest, FriendsWhoPlayInvitationsAndSharesAreAnswered) {
  auto jonas = SignedIn(kJonas);  // Jonas now uses the game
  auto mira = SignedIn(kMira);
  Answer<std::vector<SocialPerson>> friends;
  mira->GetFriendsWhoPlay(friends.onSuccess(), friends.onFailure());
  ASSERT_EQ(Wait(friends).code(), "");
  // Mira has two friends, but Anouk has not signed in to the game, so Jonas alone is listed.
  ASSERT_EQ(friends.value->size(), 1u);
  EXPECT_EQ(friends.value->front().name, "Jonas Pike");

  Answer<SocialAppRequestResult> invite;
  mira->AppRequest({"100003"}, "Come play this great game!", invite.onSuccess(),
                   invite.onFailure());
  ASSERT_EQ(Wait(invite).code(), "");
  EXPECT_FALSE(invite.value->requestId.empty());
  EXPECT_EQ(invite.value->to, std::vector<std::string>{"100003"});
  // On a first invitation the recipient appears in both lists; on the repeat below firstInvited
  // comes back empty, although the request itself succeeds.
  EXPECT_EQ(invite.value->firstInvited, std::vector<std::string>{"100003"});
  Answer<SocialAppRequestResult> again;
  mira->AppRequest({"100003"}, "Come play this great game!", again.onSuccess(),
                   again.onFailure());
  ASSERT_EQ(Wait(again).code(), "");
  EXPECT_TRUE(again.value->firstInvited.empty()) << "a second invitation earns nothing";

  Answer<SocialAppRequestResult> nobody;
  mira->AppRequest({"999999"}, "Come play", nobody.onSuccess(), nobody.onFailure());
  EXPECT_EQ(Wait(nobody).code(), errors::kUserNotFound);

  Answer<std::string> share;
  mira->ShareLink("https://example.org/vornelle", "", share.onSuccess(), share.onFailure());
  ASSERT_EQ(Wait(share).code(), "");
  EXPECT_FALSE(share.value->empty());
}

TEST_F(SocialClientTest, TheAccessTokenLogsInToTheBackendAndForcedLinkMovesIt) {
  auto social = SignedIn(kMira);
  const std::string token = social->CurrentAccessToken()->tokenString;
  // Two clients with separate logins on one backend: the first gets an account through Mira's
  // token, the second a guest account that will take the link over.
  HttpBackendClient first(backendUrl(), world), second(backendUrl(), world);
  first.SetTitleId("VN1");
  second.SetTitleId("VN1");

  Answer<LoginResult> created;
  first.LoginWithSocialToken(token, CreateAccount::Yes, created.onSuccess(), created.onFailure());
  ASSERT_EQ(Wait(created).code(), "");
  EXPECT_TRUE(created.value->newlyCreated);

  Answer<LoginResult> guest;
  second.LoginWithCustomId("device-link", CreateAccount::Yes, guest.onSuccess(), guest.onFailure());
  ASSERT_EQ(Wait(guest).code(), "");
  struct Case {
    ForceLink force;
    std::string_view code;
  };
  // The order matters. The unforced attempt must meet the link still held by the first account and
  // be refused; the forced one then moves it. The other way round, there would be no foreign link
  // left to refuse.
  for (auto [force, code] :
       {Case{ForceLink::No, protocol::backend::errors::kLinkInUse}, Case{ForceLink::Yes, ""}}) {
    test::DoneAnswer link;
    second.LinkSocialAccount(token, force, link.onDone(), link.onFailure());
    EXPECT_EQ(Wait(link).code(), code);
  }

  Answer<LoginResult> again;
  // With CreateAccount::No a lost link would show as an error instead of being hidden by a new
  // account. The first client now reaches the guest's account, not the one it created.
  first.LoginWithSocialToken(token, CreateAccount::No, again.onSuccess(), again.onFailure());
  ASSERT_EQ(Wait(again).code(), "");
  EXPECT_EQ(again.value->playerId, guest.value->playerId) << "the link moved";

  Answer<LoginResult> badToken;
  // Permission to create an account does not help a token the social service never issued.
  first.LoginWithSocialToken("not-a-token", CreateAccount::Yes, badToken.onSuccess(),
                             badToken.onFailure());
  EXPECT_EQ(Wait(badToken).code(), protocol::backend::errors::kInvalidSocialToken);
}

}  // namespace
}  // namespace vn
