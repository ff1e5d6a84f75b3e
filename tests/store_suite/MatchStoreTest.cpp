// Finished matches on both databases: written once with each player's index, listed newest
// first, and pruned by the retention so that the tables cannot grow without limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoreFixture.h"

namespace vn::server::test {
namespace {

using realtime::MatchRetention;
using realtime::MatchSummary;
using realtime::StoredMatch;

class MatchStoreTest : public StoreTest {
 protected:
  // A match of `players`, placed in the order given.
  static StoredMatch Match(const std::string& id, const std::vector<std::string>& players) {
    StoredMatch m;
    m.match = id;
    m.room = "room-" + id;
    m.mode = "Classic";
    m.stake = 100;
    m.currency = "coins";
    m.endedAt = 1'700'000'000'000;
    m.seats = R"([{"seat":0,"id":"x","name":"X","bot":false}])";
    m.record = R"({"match":")" + id + R"("})";
    for (std::size_t i = 0; i < players.size(); ++i) {
      m.players.emplace_back(players[i], static_cast<int>(i) + 1);
    }
    return m;
  }
  static std::vector<std::string> Ids(const std::vector<MatchSummary>& list) {
    std::vector<std::string> ids;
    for (const MatchSummary& m : list) ids.push_back(m.match);
    return ids;
  }
};

TEST_P(MatchStoreTest, AMatchIsWrittenOnceAndListedNewestFirstForEachOfItsPlayers) {
  auto store = Matches();
  ASSERT_TRUE(store->add(Match("m1", {"alice", "bob"})));
  ASSERT_TRUE(store->add(Match("m2", {"bob", "alice"})));
  ASSERT_TRUE(store->add(Match("m3", {"carol"})));
  // The same match again changes nothing, whichever node writes it.
  StoredMatch again = Match("m1", {"alice", "mallory"});
  again.record = "{}";
  EXPECT_FALSE(store->add(again));

  const auto alice = store->matchesOf("alice", 10);
  EXPECT_EQ(Ids(alice), (std::vector<std::string>{"m2", "m1"}));
  ASSERT_EQ(alice.size(), 2u);
  EXPECT_EQ(alice[0].place, 2);
  EXPECT_EQ(alice[1].place, 1);
  EXPECT_EQ(alice[1].room, "room-m1");
  EXPECT_EQ(alice[1].mode, "Classic");
  EXPECT_EQ(alice[1].stake, 100);
  EXPECT_EQ(alice[1].currency, "coins");
  EXPECT_EQ(alice[1].endedAt, 1'700'000'000'000);
  EXPECT_EQ(alice[1].seats, R"([{"seat":0,"id":"x","name":"X","bot":false}])");
  EXPECT_EQ(Ids(store->matchesOf("alice", 1)), (std::vector<std::string>{"m2"}));
  EXPECT_TRUE(store->matchesOf("mallory", 10).empty());
  EXPECT_EQ(store->record("m1"), R"({"match":"m1"})");
  EXPECT_EQ(store->record("m9"), std::nullopt);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM match_records"), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM match_players"), 5);
}

TEST_P(MatchStoreTest, TheRetentionKeepsEachPlayersNewestAndARecordWhileAnyoneListsIt) {
  auto store = Matches(MatchRetention{.perPlayer = 2, .total = 4});
  struct Step {
    const char* match;
    std::vector<std::string> players;
    std::vector<std::string> alice, bob, gone;
  } steps[] = {
      {"m1", {"alice", "bob"}, {"m1"}, {"m1"}, {}},
      {"m2", {"alice"}, {"m2", "m1"}, {"m1"}, {}},
      // m1 leaves alice's list but stays for bob.
      {"m3", {"alice"}, {"m3", "m2"}, {"m1"}, {}},
      // m2 leaves her list and no one else has it.
      {"m4", {"alice"}, {"m4", "m3"}, {"m1"}, {"m2"}},
      // Four newer matches written, the oldest goes from every list.
      {"m5", {"carol"}, {"m4", "m3"}, {}, {"m1", "m2"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.match);
    ASSERT_TRUE(store->add(Match(s.match, s.players)));
    EXPECT_EQ(Ids(store->matchesOf("alice", 50)), s.alice);
    EXPECT_EQ(Ids(store->matchesOf("bob", 50)), s.bob);
    for (const std::string& gone : s.gone) EXPECT_EQ(store->record(gone), std::nullopt) << gone;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM match_records"), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM match_players"), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, MatchStoreTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres), engineName);

}  // namespace
}  // namespace vn::server::test
