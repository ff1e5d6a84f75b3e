/*
 * Checks what a move does to the board: who is captured, when pawns pair up, when an extra roll is
 * earned and when the turn may go on. Tables of positions feed parameterised tests, which build a
 * board with BoardFixture, run one move and compare the result and the board afterwards. applyMove
 * takes a move from start to landing in one call, while the parting test uses startMove and then
 * one arrive per traveller, in both orders. The remaining tests cover pawns sent to base, a seat
 * leaving and the consistency check itself.
 */
#include <functional>

#include "BoardFixture.h"

namespace vn::rules::testing {
namespace {

// Copied into a vector for comparison with the expected one. The comparison minds the order, so
// the lists in the cases state an order as well as a membership.
std::vector<PawnId> listOf(const PawnList& l) { return {l.begin(), l.end()}; }

struct LandingCase {
  const char* name;
  GameMode mode;
  std::function<void(BoardFixture&)> setUp;
  PawnId mover;
  int value;
  std::vector<PawnId> captured;
  std::vector<PawnId> cellAfter;  // the arrival cell's list
  bool extraRoll;
  bool pairFormed;
};

void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }

class Landing : public ::testing::TestWithParam<LandingCase> {};

TEST_P(Landing, CapturesPairsAndExtraRoll) {
  const LandingCase& c = GetParam();
  BoardFixture f(c.mode);
  c.setUp(f);
  const MoveResult m = applyMove(f.board, c.mover, c.value);
  EXPECT_EQ(listOf(m.captured), c.captured) << c.name;
  EXPECT_EQ(listOf(f.board.cell(m.plan.toCell).pawns), c.cellAfter) << c.name;
  EXPECT_EQ(m.extraRoll, c.extraRoll) << c.name;
  EXPECT_EQ(m.pairFormed, c.pairFormed) << c.name;
  // True in every row because none of these moves finishes a seat; Finishing covers the moves
  // where it turns false.
  EXPECT_TRUE(m.carriesTurnOn) << c.name;
  // A capture unlocks home in Classic too, although a Classic case in LegalityTest.cpp enters home
  // without one.
  EXPECT_EQ(f.board.seat(c.mover.seat).canEnterHome, !c.captured.empty()) << c.name;
  EXPECT_EQ(m.homeUnlocked, !c.captured.empty()) << c.name;
  for (PawnId q : c.captured) EXPECT_FALSE(f.board.pawn(q).isOnBoard()) << c.name;
  EXPECT_TRUE(f.board.isConsistent()) << c.name;
}

// Path indices are counted per seat, so opponents are placed through f.meet(seat, i), the index at
// which that seat shares the cell seat 0 reaches at i. A single goes 10 + 4 = 14, the Master pair
// only 10 + 4 / 2 = 12, and the protected row ends on 21. The mover comes last in the cell; in the
// pair row partner 0 stands before main pawn 1. In the last row extraRoll stays false despite the
// six, since it reports what the landing earned and not the die.
INSTANTIATE_TEST_SUITE_P(
    Cases, Landing,
    ::testing::Values(
        LandingCase{"Classic takes a lone opponent",
                    GameMode::Classic,
                    [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPawnAt(1, 0, f.meet(1, 14)); },
                    pawnId(0, 0),
                    4,
                    {pawnId(1, 0)},
                    {pawnId(0, 0)},
                    true,
                    false},
        LandingCase{"Classic spares two opponents of one seat",
                    GameMode::Classic,
                    [](BoardFixture& f) {
                      f.withPawnAt(0, 0, 10).withPawnAt(1, 0, f.meet(1, 14));
                      f.withPawnAt(1, 1, f.meet(1, 14));
                    },
                    pawnId(0, 0),
                    4,
                    {},
                    {pawnId(1, 0), pawnId(1, 1), pawnId(0, 0)},
                    false,
                    false},
        LandingCase{"Classic takes lone pawns of two seats, one extra roll",
                    GameMode::Classic,
                    [](BoardFixture& f) {
                      // One pawn each from two seats: neither has company of its own seat, so both
                      // are taken. The expected list names seat 2 first although seat 1 was placed
                      // first, so the order of captures is part of the check.
                      f.withPawnAt(0, 0, 10).withPawnAt(1, 0, f.meet(1, 14));
                      f.withPawnAt(2, 3, f.meet(2, 14));
                    },
                    pawnId(0, 0),
                    4,
                    {pawnId(2, 3), pawnId(1, 0)},
                    {pawnId(0, 0)},
                    true,
                    false},
        LandingCase{"Classic own pawns stand together unpaired",
                    GameMode::Classic,
                    [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPawnAt(0, 1, 14); },
                    pawnId(0, 0),
                    4,
                    {},
                    {pawnId(0, 1), pawnId(0, 0)},
                    false,
                    false},
        LandingCase{"Quick own pawns stand together unpaired",
                    GameMode::Quick,
                    [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPawnAt(0, 1, 14); },
                    pawnId(0, 0),
                    4,
                    {},
                    {pawnId(0, 1), pawnId(0, 0)},
                    false,
                    false},
        LandingCase{"Quick takes a lone opponent and opens home",
                    GameMode::Quick,
                    [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPawnAt(3, 2, f.meet(3, 14)); },
                    pawnId(0, 0),
                    4,
                    {pawnId(3, 2)},
                    {pawnId(0, 0)},
                    true,
                    false},
        LandingCase{"Master own pawn forms a pair",
                    GameMode::Master,
                    [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPawnAt(0, 1, 14); },
                    pawnId(0, 0),
                    4,
                    {},
                    {pawnId(0, 1), pawnId(0, 0)},
                    false,
                    true},
        LandingCase{
            "Master pair takes an opponent pair",
            GameMode::Master,
            [](BoardFixture& f) { f.withPairAt(0, 1, 0, 10).withPairAt(2, 3, 2, f.meet(2, 12)); },
            pawnId(0, 1),
            4,
            {pawnId(2, 3), pawnId(2, 2)},
            {pawnId(0, 0), pawnId(0, 1)},
            true,
            false},
        LandingCase{"protected cell: nothing is taken",
                    GameMode::Master,
                    [](BoardFixture& f) { f.withPawnAt(0, 0, 17).withPawnAt(1, 0, f.meet(1, 21)); },
                    pawnId(0, 0),
                    4,
                    {},
                    {pawnId(1, 0), pawnId(0, 0)},
                    false,
                    false},
        LandingCase{"leaving base onto the start cell takes nobody",
                    GameMode::Classic,
                    [](BoardFixture& f) { f.withPawnAt(1, 0, f.meet(1, 0)); },
                    pawnId(0, 0),
                    6,
                    {},
                    {pawnId(1, 0), pawnId(0, 0)},
                    false,
                    false}));

// Pawn 3 goes from 27 to 30, where its seat has the lone pawn 0 and the pair of 2 and 1. It must
// link with the lone pawn; linking with a paired one would leave that pawn's old partner pointing
// at a pawn tied to another.
TEST(Landing, PairOnAnOwnPawnThatIsPairedLeavesThatPairAlone) {
  BoardFixture f(GameMode::Master);
  f.withPawnAt(0, 0, 30).withPairAt(0, 2, 1, 30).withPawnAt(0, 3, 27);
  const MoveResult m = applyMove(f.board, pawnId(0, 3), 3);
  EXPECT_TRUE(m.pairFormed);
  EXPECT_EQ(f.pawn(0, 3).pawnInJoint, 0);
  EXPECT_EQ(f.pawn(0, 0).pawnInJoint, 3);
  EXPECT_EQ(f.pawn(0, 2).pawnInJoint, 1);
  EXPECT_EQ(f.pawn(0, 1).pawnInJoint, 2);
  EXPECT_TRUE(f.board.isConsistent());
}

struct FinishCase {
  GameMode mode;
  int finishedBefore;
  bool seatFinished;
};

void PrintTo(const FinishCase& c, std::ostream* os) {
  *os << gameModeName(c.mode) << " with " << c.finishedBefore << " home";
}

class Finishing : public ::testing::TestWithParam<FinishCase> {};

TEST_P(Finishing, LastNeededPawnEndsTheRace) {
  const FinishCase& c = GetParam();
  BoardFixture f(c.mode);
  // Pawns 1 up to finishedBefore are already home, which keeps number 0 for the mover; with four
  // pawns to a seat, finishedBefore may not exceed 3.
  for (int i = 0; i < c.finishedBefore; ++i) f.withPawnAt(0, i + 1, kFinishIndex);
  f.withPawnAt(0, 0, kFinishIndex - 2).withHomeOpen(0);
  const MoveResult m = applyMove(f.board, pawnId(0, 0), 2);
  EXPECT_TRUE(m.finished);
  EXPECT_EQ(m.seatFinished, c.seatFinished);
  // A pawn reaching the finish earns another roll only while its seat is still racing. Quick is
  // done with the first pawn, Classic with the fourth: 2 before makes 3 and goes on, 3 before
  // makes 4 and ends it.
  EXPECT_EQ(m.extraRoll, !c.seatFinished);
  EXPECT_EQ(m.carriesTurnOn, !c.seatFinished);
  EXPECT_EQ(f.board.seat(0).finishedPawns, c.finishedBefore + 1);
  EXPECT_EQ(f.board.seat(0).state, c.seatFinished ? SeatState::Finished : SeatState::Playing);
}

INSTANTIATE_TEST_SUITE_P(Cases, Finishing,
                         ::testing::Values(FinishCase{GameMode::Classic, 0, false},
                                           FinishCase{GameMode::Classic, 2, false},
                                           FinishCase{GameMode::Classic, 3, true},
                                           FinishCase{GameMode::Master, 3, true},
                                           FinishCase{GameMode::Quick, 0, true}));

// A pair that lands on a protected cell parts; whichever member's hop ends first, the turn
// is carried on exactly once and both members are counted.
struct PartingCase {
  const char* name;
  // Path index the pair starts from. It arrives at from + value / 2, so the star rows end on 19 +
  // 2 = 21 and the finish rows on 54 + 2 = 56.
  int from;
  int value;
  bool mainLandsFirst;
  int finishedAfter;
};

void PrintTo(const PartingCase& c, std::ostream* os) { *os << c.name; }

class PairParting : public ::testing::TestWithParam<PartingCase> {};

// Uses startMove and arrive because applyMove would settle both landings itself and hide their
// order. After startMove both pawns are under way, and each arrive settles one of them.
TEST_P(PairParting, CarriesTheTurnOnOnce) {
  const PartingCase& c = GetParam();
  BoardFixture f(GameMode::Master);
  f.withPairAt(0, 1, 0, c.from).withHomeOpen(0);
  const MovePlan plan = startMove(f.board, pawnId(0, 1), c.value);
  ASSERT_EQ(plan.travellerCount, 2);
  EXPECT_EQ(plan.travellers[0], pawnId(0, 0)) << "the partner starts first";
  PawnId first = pawnId(0, 0), second = pawnId(0, 1);
  if (c.mainLandsFirst) std::swap(first, second);
  const LandingResult a = arrive(f.board, first);
  const LandingResult b = arrive(f.board, second);
  // Two true flags would hand the turn on twice, and none would leave it stuck.
  EXPECT_EQ(int(a.carriesTurnOn) + int(b.carriesTurnOn), 1) << c.name;
  EXPECT_TRUE(b.carriesTurnOn) << c.name << ": the later landing carries on";
  EXPECT_TRUE(a.pairDissolved || b.pairDissolved) << c.name;
  EXPECT_FALSE(f.pawn(0, 0).inPair());
  EXPECT_FALSE(f.pawn(0, 1).inPair());
  EXPECT_EQ(f.board.cell(plan.toCell).pawns.size(), 2);
  EXPECT_EQ(f.board.seat(0).finishedPawns, c.finishedAfter) << c.name;
  EXPECT_TRUE(f.board.isConsistent());
}

INSTANTIATE_TEST_SUITE_P(Cases, PairParting,
                         ::testing::Values(PartingCase{"star, partner first", 19, 4, false, 0},
                                           PartingCase{"star, main first", 19, 4, true, 0},
                                           PartingCase{"finish, partner first", 54, 4, false, 2},
                                           PartingCase{"finish, main first", 54, 4, true, 2}));

// The move is asked for through pawn 0, the partner, yet both members go to 10 + 4 / 2 = 12 and
// pawn 1 keeps the main role.
TEST(Landing, PairMovesHalfTheValueAndLandsAsOne) {
  BoardFixture f(GameMode::Master);
  f.withPairAt(0, 1, 0, 10);
  const MoveResult m = applyMove(f.board, pawnId(0, 0), 4);
  EXPECT_EQ(f.pawn(0, 0).currentPosition, 12);
  EXPECT_EQ(f.pawn(0, 1).currentPosition, 12);
  EXPECT_TRUE(f.pawn(0, 1).mainInJoint);
  EXPECT_TRUE(m.carriesTurnOn);
  EXPECT_TRUE(f.board.isConsistent());
}

// With no startMove before it, arrive must report that nothing landed and must not list the pawn
// in its cell a second time.
TEST(Landing, ArrivalWithoutATravelDoesNothing) {
  BoardFixture f(GameMode::Classic);
  f.withPawnAt(0, 0, 10);
  const LandingResult r = arrive(f.board, pawnId(0, 0));
  EXPECT_FALSE(r.landed);
  EXPECT_EQ(f.cellAt(0, 10).size(), 1);
}

// Sending one member to base takes the other along, and the returned list names both. The links
// have to go as well, or the two would sit in base still tied together.
TEST(Landing, CapturedPairGoesHomeUnlinked) {
  BoardFixture f(GameMode::Master);
  f.withPairAt(1, 1, 0, 20);
  const PawnList sent = sendToBase(f.board, pawnId(1, 0));
  EXPECT_EQ(sent.size(), 2);
  for (int i : {0, 1}) {
    EXPECT_FALSE(f.pawn(1, i).isOnBoard());
    EXPECT_FALSE(f.pawn(1, i).inPair());
  }
  EXPECT_TRUE(f.cellAt(1, 20).empty());
  EXPECT_TRUE(f.board.isConsistent());
}

TEST(Landing, LeavingSeatTakesItsPawnsHome) {
  BoardFixture f(GameMode::Classic);
  f.withPawnAt(2, 0, 5).withPawnAt(2, 1, 30);
  removeSeatFromPlay(f.board, 2);
  EXPECT_EQ(f.board.seat(2).state, SeatState::Left);
  EXPECT_FALSE(f.pawn(2, 0).isOnBoard());
  EXPECT_FALSE(f.pawn(2, 1).isOnBoard());
  EXPECT_EQ(f.board.playingSeatCount(), 3);
}

TEST(BoardConsistency, CatchesBrokenLinksAndDoubleListing) {
  BoardFixture f(GameMode::Master);
  f.withPairAt(0, 1, 0, 10);
  ASSERT_TRUE(f.board.isConsistent());
  // Pawn 1 still points at pawn 0, which now points at pawn 2, so the link no longer holds from
  // both ends.
  f.board.pawn(pawnId(0, 0)).pawnInJoint = 2;
  EXPECT_FALSE(f.board.isConsistent());
  BoardFixture g(GameMode::Classic);
  g.withPawnAt(0, 0, 10);
  // The pawn stands on index 10 and is listed there; writing it straight into the cell of index 11
  // puts one pawn in two lists.
  g.board.cell(g.board.pathCellOf(0, 11)).pawns.push_back(pawnId(0, 0));
  EXPECT_FALSE(g.board.isConsistent());
}

}  // namespace
}  // namespace vn::rules::testing
