// The social-network stand-in over a real socket, and the backend's logins and links
// through its access tokens.
#include "BackendFixture.h"

namespace vn::server::test {
namespace {

using nlohmann::json;

// Adds one helper for token-bearing reads; everything else the tests call comes from the fixture.
class SocialTest : public BackendFixture {
 protected:
  // Appends the token with the separator the target still needs: "/social/me" gets
  // "?access_token=", while "/social/me?fields=name" gets "&access_token=". The token is not
  // percent-encoded, so it must already be fit for a URL.
  JsonReply graph(const std::string& target, const std::string& token) {
    const char sep = target.find('?') == std::string::npos ? '?' : '&';
    return get(target + sep + "access_token=" + token);
  }
};

TEST_F(SocialTest, LoginGrantsATokenForGraphReads) {
  auto people = get("/social/accounts");
  ASSERT_EQ(people.status, 200);
  // An ASSERT, because the next line indexes the first element. It is a lower bound, so adding
  // further seeded people does not break it.
  ASSERT_GE(people.body["data"].size(), 4u);
  EXPECT_EQ(people.body["data"][0]["name"], "Mira Castell");

  // Asks for public_profile alone, which the missing e-mail below depends on.
  auto login = post("/social/login", {{"userId", "100001"},
                                      {"password", "mira-social"},
                                      {"permissions", {"public_profile"}}});
  ASSERT_EQ(login.status, 200);
  const std::string token = login.body["accessToken"];
  EXPECT_EQ(login.body["userId"], "100001");

  auto me = graph("/social/me?fields=name", token);
  ASSERT_EQ(me.status, 200);
  // Compares the whole body: id comes back although only name was asked for, and any extra field
  // would fail the test.
  EXPECT_EQ(me.body, (json{{"id", "100001"}, {"name", "Mira Castell"}}));
  EXPECT_FALSE(graph("/social/me?fields=name,email", token).body.contains("email"))
      << "email needs its permission";
  // The same person read through the fixture's token does show the e-mail, so its absence above is
  // due to the token's permissions and not to the account.
  EXPECT_TRUE(graph("/social/me?fields=email", socialToken("100001")).body.contains("email"));

  auto pic = graph("/social/me?fields=picture.width(200).height(200)", token);
  ASSERT_EQ(pic.status, 200);
  const std::string url = pic.body["picture"]["data"]["url"];
  const std::string prefix = "http://127.0.0.1:" + std::to_string(server->port());
  // Must stop the test on a mismatch, since substr below throws when the URL is shorter than the
  // prefix.
  ASSERT_TRUE(url.starts_with(prefix)) << url;
  auto bmp = request(server->port(), http::verb::get, url.substr(prefix.size()));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->status, 200);
  EXPECT_TRUE(bmp->body.starts_with("BM"));
  // A 24-bit BMP has 14 + 40 = 54 header bytes, then 3 bytes per pixel: 54 + 120000 = 120054. Rows
  // are padded to multiples of 4 bytes, and 200 * 3 = 600 already is one, so no padding is
  // counted.
  EXPECT_EQ(bmp->body.size(), 54u + 200 * 200 * 3);

  struct Case {
    const char* what;
    std::string target;
    int status;
  };
  const Case refused[] = {
      {"no token", "/social/me", 401},
      {"wrong token", "/social/me?access_token=abc", 401},
      {"unknown picture", "/social/picture/999", 404},
      {"bad picture id", "/social/picture/../../etc", 404},
  };
  // Uses get() and not graph(), so each target carries exactly the token written in the table, or
  // none.
  for (const Case& c : refused) EXPECT_EQ(get(c.target).status, c.status) << c.what;
  EXPECT_EQ(post("/social/login", {{"userId", "999999"}, {"password", "whatever"}}).status, 404);
  // The password is right here, so the 400 can only come from the requested permission.
  EXPECT_EQ(post("/social/login", {{"userId", "100001"},
                                   {"password", "mira-social"},
                                   {"permissions", {"publish_actions"}}})
                .status,
            400);
}

// Runs one table of attempts against a seeded person and one created here. The two successes at
// the end show that the refusals before them come from the password and not from an unusable
// account.
TEST_F(SocialTest, PeopleSignInOnlyWithTheirOwnPassword) {
  // Without the credential no token, so no backend login, no forced link of someone else's
  // social account and no one else's e-mail address.
  auto made = post("/social/accounts", {{"name", "Nadia Brook"}, {"password", "brook-7"}});
  ASSERT_EQ(made.status, 200);
  const std::string nadia = made.body["id"];
  struct Case {
    const char* what;
    nlohmann::json body;
    int status;
    const char* code;
  };
  // A missing password is a malformed request (400), while an empty or 101-character one is just a
  // wrong credential (401).
  const Case cases[] = {
      {"no password", {{"userId", "100001"}}, 400, "invalid_request"},
      {"empty password", {{"userId", "100001"}, {"password", ""}}, 401, "invalid_credentials"},
      {"someone else's", {{"userId", "100001"}, {"password", "jonas-social"}}, 401,
       "invalid_credentials"},
      {"wrong case", {{"userId", "100001"}, {"password", "Mira-social"}}, 401,
       "invalid_credentials"},
      {"too long", {{"userId", "100001"}, {"password", std::string(101, 'x')}}, 401,
       "invalid_credentials"},
      {"new person, seeded password", {{"userId", nadia}, {"password", "mira-social"}}, 401,
       "invalid_credentials"},
      {"own password", {{"userId", "100001"}, {"password", "mira-social"}}, 200, ""},
      {"new person, own password", {{"userId", nadia}, {"password", "brook-7"}}, 200, ""},
  };
  for (const Case& c : cases) {
    auto r = post("/social/login", c.body);
    EXPECT_EQ(r.status, c.status) << c.what;
    // The successful rows expect an empty code, so code() has to yield "" for a reply that carries
    // no error.
    EXPECT_EQ(r.code(), c.code) << c.what;
  }
  // Zero and five characters are refused, while the seven of "brook-7" were accepted above.
  for (const char* weak : {"", "12345"}) {
    EXPECT_EQ(post("/social/accounts", {{"name", "Weak"}, {"password", weak}}).status, 400);
  }
  EXPECT_EQ(post("/social/accounts", {{"name", "None"}}).status, 400);
}

TEST_F(SocialTest, WrongPasswordsFromElsewhereDoNotLockThePersonOut) {
  const nlohmann::json guess = {{"userId", "100003"}, {"password", "guess-it"}};
  // All ten guesses must get 401, which proves that the limit does not strike early; the eleventh,
  // just below, gets 429.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(postFrom("127.0.0.2", "/social/login", guess).status, 401) << i;
  }
  EXPECT_EQ(postFrom("127.0.0.2", "/social/login", guess).status, 429);
  // The clock has not moved since the 429, so this success is not due to the limit having run out.
  EXPECT_EQ(postFrom("127.0.0.1", "/social/login",
                     {{"userId", "100003"}, {"password", "anouk-social"}})
                .status,
            200);
}

TEST_F(SocialTest, SocialLoginCreatesOneAccountPerSocialUser) {
  const std::string token = socialToken("100002");
  const json login = {{"titleId", "A1B2C"}, {"accessToken", token}, {"createAccount", true}};
  auto first = post("/backend/LoginWithSocial", login);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
  // A later token of the same person reaches the same account.
  auto second = post("/backend/LoginWithSocial",
                     {{"titleId", "A1B2C"}, {"accessToken", socialToken("100002")}});
  // This login left out createAccount, so success means that the existing account was found.
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(second.body["playFabId"], first.body["playFabId"]);
  EXPECT_FALSE(second.body["newlyCreated"].get<bool>());

  // Sets createAccount to show that a forged token is refused even when the caller asks for a new
  // account.
  auto bad = post("/backend/LoginWithSocial",
                  {{"titleId", "A1B2C"}, {"accessToken", "forged"}, {"createAccount", true}});
  EXPECT_EQ(bad.status, 401);
  EXPECT_EQ(bad.code(), "invalid_social_token");
  // Moves the fixture's clock 61 days on (5,270,400 seconds). The very request that succeeded at
  // the start is then refused, because its token has expired.
  clock->advance(61 * 24 * 3600);
  EXPECT_EQ(post("/backend/LoginWithSocial", login).code(), "invalid_social_token");
}

// Two guest accounts compete for one social account; after each step, a login with the social
// token shows which of them holds the link.
TEST_F(SocialTest, ForcedLinkMovesTheSocialAccount) {
  auto [a, aTicket] = guest("device-link-a");
  auto [b, bTicket] = guest("device-link-b");
  const std::string token = socialToken("100003");

  EXPECT_EQ(post("/backend/LinkSocialAccount", {{"accessToken", token}}, aTicket).status, 200);
  auto refused = post("/backend/LinkSocialAccount", {{"accessToken", token}}, bTicket);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.code(), "link_in_use");
  // Logs in without createAccount, so only an existing link can answer. A refusal without
  // playFabId gives "", which fails the comparison instead of throwing.
  auto who = [&] {
    return post("/backend/LoginWithSocial", {{"titleId", "A1B2C"}, {"accessToken", token}})
        .body.value("playFabId", "");
  };
  // The refused attempt by b must have left the link with a.
  EXPECT_EQ(who(), a);

  EXPECT_EQ(
      post("/backend/LinkSocialAccount", {{"accessToken", token}, {"forceLink", true}}, bTicket)
          .status,
      200);
  EXPECT_EQ(who(), b);
  // A forged social token with a valid ticket, then a valid social token without a ticket: both
  // get 401, so linking needs both credentials.
  EXPECT_EQ(post("/backend/LinkSocialAccount", {{"accessToken", "forged"}}, aTicket).status, 401);
  EXPECT_EQ(post("/backend/LinkSocialAccount", {{"accessToken", token}}).status, 401);
}

TEST_F(SocialTest, FriendsListIncludesSocialFriendsWhoPlay) {
  // 100001 and 100002 are friends in the stand-in; 100003 is 100001's friend but never plays.
  auto mira =
      post("/backend/LoginWithSocial",
           {{"titleId", "A1B2C"}, {"accessToken", socialToken("100001")}, {"createAccount", true}});
  auto jonas =
      post("/backend/LoginWithSocial",
           {{"titleId", "A1B2C"}, {"accessToken", socialToken("100002")}, {"createAccount", true}});
  ASSERT_EQ(mira.status, 200);
  ASSERT_EQ(jonas.status, 200);
  const std::string ticket = mira.body["sessionTicket"];

  // Empty without the flag, so the friend found next comes from the social network and not from a
  // friendship stored in the backend.
  EXPECT_TRUE(post("/backend/GetFriendsList", json::object(), ticket).body["friends"].empty());
  auto withSocial = post("/backend/GetFriendsList", {{"includeSocialFriends", true}}, ticket);
  // Exactly one: 100003 is also a social friend but has no backend account to list.
  ASSERT_EQ(withSocial.body["friends"].size(), 1u) << withSocial.body.dump();
  EXPECT_EQ(withSocial.body["friends"][0]["friendPlayFabId"], jonas.body["playFabId"]);
  EXPECT_EQ(withSocial.body["friends"][0]["socialUserId"], "100002");

  // The stand-in's own views: friends who play, and the ones to invite.
  const std::string token = socialToken("100001");
  auto playing = graph("/social/me/friends", token);
  ASSERT_EQ(playing.body["data"].size(), 1u);
  EXPECT_EQ(playing.body["data"][0]["id"], "100002");
  auto invitable =
      graph("/social/me/invitable_friends?fields=id,name,picture.width(100).height(100)", token);
  // The two views split the friends: 100002, listed as playing above, must not turn up among those
  // to invite.
  ASSERT_EQ(invitable.body["data"].size(), 1u);
  EXPECT_EQ(invitable.body["data"][0]["id"], "100003");
  EXPECT_EQ(invitable.body["data"][0]["picture"]["data"]["width"], 100);
}

TEST_F(SocialTest, InvitationsAndSharesAreRecorded) {
  const std::string token = socialToken("100001");
  // The token goes into the target by hand because graph() only does GET, and the third argument
  // of post() is the session ticket.
  auto invite = post("/social/me/apprequests?access_token=" + token,
                     {{"to", {"100003"}}, {"message", "Come and play"}});
  ASSERT_EQ(invite.status, 200) << invite.body.dump();
  EXPECT_FALSE(invite.body["request"].get<std::string>().empty());
  // An unknown recipient is 404, an empty recipient list 400 and a missing token 401.
  EXPECT_EQ(post("/social/me/apprequests?access_token=" + token, {{"to", {"424242"}}}).status, 404);
  EXPECT_EQ(post("/social/me/apprequests?access_token=" + token, {{"to", json::array()}}).status,
            400);
  EXPECT_EQ(post("/social/me/apprequests", {{"to", {"100003"}}}).status, 401);

  auto shared = post("/social/me/shares?access_token=" + token,
                     {{"link", "https://vornelle.invalid/room/12345678"}, {"quote", "Join me"}});
  ASSERT_EQ(shared.status, 200);
  // The post id starts with the sharer's own id and an underscore; the rest is left open.
  EXPECT_TRUE(shared.body["postId"].get<std::string>().starts_with("100001_"));
  EXPECT_EQ(post("/social/me/shares?access_token=" + token, {{"link", ""}}).status, 400);
}

}  // namespace
}  // namespace vn::server::test

namespace vn::server::test {
namespace {

// Uses up the 120 attempts one address has, then shows that both sign-in and account creation are
// refused until the clock moves on.
TEST_F(SocialTest, SignInsPerAddressAreLimited) {
  // Every attempt counts, whether it names someone or not; those naming nobody spare the
  // test 120 password checks.
  const nlohmann::json login = {{"userId", "100004"}, {"password", "tariq-social"}};
  const nlohmann::json nobody = {{"userId", "999999"}, {"password", "tariq-social"}};
  ASSERT_EQ(post("/social/login", login).status, 200);
  // Starts at 1 because the successful login above was the first attempt: 1 + 119 = 120, all of
  // which must get through.
  for (int i = 1; i < 120; ++i) ASSERT_EQ(post("/social/login", nobody).status, 404) << i;
  // Attempt 121 has the right password and is still refused, so the limit applies before a correct
  // credential can help.
  EXPECT_EQ(post("/social/login", login).status, 429);
  // Name and password are acceptable, so the 429 shows that creating accounts draws on the same
  // allowance as signing in.
  auto refused = post("/social/accounts", {{"name", "One Too Many"}, {"password", "secret-1"}});
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.code(), "rate_limited");
  // Sixty seconds on, the same login is accepted again.
  clock->advance(60);
  EXPECT_EQ(post("/social/login", login).status, 200);
}

}  // namespace
}  // namespace vn::server::test
