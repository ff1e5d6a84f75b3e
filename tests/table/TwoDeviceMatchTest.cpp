// Two devices in one room: each runs its own online table; the two people and two bots play
// a match through the loopback room, and both devices end with the same board, places and
// prizes. Forged and malformed events change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "TableFixture.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"

namespace vn {
namespace {

using testing::Device;
using testing::kMaxMatchSeconds;
using testing::Record;

class TwoDeviceMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TableSetUp setUp;
    setUp.people = {"alice", "bob"};
    setUp.bots = {"x_BOT", "m_BOT"};
    setUp.seed = seed();
    fixture = std::make_unique<testing::TableFixture>(setUp);
  }
  void TearDown() override { fixture.reset(); }
  // The seed of every draw: colours, bot statistics, and so the whole course of the match.
  virtual unsigned seed() const { return 5; }
  Device& devices(int k) { return fixture->device(k); }
  void PlayFor(double seconds) { fixture->PlayFor(seconds); }
  World& world() { return fixture->game.world(); }

  std::unique_ptr<testing::TableFixture> fixture;
};

// Both devices' matches at rest: every pawn on the same path index, the same seat in turn
// and the same places.
void ExpectSameMatch(const GameGUIController& a, const GameGUIController& b) {
  const rules::Match& ma = a.ludo->match();
  const rules::Match& mb = b.ludo->match();
  EXPECT_EQ(ma.seatInTurn(), mb.seatInTurn());
  EXPECT_EQ(std::vector<std::int8_t>(ma.places().begin(), ma.places().end()),
            std::vector<std::int8_t>(mb.places().begin(), mb.places().end()));
  for (int s = 0; s < ma.seatCount(); ++s) {
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      const auto p = rules::pawnId(s, i);
      EXPECT_EQ(ma.board().pawn(p).currentPosition, mb.board().pawn(p).currentPosition)
          << "seat " << s << " pawn " << i;
    }
  }
}

// Seeds whose matches once ended apart: a turn hand-back overtaking a mirrored landing, and
// the last person's report overtaking another device's bot turn. With `burstSteps`, bob's
// device hears the room in bursts: what it sends waits and arrives all at once every that
// many steps, so rolls, moves and hand-overs land on a board that is still moving.
struct WholeMatchCase {
  unsigned seed;
  int burstSteps;
};

class TwoDeviceWholeMatchTest : public TwoDeviceMatchTest,
                                public ::testing::WithParamInterface<WholeMatchCase> {
 protected:
  unsigned seed() const override { return GetParam().seed; }
};

TEST_P(TwoDeviceWholeMatchTest, BothDevicesKeepTheSameBoardPlacesAndPrizes) {
  world().Advance(0.5);
  GameGUIController& a = *devices(0).table;
  GameGUIController& b = *devices(1).table;
  LoopbackClient& bobInbox = *devices(1).client;
  if (const int burst = GetParam().burstSteps; burst > 0) {
    bobInbox.Hold();
    fixture->beforeStep = [&bobInbox, burst, step = 0]() mutable {
      if (++step % burst != 0) return;
      bobInbox.Release();
      bobInbox.Hold();
    };
  }
  ASSERT_TRUE(a.AllPlayersReady && b.AllPlayersReady);
  // One turn order on both devices, each showing itself at position 0.
  ASSERT_EQ(a.seatCount(), 4);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(a.seatAt(s).id, b.seatAt(s).id);
  EXPECT_EQ(a.seatPositions[a.myIndex], 0);
  EXPECT_EQ(b.seatPositions[b.myIndex], 0);
  EXPECT_EQ(devices(0).match.playerObjects, a.playerObjects);
  EXPECT_EQ(devices(0).match.myPlayerIndex, a.myIndex);
  EXPECT_EQ(a.firstPlacePrize, 2400);
  EXPECT_EQ(a.secondPlacePrize, 800);
  EXPECT_EQ(Record(devices(0).match, "Coins"), "4000");
  EXPECT_EQ(Record(devices(0).match, "GamesPlayed"), "4");
  EXPECT_EQ(devices(0).wallet.sent.front(), "DeductWallet alice 1000");

  // The whole match: rolls, moves and bot turns mirrored between the devices, to the end.
  PlayFor(kMaxMatchSeconds);
  ASSERT_TRUE(a.FinishWindowActive && b.FinishWindowActive)
      << "no result: turn at seat " << a.currentPlayerIndex() << " / " << b.currentPlayerIndex();
  bobInbox.Release();
  fixture->room.Pump();
  EXPECT_EQ(a.ludo->queuedRoomEvents(), 0u);
  EXPECT_EQ(b.ludo->queuedRoomEvents(), 0u);
  ExpectSameMatch(a, b);
  std::vector<std::string> placesA, placesB;
  for (int s : a.playersFinished()) placesA.push_back(a.seatAt(s).id);
  for (int s : b.playersFinished()) placesB.push_back(b.seatAt(s).id);
  EXPECT_EQ(placesA, placesB);
  int onBoard = 0;
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 4; ++i) {
      const auto p = rules::pawnId(s, i);
      if (a.ludo->board().pawn(p).travelling || b.ludo->board().pawn(p).travelling) continue;
      EXPECT_EQ(a.ludo->board().pawn(p).currentPosition, b.ludo->board().pawn(p).currentPosition)
          << "seat " << s << " pawn " << i;
      onBoard += a.ludo->board().pawn(p).isOnBoard() ? 1 : 0;
    }
  }
  EXPECT_GT(onBoard, 0) << "nobody moved";
  // The places are the board's: every seat but the last brought its pawn home (Quick), the
  // last did not.
  ASSERT_EQ(placesA.size(), 4u);
  const std::vector<int> places = a.playersFinished();
  for (size_t k = 0; k < places.size(); ++k) {
    const int home = a.ludo->board().seat(places[k]).finishedPawns;
    if (k + 1 < places.size()) {
      EXPECT_GE(home, 1) << "place " << k + 1;
    } else {
      EXPECT_EQ(home, 0) << "the last place";
    }
  }
  // Each device paid its own player by that player's place, once.
  for (int k = 0; k < 2; ++k) {
    const GameGUIController& t = *devices(k).table;
    const int place = static_cast<int>(std::find(placesA.begin(), placesA.end(), devices(k).id) -
                                       placesA.begin()) +
                      1;
    const std::int64_t prize = place == 1 ? t.firstPlacePrize : place == 2 ? t.secondPlacePrize : 0;
    EXPECT_EQ(Record(devices(k).match, "Coins"), std::to_string(4000 + prize)) << devices(k).id;
    EXPECT_EQ(Record(devices(k).match, "FourPlayerWins"), place == 1 ? "3" : "2") << devices(k).id;
    const auto& sent = devices(k).wallet.sent;
    EXPECT_EQ(std::count(sent.begin(), sent.end(),
                         "UpdateBalance " + devices(k).id + " " + std::to_string(4000 + prize)),
              place == 1 ? 1 : 0)
        << devices(k).id;
  }
  EXPECT_EQ(a.firstPlacePrize, b.firstPlacePrize);
  EXPECT_EQ(a.secondPlacePrize, b.secondPlacePrize);
  // A stake was paid: the results window shows both prizes.
  const GameFinishWindowController& window = *a.GameFinishWindow;
  EXPECT_TRUE(window.PrizeMainObjects[0]->activeSelf());
  EXPECT_TRUE(window.PrizeMainObjects[1]->activeSelf());
  EXPECT_EQ(window.prizeText[0]->text, std::to_string(a.firstPlacePrize));
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwoDeviceWholeMatchTest,
                         ::testing::Values(WholeMatchCase{1, 0}, WholeMatchCase{3, 0},
                                           WholeMatchCase{5, 0}, WholeMatchCase{1, 6},
                                           WholeMatchCase{3, 10}, WholeMatchCase{5, 14}),
                         [](const auto& info) {
                           return "Seed" + std::to_string(info.param.seed) + "Burst" +
                                  std::to_string(info.param.burstSteps);
                         });

// Bob's device hears nothing while alice plays her turn and the bots after it play on hers;
// then the roll, the move, the hand-over and the bots' reports arrive in one burst while bob's
// board has not moved. Bob's board plays them in order and ends where alice's stands, round
// after round.
TEST_F(TwoDeviceMatchTest, ATurnHeardInOneBurstEndsOnTheSameBoard) {
  world().Advance(0.5);
  Device& alice = devices(0);
  Device& bob = devices(1);
  GameGUIController& a = *alice.table;
  GameGUIController& b = *bob.table;
  const int bobSeat = a.GetPlayerPosition("bob");
  auto step = [&] {
    testing::TableFixture::Tap(alice);
    testing::TableFixture::Tap(bob);
    world().Advance(testing::TableFixture::kStepSeconds);
  };
  int moves = 0;
  for (int round = 0; round < 4 && !a.FinishWindowActive; ++round) {
    // Bob's own turn first, heard by alice as it comes.
    for (int k = 0; k < 400 && a.currentPlayerIndex() == bobSeat; ++k) step();
    ASSERT_NE(a.currentPlayerIndex(), bobSeat) << "round " << round;
    bob.client->Hold();
    const size_t before = fixture->room.delivered();
    for (int k = 0; k < 800 && a.currentPlayerIndex() != bobSeat && !a.FinishWindowActive; ++k) {
      step();
    }
    ASSERT_TRUE(a.currentPlayerIndex() == bobSeat || a.FinishWindowActive) << "round " << round;
    moves += static_cast<int>(fixture->room.delivered() - before);
    bob.client->Release();
    for (int k = 0; k < 400 && (b.currentPlayerIndex() != a.currentPlayerIndex() ||
                                b.ludo->boardBusy() || b.ludo->queuedRoomEvents() > 0);
         ++k) {
      world().Advance(testing::TableFixture::kStepSeconds);
    }
    EXPECT_EQ(b.ludo->queuedRoomEvents(), 0u) << "round " << round;
    ExpectSameMatch(a, b);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(moves, 0) << "alice's device sent nothing";
}

TEST_F(TwoDeviceMatchTest, ForgedAndMalformedEventsChangeNothing) {
  world().Advance(0.5);
  GameGUIController& a = *devices(0).table;
  const int current = a.currentPlayerIndex();
  const int bobSeat = a.GetPlayerPosition("bob");
  const int aliceSeat = a.GetPlayerPosition("alice");
  const int bobActor = devices(1).client->LocalActorNumber();
  struct Case {
    std::uint8_t code;
    EventContent content;
  };
  const Case cases[] = {
      // Bob claims to end alice's turn, or a seat out of range, or sends text for an int.
      {172, std::int32_t{aliceSeat}},
      {172, std::int32_t{7}},
      {172, std::string("1")},
      // Bob reports alice as finished.
      {178, std::string("alice")},
      {178, std::string("nobody")},
      // Board events for a seat that is not bob's, malformed, or out of range.
      {50, std::string("4;" + std::to_string(aliceSeat))},
      {51, std::string("0;" + std::to_string(aliceSeat) + ";6")},
      {51, std::string("x;1;6")},
      {50, std::string("9;" + std::to_string(bobSeat))},
      {52, std::string(std::to_string(aliceSeat) + ";0")},
  };
  for (const Case& c : cases) {
    a.OnEvent(c.code, c.content, bobActor);
    a.ludo->OnEvent(c.code, c.content, bobActor);
  }
  EXPECT_EQ(a.currentPlayerIndex(), current);
  EXPECT_TRUE(a.playersFinished().empty());
  EXPECT_EQ(a.ActivePlayersInRoom(), 4);
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_FALSE(a.ludo->board().pawn(rules::pawnId(s, i)).isOnBoard() &&
                   a.ludo->board().pawn(rules::pawnId(s, i)).travelling);
    }
  }
}

TEST_F(TwoDeviceMatchTest, ASeatThatLeavesGoesHomeAndIsSkipped) {
  world().Advance(0.5);
  GameGUIController& a = *devices(0).table;
  fixture->room.Leave("bob");
  a.OnPlayerLeftRoom("bob");
  const int bobSeat = a.GetPlayerPosition("bob");
  EXPECT_FALSE(a.panelOf(bobSeat)->Active());
  EXPECT_EQ(a.ActivePlayersInRoom(), 3);
  EXPECT_NE(a.currentPlayerIndex(), bobSeat);
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(a.ludo->board().pawn(rules::pawnId(bobSeat, i)).isOnBoard());
}

}  // namespace
}  // namespace vn
