/*
 * Checks when a game can no longer get anywhere and how the remaining seats are then placed. A
 * board is frozen when no pawn can move at all, and walled in when pawns still move but a wall of
 * pairs keeps the seats from finishing. Each table case starts from an empty `BoardFixture`, sets
 * up its pawns and compares the answer with the expected flag. The last test checks the order of
 * the seats still playing.
 */
#include <functional>

#include "BoardFixture.h"

namespace vn::rules::testing {
namespace {

struct FrozenCase {
  const char* name;
  GameMode mode;
  std::function<void(BoardFixture&)> setUp;
  bool frozen;
};

void PrintTo(const FrozenCase& c, std::ostream* os) { *os << c.name; }

// Every pawn of both seats waits right before its locked home column.
void allBeforeHome(BoardFixture& f) {
  // Covers seats 0 and 1 only, which is the whole table on the two-seat boards used here.
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < 4; ++i) f.withPawnAt(s, i, kLastTrackIndex);
  }
}

class FrozenBoard : public ::testing::TestWithParam<FrozenCase> {};

TEST_P(FrozenBoard, NothingCanMove) {
  const FrozenCase& c = GetParam();
  BoardFixture f(c.mode, 2);
  c.setUp(f);
  EXPECT_EQ(isBoardFrozen(f.board), c.frozen) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrozenBoard,
    ::testing::Values(
        FrozenCase{"Quick, all waiting before home", GameMode::Quick, allBeforeHome, true},
        FrozenCase{"Classic never locks home", GameMode::Classic, allBeforeHome, false},
        FrozenCase{"a seat that captured can go home", GameMode::Quick,
                   [](BoardFixture& f) {
                     // One seat that can still move is enough: seat 1 may now step from 50 into
                     // its home column.
                     allBeforeHome(f);
                     f.withHomeOpen(1);
                   },
                   false},
        FrozenCase{"a pawn behind can still step", GameMode::Quick,
                   [](BoardFixture& f) {
                     for (int s = 0; s < 2; ++s) {
                       // The comparison counts as 1 for pawn 3 alone, which puts it on 49. A 1 can
                       // then take it to 50, so the board isn't frozen.
                       for (int i = 0; i < 4; ++i) f.withPawnAt(s, i, kLastTrackIndex - (i == 3));
                     }
                   },
                   false},
        FrozenCase{
            "Master pairs jammed before home", GameMode::Master,
            [](BoardFixture& f) {
              // The front pairs stand on 50 before a locked home, and the rear pairs on 49 can't
              // pass or join them.
              for (int s = 0; s < 2; ++s) {
                f.withPairAt(s, 1, 0, kLastTrackIndex - 1).withPairAt(s, 3, 2, kLastTrackIndex);
              }
            },
            true},
        FrozenCase{"a pawn in base leaves on a six", GameMode::Quick,
                   [](BoardFixture& f) {
                     allBeforeHome(f);
                     // The pawn must leave its cell's list before its position changes, because
                     // `cellOf` reads the position. The other way round, the lookup would give
                     // another cell and the pawn would stay listed on 50.
                     f.board.cell(f.board.cellOf(pawnId(0, 0))).pawns.remove(pawnId(0, 0));
                     f.board.pawn(pawnId(0, 0)).currentPosition = kBasePosition;
                   },
                   false}));

// Seat 0 never captured and its four pawns stand as two pairs before its home column.
void wallOfSeatZero(BoardFixture& f) {
  // The pawns arrive in the order 0, 1, 2, 3, so the pair of 1 and 2 sits between the members of
  // the other pair. `withPairAt` adds both members in a row, so pawns 0 and 3 have to be linked by
  // hand below.
  f.withPawnAt(0, 0, kLastTrackIndex).withPairAt(0, 2, 1, kLastTrackIndex);
  f.withPawnAt(0, 3, kLastTrackIndex);
  Pawn& a = f.board.pawn(pawnId(0, 0));
  Pawn& b = f.board.pawn(pawnId(0, 3));
  a.pawnInJoint = 3;
  b.pawnInJoint = 0;
  // Exactly one member of a pair is marked main, here the one that arrived last.
  b.mainInJoint = true;
}

struct WallCase {
  const char* name;
  std::function<void(BoardFixture&)> setUp;
  bool walledIn;
};

void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class WalledIn : public ::testing::TestWithParam<WallCase> {};

TEST_P(WalledIn, NoSeatCanBringItsPawnsHome) {
  const WallCase& c = GetParam();
  BoardFixture f(GameMode::Master, 4);
  c.setUp(f);
  // Some joints are set by hand, so the board is checked first. On a broken board the answers
  // below would mean nothing.
  ASSERT_TRUE(f.board.isConsistent()) << c.name;
  EXPECT_EQ(isBoardWalledIn(f.board), c.walledIn) << c.name;
  // Keeps the two conditions apart: no case here is frozen, not even those that are walled in.
  EXPECT_FALSE(isBoardFrozen(f.board)) << c.name << ": pawns behind the wall still move";
}

// The wall stands on seat 0's index 50; seat 1 reaches that cell at 37, seat 2 at 24, seat 3
// at 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalledIn,
    ::testing::Values(WallCase{"everyone has a pawn behind the wall", wallOfSeatZero, true},
                      WallCase{"a seat with every pawn past the wall can still finish",
                               [](BoardFixture& f) {
                                 wallOfSeatZero(f);
                                 f.withHomeOpen(2);
                                 // Seat 2 passes the wall at its index 24, so pawns on 30, 32, 34
                                 // and 36 are all beyond it, and its home is open.
                                 for (int i = 0; i < 4; ++i) f.withPawnAt(2, i, 30 + 2 * i);
                               },
                               false},
                      WallCase{"pawns past the wall, others behind it",
                               [](BoardFixture& f) {
                                 wallOfSeatZero(f);
                                 f.withHomeOpen(2);
                                 // Only three pawns of seat 2 are past the wall. The fourth is
                                 // still in base and can't get by, so the seat can't finish.
                                 for (int i = 0; i < 3; ++i) f.withPawnAt(2, i, 30 + 2 * i);
                                 // Seats 1 and 3 pass the wall at 37 and 11, so these pawns are
                                 // beyond it too, but their other three are in base.
                                 f.withPawnAt(1, 0, 40).withPawnAt(3, 0, 12);
                               },
                               true},
                      WallCase{"a wall owner that has captured moves on",
                               [](BoardFixture& f) {
                                 wallOfSeatZero(f);
                                 // With its home open, seat 0 can move its pairs off the wall.
                                 f.withHomeOpen(0);
                               },
                               false},
                      WallCase{"a single pair can be taken by another pair",
                               [](BoardFixture& f) { f.withPairAt(0, 1, 0, kLastTrackIndex); },
                               false}));

TEST(WalledIn, NeverOutsideMaster) {
  for (GameMode mode : {GameMode::Classic, GameMode::Quick}) {
    BoardFixture f(mode, 4);
    // The four pawns stand on the same cell as the wall above, but without being joined.
    for (int i = 0; i < 4; ++i) f.withPawnAt(0, i, kLastTrackIndex);
    EXPECT_FALSE(isBoardWalledIn(f.board));
  }
}

TEST(FrozenBoard, FinishedSeatsDoNotCount) {
  BoardFixture f(GameMode::Quick, 2);
  allBeforeHome(f);
  f.board.seat(1).state = SeatState::Finished;
  EXPECT_TRUE(isBoardFrozen(f.board));
}

TEST(FrozenBoard, StillPlayingSeatsPlacedByFinishedThenProgressThenSeat) {
  BoardFixture f(GameMode::Master, 4);
  // A pawn adds its index plus one and a pawn in base adds nothing, so seat 0 has 10 + 1 = 11 and
  // seat 2 has (9 + 1) + (0 + 1) = 11.
  f.withPawnAt(0, 0, 10);                                // progress 11
  f.withPawnAt(1, 0, 5).withPawnAt(1, 1, kFinishIndex);  // one home
  f.withPawnAt(2, 0, 9).withPawnAt(2, 1, 0);             // progress 11
  f.withPawnAt(3, 0, 30);
  f.board.seat(3).state = SeatState::Finished;
  // Seat 1 leads with one pawn home, and the tie at 11 goes to the lower seat, 0 before 2. Seat 3
  // is left out because it has finished, although its progress of 31 is higher than theirs.
  EXPECT_EQ(placeSeatsStillPlaying(f.board), (std::vector<int>{1, 0, 2}));
}

}  // namespace
}  // namespace vn::rules::testing
