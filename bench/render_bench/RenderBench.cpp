// Software-rendered frames of a full table at 540x960 (board, 16 pawns, 4 avatar panels with
// names and timers, 4 dice), drawn whether or not it changed, the time to the first drawn
// frame with every sprite drawn cold, and the resident memory; the empty frame beside it; and
// the cost of a frame on a table that did not change (it is not drawn). Needs a display: run
// under xvfb-run. idle_bench measures the whole game program's idle CPU share.

#include <benchmark/benchmark.h>

#include "bench/support/ResidentMemory.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/render/Window.h"
#include "platform/ui/Build.h"

namespace {

using namespace vn;

// The table; answers its four turn timers.
std::vector<Image*> BuildTable() {
  std::vector<Image*> timers;
  static const char* kColors[] = {"yellow", "green", "red", "blue"};
  static const Vec2 kPanels[] = {{-200, -400}, {-200, 400}, {200, 400}, {200, -400}};
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "table_background");
  GameObject* board = ui::Picture(canvas, "Board", {{0, 0}, {528, 528}}, "board")->gameObject();
  for (int seat = 0; seat < 4; ++seat) {
    for (int p = 0; p < 4; ++p) {
      const float x = -180 + 60.f * p + (seat % 2) * 20, y = -150 + 90.f * seat;
      ui::Picture(board, "Pawn" + std::to_string(seat) + std::to_string(p), {{x, y}, {34, 46}},
                  std::string("pawn_") + kColors[seat]);
    }
    GameObject* panel = ui::Node(canvas, "Panel" + std::to_string(seat), {kPanels[seat], {110, 130}});
    ui::Picture(panel, "Avatar", {{0, 10}, {96, 96}}, "avatar" + std::to_string(seat));
    auto* timer = ui::Picture(panel, "Timer", {{0, 10}, {96, 96}}, "timer_ring");
    timer->fillMethod = Image::FillMethod::Radial360;
    timer->SetFillAmount(0.6f);
    timers.push_back(timer);
    ui::Picture(panel, "NamePlate", {{0, -50}, {110, 30}}, "avatar_panel");
    ui::Label(panel, "Name", {{0, -50}, {110, 30}}, "Player " + std::to_string(seat + 1), 18);
    ui::Picture(canvas, "Dice" + std::to_string(seat), {{kPanels[seat].x * 0.4f, kPanels[seat].y}, {52, 52}},
                "dice" + std::to_string(seat + 1));
  }
  return timers;
}

// A software-drawn window, or the benchmark skipped with the reason.
std::unique_ptr<Window> OpenSoftwareWindow(benchmark::State& state) {
  std::string error;
  Window::Options options;
  options.software = true;
  auto window = Window::Open(options, &error);
  if (!window) state.SkipWithError(("no window: " + error).c_str());
  return window;
}

void BM_TableFrame(benchmark::State& state) {
  VirtualClock clock;
  World world(&clock);
  const auto start = std::chrono::steady_clock::now();
  auto window = OpenSoftwareWindow(state);
  if (!window) return;
  BuildTable();
  world.Step(World::kVirtualFrameSeconds);
  window->Render();
  const double firstFrameMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) {
    world.Step(World::kVirtualFrameSeconds);
    window->Render(Window::Redraw::Always);
  }
  state.counters["first_frame_ms"] = firstFrameMs;
  state.counters["rss_kb"] = static_cast<double>(vn::bench::ResidentKb());
}
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// The same table while the turn timers run down, a little every frame, as at a real table.
void BM_TableFrameTimersRunning(benchmark::State& state) {
  VirtualClock clock;
  World world(&clock);
  auto window = OpenSoftwareWindow(state);
  if (!window) return;
  const std::vector<Image*> timers = BuildTable();
  constexpr int kFramesPerTurn = 1200;  // 20 seconds at 60 frames a second
  int frame = 0;
  for (auto _ : state) {
    const float left = 1.f - static_cast<float>(frame++ % kFramesPerTurn) / kFramesPerTurn;
    for (Image* timer : timers) timer->SetFillAmount(left);
    world.Step(World::kVirtualFrameSeconds);
    window->Render(Window::Redraw::Always);
  }
}
BENCHMARK(BM_TableFrameTimersRunning)->Unit(benchmark::kMillisecond)->Iterations(300);

// The fixed cost of a frame: clearing and showing an empty canvas.
void BM_EmptyFrame(benchmark::State& state) {
  VirtualClock clock;
  World world(&clock);
  auto window = OpenSoftwareWindow(state);
  if (!window) return;
  for (auto _ : state) {
    world.Step(World::kVirtualFrameSeconds);
    window->Render(Window::Redraw::Always);
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// A frame of the full table when nothing changed: the scene is compared, not drawn.
void BM_UnchangedTableFrame(benchmark::State& state) {
  VirtualClock clock;
  World world(&clock);
  auto window = OpenSoftwareWindow(state);
  if (!window) return;
  BuildTable();
  world.Step(World::kVirtualFrameSeconds);
  window->Render();
  const uint64_t drawn = window->framesDrawn();
  for (auto _ : state) {
    world.Step(World::kVirtualFrameSeconds);
    window->Render();
  }
  state.counters["frames_drawn"] = static_cast<double>(window->framesDrawn() - drawn);
}
BENCHMARK(BM_UnchangedTableFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
