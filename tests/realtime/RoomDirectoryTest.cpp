// The room directory that several nodes share through a real, private Redis.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "services/common/RedisClient.h"
#include "services/realtime/RoomDirectory.h"
#include "tests/support/RedisServer.h"

namespace vn::server::realtime {
namespace {

using namespace std::chrono_literals;

// A minute is far more than these tests need, so an entry claimed with this default does not run
// out while a test still counts on it.
constexpr auto kTtl = std::chrono::milliseconds(60'000);

class RoomDirectoryTest : public ::testing::Test {
 protected:
  // Each test gets a fixture of its own and with it a new server, so the tests can reuse names
  // such as "table" and "node-a". A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    std::string error;
    redis_ = test::RedisServer::Start(&error);
    ASSERT_NE(redis_, nullptr) << error;
  }
  // A node's view of the directory, over its own connection.
  std::unique_ptr<RoomDirectory> Node(const std::string& id, std::chrono::milliseconds ttl = kTtl) {
    auto client = RedisClient::connect(redis_->url());
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
    // a pointer does not allow.
    EXPECT_TRUE(client) << (client ? "" : client.error().message);
    if (!client) return nullptr;
    // Every node passes the same "app" and "1.0"; the id and the time to live are what can differ.
    return std::make_unique<RoomDirectory>(std::shared_ptr<RedisClient>(std::move(client.value())),
                                           "app", "1.0", id, ttl);
  }
  std::unique_ptr<test::RedisServer> redis_;
};

TEST_F(RoomDirectoryTest, ANameIsClaimedByOneNodeOnly) {
  auto a = Node("node-a");
  auto b = Node("node-b");
  // The braces give the player count and then the seats, here 1 of 4. The number after them is the
  // room's age rank: a random join prefers the lowest.
  EXPECT_EQ(a->claim({"table", "", 1, 4}, 1).value(), Claim::kClaimed);
  EXPECT_EQ(b->claim({"table", "", 1, 4}, 2).value(), Claim::kNameTaken);
  auto found = b->find("table");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->node, "node-a");
  EXPECT_EQ(found->maxPlayers, 4);
  // Only the owner may change or remove its entry.
  EXPECT_FALSE(b->refresh({"table", "", 3, 4}).value());
  // A refusal is a false value inside a successful result, not an error, hence value().
  EXPECT_FALSE(b->release("table").value());
  EXPECT_TRUE(a->refresh({"table", "", 2, 4, true, false}).value());
  EXPECT_EQ(b->find("table")->players, 2);
  // A hidden room is still found by its name; the flag matters to random joins.
  EXPECT_FALSE(b->find("table")->visible);
  EXPECT_TRUE(a->release("table").value());
  EXPECT_EQ(b->find("table"), std::nullopt);
  EXPECT_EQ(b->claim({"table", "", 1, 4}, 3).value(), Claim::kClaimed);
}

TEST_F(RoomDirectoryTest, ARandomJoinFillsTheOldestOpenRoomOfTheWantedSize) {
  auto a = Node("node-a");
  auto b = Node("node-b");
  // Claimed out of order, so that only the rank can explain the picks. "four" (50), "closed" (100)
  // and "hidden" (150) all rank before "older" (200): a join for two seats that ignored size or
  // either flag would take one of them.
  ASSERT_EQ(b->claim({"newer", "", 1, 2}, 300).value(), Claim::kClaimed);
  ASSERT_EQ(a->claim({"closed", "", 1, 2, false, true}, 100).value(), Claim::kClaimed);
  ASSERT_EQ(a->claim({"hidden", "", 1, 2, true, false}, 150).value(), Claim::kClaimed);
  ASSERT_EQ(a->claim({"four", "", 1, 4}, 50).value(), Claim::kClaimed);
  ASSERT_EQ(a->claim({"older", "", 1, 2}, 200).value(), Claim::kClaimed);

  struct Case {
    int wanted;
    std::optional<std::string> room;
  };
  // The rows build on each other, since each pick takes a seat. "older" and then "newer" go from 1
  // to 2 of 2, so the third row finds nothing. A wanted size of 0 accepts any size and brings
  // "four" to 2; two more joins fill it, and the last is left empty-handed.
  const Case cases[] = {{2, "older"}, {2, "newer"}, {2, std::nullopt}, {0, "four"},
                        {4, "four"},  {4, "four"},  {4, std::nullopt}};
  for (const Case& c : cases) {
    auto r = b->reserveRandom(c.wanted);
    ASSERT_TRUE(r);
    // Two layers: the outer result says whether the call worked, the inner optional whether a room
    // was found.
    EXPECT_EQ(r.value() ? std::optional(r.value()->name) : std::nullopt, c.room)
        << "wanted " << c.wanted;
  }
  EXPECT_EQ(a->find("newer")->players, 2);
  EXPECT_EQ(b->find("older")->node, "node-a");
}

// A random join asks for fields (a stake, a mode): only a room holding every one of them
// with the same value is reserved.
TEST_F(RoomDirectoryTest, ARandomJoinReservesOnlyARoomWithTheExpectedFields) {
  auto a = Node("node-a");
  auto room = [](std::string name, std::vector<MatchField> match) {
    DirectoryRoom r{std::move(name), "", 1, 4};
    r.match = std::move(match);
    return r;
  };
  ASSERT_EQ(a->claim(room("cheap", {{"p:sk", "i100"}, {"p:m", "s0"}}), 1).value(), Claim::kClaimed);
  ASSERT_EQ(a->claim(room("dear", {{"p:sk", "i500"}}), 2).value(), Claim::kClaimed);
  struct Case {
    std::vector<MatchField> expected;
    std::optional<std::string> room;
  };
  // The first two rows raise each room to 2 of 4, so the empty answers below come from the fields
  // and not from full rooms. One equal field out of two is not enough, and "s100" does not equal
  // "i100".
  const Case cases[] = {{{{"p:sk", "i500"}}, "dear"},
                        {{{"p:sk", "i100"}, {"p:m", "s0"}}, "cheap"},
                        {{{"p:sk", "i100"}, {"p:m", "s1"}}, std::nullopt},
                        {{{"p:sk", "s100"}}, std::nullopt},
                        {{{"p:other", "b1"}}, std::nullopt}};
  for (const Case& c : cases) {
    auto r = a->reserveRandom(4, c.expected);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value() ? std::optional(r.value()->name) : std::nullopt, c.room);
  }
  // A room whose fields change is matched by its new ones.
  auto changed = room("dear", {{"p:sk", "i100"}});
  // Keeps the seat reserved in the first row, because a refresh writes the player count as well.
  changed.players = 2;
  ASSERT_TRUE(a->refresh(changed).value());
  EXPECT_EQ(a->reserveRandom(4, {{"p:sk", "i500"}}).value(), std::nullopt);
  // Both rooms now hold "i100" and have free seats, so the lower rank decides.
  EXPECT_EQ(a->reserveRandom(4, {{"p:sk", "i100"}}).value()->name, "cheap");
}

// Players of both nodes join at once: no room gets more players than it has seats.
TEST_F(RoomDirectoryTest, ConcurrentRandomJoinsNeverOverfillARoom) {
  auto a = Node("node-a");
  constexpr int kRooms = 5;
  constexpr int kSeats = 4;
  for (int i = 0; i < kRooms; ++i) {
    ASSERT_EQ(a->claim({"r" + std::to_string(i), "", 0, kSeats}, i).value(), Claim::kClaimed);
  }
  std::vector<std::unique_ptr<RoomDirectory>> nodes;
  for (int n = 0; n < 4; ++n) nodes.push_back(Node("node-" + std::to_string(n)));
  // One slot per thread, sized before the threads start, so counting needs no lock.
  std::vector<std::map<std::string, int>> got(nodes.size());
  std::vector<int> refused(nodes.size());
  {
    // The jthreads join when this block ends, so the sums below read finished counts.
    std::vector<std::jthread> threads;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      threads.emplace_back([&, n] {
        for (int i = 0; i < 8; ++i) {
          auto r = nodes[n]->reserveRandom(kSeats);
          if (r && r.value()) {
            ++got[n][r.value()->name];
          } else {
            ++refused[n];
          }
        }
      });
    }
  }
  std::map<std::string, int> seats;
  int refusals = 0;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    for (const auto& [room, count] : got[n]) seats[room] += count;
    refusals += refused[n];
  }
  // Four threads try 8 times each: 32 tries for 20 seats leave 12 refused.
  EXPECT_EQ(refusals, 32 - kRooms * kSeats);
  for (int i = 0; i < kRooms; ++i) {
    const std::string room = "r" + std::to_string(i);
    // The seats handed out and the count kept in the directory must agree.
    EXPECT_EQ(seats[room], kSeats) << room;
    EXPECT_EQ(a->find(room)->players, kSeats) << room;
  }
}

// A node that stops refreshing (it died): its rooms leave the directory and the listing
// once their time runs out, and the other node's rooms stay.
TEST_F(RoomDirectoryTest, TheRoomsOfANodeThatStopsRefreshingExpire) {
  constexpr auto kShortTtl = 300ms;
  auto dying = Node("node-a", kShortTtl);
  auto alive = Node("node-b");
  ASSERT_EQ(dying->claim({"gone-soon", "", 1, 2}, 1).value(), Claim::kClaimed);
  ASSERT_EQ(alive->claim({"stays", "", 1, 2}, 2).value(), Claim::kClaimed);
  ASSERT_EQ(alive->list().value().size(), 2u);
  // Polled with a deadline well past the time to live.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The deadline turns an entry that never expires into a failed check instead of an endless loop.
  while (alive->find("gone-soon") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(alive->find("gone-soon"), std::nullopt);
  auto listed = alive->list();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed.value().size(), 1u);
  EXPECT_EQ(listed.value()[0].name, "stays");
  // "gone-soon" had the lower rank and would be picked first if it were still a candidate.
  EXPECT_EQ(alive->reserveRandom(2).value()->name, "stays");
  // The name is free again for any node.
  EXPECT_EQ(alive->claim({"gone-soon", "", 1, 2}, 3).value(), Claim::kClaimed);
}

TEST_F(RoomDirectoryTest, AnUnreachableRedisIsAnErrorNotACrash) {
  auto a = Node("node-a");
  ASSERT_EQ(a->claim({"table", "", 1, 2}, 1).value(), Claim::kClaimed);
  redis_.reset();  // the server stops
  // Here the result itself must be false, unlike the refusals above that sit inside value().
  EXPECT_FALSE(a->claim({"other", "", 1, 2}, 2));
  EXPECT_FALSE(a->reserveRandom(2));
  // find has no way to report an error: an unreachable server looks the same as a missing room.
  EXPECT_EQ(a->find("table"), std::nullopt);
  EXPECT_FALSE(RedisClient::connect("redis://127.0.0.1:1"));
}

}  // namespace
}  // namespace vn::server::realtime
