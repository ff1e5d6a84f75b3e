/*
 * Checks, position by position, which of the values 1 to 6 canMove allows for one pawn. Each case
 * builds a board through BoardFixture and lists the full set of permitted values, so a value
 * wrongly allowed fails just like one wrongly refused. No move is carried out; LandingTest.cpp
 * covers what happens on arrival. The cases deal with leaving base, pairs that block or can be
 * taken, the half step of a pair, the finish and the shut home column.
 */
#include <functional>

#include "BoardFixture.h"

namespace vn::rules::testing {
namespace {

struct LegalityCase {
  const char* name;
  GameMode mode;
  std::function<void(BoardFixture&)> setUp;
  PawnId pawn;
  std::vector<int> allowed;  // the values 1..6 that may move the pawn
};

void PrintTo(const LegalityCase& c, std::ostream* os) { *os << c.name; }

class Legality : public ::testing::TestWithParam<LegalityCase> {};

TEST_P(Legality, AllowsExactlyTheseValues) {
  const LegalityCase& c = GetParam();
  BoardFixture f(c.mode);
  c.setUp(f);
  // A position that breaks the board's own rules would make the answers below meaningless, so the
  // test stops here instead of blaming canMove.
  ASSERT_TRUE(f.board.isConsistent());
  std::vector<int> allowed;
  for (int v = 1; v <= 6; ++v) {
    if (canMove(f.board, c.pawn, v)) allowed.push_back(v);
  }
  EXPECT_EQ(allowed, c.allowed) << c.name;
}

const std::vector<int> kAll{1, 2, 3, 4, 5, 6};

// A single at 10 facing a pair at 12 has only 1: a 2 lands on it and more would pass it. A pair at
// 10 goes half the value, so 2 reaches 11, 4 takes the other seat's pair on 12 and 6 would pass
// it. In the half-step case a 6 ends on 23, short of the pair on 25 that a full step would cross.
// From 48 the track ends at 50, so a shut home leaves 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Legality,
    ::testing::Values(
        LegalityCase{"base leaves only on a six",
                     GameMode::Classic,
                     [](BoardFixture&) {},
                     pawnId(0, 0),
                     {6}},
        LegalityCase{"base leaves onto an opponent pair on the start cell",
                     GameMode::Master,
                     [](BoardFixture& f) { f.withPairAt(1, 1, 0, f.meet(1, 0)); },
                     pawnId(0, 0),
                     {6}},
        LegalityCase{"free track", GameMode::Classic,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, 10); }, pawnId(0, 0), kAll},
        LegalityCase{
            "single may not land on an opponent pair",
            GameMode::Master,
            [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPairAt(2, 1, 0, f.meet(2, 12)); },
            pawnId(0, 0),
            {1}},
        LegalityCase{"single may not land on its own pair",
                     GameMode::Master,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, 10).withPairAt(0, 2, 1, 11); },
                     pawnId(0, 0),
                     {}},
        LegalityCase{
            "pair may take another seat's pair",
            GameMode::Master,
            [](BoardFixture& f) { f.withPairAt(0, 1, 0, 10).withPairAt(2, 1, 0, f.meet(2, 12)); },
            pawnId(0, 1),
            {2, 4}},
        LegalityCase{"pair may not land on its own pair, nor pass it",
                     GameMode::Master,
                     [](BoardFixture& f) { f.withPairAt(0, 1, 0, 10).withPairAt(0, 3, 2, 12); },
                     pawnId(0, 1),
                     {2}},
        LegalityCase{
            "no pawn passes an opponent pair",
            GameMode::Master,
            [](BoardFixture& f) { f.withPawnAt(0, 0, 14).withPairAt(1, 1, 0, f.meet(1, 17)); },
            pawnId(0, 0),
            {1, 2}},
        LegalityCase{"a pair blocks its own seat too",
                     GameMode::Master,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, 14).withPairAt(0, 2, 1, 16); },
                     pawnId(0, 0),
                     {1}},
        LegalityCase{"a pair first in a crowded cell still blocks",
                     GameMode::Master,
                     [](BoardFixture& f) {
                       // The pair stands two steps ahead on 16, which leaves 1 as the only value:
                       // a 2 would land on it and 3 to 6 would pass it.
                       f.withPawnAt(0, 0, 14).withPairAt(1, 1, 0, f.meet(1, 16));
                       // Placed after the pair so that the cell holds three pawns; the extra one
                       // must not hide the pair from the check.
                       f.withPawnAt(2, 0, f.meet(2, 16));
                     },
                     pawnId(0, 0),
                     {1}},
        LegalityCase{
            "a pair needs an even value and moves half",
            GameMode::Master,
            [](BoardFixture& f) { f.withPairAt(0, 1, 0, 20).withPairAt(1, 1, 0, f.meet(1, 25)); },
            pawnId(0, 0),
            {2, 4, 6}},
        LegalityCase{"three before the finish",
                     GameMode::Classic,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, kFinishIndex - 3); },
                     pawnId(0, 0),
                     {1, 2, 3}},
        LegalityCase{"a finished pawn stays",
                     GameMode::Classic,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, kFinishIndex); },
                     pawnId(0, 0),
                     {}},
        LegalityCase{"Classic enters home without a capture", GameMode::Classic,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, 48); }, pawnId(0, 0), kAll},
        LegalityCase{"Master keeps home shut before a capture",
                     GameMode::Master,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, 48); },
                     pawnId(0, 0),
                     {1, 2}},
        LegalityCase{"Quick keeps home shut before a capture",
                     GameMode::Quick,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, 48); },
                     pawnId(0, 0),
                     {1, 2}},
        LegalityCase{"Quick opens home after a capture", GameMode::Quick,
                     [](BoardFixture& f) { f.withPawnAt(0, 0, 48).withHomeOpen(0); }, pawnId(0, 0),
                     kAll},
        LegalityCase{"Classic two opponents of one seat block nobody", GameMode::Classic,
                     [](BoardFixture& f) {
                       // Blocking rests on the link between two pawns and not on how many share a
                       // cell. These two are unlinked, so seat 0 may land on 16 with a 2 or go
                       // past it with more.
                       f.withPawnAt(0, 0, 14).withPawnAt(1, 0, f.meet(1, 16));
                       f.withPawnAt(1, 1, f.meet(1, 16));
                     },
                     pawnId(0, 0), kAll}));

}  // namespace
}  // namespace vn::rules::testing
