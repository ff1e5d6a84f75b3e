// Frames of the headless main loop with 2,000 active objects that each run one Update and
// 200 running tweens, on the virtual clock; the resident memory of that scene is reported.

#include <benchmark/benchmark.h>

#include "bench/support/ResidentMemory.h"

#include <fstream>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"
#include "platform/engine/World.h"
#include "platform/ui/Image.h"

namespace {

// Measures one World step over a canvas of 2,000 spinning images and 200 tweened objects. Spinner
// gives each image a small Update, while TweenOwner starts its next tween from the completion
// callback of the last, which keeps the tween load going however many frames are run. The scene is
// built before the timed loop, and the counters are read after it.
class Spinner : public vn::Component {
 public:
  void Update() override { rectTransform().rotation += 0.5f; }
};

class TweenOwner : public vn::Component {
 public:
  void Restart() {
    vn::Tween::Value(this, vn::Vec2{0, 0}, vn::Vec2{100, 50}, 0.5f,
                     [this](vn::Vec2 v) { rectTransform().anchoredPosition = v; },
                     [this] { Restart(); });
  }
};

void BM_HeadlessFrame(benchmark::State& state) {
  vn::VirtualClock clock;
  vn::World world(&clock);
  vn::GameObject* root = vn::GameObject::Create("Canvas");
  for (int i = 0; i < 2000; ++i) {
    vn::GameObject* o = vn::GameObject::Create("Object" + std::to_string(i), root);
    o->AddComponent<Spinner>();
    o->AddComponent<vn::Image>("pawn_red");
  }
  for (int i = 0; i < 200; ++i)
    vn::GameObject::Create("Tweened" + std::to_string(i), root)->AddComponent<TweenOwner>()->Restart();
  // One frame runs untimed, so work done only on the first step stays out of the result.
  world.Step(vn::World::kVirtualFrameSeconds);
  for (auto _ : state) world.Step(vn::World::kVirtualFrameSeconds);
  // The 2,000 spinners and 200 tween owners; the canvas is not counted.
  state.counters["objects"] = 2200;
  state.counters["tweens"] = static_cast<double>(vn::Tween::RunningCount());
  state.counters["rss_kb"] = static_cast<double>(vn::bench::ResidentKb());
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
