// How long the pictures and sounds take to make: the table's sprites bound the start-up of
// a match scene, the full set the gallery.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/render/art/Palette.h"
#include "platform/render/art/SpriteLibrary.h"
#include "platform/render/audio/SoundLibrary.h"

namespace {

// Measures how long the sprite and sound libraries take to hand out their contents by name. The
// sprite benchmarks differ in the names they look up: a list put together here for the table, the
// board alone, or the names the library itself reports. Each iteration makes its own library, so
// construction is timed too and nothing held in the object carries over to the next iteration.
std::vector<std::string> TableSprites() {
  std::vector<std::string> names{"board",       "highlight",       "home_lock",  "dice_arrow",
                                 "dice_shadow", "dice_background", "timer_ring", "avatar_frame"};
  for (vn::art::PawnColor c : vn::art::kPawnColors) {
    names.push_back("pawn_" + std::string(vn::art::NameOf(c)));
    names.push_back("pawn_multiple_" + std::string(vn::art::NameOf(c)));
  }
  for (int v = 1; v <= 6; ++v) names.push_back("dice" + std::to_string(v));
  for (int f = 0; f < 8; ++f) names.push_back("dice_roll" + std::to_string(f));
  for (int a = 0; a < 4; ++a) names.push_back("avatar" + std::to_string(a));
  return names;
}

void BM_TableSprites(benchmark::State& state) {
  // Built before the loop, so putting the names together is not timed.
  const auto names = TableSprites();
  for (auto _ : state) {
    vn::art::SpriteLibrary sprites;
    for (const auto& n : names) benchmark::DoNotOptimize(sprites.Find(n));
  }
}
BENCHMARK(BM_TableSprites)->Unit(benchmark::kMillisecond);

void BM_Board(benchmark::State& state) {
  for (auto _ : state) {
    vn::art::SpriteLibrary sprites;
    benchmark::DoNotOptimize(sprites.Find("board"));
  }
}
BENCHMARK(BM_Board)->Unit(benchmark::kMillisecond);

void BM_AllSprites(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    vn::art::SpriteLibrary sprites;
    // Starts again in each iteration, so the counter shows one library's total, not a sum over
    // iterations.
    bytes = 0;
    for (const auto& n : sprites.Names()) bytes += sprites.Find(n)->rgba.size() * 4;
  }
  // Memory every sprite takes once drawn.
  state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
// The count is fixed at two, so the benchmark library does not pick its own number of iterations.
BENCHMARK(BM_AllSprites)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AllSounds(benchmark::State& state) {
  for (auto _ : state) {
    vn::audio::SoundLibrary sounds;
    for (const auto& n : sounds.Names()) benchmark::DoNotOptimize(sounds.Find(n));
  }
}
BENCHMARK(BM_AllSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
