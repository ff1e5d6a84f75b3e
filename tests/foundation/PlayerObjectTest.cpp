/*
 * Checks how a table seat gets its profile. A bot seat fills in its own statistics while it is
 * built, whereas a person's seat asks the backend and gets the answer on a later world step. The
 * seat takes no backend argument, so the fixture puts an in-memory one, signed in to a new
 * account, into the GameManager singleton before a test builds any seat.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/GameManager.h"
#include "foundation/PlayerObject.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/World.h"
#include "platform/services/InMemoryBackend.h"

namespace vn {
namespace {

class PlayerObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::Clear();
    backend = std::make_shared<InMemoryBackend>(world);
    GameManager::Instance().backendClient = backend;
    backend->SignIn(backend->AddAccount());
  }
  // The singleton outlives the fixture, so its reference is dropped here; otherwise it would keep
  // a backend built over a world that is gone.
  void TearDown() override { GameManager::Instance().backendClient.reset(); }

  VirtualClock clock;
  World world{&clock};
  std::shared_ptr<InMemoryBackend> backend;
};

TEST_F(PlayerObjectTest, BotSeatGetsInventedStatisticsAndNoRequest) {
  // The upper-case marker ends this id and starts "_BOT1" in the next test; both give a bot.
  const PlayerObject bot("Bot", "4F2A_BOT", "avatar2");
  EXPECT_TRUE(bot.isBot);
  EXPECT_TRUE(bot.isActive);
  EXPECT_EQ(bot.finishedPawns, 0);
  EXPECT_FALSE(bot.canEnterHome);
  ASSERT_TRUE(bot.data && bot.data->data);
  EXPECT_EQ(bot.data->data->size(), 5u);
  EXPECT_TRUE(bot.data->GetTotalEarnings() && bot.data->GetCoins() &&
              bot.data->GetPlayedGamesCount() && bot.data->GetTwoPlayerWins() &&
              bot.data->GetFourPlayerWins());
  EXPECT_TRUE(backend->requests().empty());
}

TEST_F(PlayerObjectTest, BotStatisticsStayInTheirRangesAndAmountsAreWholeHundreds) {
  for (uint64_t seed = 0; seed < 300; ++seed) {
    // Seeding each pass makes the draws repeatable, so a value out of range fails on every run.
    Random::InitState(seed);
    const PlayerObject bot("Bot", "_BOT1", "");
    const MyPlayerData& d = *bot.data;
    const int32_t games = *d.GetPlayedGamesCount(), two = *d.GetTwoPlayerWins(),
                  four = *d.GetFourPlayerWins(), earnings = *d.GetTotalEarnings(),
                  coins = *d.GetCoins();
    EXPECT_TRUE(games >= 500 && games < 999) << games;
    EXPECT_TRUE(two >= 1 && two < 249) << two;
    EXPECT_TRUE(four >= 1 && four < 249) << four;
    // The upper bounds are exclusive: in whole hundreds, the largest earnings that pass are
    // 4999800.
    EXPECT_TRUE(earnings >= 1000000 && earnings < 4999900 && earnings % 100 == 0) << earnings;
    EXPECT_TRUE(coins >= 100 && coins < 999900 && coins % 100 == 0) << coins;
  }
}

TEST_F(PlayerObjectTest, PersonSeatLoadsItsProfileOnALaterFrame) {
  const std::string id = backend->AddAccount({{"PlayerName", {"Kim", {}, {}}}});
  const PlayerObject seat("Kim", id, "");
  EXPECT_FALSE(seat.isBot);
  EXPECT_FALSE(seat.data) << "not answered from inside the request";
  EXPECT_EQ(backend->requests().back(), "GetUserData " + id);
  world.Step(0.02f);
  ASSERT_TRUE(seat.data);
  EXPECT_EQ(seat.data->GetPlayerName(), "Kim");
}

TEST_F(PlayerObjectTest, LowerCaseBotMarkerAndDeviceSeatsArePeopleWhoseRequestMayFail) {
  for (const char* id : {"4F2A_bot", "User 1"}) {
    SCOPED_TRACE(id);
    Debug::Clear();
    const PlayerObject seat("Seat", id, "");
    EXPECT_FALSE(seat.isBot);
    EXPECT_EQ(backend->requests().back(), std::string("GetUserData ") + id);
    world.Step(0.02f);
    EXPECT_FALSE(seat.data) << "a failed request leaves the profile absent";
    const auto lines = Debug::Last(5);
    // The log was cleared before the seat was built, so the request is the oldest line as long as
    // no more than five were written.
    EXPECT_EQ(lines.front(), std::string("Get player data request: ") + id);
    EXPECT_EQ(lines.back(), "ERROR Data updated error User not found");
  }
}

TEST_F(PlayerObjectTest, AnswerForASeatThatIsGoneIsDropped) {
  const std::string id = backend->AddAccount();
  auto seats = std::make_shared<PlayerObjectList>();
  seats->push_back(std::make_unique<PlayerObject>("Lee", id, ""));
  // Set from a raw pointer, currentPlayer still reads as null once the list destroys the seat.
  GameManager::Instance().currentPlayer = seats->front().get();
  seats->clear();  // the next table replaced the list before the backend answered
  EXPECT_FALSE(GameManager::Instance().currentPlayer);
  world.Step(0.02f);  // must not touch the destroyed seat
  // Zero shows that the step used up the answer instead of leaving it queued.
  EXPECT_EQ(backend->pendingAnswers(), 0u);
}

}  // namespace
}  // namespace vn
