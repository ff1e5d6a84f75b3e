// How long checking a match record takes: the seed against the digest, every roll
// recomputed (HMAC-SHA256 each) and the bot script redrawn, for a long match of 600 rolls
// with four contributions; and one roll drawn as the server draws it.
#include <benchmark/benchmark.h>

#include "board/sim/MatchVerifier.h"
#include "protocol/dice/DiceProof.h"
#include "protocol/dice/MatchRecord.h"

namespace {

namespace dice = vn::protocol::dice;

dice::MatchRecord longMatch(int rolls) {
  const dice::Seed seed = dice::drawSeed();
  dice::MatchRecord r;
  r.digest = dice::seedDigest(seed);
  r.seed = dice::toHex(seed);
  for (int i = 0; i < 4; ++i) r.contributions.push_back(dice::drawContribution());
  r.playerTime = 20;
  r.botScript = vn::sim::botScriptFor(seed, 20);
  for (int n = 1; n <= rolls; ++n) {
    r.rolls.push_back({n, n % 4, dice::rollValue(seed, n, r.contributions)});
  }
  return r;
}

void BM_VerifyMatchRecord(benchmark::State& state) {
  const auto record = longMatch(static_cast<int>(state.range(0)));
  const std::string text = dice::encodeMatchRecord(record);
  for (auto _ : state) {
    // As `vornelle-sim --verify` does it: parse the text, then check everything.
    auto parsed = dice::parseMatchRecord(text);
    const auto v = vn::sim::verifyMatch(std::get<dice::MatchRecord>(parsed));
    if (!v.ok()) state.SkipWithError("a genuine record failed");
    benchmark::DoNotOptimize(v);
  }
  state.counters["rolls"] = double(record.rolls.size());
}
BENCHMARK(BM_VerifyMatchRecord)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_DrawOneRoll(benchmark::State& state) {
  const dice::Seed seed = dice::drawSeed();
  std::vector<std::string> contributions;
  for (int i = 0; i < 4; ++i) contributions.push_back(dice::drawContribution());
  std::int64_t counter = 0;
  for (auto _ : state) benchmark::DoNotOptimize(dice::rollValue(seed, ++counter, contributions));
}
BENCHMARK(BM_DrawOneRoll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
