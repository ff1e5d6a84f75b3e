// What the board controller does with the values of one turn: extra rolls on a six, the
// third six, the automatic move of a single legal pawn, the turn end when nothing can move,
// a roll mirrored from another device, and the room events that wait for a moving board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardRig.h"
#include "board/rules/BoardEvents.h"
#include "table/LoopbackRoom.h"

namespace vn::testing {
namespace {

struct TurnCase {
  const char* name;
  int pawnZeroAt;           // path index of seat 0's pawn 0 at the start, -1 in base
  std::vector<int> values;  // all but the last one are answered by tapping the first pawn
  double turnEndsAfter;     // seconds after the last value shows
  int extraRolls;
  int pawnZeroEndsAt;
};

class TurnValuesTest : public ::testing::TestWithParam<std::tuple<TableKind, TurnCase>> {};

TEST_P(TurnValuesTest, TheTurnGoesOnOrEndsAsTheValuesSay) {
  const auto& [kind, c] = GetParam();
  BoardRig rig(kind);
  if (c.pawnZeroAt >= 0) rig.Place(0, 0, c.pawnZeroAt);
  for (size_t k = 0; k + 1 < c.values.size(); ++k) {
    rig.Show(0, c.values[k]);
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      if (rig.Tap(0, i)) break;
    }
    rig.Advance(2.5);
    ASSERT_EQ(rig.table->finishTurns, 0) << "value " << k;
  }
  rig.Show(0, c.values.back());
  // Nothing is left to tap: the pawn moved by itself or none may move.
  EXPECT_FALSE(rig.AnyTappable(0));
  rig.Advance(c.turnEndsAfter - 0.1);
  EXPECT_EQ(rig.table->finishTurns, 0);
  rig.Advance(0.2);
  EXPECT_EQ(rig.table->finishTurns, 1);
  EXPECT_EQ(rig.table->myTurnSounds, c.extraRolls);
  EXPECT_EQ(rig.core(0, 0).currentPosition, c.pawnZeroEndsAt);
  for (int i = 1; i < rules::kPawnsPerSeat; ++i) EXPECT_FALSE(rig.core(0, i).isOnBoard()) << i;
  if (c.values.back() != 6) {
    EXPECT_EQ(rig.lc->SixStepsCount(), 0);
  }
  EXPECT_FALSE(rig.lc->nextShotPossible());
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TurnValuesTest,
    ::testing::Combine(
        ::testing::Values(TableKind::Online, TableKind::Offline),
        ::testing::Values(
            // The third six in a row is not played; the turn ends a second later.
            TurnCase{"ThirdSix", -1, {6, 6, 6}, 1.0, 2, 6},
            // A six then a five: one extra roll, then the five moves the only pawn out.
            TurnCase{"SixThenFive", -1, {6, 5}, 5 * 0.22 + 1.0, 1, 5},
            TurnCase{"OneLegalPawnMovesAlone", 3, {4}, 4 * 0.22 + 1.0, 0, 7},
            TurnCase{"NoLegalPawn", -1, {3}, 1.0, 0, -1})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == TableKind::Online ? "Online_" : "Offline_") +
             std::get<1>(info.param).name;
    });

struct RemoteRollCase {
  const char* name;
  int seatInTurn;
  bool animates;
};

class RemoteRollTest : public ::testing::TestWithParam<RemoteRollCase> {};

// Seat 2 is another device's player: its roll is shown here and offers nothing here.
TEST_P(RemoteRollTest, AMirroredRollAnimatesThatSeatsDiceOnly) {
  const RemoteRollCase& c = GetParam();
  // The room outlives the board that holds its client.
  LoopbackRoom room;
  LoopbackClient& here = room.Join("here");
  LoopbackClient& there = room.Join("there");
  {
    BoardRig rig(TableKind::Online, MyGameMode::Classic, 4, &here);
    room.AttachToWorld();
    rig.table->seatOfActor = {{here.LocalActorNumber(), 0}, {there.LocalActorNumber(), 2}};
    rig.SetSeatInTurn(c.seatInTurn);
    rig.Place(2, 0, 3);
    GameObject* anim = rig.dice[2]->diceAnim.get();
    there.RaiseEvent(static_cast<std::uint8_t>(rules::EnumGame::DiceRoll), std::string("4;2"),
                     RaiseEventOptions{});
    rig.Advance(0.1);
    EXPECT_EQ(anim->activeSelf(), c.animates);
    rig.Advance(0.6);
    EXPECT_FALSE(anim->activeSelf());
    if (c.animates) {
      GameObject* face = rig.dice[2]->diceValueObject.get();
      EXPECT_TRUE(face->activeSelf());
      EXPECT_EQ(face->GetComponent<Image>()->sprite, "dice4");
      EXPECT_EQ(rig.lc->steps, 4);
    }
    rig.Advance(2);
    for (int seat : {0, 2}) EXPECT_FALSE(rig.AnyTappable(seat)) << seat;
    EXPECT_EQ(rig.core(2, 0).currentPosition, 3);
    EXPECT_FALSE(rig.core(2, 0).travelling);
    EXPECT_EQ(rig.table->finishTurns, 0);
    room.DetachFromWorld();
  }
}

INSTANTIATE_TEST_SUITE_P(Rolls, RemoteRollTest,
                         ::testing::Values(RemoteRollCase{"InTurn", 2, true},
                                           RemoteRollCase{"OutOfTurn", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another device's move walks here while its next rolls arrive: they wait in order, at most
// the queue's bound, and play once the pawn landed and each roll's dice stopped; what comes
// beyond the bound is dropped.
TEST(RoomEventQueueTest, EventsOnAMovingBoardWaitInOrderUpToTheBound) {
  BoardRig rig(TableKind::Online);
  constexpr int kThere = 7;
  rig.table->seatOfActor = {{kThere, 2}};
  rig.SetSeatInTurn(2);
  rig.Place(2, 0, 3);
  const auto move = static_cast<std::uint8_t>(rules::EnumGame::PawnMove);
  const auto roll = static_cast<std::uint8_t>(rules::EnumGame::DiceRoll);
  rig.lc->OnEvent(move, std::string("0;2;4"), kThere);
  ASSERT_TRUE(rig.core(2, 0).travelling);
  const size_t sent = LudoGameController::kMaxQueuedRoomEvents + 5;
  for (size_t k = 0; k < sent; ++k) rig.lc->OnEvent(roll, std::string("5;2"), kThere);
  EXPECT_EQ(rig.lc->queuedRoomEvents(), LudoGameController::kMaxQueuedRoomEvents);
  GameObject* anim = rig.dice[2]->diceAnim.get();
  EXPECT_FALSE(anim->activeSelf()) << "a roll played on a moving board";

  rig.Advance(4 * 0.22 + 0.1);
  EXPECT_EQ(rig.core(2, 0).currentPosition, 7);
  EXPECT_TRUE(anim->activeSelf()) << "the first waiting roll did not play after the landing";
  EXPECT_EQ(rig.lc->queuedRoomEvents(), LudoGameController::kMaxQueuedRoomEvents - 1);
  // One roll at a time, each after the last one's dice stopped.
  rig.Advance(1.0);
  EXPECT_LT(rig.lc->queuedRoomEvents(), LudoGameController::kMaxQueuedRoomEvents - 1);
  EXPECT_GT(rig.lc->queuedRoomEvents(), 0u);
}

}  // namespace
}  // namespace vn::testing
