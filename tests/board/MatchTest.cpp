// The match state machine: what a landing, a hand-over and a departure decide.
#include <functional>

#include "BoardFixture.h"
#include "board/rules/Match.h"

namespace vn::rules::testing {
namespace {

// places() is called twice, so both calls must yield iterators into the same sequence. Its order
// is the ranking, best seat first.
std::vector<int> placesOf(const Match& m) { return {m.places().begin(), m.places().end()}; }

struct MoveCase {
  const char* name;
  GameMode mode;
  int seats;
  std::function<void(BoardFixture&)> setUp;
  PawnId pawn;
  int value;
  TurnStep step;
  std::vector<int> places;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MatchMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MatchMove, TheLandingDecidesTheTurn) {
  const MoveCase& c = GetParam();
  BoardFixture f(c.mode, c.seats);
  c.setUp(f);
  Match match(f.board, 0);
  // The roll is announced before the move; anything but None confirms that the seat has something
  // to move with this value.
  ASSERT_NE(match.onDice(c.value).choice, DiceChoice::None);
  const MoveOutcome m = match.move(c.pawn, c.value);
  EXPECT_EQ(m.step, c.step);
  // Holds for PassTurn too: move only reports the step, and the turn changes hands when passTurn
  // is called.
  EXPECT_EQ(match.seatInTurn(), 0);
  EXPECT_EQ(placesOf(match), c.places);
  EXPECT_EQ(match.isOver(), c.step == TurnStep::MatchOver);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchMove,
    ::testing::Values(
        MoveCase{"a plain move hands the turn on",
                 GameMode::Classic,
                 4,
                 [](BoardFixture& f) { f.withPawnAt(0, 0, 10); },
                 pawnId(0, 0),
                 3,
                 TurnStep::PassTurn,
                 {}},
        MoveCase{"a six rolls again",
                 GameMode::Classic,
                 4,
                 [](BoardFixture& f) { f.withPawnAt(0, 0, 10); },
                 pawnId(0, 0),
                 6,
                 TurnStep::RollAgain,
                 {}},
        MoveCase{"a capture rolls again",
                 GameMode::Classic,
                 4,
                 [](BoardFixture& f) { f.withPawnAt(0, 0, 9).withPawnAt(2, 0, f.meet(2, 12)); },
                 pawnId(0, 0),
                 3,
                 TurnStep::RollAgain,
                 {}},
        MoveCase{"a pawn home rolls again",
                 GameMode::Classic,
                 4,
                 [](BoardFixture& f) { f.withPawnAt(0, 0, kFinishIndex - 2).withPawnAt(0, 1, 3); },
                 pawnId(0, 0),
                 2,
                 TurnStep::RollAgain,
                 {}},
        MoveCase{"the last pawn home ranks the seat",
                 GameMode::Quick,
                 4,
                 [](BoardFixture& f) {
                   // Quick needs a single pawn home, so this 2 completes the seat. Three other
                   // seats are still playing, hence SeatFinished and not MatchOver.
                   f.withHomeOpen(0).withPawnAt(0, 0, kFinishIndex - 2);
                   for (int s = 1; s < 4; ++s) f.withPawnAt(s, 0, 5);
                 },
                 pawnId(0, 0),
                 2,
                 TurnStep::SeatFinished,
                 {0}},
        MoveCase{"two seats: the first home wins and the other is second",
                 GameMode::Quick,
                 2,
                 [](BoardFixture& f) {
                   // The finish leaves one seat in play, which ends the match and gives that seat
                   // the last place without another move.
                   f.withHomeOpen(0).withPawnAt(0, 0, kFinishIndex - 2).withPawnAt(1, 0, 5);
                 },
                 pawnId(0, 0),
                 2,
                 TurnStep::MatchOver,
                 {0, 1}}),
    [](const auto& info) {
      std::string name = info.param.name;
      // gtest takes only letters, digits and underscores in a parameter name and wants the names
      // to differ, so two cases may not differ in punctuation alone. The cast is there because
      // isalnum is undefined for negative char values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// Three sixes come without a move in between. The first still allows a further shot, the third
// takes it away. The hand-over must clear the count, or seat 1 would start with the sixes of seat
// 0.
TEST(Match, TheThirdSixEndsTheTurnAndTheNextSeatStartsAfresh) {
  BoardFixture f(GameMode::Classic, 4);
  f.withPawnAt(0, 0, 1);
  Match match(f.board, 0);
  EXPECT_EQ(match.onDice(6).choice, DiceChoice::Choose);
  EXPECT_TRUE(match.turn().nextShotPossible);
  EXPECT_EQ(match.onDice(6).choice, DiceChoice::Choose);
  EXPECT_EQ(match.onDice(6).choice, DiceChoice::ThirdSix);
  EXPECT_FALSE(match.turn().nextShotPossible);
  EXPECT_EQ(match.passTurn(), TurnStep::PassTurn);
  EXPECT_EQ(match.seatInTurn(), 1);
  EXPECT_EQ(match.turn().sixStepsCount, 0);
  EXPECT_FALSE(match.turn().nextShotPossible);
}

// From seat 0 the turn goes to 3, past 1 (left) and 2 (ranked), then wraps round to 0. Removing a
// seat that is not in turn gives Wait because the turn stays where it is.
TEST(Match, TheTurnSkipsSeatsThatFinishedOrLeft) {
  Match match(GameMode::Classic, 4, 0);
  EXPECT_EQ(match.removeSeat(1), TurnStep::Wait);
  EXPECT_EQ(match.rankSeat(2), TurnStep::SeatFinished);
  EXPECT_EQ(match.passTurn(), TurnStep::PassTurn);
  EXPECT_EQ(match.seatInTurn(), 3);
  EXPECT_EQ(match.passTurn(), TurnStep::PassTurn);
  EXPECT_EQ(match.seatInTurn(), 0);
  EXPECT_EQ(match.playingSeatCount(), 2);
  EXPECT_EQ(match.rankSeat(2), TurnStep::Wait) << "a seat is ranked once";
}

TEST(Match, LosingTheSeatInTurnPassesItAndTheLastSeatLeftTakesItsPlace) {
  BoardFixture f(GameMode::Classic, 4);
  f.withPawnAt(1, 0, 7);
  Match match(f.board, 1);
  // Unlike move, removeSeat passes the turn itself when the seat in turn leaves: seat 2 is in turn
  // right after this call.
  EXPECT_EQ(match.removeSeat(1), TurnStep::PassTurn);
  EXPECT_EQ(match.seatInTurn(), 2);
  EXPECT_FALSE(match.board().pawn(pawnId(1, 0)).isOnBoard())
      << "the pawns of a seat that left go home";
  EXPECT_EQ(match.rankSeat(0), TurnStep::SeatFinished);
  // Seat 1 has left and seat 0 is ranked, so without seat 3 only seat 2 remains and takes second
  // place. placeOf counts from 1 and gives 0 to a seat without a place.
  EXPECT_EQ(match.removeSeat(3), TurnStep::MatchOver);
  EXPECT_EQ(placesOf(match), (std::vector<int>{0, 2})) << "seats that left take no place";
  EXPECT_EQ(match.end(), MatchEnd::OneSeatLeft);
  EXPECT_EQ(match.placeOf(1), 0);
  EXPECT_EQ(match.placeOf(2), 2);
}

TEST(Match, AFrozenBoardEndsTheMatchWhenTheTurnPasses) {
  // Quick: every pawn waits right before its locked home column.
  BoardFixture f(GameMode::Quick, 2);
  // No value can move these pawns: the next step leads into a home column that Quick keeps shut
  // until a capture, and no pawn is left in base for a six to bring out.
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < 4; ++i) f.withPawnAt(s, i, kLastTrackIndex);
  }
  Match match(f.board, 0);
  EXPECT_EQ(match.passTurn(), TurnStep::MatchOver);
  EXPECT_EQ(match.end(), MatchEnd::Frozen);
  EXPECT_EQ(placesOf(match), (std::vector<int>{0, 1})) << "equal progress: seat order";
  // A match that is over stays over; asking again gives the same answer and starts no turn.
  EXPECT_EQ(match.passTurn(), TurnStep::MatchOver);
}

TEST(Match, AMirroredLandingOfAnotherSeatGivesTheSeatInTurnNoExtraRoll) {
  BoardFixture f(GameMode::Classic, 4);
  f.withPawnAt(0, 0, 9).withPawnAt(2, 0, f.meet(2, 12));
  Match match(f.board, 0);
  match.onDice(3);
  const MovePlan plan = match.startMove(pawnId(0, 0), 3);
  ASSERT_EQ(plan.travellerCount, 1);
  // The turn passes between startMove and onLanded, so the capture on 9 + 3 = 12 is settled while
  // seat 1 is in turn. The pawn is still taken, but the extra roll was seat 0's to earn and must
  // not go to seat 1.
  EXPECT_EQ(match.passTurn(), TurnStep::PassTurn) << "this board already handed the turn on";
  const Landing l = match.onLanded(pawnId(0, 0));
  EXPECT_EQ(l.result.captured.size(), 1);
  EXPECT_EQ(l.step, TurnStep::PassTurn);
  EXPECT_FALSE(match.turn().nextShotPossible);
}

}  // namespace
}  // namespace vn::rules::testing
