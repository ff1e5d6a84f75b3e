/*
 * Checks how a bot decides on a move and how its prepared rolls are stored as text. A dice value
 * first goes through `reactToDiceValue`, which updates the `TurnState` and lists the movable
 * pawns. If there is a choice, `chooseBotPawn` takes the pawn with the best `moveScore`, and the
 * earliest one on a tie. The script tests build, read back and damage a text of dice values and
 * pauses. Boards come from `BoardFixture`, where pawns that aren't placed stay in base.
 */
#include <algorithm>
#include <functional>

#include "BoardFixture.h"
#include "board/rules/BotScript.h"

namespace vn::rules::testing {
namespace {

struct ScoreCase {
  const char* name;
  GameMode mode;
  std::function<void(BoardFixture&)> setUp;
  PawnId pawn;
  int value;
  int score;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class MoveScore : public ::testing::TestWithParam<ScoreCase> {};

// A move can match several rules, so some cases exist only to fix which of them wins.
TEST_P(MoveScore, FirstMatchingRuleGivesTheScore) {
  const ScoreCase& c = GetParam();
  BoardFixture f(c.mode);
  c.setUp(f);
  EXPECT_EQ(moveScore(f.board, c.pawn, c.value), c.score) << c.name;
}

// From 18, a 3 reaches protected cell 21 and scores 400 even with an opponent there, not the 500
// for meeting one. From 8, a 5 reaches protected cell 13 but still scores -100, so reaching safety
// doesn't count when the pawn leaves a protected cell. A pair moves half the value: from 52 a 4
// leads only to 54 and scores 0, where a full 4 would finish at 56. From 53 a 6 is three steps and
// does finish.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveScore,
    ::testing::Values(
        ScoreCase{"leave base", GameMode::Classic, [](BoardFixture&) {}, pawnId(0, 0), 6, 300},
        ScoreCase{"in base without a six", GameMode::Classic, [](BoardFixture&) {}, pawnId(0, 0), 3,
                  0},
        ScoreCase{"Quick with home open", GameMode::Quick,
                  [](BoardFixture& f) { f.withPawnAt(0, 0, 30).withHomeOpen(0); }, pawnId(0, 0), 3,
                  500},
        ScoreCase{"finish", GameMode::Classic,
                  [](BoardFixture& f) { f.withPawnAt(0, 0, kFinishIndex - 4); }, pawnId(0, 0), 4,
                  1000},
        ScoreCase{"reach safety", GameMode::Classic,
                  [](BoardFixture& f) { f.withPawnAt(0, 0, 18); }, pawnId(0, 0), 3, 400},
        ScoreCase{"reach safety beats meeting an opponent there", GameMode::Classic,
                  [](BoardFixture& f) { f.withPawnAt(0, 0, 18).withPawnAt(1, 0, f.meet(1, 21)); },
                  pawnId(0, 0), 3, 400},
        ScoreCase{"join own pawn", GameMode::Classic,
                  [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPawnAt(0, 1, 12); },
                  pawnId(0, 0), 2, 700},
        ScoreCase{"meet an opponent", GameMode::Classic,
                  [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPawnAt(2, 0, f.meet(2, 12)); },
                  pawnId(0, 0), 2, 500},
        ScoreCase{"leave safety", GameMode::Classic, [](BoardFixture& f) { f.withPawnAt(0, 0, 8); },
                  pawnId(0, 0), 2, -100},
        ScoreCase{"safety to safety still leaves safety", GameMode::Classic,
                  [](BoardFixture& f) { f.withPawnAt(0, 0, 8); }, pawnId(0, 0), 5, -100},
        ScoreCase{"plain step", GameMode::Classic, [](BoardFixture& f) { f.withPawnAt(0, 0, 10); },
                  pawnId(0, 0), 2, 0},
        ScoreCase{"a pair counts half the value", GameMode::Master,
                  [](BoardFixture& f) { f.withPairAt(0, 1, 0, 52); }, pawnId(0, 1), 4, 0},
        ScoreCase{"a pair finishing on half the value", GameMode::Master,
                  [](BoardFixture& f) { f.withPairAt(0, 1, 0, 53).withHomeOpen(0); }, pawnId(0, 1),
                  6, 1000}));

struct ChoiceCase {
  const char* name;
  GameMode mode;
  std::function<void(BoardFixture&)> setUp;
  int value;
  PawnId chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class BotChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(BotChoice, TakesTheFirstHighestScore) {
  const ChoiceCase& c = GetParam();
  BoardFixture f(c.mode);
  c.setUp(f);
  TurnState turn;
  // The turn is new for each case, so a 6 here counts as the first in a row.
  const DiceReaction r = reactToDiceValue(f.board, turn, 0, c.value);
  // A case must leave at least two pawns to choose from. Otherwise the reaction would be automatic
  // or empty, and the choice below would prove nothing.
  ASSERT_EQ(r.choice, DiceChoice::Choose) << c.name;
  EXPECT_EQ(chooseBotPawn(f.board, r.movable, c.value), c.chosen) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BotChoice,
    ::testing::Values(
        ChoiceCase{"finishing beats leaving base", GameMode::Classic,
                   [](BoardFixture& f) {
                     // Pawn 1 goes from 50 to 56 and finishes for 1000, while pawn 0 could leave
                     // base for 300. The two finished pawns can't move.
                     f.withPawnAt(0, 1, kFinishIndex - 6).withPawnAt(0, 2, kFinishIndex);
                     f.withPawnAt(0, 3, kFinishIndex);
                   },
                   6, pawnId(0, 1)},
        ChoiceCase{"capture beats safety", GameMode::Classic,
                   [](BoardFixture& f) {
                     // Pawn 0 reaches protected cell 21 for 400, and pawn 1 meets the opponent on
                     // 30. Pawn 1 starts on 26, itself a protected cell, so meeting an opponent
                     // must outweigh the penalty for leaving safety.
                     f.withPawnAt(0, 0, 17).withPawnAt(0, 1, 26).withPawnAt(1, 0, f.meet(1, 30));
                     f.withPawnAt(0, 2, 40).withPawnAt(0, 3, 41);
                   },
                   4, pawnId(0, 1)},
        ChoiceCase{"joining beats capture", GameMode::Classic,
                   [](BoardFixture& f) {
                     // Pawn 0 joins pawn 1 on 14 for 700, which beats pawn 2 meeting the opponent
                     // on 33 for 500.
                     f.withPawnAt(0, 0, 11).withPawnAt(0, 1, 14).withPawnAt(0, 2, 30);
                     f.withPawnAt(1, 0, f.meet(1, 33)).withPawnAt(0, 3, 40);
                   },
                   3, pawnId(0, 0)},
        ChoiceCase{"equal scores: first in seat order", GameMode::Classic,
                   [](BoardFixture& f) {
                     // A 1 leads to 3, 31, 41 and 43, all plain cells, so every score is 0 and the
                     // first pawn wins.
                     f.withPawnAt(0, 0, 2).withPawnAt(0, 1, 30).withPawnAt(0, 2, 40);
                     f.withPawnAt(0, 3, 42);
                   },
                   1, pawnId(0, 0)},
        ChoiceCase{"Quick with home open: earliest pawn on the board", GameMode::Quick,
                   [](BoardFixture& f) {
                     // Pawn 0 stays in base on a 3, which makes pawn 1 the first of the movable
                     // pawns.
                     f.withPawnAt(0, 1, 9).withPawnAt(0, 2, 40).withPawnAt(0, 3, 43);
                     f.withHomeOpen(0);
                   },
                   3, pawnId(0, 1)}));

TEST(DiceReaction, ThirdSixInARowEndsTheTurn) {
  BoardFixture f(GameMode::Classic);
  f.withPawnAt(0, 0, 10);
  // The count of sixes lives in this object, so the same one must be passed to every roll of a
  // turn.
  TurnState turn;
  EXPECT_EQ(reactToDiceValue(f.board, turn, 0, 6).choice, DiceChoice::Choose);
  EXPECT_TRUE(turn.nextShotPossible);
  reactToDiceValue(f.board, turn, 0, 6);
  const DiceReaction third = reactToDiceValue(f.board, turn, 0, 6);
  EXPECT_EQ(third.choice, DiceChoice::ThirdSix);
  // A third six lists no pawns, though pawn 0 could otherwise move from 10 to 16.
  EXPECT_TRUE(third.movable.empty());
  EXPECT_FALSE(turn.nextShotPossible);
}

TEST(DiceReaction, AnotherValueResetsTheSixes) {
  BoardFixture f(GameMode::Classic);
  f.withPawnAt(0, 0, 10);
  TurnState turn;
  reactToDiceValue(f.board, turn, 0, 6);
  reactToDiceValue(f.board, turn, 0, 5);
  EXPECT_EQ(turn.sixStepsCount, 0);
  EXPECT_FALSE(turn.nextShotPossible);
  reactToDiceValue(f.board, turn, 0, 6);
  // The rolls are 6, 5, 6, 6. Without the reset this would be the third six and end the turn.
  EXPECT_EQ(reactToDiceValue(f.board, turn, 0, 6).choice, DiceChoice::Choose);
}

TEST(DiceReaction, ExactlyAPairMovesThroughItsPartnerMember) {
  BoardFixture f(GameMode::Master);
  f.withPairAt(0, 0, 2, 10);  // pawn 0 is main, pawn 2 its partner
  TurnState turn;
  // Half of 4 takes the pair from 10 to 12, and the two base pawns need a six. Two pawns are
  // movable, yet they move as one, so no choice is offered.
  const DiceReaction r = reactToDiceValue(f.board, turn, 0, 4);
  EXPECT_EQ(r.choice, DiceChoice::Automatic);
  EXPECT_EQ(r.movable.size(), 2);
  EXPECT_EQ(r.pawn, pawnId(0, 2));
}

TEST(DiceReaction, ExactlyOneMovablePawnMovesByItself) {
  BoardFixture f(GameMode::Classic);
  // Pawns 0 and 1 are in base and can't leave on a 3, and pawn 3 has finished, so only pawn 2 is
  // left.
  f.withPawnAt(0, 2, 10).withPawnAt(0, 3, kFinishIndex);
  TurnState turn;
  const DiceReaction r = reactToDiceValue(f.board, turn, 0, 3);
  EXPECT_EQ(r.choice, DiceChoice::Automatic);
  EXPECT_EQ(r.pawn, pawnId(0, 2));
}

TEST(DiceReaction, NoMovablePawn) {
  BoardFixture f(GameMode::Classic);
  TurnState turn;
  EXPECT_EQ(reactToDiceValue(f.board, turn, 0, 3).choice, DiceChoice::None);
}

// Gives predictable draws in place of random ones. Both overloads advance the same counter, so the
// order of calls decides the results.
class FixedRandom : public ScriptRandom {
 public:
  int range(int low, int highExclusive) override { return low + (n_++ % (highExclusive - low)); }
  // Returns only the two ends of the range, so a test sees its extreme values.
  float range(float low, float high) override { return (n_++ % 2) == 0 ? low : high; }

 private:
  int n_ = 0;
};

TEST(BotScript, GeneratedScriptReadsBack) {
  FixedRandom random;
  const std::string text = generateBotMoves(random, 20.0f);
  const Parsed<BotScript> parsed = extractBotMoves(text);
  ASSERT_TRUE(parsed) << parsed.error;
  for (int i = 0; i < kBotScriptLength; ++i) {
    // Draw i from 1 to 6 gives 1 + i % 6 only while the dice values are drawn first and in order.
    // A pause drawn between them would advance the shared counter and shift the values.
    EXPECT_EQ(parsed.value->diceValues[i], 1 + i % 6);
    EXPECT_GE(parsed.value->delays[i], 2.0f);
    EXPECT_LE(parsed.value->delays[i], 2.5f);
  }
}

// Builds a script that starts with the given entries and is filled up to full length, so a test
// spells out only what it cares about. The number of entries given is the number of commas plus
// one: "6,3,5" counts as three, and filling starts at index 3. An empty entry, as in "1,,2",
// counts too, so the length stays right and only that entry is wrong.
std::string scriptWith(std::string firstValues, std::string firstPauses) {
  std::string values = firstValues, pauses = firstPauses;
  const int givenValues = static_cast<int>(std::count(values.begin(), values.end(), ',')) + 1;
  const int givenPauses = static_cast<int>(std::count(pauses.begin(), pauses.end(), ',')) + 1;
  for (int i = givenValues; i < kBotScriptLength; ++i) values += ",1";
  for (int i = givenPauses; i < kBotScriptLength; ++i) pauses += ",2.0";
  return values + ";" + pauses;
}

TEST(BotScript, FirstBotRollReadsAfterTheCounter) {
  const Parsed<BotScript> parsed = extractBotMoves(scriptWith("6,3,5", "2.1,2.4"));
  ASSERT_TRUE(parsed) << parsed.error;
  int botCounter = 0;
  // The lookup reads one past the counter: 0 gives the second pause, 2.4, and after the increment
  // 1 gives the third dice value, 5. The very first entry is reached only when the index wraps.
  EXPECT_FLOAT_EQ(parsed.value->delayAfter(botCounter), 2.4f);
  ++botCounter;
  EXPECT_EQ(parsed.value->diceValueAfter(botCounter), 5);
  EXPECT_EQ(parsed.value->diceValueAfter(kBotScriptLength - 1), 6) << "the index wraps";
}

TEST(BotScript, MalformedScriptsAreRefusedWhole) {
  const std::string good = scriptWith("1", "2.0");
  // Cuts off the leading "1,", which leaves one dice value too few and the pauses complete.
  const std::string tooFew = good.substr(2);
  // Most entries differ from a good script in a single point, such as a missing part, one entry
  // too many, a value outside 1 to 6 or a number in a form that isn't accepted. The last is one
  // character over the size limit.
  const std::vector<std::string> bad{
      "",
      good.substr(0, good.find(';')),
      tooFew,
      "1," + good,
      good + ",2.0",
      good + ";",
      scriptWith("0", "2.0"),
      scriptWith("7", "2.0"),
      scriptWith("a", "2.0"),
      scriptWith(" 3", "2.0"),
      scriptWith("+3", "2.0"),
      scriptWith("3.0", "2.0"),
      scriptWith("1,,2", "2.0"),
      scriptWith("1", "-1.0"),
      scriptWith("1", "1e3"),
      scriptWith("1", "nan"),
      scriptWith("1", "inf"),
      scriptWith("1", "2."),
      scriptWith("1", ".5"),
      scriptWith("1", "2;5"),
      scriptWith("1", "61.0"),
      std::string(kMaxBotScriptChars + 1, '1'),
  };
  // If the base script were refused, the cases below would pass for the wrong reason.
  ASSERT_TRUE(extractBotMoves(good));
  for (const std::string& text : bad) {
    const Parsed<BotScript> parsed = extractBotMoves(text);
    // Only the first 40 characters are printed, since a full script is long.
    EXPECT_FALSE(parsed) << "accepted: " << text.substr(0, 40) << "... of " << text.size();
    EXPECT_FALSE(parsed.error.empty());
  }
}

}  // namespace
}  // namespace vn::rules::testing
