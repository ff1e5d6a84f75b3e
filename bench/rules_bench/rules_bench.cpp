// Throughput of the rules core: legality tests per second on boards taken from real bot
// matches, and whole four-seat matches per second, per thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <vector>

#include "board/rules/BotMatch.h"
#include "board/sim/Simulator.h"

namespace {

using namespace vn::rules;

// The first argument is fixed, so the index alone picks the script and each run plays the same
// matches.
BotScript scriptFor(std::int64_t index) {
  return *extractBotMoves(vn::sim::botScriptForMatch(2024, index)).value;
}

// Boards as bot matches leave them after each roll.
class BoardCollector : public MatchObserver {
 public:
  // The vector is held by reference and only appended to, so it must outlive the collector, and
  // several matches can fill the same one.
  explicit BoardCollector(std::vector<Board>& out) : out_(out) {}
  void onRoll(const RollRecord&, const Board& board) override {
    // Keeps rolls 7, 14, 21 and so on of one match: a match of 20 rolls yields two boards.
    if (++n_ % 7 == 0) out_.push_back(board);
  }

 private:
  std::vector<Board>& out_;
  int n_ = 0;
};

// The size is tested only between matches, so a match is always played out and the result holds
// 1024 boards or somewhat more.
std::vector<Board> sampleBoards(GameMode mode) {
  std::vector<Board> boards;
  for (int i = 0; boards.size() < 1024; ++i) {
    // A new collector for each match restarts its roll count, so sampling begins at the seventh
    // roll of every match.
    BoardCollector collector(boards);
    playBotMatch({mode, 4, scriptFor(i), 0}, &collector);
  }
  return boards;
}

void BM_CheckIfCanMove(benchmark::State& state) {
  const std::vector<Board> boards = sampleBoards(static_cast<GameMode>(state.range(0)));
  std::int64_t evaluations = 0;
  for (auto _ : state) {
    int allowed = 0;
    for (const Board& b : boards) {
      for (int s = 0; s < b.seatCount(); ++s) {
        for (int p = 0; p < kPawnsPerSeat; ++p) {
          for (int v = 1; v <= 6; ++v) allowed += canMove(b, pawnId(s, p), v) ? 1 : 0;
        }
      }
    }
    // Without a use of the sum the optimizer could drop the legality tests, which have no other
    // visible result.
    benchmark::DoNotOptimize(allowed);
    // The factor 4 stands for the seats the inner loop visits; it matches because sampleBoards
    // sets up its matches with four seats.
    evaluations += static_cast<std::int64_t>(boards.size()) * 4 * kPawnsPerSeat * 6;
  }
  state.SetItemsProcessed(evaluations);
}
BENCHMARK(BM_CheckIfCanMove)->Arg(0)->Arg(1)->ArgName("mode");

void BM_FourSeatMatch(benchmark::State& state) {
  std::vector<BotScript> scripts;
  // Each thread builds its own 64 scripts before timing starts: thread 0 takes indices 0 to 63,
  // thread 1 takes 64 to 127, so threads don't replay each other's matches.
  for (int i = 0; i < 64; ++i) scripts.push_back(scriptFor(i + 64 * state.thread_index()));
  const GameMode mode = static_cast<GameMode>(state.range(0));
  std::int64_t matches = 0, rolls = 0;
  for (auto _ : state) {
    const MatchOutcome out = playBotMatch({mode, 4, scripts[matches % scripts.size()], 0});
    benchmark::DoNotOptimize(out);
    rolls += out.rolls;
    ++matches;
  }
  state.SetItemsProcessed(matches);
  // User counters are summed over threads, so kAvgThreads divides the sum again; without it eight
  // threads would report eight times the rolls per match.
  state.counters["rolls/match"] = benchmark::Counter(
      static_cast<double>(rolls) / static_cast<double>(std::max<std::int64_t>(matches, 1)),
      benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_FourSeatMatch)->Arg(0)->ArgName("mode")->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_FourSeatMatch)->Arg(1)->ArgName("mode")->UseRealTime();

// The yardstick for the rules core: a four-seat Classic bot match played on bare flat arrays
// (path indices, per-cell per-seat counts) with the same dice script, the same bot scoring
// and the same turn rules, and nothing else: no pawn lists, no move records, no observer.
class FlatClassicMatch {
 public:
  // The attribute keeps the match a real call in the timing loop. Every call starts from a fresh
  // object, so no state passes from one match to the next.
  [[gnu::noinline]] static MatchOutcome play(const BotScript& script) {
    FlatClassicMatch m;
    return m.run(script);
  }

 private:
  static constexpr int kSeats = 4;
  struct Tables {
    std::array<std::array<CellId, kPathLength>, kSeats> path{};
    std::array<bool, kCellCount> safe{};
  };
  static const Tables& tables() {
    // Built once, on first use. In the benchmark that happens during the agreement check, so
    // building the tables is not part of the timed loop.
    static const Tables t = [] {
      Tables out;
      for (int s = 0; s < kSeats; ++s) {
        for (int i = 0; i < kPathLength; ++i) out.path[s][i] = pathCell(s, i);
      }
      for (int c = 0; c < kCellCount; ++c) out.safe[c] = isProtectedCell(static_cast<CellId>(c));
      return out;
    }();
    return t;
  }

  // Later assignments override earlier ones, so the order of the lines is the priority: finishing,
  // reaching safety, joining an own pawn, meeting an opponent, then leaving safety or anything
  // else. The pawn must be able to make the move, or the path index runs past the end.
  int score(int seat, int from, int value) const {
    if (from < 0) return value == kLeaveBaseValue ? kScoreLeaveBase : kScoreInBase;
    const Tables& t = tables();
    const int destination = from + value;
    const CellId here = t.path[seat][from], there = t.path[seat][destination];
    int score = t.safe[here] ? kScoreLeaveSafety : kScoreOther;
    // total_ counts the seat's own pawns too; when one of them is there, the next line replaces
    // this score.
    score = total_[there] == 0 ? score : kScoreMeetOpponent;
    score = count_[there][seat] > 0 ? kScoreJoinOwnPawn : score;
    score = !t.safe[here] && t.safe[there] ? kScoreReachSafety : score;
    return destination == kFinishIndex ? kScoreFinish : score;
  }

  // Moves the pawn; answers whether the seat earned another roll (a capture, a pawn home).
  bool move(int seat, int pawn, int value) {
    const Tables& t = tables();
    const int from = pos_[seat][pawn];
    // A pawn leaving base lands on path index 0 whatever the value. It was in no cell count, so
    // only a pawn already on the path is taken out of its old cell.
    const int to = from < 0 ? 0 : from + value;
    if (from >= 0) leave(seat, t.path[seat][from]);
    pos_[seat][pawn] = static_cast<std::int8_t>(to);
    const CellId cell = t.path[seat][to];
    enter(seat, cell);
    bool extra = false;
    if (!t.safe[cell]) {
      for (int s = 0; s < kSeats; ++s) {
        // Only a seat with exactly one pawn on the cell loses it. With one pawn of seat 1 and two
        // of seat 2 there, seat 1's goes back to base and seat 2's stay.
        if (s == seat || count_[cell][s] != 1) continue;
        for (int i = 0; i < kPawnsPerSeat; ++i) {
          // The counts don't say which pawn stands on the cell, so it is looked up by position.
          // The sign test comes first because a base position can't index the path.
          if (pos_[s][i] >= 0 && t.path[s][pos_[s][i]] == cell) pos_[s][i] = kBasePosition;
        }
        leave(s, cell);
        extra = true;
      }
    }
    // The increment runs only when a pawn gets home. The seat's last pawn reaches kPawnsPerSeat
    // and so earns no further roll.
    if (to == kFinishIndex && ++finished_[seat] < kPawnsPerSeat) extra = true;
    return extra;
  }
  void enter(int seat, CellId c) {
    ++count_[c][seat];
    ++total_[c];
  }
  void leave(int seat, CellId c) {
    --count_[c][seat];
    --total_[c];
  }
  void rank(int seat) {
    playing_[seat] = false;
    out_.places[out_.placeCount++] = static_cast<std::int8_t>(seat);
  }
  // The seats still playing by pawns home, then by progress; seat order on equal standing.
  void placeTheRest(MatchEnd end) {
    std::array<int, kSeats> order{};
    int n = 0;
    for (int s = 0; s < kSeats; ++s) {
      if (playing_[s]) order[n++] = s;
    }
    auto progress = [&](int s) {
      int p = 0;
      for (int i = 0; i < kPawnsPerSeat; ++i) p += pos_[s][i] + 1;
      return p;
    };
    // The seats were collected in ascending order, and the stable sort keeps that order for ties;
    // a plain sort would not promise it.
    std::stable_sort(order.begin(), order.begin() + n, [&](int a, int b) {
      if (finished_[a] != finished_[b]) return finished_[a] > finished_[b];
      return progress(a) > progress(b);
    });
    for (int k = 0; k < n; ++k) rank(order[k]);
    out_.end = end;
  }

  // Each roll takes the next counter value, and a choice between pawns takes one more: after a
  // choice on roll 1, the next roll reads the script at 3. Leaving out that step would shift all
  // later dice.
  MatchOutcome run(const BotScript& script) {
    for (auto& seat : pos_) seat.fill(kBasePosition);
    int seat = 0, counter = 0, sixes = 0, idle = 0;
    while (true) {
      const int value = script.diceValueAfter(++counter);
      ++out_.rolls;
      bool again = value == kLeaveBaseValue;
      sixes = again ? sixes + 1 : 0;
      bool moved = false, seatDone = false;
      // A run of kSixesThatEndTheTurn such values skips the move altogether, so moved stays false
      // and the turn passes below.
      if (sixes < kSixesThatEndTheTurn) {
        unsigned bits = 0;
        for (int i = 0; i < kPawnsPerSeat; ++i) {
          const int from = pos_[seat][i];
          const bool leaves = from == kBasePosition && value == kLeaveBaseValue;
          // The cast turns a negative base position into a huge number, so one comparison rejects
          // both base pawns and pawns that would overshoot. With value 3, a pawn three steps from
          // the finish may move and one two steps away may not.
          bits |= (leaves || static_cast<unsigned>(from) <= unsigned(kFinishIndex - value)) << i;
        }
        if (bits != 0) {
          int pawn = std::countr_zero(bits);
          // Clearing the lowest set bit leaves something only when two or more pawns can move:
          // 0110 & 0101 gives 0100. A single candidate is played without scoring.
          if ((bits & (bits - 1)) != 0) {
            ++counter;
            int best = std::numeric_limits<int>::min();
            for (int i = 0; i < kPawnsPerSeat; ++i) {
              if ((bits >> i & 1u) == 0) continue;
              const int sc = score(seat, pos_[seat][i], value);
              // The strict comparison keeps the lowest pawn index when scores are equal.
              if (sc > best) best = sc, pawn = i;
            }
          }
          // The compound form always calls move; a short-circuit || would skip it whenever the
          // value already grants another roll.
          again |= move(seat, pawn, value);
          moved = true;
          ++out_.moves;
          if (finished_[seat] == kPawnsPerSeat) {
            seatDone = true;
            rank(seat);
            // When the third seat finishes, one is left, and placeTheRest gives it the last place.
            if (--playingCount_ == 1) {
              placeTheRest(MatchEnd::OneSeatLeft);
              return out_;
            }
          }
        }
      }
      idle = moved ? 0 : idle + 1;
      if (!moved || seatDone || !again) {
        // Skips seats already ranked. It ends because at least two seats are still playing
        // whenever this is reached.
        do seat = seat + 1 == kSeats ? 0 : seat + 1;
        while (!playing_[seat]);
        sixes = 0;
      }
      if (idle >= kStalledRolls || out_.rolls >= kMaxRollsPerMatch) {
        placeTheRest(MatchEnd::Stalled);
        return out_;
      }
    }
  }

  // Zero is a valid path index, so run must fill this with kBasePosition before the first roll.
  std::array<std::array<std::int8_t, kPawnsPerSeat>, kSeats> pos_{};
  // Counts only pawns out of base. enter and leave change it together with total_, which is the
  // sum over the seats of a cell.
  std::array<std::array<std::uint8_t, kSeats>, kCellCount> count_{};
  std::array<std::uint8_t, kCellCount> total_{};
  std::array<int, kSeats> finished_{};
  std::array<bool, kSeats> playing_{true, true, true, true};
  int playingCount_ = kSeats;
  MatchOutcome out_;
};

std::vector<BotScript> simulatorScripts(int count) {
  std::vector<BotScript> scripts;
  for (int i = 0; i < count; ++i) scripts.push_back(scriptFor(i));
  return scripts;
}

// The flat match against the rules core's, on the same scripts: the same matches, or the
// benchmark is void.
bool flatMatchesAgree(const std::vector<BotScript>& scripts) {
  for (const BotScript& script : scripts) {
    const MatchOutcome a = FlatClassicMatch::play(script);
    const MatchOutcome b = playBotMatch({GameMode::Classic, 4, script, 0});
    if (a.rolls != b.rolls || a.moves != b.moves || a.end != b.end || a.places != b.places) {
      return false;
    }
  }
  return true;
}

void BM_FlatClassicMatch(benchmark::State& state) {
  const std::vector<BotScript> scripts = simulatorScripts(64);
  // Checked before timing; after SkipWithError the function must return without entering the loop.
  if (!flatMatchesAgree(scripts)) {
    state.SkipWithError("the flat match plays other matches than the rules core");
    return;
  }
  std::int64_t matches = 0;
  for (auto _ : state) {
    const MatchOutcome out = FlatClassicMatch::play(scripts[matches % scripts.size()]);
    benchmark::DoNotOptimize(out);
    ++matches;
  }
  state.SetItemsProcessed(matches);
}
BENCHMARK(BM_FlatClassicMatch)->UseRealTime();

// The simulator as vornelle-sim runs it (fingerprints included), over its own threads.
void BM_Simulator(benchmark::State& state) {
  vn::sim::SimOptions options;
  options.matches = 4096;
  options.threads = static_cast<int>(state.range(0));
  std::int64_t matches = 0;
  for (auto _ : state) {
    const vn::sim::SimSummary s = vn::sim::runSimulation(options);
    benchmark::DoNotOptimize(s.fingerprint);
    matches += s.matches;
  }
  state.SetItemsProcessed(matches);
}
// Gives 1, 2, 4 and 8 threads. Wall time is used because the work runs on the simulator's threads,
// whose CPU time the benchmark thread doesn't show.
BENCHMARK(BM_Simulator)
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
