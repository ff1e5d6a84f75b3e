// Pawns on the board: the hops of a move (timing, travel scale, hop sounds, one landing) and
// how pawns sharing a cell are laid out on the online and the pass-and-play board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoardRig.h"
#include "platform/ui/Audio.h"

namespace vn::testing {
namespace {

std::vector<std::string> HopSounds() {
  std::vector<std::string> hops;
  for (const std::string& s : Audio::played()) {
    if (s.starts_with("hop")) hops.push_back(s);
  }
  return hops;
}

struct MoveCase {
  const char* name;
  int from;  // path index, -1 in base
  int to;
  double stillGoingAt;  // seconds after the tap
  double landedBy;
  std::vector<std::string> hops;
};

class PawnMoveTest : public ::testing::TestWithParam<std::tuple<TableKind, MoveCase>> {};

TEST_P(PawnMoveTest, HopsTravelLargerAndLandOnce) {
  const auto& [kind, c] = GetParam();
  BoardRig rig(kind);
  if (c.from >= 0) rig.Place(0, 0, c.from);
  rig.Show(0, 6);
  ASSERT_TRUE(rig.Tappable(0, 0));
  Audio::ClearPlayed();
  ASSERT_TRUE(rig.Tap(0, 0));
  LudoPawnController& pawn = rig.pawn(0, 0);
  const Vec3 init = pawn.initScale;

  rig.Advance(c.stillGoingAt);
  EXPECT_TRUE(rig.core(0, 0).travelling);
  EXPECT_FLOAT_EQ(pawn.rectTransform().localScale.x, 1.2f * init.x);
  EXPECT_FLOAT_EQ(pawn.rectTransform().localScale.y, 1.2f * init.y);
  EXPECT_NE(pawn.rectTransform().anchoredPosition, pawn.path[c.to]->position());

  rig.Advance(c.landedBy - c.stillGoingAt);
  EXPECT_FALSE(rig.core(0, 0).travelling);
  EXPECT_EQ(pawn.currentPosition(), c.to);
  EXPECT_EQ(rig.core(0, 0).currentPosition, c.to);
  EXPECT_EQ(pawn.rectTransform().anchoredPosition, pawn.path[c.to]->position());
  EXPECT_FLOAT_EQ(pawn.rectTransform().localScale.x, init.x);
  EXPECT_EQ(HopSounds(), c.hops);
  // The six's landing offers one extra roll, once.
  rig.Advance(2);
  EXPECT_EQ(rig.table->myTurnSounds, 1);
  EXPECT_EQ(rig.table->finishTurns, 0);
  EXPECT_EQ(rig.lc->board().cell(rig.lc->board().cellOf(rules::pawnId(0, 0))).pawns.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PawnMoveTest,
    ::testing::Combine(
        ::testing::Values(TableKind::Online, TableKind::Offline),
        ::testing::Values(
            MoveCase{"leaves base", -1, 0, 0.2, 0.3, {"hop0"}},
            MoveCase{
                "six cells", 5, 11, 1.25, 1.4, {"hop0", "hop1", "hop2", "hop3", "hop0", "hop1"}})),
    [](const auto& info) {
      std::string name =
          std::string(std::get<0>(info.param) == TableKind::Online ? "Online_" : "Offline_") +
          std::get<1>(info.param).name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

struct LayoutCase {
  TableKind kind;
  int pawns;
  std::vector<float> offsets;
  float scale;
};

class SharedCellTest : public ::testing::TestWithParam<LayoutCase> {};

// Pawns of one seat share a cell; the last one walks in and the row is laid out.
TEST_P(SharedCellTest, ThePawnsStandInACentredRow) {
  const LayoutCase& c = GetParam();
  constexpr int kCell = 10;
  BoardRig rig(c.kind);
  for (int i = 0; i + 1 < c.pawns; ++i) rig.Place(0, i, kCell);
  rig.Place(0, c.pawns - 1, kCell - 3);
  rig.Show(0, 3);
  ASSERT_TRUE(rig.Tap(0, c.pawns - 1));
  rig.Advance(1.5);
  const Vec2 centre = rig.pawn(0, 0).path[kCell]->position();
  std::vector<float> offsets;
  for (int i = 0; i < c.pawns; ++i) {
    const RectTransform& r = rig.pawn(0, i).rectTransform();
    offsets.push_back(r.anchoredPosition.x - centre.x);
    EXPECT_FLOAT_EQ(r.anchoredPosition.y, centre.y) << i;
    EXPECT_NEAR(r.localScale.x, c.scale * rig.pawn(0, i).initScale.x, 1e-5) << i;
    EXPECT_NEAR(r.localScale.y, c.scale * rig.pawn(0, i).initScale.y, 1e-5) << i;
  }
  std::sort(offsets.begin(), offsets.end());
  ASSERT_EQ(offsets.size(), c.offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i], c.offsets[i], 0.01) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SharedCellTest,
    ::testing::Values(LayoutCase{TableKind::Online, 2, {-5, 5}, 0.95f},
                      LayoutCase{TableKind::Online, 3, {-6.667f, 0, 6.667f}, 0.90f},
                      LayoutCase{TableKind::Online, 4, {-7.5f, -2.5f, 2.5f, 7.5f}, 0.85f},
                      LayoutCase{TableKind::Offline, 2, {-5, 5}, 0.95f},
                      LayoutCase{TableKind::Offline, 3, {-6.667f, 0, 6.667f}, 0.85f},
                      LayoutCase{TableKind::Offline, 4, {-7.5f, -2.5f, 2.5f, 7.5f}, 0.75f}));

int SiblingIndex(const GameObject* o) {
  const auto& siblings = o->parent()->children();
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == o) return static_cast<int>(i);
  }
  return -1;
}

// On a protected cell nobody is captured; the local player's pawn stands right, on top.
TEST(SharedCell, TheLocalPawnStandsRightOfAnOpponentOnAProtectedCell) {
  BoardRig rig(TableKind::Online);
  const rules::Board& b = rig.lc->board();
  int mine = -1;
  for (int p = 3; p <= rules::kLastTrackIndex && mine < 0; ++p) {
    if (b.cell(b.pathCellOf(0, p)).isProtectedPlace && b.pathCellOf(0, p) != b.pathCellOf(0, 0)) {
      mine = p;
    }
  }
  ASSERT_GE(mine, 0);
  int theirs = -1;
  for (int p = 0; p <= rules::kLastTrackIndex; ++p) {
    if (b.pathCellOf(1, p) == b.pathCellOf(0, mine)) theirs = p;
  }
  ASSERT_GE(theirs, 0);
  rig.Place(1, 0, theirs);
  rig.Place(0, 0, mine - 3);
  rig.Show(0, 3);
  rig.Advance(1.5);
  ASSERT_EQ(rig.pawn(0, 0).currentPosition(), mine);
  ASSERT_TRUE(rig.pawn(1, 0).isOnBoard());
  const Vec2 centre = rig.pawn(0, 0).path[mine]->position();
  EXPECT_NEAR(rig.pawn(1, 0).rectTransform().anchoredPosition.x - centre.x, -5, 0.01);
  EXPECT_NEAR(rig.pawn(0, 0).rectTransform().anchoredPosition.x - centre.x, 5, 0.01);
  EXPECT_GT(SiblingIndex(rig.pawn(0, 0).gameObject()), SiblingIndex(rig.pawn(1, 0).gameObject()));
}

}  // namespace
}  // namespace vn::testing
