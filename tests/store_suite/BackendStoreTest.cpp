/*
 * Runs one set of account-store tests against both SQLite and PostgreSQL: logins, sessions, social
 * links, display names, user data and friends. The tests act through accounts() and use Count to
 * look at table rows where the interface would not show a stray one. The current time is an
 * argument, so expiry is tested by adding to kNow instead of waiting. The concurrent tests let
 * several threads make competing calls, join them, and then compare what each call reported with
 * what was stored.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "StoreFixture.h"

namespace vn::server::test {
namespace {

using backend::FriendOutcome;
using backend::LinkOutcome;
using backend::NameOutcome;
using backend::Visibility;
using backend::WriteOutcome;

constexpr std::int64_t kNow = 1'700'000'000;
constexpr const char* kTitle = "5A1B";

class BackendStoreTest : public StoreTest {
 protected:
  // The device must be new to the test: a login that finds an existing account reports
  // newlyCreated as false and fails the expectation. That failure does not stop the test, so a
  // login without a result gives an empty id instead of dereferencing an empty optional.
  std::string NewAccount(const std::string& device) {
    auto login = accounts().loginWithCustomId(device, true, kNow);
    EXPECT_TRUE(login && login->newlyCreated);
    return login ? login->playFabId : std::string();
  }
};

TEST_P(BackendStoreTest, ADeviceLoginMakesOneAccountAndFindsItAgain) {
  // With the create flag false an unknown device gets nullopt and leaves nothing behind: the next
  // line still has to create the account.
  EXPECT_EQ(accounts().loginWithCustomId("device-1", false, kNow), std::nullopt);
  const std::string id = NewAccount("device-1");
  EXPECT_EQ(id.size(), 16u);
  auto again = accounts().loginWithCustomId("device-1", true, kNow);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->playFabId, id);
  EXPECT_FALSE(again->newlyCreated);
  EXPECT_NE(NewAccount("device-2"), id);

  auto social = accounts().loginWithSocial("100001", true, kNow);
  ASSERT_TRUE(social);
  EXPECT_TRUE(social->newlyCreated);
  EXPECT_EQ(accounts().loginWithSocial("100001", false, kNow)->playFabId, social->playFabId);
  EXPECT_EQ(accounts().socialUserIdOf(social->playFabId), "100001");
}

// A login and its session are one transaction: a session that cannot be opened leaves no
// new account behind, and a login that finds no account opens no session.
TEST_P(BackendStoreTest, ALoginOpensItsSessionWithItsAccountOrNotAtAll) {
  auto session = [](const char* ticket) { return backend::NewSession{ticket, kTitle, kNow + 100}; };
  EXPECT_EQ(accounts().loginWithCustomId("device-1", false, kNow, session("t0")), std::nullopt);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 0);

  auto made = accounts().loginWithCustomId("device-1", true, kNow, session("t1"));
  ASSERT_TRUE(made && made->newlyCreated);
  auto again = accounts().loginWithCustomId("device-1", false, kNow, session("t2"));
  ASSERT_TRUE(again && !again->newlyCreated);
  auto social = accounts().loginWithSocial("100001", true, kNow, session("t3"));
  ASSERT_TRUE(social && social->newlyCreated);
  for (const auto& [ticket, id] :
       {std::pair{"t1", made->playFabId}, {"t2", made->playFabId}, {"t3", social->playFabId}}) {
    auto found = accounts().findSession(ticket, kNow);
    ASSERT_TRUE(found) << ticket;
    EXPECT_EQ(found->playFabId, id) << ticket;
    EXPECT_EQ(found->titleId, kTitle) << ticket;
  }

  // A ticket hash already held: the store refuses the session, and with it the account.
  EXPECT_ANY_THROW(accounts().loginWithCustomId("device-2", true, kNow, session("t1")));
  EXPECT_ANY_THROW(accounts().loginWithSocial("100002", true, kNow, session("t1")));
  // The two rows are device-1 and social user 100001; both refused logins were rolled back.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), 2);
  EXPECT_EQ(accounts().loginWithCustomId("device-2", false, kNow), std::nullopt);
  EXPECT_EQ(accounts().loginWithSocial("100002", false, kNow), std::nullopt);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 3);
}

// Nodes and request threads log in the same new device at once: one account comes of it.
TEST_P(BackendStoreTest, ConcurrentFirstLoginsOfOneDeviceShareOneAccount) {
  constexpr int kDevices = 10;
  constexpr int kThreads = 4;
  for (int d = 0; d < kDevices; ++d) {
    // A fresh name each round, so the threads race for a first login every time.
    const std::string device = "racing-device-" + std::to_string(d);
    std::vector<std::optional<backend::AccountLogin>> seen(kThreads);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // Each thread writes only its own slot of a vector sized beforehand, so the results need no
      // lock.
      threads.emplace_back([&, t] { seen[t] = accounts().loginWithCustomId(device, true, kNow); });
    }
    // Destroying a jthread joins it, so seen must not be read before this line.
    threads.clear();
    int created = 0;
    for (const auto& login : seen) {
      ASSERT_TRUE(login);
      EXPECT_EQ(login->playFabId, seen[0]->playFabId);
      // Adds 1 for a login that claims the creation; exactly one of the four may do so.
      created += login->newlyCreated;
    }
    EXPECT_EQ(created, 1) << device;
  }
  // Counts the rows themselves, since a login that lost the race could return the right id and
  // still leave a spare account.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), kDevices);
}

TEST_P(BackendStoreTest, AnEmailAddressRegistersOnceWhateverItsCase) {
  auto id = accounts().registerEmail("Ann.Lee@Example.org", "hash-1", kNow);
  ASSERT_TRUE(id);
  EXPECT_EQ(accounts().registerEmail("ann.lee@example.ORG", "hash-2", kNow), std::nullopt);
  auto found = accounts().findEmailLogin("ANN.LEE@EXAMPLE.ORG");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->playFabId, *id);
  // The refused second registration must not have replaced the first password hash.
  EXPECT_EQ(found->passwordHash, "hash-1");
  EXPECT_EQ(accounts().findEmailLogin("bob@example.org"), std::nullopt);
  // The refused registration left no account behind.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), 1);

  // An unregistered address is reported as false and, as the outbox count below shows, nothing is
  // queued for it.
  EXPECT_FALSE(accounts().queueRecoveryMail("bob@example.org", "s", "b", kNow));
  EXPECT_TRUE(accounts().queueRecoveryMail("ann.lee@example.org", "Recovery", "Body", kNow));
  EXPECT_EQ(accounts().outboxCount("ann.lee@example.org"), 1);
  EXPECT_EQ(accounts().outboxCount("bob@example.org"), 0);
}

TEST_P(BackendStoreTest, ASessionEndsAtItsExpiryAndOldOnesAreSwept) {
  const std::string id = NewAccount("device-1");
  accounts().createSession("ticket-a", id, kTitle, kNow + 100, kNow);
  // The expiry second itself is excluded: with expiry at kNow + 100 the session is found at kNow +
  // 99 and gone at kNow + 100.
  auto session = accounts().findSession("ticket-a", kNow + 99);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->playFabId, id);
  EXPECT_EQ(session->titleId, kTitle);
  EXPECT_EQ(session->expiresAt, kNow + 100);
  EXPECT_EQ(accounts().findSession("ticket-a", kNow + 100), std::nullopt);
  EXPECT_EQ(accounts().findSession("ticket-b", kNow), std::nullopt);
  // The last argument is the current time. At kNow + 200 ticket-a is 100 seconds past its expiry,
  // and creating this session sweeps it, which leaves the single row counted next.
  accounts().createSession("ticket-b", id, kTitle, kNow + 300, kNow + 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 1);
  // Asked for before it was made, it is found once it is.
  ASSERT_TRUE(accounts().findSession("ticket-b", kNow + 200));
  EXPECT_EQ(accounts().findSession("ticket-b", kNow + 300), std::nullopt);
}

TEST_P(BackendStoreTest, ASocialLinkMovesOnlyWhenForced) {
  const std::string a = NewAccount("device-a");
  const std::string b = NewAccount("device-b");
  struct Case {
    std::string account;
    std::string socialId;
    bool force;
    LinkOutcome outcome;
    std::string holderOfS1;  // who holds "s1" afterwards ("" nobody)
  };
  // The cases share one database and each starts from the links the one before it left, so their
  // order matters.
  const Case cases[] = {
      {"0000000000000000", "s1", false, LinkOutcome::NoAccount, ""},
      {a, "s1", false, LinkOutcome::Linked, a},
      {a, "s1", false, LinkOutcome::Linked, a},
      {b, "s1", false, LinkOutcome::InUseElsewhere, a},
      {b, "s1", true, LinkOutcome::Linked, b},
      // An account holds one link: linking another social user drops the first.
      {b, "s2", false, LinkOutcome::Linked, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accounts().linkSocial(c.account, c.socialId, c.force), c.outcome)
        << c.account << " " << c.socialId;
    // Looks the holder up with the create flag false; otherwise the probe would make an account
    // whenever nobody holds "s1".
    auto holder = accounts().loginWithSocial("s1", false, kNow);
    EXPECT_EQ(holder ? holder->playFabId : "", c.holderOfS1) << c.account << " " << c.socialId;
  }
  EXPECT_EQ(accounts().socialUserIdOf(b), "s2");
  EXPECT_EQ(accounts().socialUserIdOf(a), std::nullopt);
}

TEST_P(BackendStoreTest, DisplayNamesAreUniquePerTitleWithoutCase) {
  const std::string a = NewAccount("device-a");
  const std::string b = NewAccount("device-b");
  struct Case {
    std::string title, account, name;
    NameOutcome outcome;
  };
  // Order matters here too. While account a holds "Mira", b is refused "mIRA" but may take the
  // name under another title. Once a becomes "Mira Two" the old name is free, b takes it as
  // "MIRA", and a can no longer go back. Setting one's own name again is not a clash.
  const Case cases[] = {
      {kTitle, a, "Mira", NameOutcome::Set},     {kTitle, a, "Mira", NameOutcome::Set},
      {kTitle, b, "mIRA", NameOutcome::Taken},   {"OTHER", b, "mira", NameOutcome::Set},
      {kTitle, a, "Mira Two", NameOutcome::Set}, {kTitle, b, "MIRA", NameOutcome::Set},
      {kTitle, a, "mira", NameOutcome::Taken},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accounts().setDisplayName(c.title, c.account, c.name), c.outcome)
        << c.title << " " << c.name;
  }
}

TEST_P(BackendStoreTest, UserDataWritesAllKeysOrNone) {
  const std::string id = NewAccount("device-1");
  EXPECT_EQ(accounts().readUserData("0000000000000000", Visibility::OwnerView), std::nullopt);
  EXPECT_EQ(
      accounts().writeUserData("0000000000000000", {{"k", "v"}}, {}, "Private", kNow, 10).outcome,
      WriteOutcome::NoAccount);

  // The last argument is the most records the account may hold. Two here and one in the next write
  // reach the limit of 3 exactly.
  auto first =
      accounts().writeUserData(id, {{"coins", "100"}, {"level", "3"}}, {}, "Private", kNow, 3);
  EXPECT_EQ(first.outcome, WriteOutcome::Written);
  EXPECT_EQ(first.dataVersion, 1);
  auto second = accounts().writeUserData(id, {{"avatar", "7"}}, {}, "Public", kNow + 5, 3);
  EXPECT_EQ(second.dataVersion, 2);

  // A fourth record is one too many: nothing of the write stays, not even the removal.
  auto refused =
      accounts().writeUserData(id, {{"extra", "x"}, {"coins", "999"}}, {}, "Private", kNow + 9, 3);
  EXPECT_EQ(refused.outcome, WriteOutcome::TooManyRecords);
  auto owner = accounts().readUserData(id, Visibility::OwnerView);
  ASSERT_TRUE(owner);
  ASSERT_EQ(owner->size(), 3u);
  // The refused write also carried 999 for this existing key, so 100 shows that the update was
  // undone along with the insert.
  EXPECT_EQ(owner->at("coins").value, "100");
  EXPECT_EQ(owner->at("coins").permission, "Private");
  EXPECT_EQ(owner->at("avatar").updatedAt, kNow + 5);

  // coins and level were written as Private, which leaves avatar as the only record others can
  // see.
  auto publicView = accounts().readUserData(id, Visibility::PublicOnly);
  ASSERT_TRUE(publicView);
  ASSERT_EQ(publicView->size(), 1u);
  EXPECT_EQ(publicView->at("avatar").value, "7");

  // Removing one key makes room for another in the same write.
  auto swapped = accounts().writeUserData(id, {{"extra", "x"}}, {"level"}, "Private", kNow, 3);
  EXPECT_EQ(swapped.outcome, WriteOutcome::Written);
  // The versions run 1, 2, 3: the refused write in between did not use one up.
  EXPECT_EQ(swapped.dataVersion, 3);
  owner = accounts().readUserData(id, Visibility::OwnerView);
  EXPECT_EQ(owner->count("level"), 0u);
  EXPECT_EQ(owner->at("extra").value, "x");
}

// Writers of one account from several threads each get their own data version; the record
// limit holds although each of them checks it.
TEST_P(BackendStoreTest, ConcurrentWritersOfOneAccountSerialise) {
  const std::string id = NewAccount("device-1");
  constexpr int kThreads = 4;
  // Four threads with 15 writes each make 60 attempts at 20 places, so exactly 20 must succeed and
  // 40 be refused.
  constexpr int kWritesEach = 15;
  constexpr std::size_t kMaxRecords = 20;
  std::vector<std::vector<backend::WriteResult>> results(kThreads);
  {
    // The threads are joined when this vector goes out of scope at the end of the block, before
    // the results are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kWritesEach; ++i) {
          // No two writes share a key, so each one that succeeds adds a record and counts towards
          // the limit.
          const std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
          results[t].push_back(
              accounts().writeUserData(id, {{key, "v"}}, {}, "Private", kNow, kMaxRecords));
        }
      });
    }
  }
  std::set<std::int64_t> versions;
  int written = 0;
  for (const auto& list : results) {
    for (const auto& r : list) {
      if (r.outcome != WriteOutcome::Written) continue;
      ++written;
      // insert reports false for a version already in the set, which would mean two writers were
      // given the same one.
      EXPECT_TRUE(versions.insert(r.dataVersion).second) << "version " << r.dataVersion;
    }
  }
  EXPECT_EQ(written, static_cast<int>(kMaxRecords));
  EXPECT_EQ(accounts().readUserData(id, Visibility::OwnerView)->size(), kMaxRecords);
  // Twenty different versions with 20 as the highest leave no gaps, so refused writes did not
  // advance the version.
  EXPECT_EQ(*versions.rbegin(), static_cast<std::int64_t>(kMaxRecords));
}

TEST_P(BackendStoreTest, FriendsAreListedWithTheirNamesAndLinks) {
  const std::string me = NewAccount("device-me");
  const std::string ann = NewAccount("device-ann");
  const std::string bob = NewAccount("device-bob");
  ASSERT_EQ(accounts().setDisplayName(kTitle, ann, "Ann"), NameOutcome::Set);
  ASSERT_EQ(accounts().linkSocial(bob, "100002", false), LinkOutcome::Linked);

  struct Case {
    std::string friendId;
    FriendOutcome outcome;
    std::int64_t at;
  };
  // ann's account is older than bob's, yet bob is added first, so the order expected below cannot
  // come from account creation.
  const Case adds[] = {
      {me, FriendOutcome::Self, kNow},
      {"0000000000000000", FriendOutcome::NoSuchAccount, kNow},
      {bob, FriendOutcome::Done, kNow + 1},
      {ann, FriendOutcome::Done, kNow + 2},
      {ann, FriendOutcome::AlreadyFriends, kNow + 3},
  };
  for (const Case& c : adds) EXPECT_EQ(accounts().addFriend(me, c.friendId, c.at), c.outcome);

  auto friends = accounts().listFriends(me, kTitle);
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].playFabId, bob);  // in the order they were added
  // An account without a display name is still listed, with an empty name.
  EXPECT_EQ(friends[0].displayName, "");
  EXPECT_EQ(friends[0].socialUserId, "100002");
  EXPECT_EQ(friends[1].playFabId, ann);
  EXPECT_EQ(friends[1].displayName, "Ann");
  EXPECT_TRUE(accounts().listFriends(ann, kTitle).empty());  // one direction only

  // An id that no account is linked to is left out of the answer instead of failing the whole
  // lookup.
  auto linked = accounts().accountsLinkedTo({"100009", "100002"}, kTitle);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].playFabId, bob);
  EXPECT_EQ(linked[0].socialUserId, "100002");

  EXPECT_EQ(accounts().removeFriend(me, bob), FriendOutcome::Done);
  // Removing the same friend twice is told apart from a successful removal.
  EXPECT_EQ(accounts().removeFriend(me, bob), FriendOutcome::NotFriends);
  EXPECT_EQ(accounts().listFriends(me, kTitle).size(), 1u);
}

TEST_P(BackendStoreTest, AccountsOutliveAReopenAndANewerSchemaIsRefused) {
  const std::string id = NewAccount("device-1");
  // Reopen returns the error, so nullopt means that the store opened.
  ASSERT_EQ(Reopen(), std::nullopt);
  EXPECT_EQ(accounts().loginWithCustomId("device-1", false, kNow)->playFabId, id);
  // The seeded social circle was written once, not again by the second opening.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM social_people"), 4);
  // This comes last because the store no longer opens once its schema is marked as newer.
  ForgeNewerSchema();
  auto refused = Reopen();
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->message.find("newer"), std::string::npos) << refused->message;
}

// Each TEST_P above runs once per engine, and engineName supplies the suffix that tells the two
// runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, BackendStoreTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres), engineName);

}  // namespace
}  // namespace vn::server::test
