// Throughput of the rules core: legality tests per second on boards taken from real bot
// matches, and whole four-seat matches per second, per thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "board/rules/BotMatch.h"
#include "board/sim/Simulator.h"

namespace {

using namespace vn::rules;

BotScript scriptFor(std::int64_t index) {
  return *extractBotMoves(vn::sim::botScriptForMatch(2024, index)).value;
}

// Boards as bot matches leave them after each roll.
class BoardCollector : public MatchObserver {
 public:
  explicit BoardCollector(std::vector<Board>& out) : out_(out) {}
  void onRoll(const RollRecord&, const Board& board) override {
    if (++n_ % 7 == 0) out_.push_back(board);
  }

 private:
  std::vector<Board>& out_;
  int n_ = 0;
};

std::vector<Board> sampleBoards(GameMode mode) {
  std::vector<Board> boards;
  for (int i = 0; boards.size() < 1024; ++i) {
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
    benchmark::DoNotOptimize(allowed);
    evaluations += static_cast<std::int64_t>(boards.size()) * 4 * kPawnsPerSeat * 6;
  }
  state.SetItemsProcessed(evaluations);
}
BENCHMARK(BM_CheckIfCanMove)->Arg(0)->Arg(1)->ArgName("mode");

void BM_FourSeatMatch(benchmark::State& state) {
  std::vector<BotScript> scripts;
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
  state.counters["rolls/match"] = benchmark::Counter(
      static_cast<double>(rolls) / static_cast<double>(std::max<std::int64_t>(matches, 1)),
      benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_FourSeatMatch)->Arg(0)->ArgName("mode")->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_FourSeatMatch)->Arg(1)->ArgName("mode")->UseRealTime();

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
BENCHMARK(BM_Simulator)
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
