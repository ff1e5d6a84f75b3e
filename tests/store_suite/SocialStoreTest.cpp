/*
 * Runs the social store on both engines through people, friendships, tokens, invitations and
 * shares. The tests start from the seeded people 100001 to 100004, so ids can be written as
 * literals and total row counts are exact. Answers come through the store's interface, and Count
 * looks at the request table directly where a refused or repeated invitation has to be told from a
 * recorded one.
 */
#include <gtest/gtest.h>

#include <set>

#include "StoreFixture.h"

namespace vn::server::test {
namespace {

using social::FriendOutcome;

// Time is passed into the store calls, so a test can step to the moment of expiry without waiting.
constexpr std::int64_t kNow = 1'700'000'000;

class SocialStoreTest : public StoreTest {};

TEST_P(SocialStoreTest, AFreshDatabaseHasTheSeededCircle) {
  auto people = social().people();
  ASSERT_EQ(people.size(), 4u);
  EXPECT_EQ(people[0].id, "100001");
  EXPECT_EQ(people[0].name, "Mira Castell");
  EXPECT_FALSE(people[0].usesApp);
  auto friends = social().friendsOf("100001");
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].id, "100002");
  EXPECT_EQ(friends[1].id, "100003");
  EXPECT_EQ(social().person("999"), std::nullopt);
  // The seeded people can sign in: each has a password hash of its own.
  std::set<std::string> hashes;
  for (const auto& person : people) {
    auto hash = social().passwordHashOf(person.id);
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hash->starts_with("$argon2id$")) << person.id;
    hashes.insert(*hash);
  }
  EXPECT_EQ(hashes.size(), people.size());
}

TEST_P(SocialStoreTest, ANewPersonGetsAnAddressFromTheirNameAndCanBefriend) {
  social::Person p = social().createPerson("Zoë O'Neil", "$argon2id$hash-of-zoe", kNow);
  EXPECT_EQ(p.id.size(), 15u);
  EXPECT_EQ(social().passwordHashOf(p.id), "$argon2id$hash-of-zoe");
  EXPECT_EQ(social().passwordHashOf("999"), std::nullopt);
  // The name gives "zo.o.neil": lower case, no letter for the ë, one dot for the gap after "zo"
  // and one for the apostrophe. The id has 15 characters, so substr(11) is its last four.
  EXPECT_EQ(p.email, "zo.o.neil." + p.id.substr(11) + "@social.invalid");
  EXPECT_EQ(social().person(p.id)->email, p.email);

  struct Case {
    std::string friendId;
    FriendOutcome outcome;
  };
  // The order matters: the third case makes the friendship that the fourth then finds.
  const Case cases[] = {
      {p.id, FriendOutcome::Self},
      {"999", FriendOutcome::NoSuchPerson},
      {"100004", FriendOutcome::Added},
      {"100004", FriendOutcome::AlreadyFriends},
  };
  for (const Case& c : cases) EXPECT_EQ(social().befriend(p.id, c.friendId), c.outcome);
  // Friendship goes both ways.
  EXPECT_EQ(social().friendsOf(p.id).size(), 1u);
  // One of the two is the new person; the other was there from the seed, and the repeated befriend
  // added nobody.
  EXPECT_EQ(social().friendsOf("100004").size(), 2u);
}

TEST_P(SocialStoreTest, ATokenNamesItsPersonUntilItExpires) {
  social().grantToken("hash-1", {"100002", {"public_profile", "user_friends"}, kNow + 60});
  // The expiry is exclusive: a token granted until kNow + 60 is found at kNow + 59 and no longer
  // at kNow + 60.
  auto grant = social().findToken("hash-1", kNow + 59);
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->userId, "100002");
  EXPECT_EQ(grant->permissions, (std::vector<std::string>{"public_profile", "user_friends"}));
  EXPECT_EQ(grant->expiresAt, kNow + 60);
  EXPECT_EQ(social().findToken("hash-1", kNow + 60), std::nullopt);
  EXPECT_EQ(social().findToken("hash-2", kNow), std::nullopt);
  EXPECT_TRUE(social().person("100002")->usesApp);
  EXPECT_FALSE(social().person("100003")->usesApp);
}

TEST_P(SocialStoreTest, AnInvitationToAnUnknownPersonRecordsNothing) {
  // One unknown recipient refuses the whole request: 100002 exists, yet no row is left for them
  // either.
  EXPECT_EQ(social().recordAppRequest("100001", {"100002", "999"}, "Play?", kNow), std::nullopt);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM social_app_requests"), 0);
  auto first = social().recordAppRequest("100001", {"100002", "100003"}, "Play?", kNow);
  ASSERT_TRUE(first);
  auto next = social().recordAppRequest("100001", {"100004"}, "Play?", kNow);
  ASSERT_TRUE(next);
  // Ids are used up per recipient, not per request: two people invited first move the next
  // request's id on by two.
  EXPECT_EQ(next->id, first->id + 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM social_app_requests"), 3);

  const std::int64_t share = social().recordShare("100001", "https://x.invalid/r/1", "Join", kNow);
  EXPECT_EQ(social().recordShare("100001", "https://x.invalid/r/2", "Join", kNow), share + 1);
}

// The invitation reward is due once per invited person: a second invitation to someone, in
// the same request or a later one, is recorded but is no first invitation; another sender's
// first invitation of the same person still is.
TEST_P(SocialStoreTest, OnlyAFirstInvitationOfAPersonCountsAsFirst) {
  using Ids = std::vector<std::string>;
  struct Case {
    std::string from;
    Ids to;
    Ids firstInvited;
  };
  // The cases build on each other's rows. In the third, 100003 was invited by the first case and
  // 100004 is named twice, so 100004 is reported once.
  const Case cases[] = {
      {"100001", {"100003"}, {"100003"}},
      {"100001", {"100003"}, {}},
      {"100001", {"100003", "100004", "100004"}, {"100004"}},
      {"100002", {"100003"}, {"100003"}},
      {"100001", {"100004", "100003"}, {}},
  };
  for (const Case& c : cases) {
    auto recorded = social().recordAppRequest(c.from, c.to, "Play?", kNow);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->firstInvited, c.firstInvited) << c.from << " to " << c.to.size();
  }
  // Repeats are stored too: 1 + 1 + 3 + 1 + 2 rows.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM social_app_requests"), 8);
}

INSTANTIATE_TEST_SUITE_P(Engines, SocialStoreTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres), engineName);

}  // namespace
}  // namespace vn::server::test
