#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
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
      // Two seats: the safe track cells and the two finishing cells at the end of a path.
      EXPECT_EQ(j["protected"].size(), 10u);
      std::set<int> onPath;
      for (const auto& path : j["paths"]) {
        for (int c : path) onPath.insert(c);
      }
      for (int c : j["protected"]) EXPECT_TRUE(onPath.count(c)) << "cell " << c << " is on no path";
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

// A fixed-seed run of every mode and seat count, pinned: any change of a rule, of the bot
// choice or of the turn cycle changes one of these, and the commit that does so says why.
TEST(SimulatorFingerprint, PinnedPerModeAndSeatCount) {
  struct Case {
    GameMode mode;
    int seats;
    const char* fingerprint;
  };
  const Case cases[] = {
      {GameMode::Classic, 2, "c91c3112ab00721f"}, {GameMode::Classic, 4, "2490fec9ff144fed"},
      {GameMode::Master, 2, "f31bd62f0538ebc4"},  {GameMode::Master, 4, "c03394b702e53d82"},
      {GameMode::Quick, 2, "f214c97525dd9141"},   {GameMode::Quick, 4, "1945807d77e0aaed"},
  };
  for (const Case& c : cases) {
    SimOptions o;
    o.mode = c.mode;
    o.seats = c.seats;
    o.seed = 7;
    o.matches = 40;
    o.threads = 2;
    const auto summary = nlohmann::json::parse(summaryJson(o, runSimulation(o)));
    EXPECT_EQ(summary["fingerprint"], c.fingerprint) << gameModeName(c.mode) << " " << c.seats;
  }
}

// Match 940 of seed 7 ends with two pairs of one seat before its locked home column. The
// trace says so, does not call the board frozen, and its last roll shows the wall: an oracle
// reading the trace alone confirms that the other seat cannot bring four pawns home.
TEST(SimulatorTrace, AWalledInEndIsReportedAndCanBeConfirmed) {
  SimOptions o;
  o.mode = GameMode::Master;
  o.seats = 2;
  o.seed = 7;
  o.matches = 1;
  o.firstMatch = 940;
  std::ostringstream out;
  const SimSummary summary = runSimulation(o, &out);
  ASSERT_EQ(summary.walledIn, 1);
  const std::vector<nlohmann::json> all = lines(out.str());
  ASSERT_GE(all.size(), 3u);
  const nlohmann::json& header = all.front();
  const nlohmann::json& last = all[all.size() - 2];
  const nlohmann::json& end = all.back();
  EXPECT_EQ(end["end"], "walledIn");
  EXPECT_TRUE(end.value("walledIn", false));
  EXPECT_FALSE(end.contains("frozen"));

  int owner = -1;
  for (int s = 0; s < 2; ++s) {
    bool wall = !last["canEnterHome"][s].get<bool>();
    for (int pos : last["pos"][s]) wall = wall && pos == rules::kLastTrackIndex;
    int pairs = 0;
    for (const auto& pair : last["pairs"]) pairs += pair[0] == s ? 1 : 0;
    if (wall && pairs == 2) owner = s;
  }
  ASSERT_GE(owner, 0) << "a seat stands as two pairs before its locked home column";
  const int other = 1 - owner;
  const int wallCell = header["paths"][owner][rules::kLastTrackIndex];
  int wallIndex = -1;
  for (int k = 0; k < rules::kPathLength; ++k) {
    if (header["paths"][other][k] == wallCell) wallIndex = k;
  }
  ASSERT_GE(wallIndex, 0);
  int free = 0;
  for (int pos : last["pos"][other]) free += pos >= wallIndex ? 1 : 0;
  EXPECT_LT(free, rules::kPawnsPerSeat) << "some pawn of the other seat is behind the wall";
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
