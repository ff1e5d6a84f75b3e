#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "board/rules/BoardEvents.h"
#include "board/sim/Simulator.h"

namespace vn::sim {
namespace {

using rules::GameMode;

struct SimRun {
  SimSummary summary;
  std::string trace;
};

SimRun simulate(GameMode mode, int seats, std::uint64_t seed, int matches, int threads,
                bool traced = true) {
  SimOptions o;
  o.mode = mode;
  o.seats = seats;
  o.seed = seed;
  o.matches = matches;
  o.threads = threads;
  std::ostringstream trace;
  SimRun r;
  r.summary = runSimulation(o, traced ? &trace : nullptr);
  r.trace = trace.str();
  return r;
}

std::vector<nlohmann::json> lines(const std::string& trace) {
  std::vector<nlohmann::json> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

class SimulatorDeterminism : public ::testing::TestWithParam<GameMode> {};

TEST_P(SimulatorDeterminism, SameSeedSameTraceOnAnyThreadCount) {
  const SimRun a = simulate(GetParam(), 4, 42, 24, 1, false);
  const SimRun b = simulate(GetParam(), 4, 42, 24, 1, false);
  const SimRun c = simulate(GetParam(), 4, 42, 24, 4, false);
  const SimRun d = simulate(GetParam(), 4, 43, 24, 1, false);
  EXPECT_EQ(a.summary.fingerprint, b.summary.fingerprint);
  EXPECT_EQ(a.summary.fingerprint, c.summary.fingerprint);
  EXPECT_NE(a.summary.fingerprint, d.summary.fingerprint);
  EXPECT_EQ(a.summary.rolls, c.summary.rolls);
  const SimRun tracedOne = simulate(GetParam(), 4, 42, 3, 1);
  const SimRun tracedFour = simulate(GetParam(), 4, 42, 3, 4);
  EXPECT_FALSE(tracedOne.trace.empty());
  EXPECT_EQ(tracedOne.trace, tracedFour.trace);
  EXPECT_EQ(tracedOne.summary.fingerprint, tracedFour.summary.fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Modes, SimulatorDeterminism,
                         ::testing::Values(GameMode::Classic, GameMode::Master, GameMode::Quick),
                         [](const auto& info) { return std::string(gameModeName(info.param)); });

TEST(SimulatorTrace, LinesDescribeEveryMatchAndRoll) {
  const int seats = 2;
  const SimRun r = simulate(GameMode::Quick, seats, 7, 60, 2);
  const std::vector<nlohmann::json> all = lines(r.trace);
  ASSERT_FALSE(all.empty());
  int matchesSeen = 0, frozenSeen = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const nlohmann::json& j = all[i];
    if (j.contains("script")) {
      EXPECT_EQ(j["match"], matchesSeen);
      EXPECT_EQ(j["mode"], "Quick");
      EXPECT_EQ(j["paths"].size(), size_t(seats));
      EXPECT_EQ(j["paths"][0].size(), size_t(rules::kPathLength));
      EXPECT_EQ(j["protected"].size(), 12u);
      EXPECT_TRUE(rules::extractBotMoves(j["script"].get<std::string>()));
    } else if (j.contains("places")) {
      EXPECT_EQ(j["match"], matchesSeen);
      EXPECT_EQ(j["places"].size(), size_t(seats)) << "every seat is placed";
      if (j.value("frozen", false)) ++frozenSeen;
      ++matchesSeen;
    } else {
      std::vector<std::string> keys;
      for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
      ASSERT_TRUE(j.contains("roll") && j.contains("cells")) << j.dump();
      const int roll = j["roll"];
      EXPECT_GE(roll, 1);
      EXPECT_LE(roll, 6);
      // Every pawn on the board stands in exactly one listed cell.
      int onBoard = 0, listed = 0;
      for (const auto& seatPos : j["pos"]) {
        for (int p : seatPos) onBoard += p >= 0 ? 1 : 0;
      }
      for (const auto& [cell, pawns] : j["cells"].items()) listed += int(pawns.size());
      EXPECT_EQ(onBoard, listed);
      if (!j["move"].is_null()) {
        bool listedAsMovable = false;
        for (int p : j["movable"]) listedAsMovable |= p == j["move"];
        EXPECT_TRUE(listedAsMovable);
      }
    }
  }
  EXPECT_EQ(matchesSeen, 60);
  EXPECT_EQ(frozenSeen, r.summary.frozen);
  EXPECT_GT(frozenSeen, 0) << "two-seat Quick matches freeze now and then";
}

TEST(SimulatorTrace, RollLineKeysInOrder) {
  const std::string trace = simulate(GameMode::Master, 4, 3, 1, 1).trace;
  std::istringstream in(trace);
  std::string header, roll;
  std::getline(in, header);
  std::getline(in, roll);
  const auto ordered = nlohmann::ordered_json::parse(roll);
  std::vector<std::string> keys;
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"match", "seat", "roll", "movable", "move", "captured",
                                            "finished", "again", "pos", "cells", "pairs",
                                            "canEnterHome"}));
}

// A watching device replays a bot match from the pawn-move events alone and ends with the
// same board.
class MoveLog : public rules::MatchObserver {
 public:
  void onRoll(const rules::RollRecord& r, const rules::Board& board) override {
    if (r.moved) events.push_back(rules::encodePawnMove({r.move.pawn, r.seat, r.roll}));
    last = board;
  }
  std::vector<std::string> events;
  std::optional<rules::Board> last;
};

bool sameBoard(const rules::Board& a, const rules::Board& b) {
  for (int c = 0; c < rules::kCellCount; ++c) {
    const auto& x = a.cell(static_cast<rules::CellId>(c)).pawns;
    const auto& y = b.cell(static_cast<rules::CellId>(c)).pawns;
    if (std::vector<rules::PawnId>(x.begin(), x.end()) !=
        std::vector<rules::PawnId>(y.begin(), y.end())) {
      return false;
    }
  }
  for (int s = 0; s < a.seatCount(); ++s) {
    if (a.seat(s).canEnterHome != b.seat(s).canEnterHome ||
        a.seat(s).finishedPawns != b.seat(s).finishedPawns) {
      return false;
    }
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      const rules::Pawn& p = a.seat(s).pawns[i];
      const rules::Pawn& q = b.seat(s).pawns[i];
      if (p.currentPosition != q.currentPosition || p.pawnInJoint != q.pawnInJoint ||
          p.mainInJoint != q.mainInJoint) {
        return false;
      }
    }
  }
  return true;
}

class Mirroring : public ::testing::TestWithParam<GameMode> {};

TEST_P(Mirroring, ReplayedPawnMoveEventsGiveTheSameBoard) {
  for (int match = 0; match < 5; ++match) {
    rules::MatchSetup setup;
    setup.mode = GetParam();
    setup.seats = 4;
    setup.script = *rules::extractBotMoves(botScriptForMatch(11, match)).value;
    MoveLog log;
    rules::playBotMatch(setup, &log);
    ASSERT_TRUE(log.last.has_value());
    rules::Board replica(setup.mode, setup.seats);
    for (const std::string& text : log.events) {
      const auto e = rules::parsePawnMove(text, setup.seats);
      ASSERT_TRUE(e) << text;
      ASSERT_TRUE(
          rules::canMove(replica, rules::pawnId(e.value->seat, e.value->pawn), e.value->value))
          << text;
      rules::applyMove(replica, rules::pawnId(e.value->seat, e.value->pawn), e.value->value);
    }
    EXPECT_TRUE(sameBoard(*log.last, replica)) << "match " << match;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Mirroring,
                         ::testing::Values(GameMode::Classic, GameMode::Master, GameMode::Quick),
                         [](const auto& info) { return std::string(gameModeName(info.param)); });

}  // namespace
}  // namespace vn::sim
