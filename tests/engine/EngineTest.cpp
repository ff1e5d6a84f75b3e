/*
 * Drives the engine's lifecycle, routines, timed calls, tweens, scene changes and rect layout by
 * stepping a World by hand on a virtual clock, so time moves only when a test asks for it.
 * Recorder components append tagged callback names to the shared gEvents list, and the lifecycle
 * tests clear that list and then compare it with the exact sequence they expect. Timing tests pick
 * step lengths that stop just short of a deadline and then cross it. The random number test needs
 * neither world nor clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/Tween.h"
#include "platform/engine/World.h"

namespace vn {
namespace {

class EngineTest : public ::testing::Test {
 protected:
  // Declared before the world, which keeps a pointer to it: members are built in this order and
  // destroyed in reverse, so the clock outlives its user.
  VirtualClock clock;
  World world{&clock};
};

// Nothing empties this between tests, and recorders append to it even in tests that never look at
// it, so a test must clear it before comparing.
std::vector<std::string> gEvents;

class Recorder : public Component {
 public:
  explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
  void Awake() override { gEvents.push_back(tag_ + ".Awake"); }
  void OnEnable() override { gEvents.push_back(tag_ + ".OnEnable"); }
  void Start() override { gEvents.push_back(tag_ + ".Start"); }
  // Logs the first call only, so the expected list does not depend on how many frames a test runs;
  // the counter still goes up every time.
  void Update() override {
    if (updates++ == 0) gEvents.push_back(tag_ + ".Update");
  }
  void OnDisable() override { gEvents.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { gEvents.push_back(tag_ + ".OnDestroy"); }
  void OnApplicationPause(bool paused) override {
    gEvents.push_back(tag_ + (paused ? ".Pause" : ".Resume"));
  }
  int updates = 0;

 private:
  std::string tag_;
};

// The single step yields both Start and the first Update. Switching the object back on repeats
// OnEnable but not Awake, and destroying an active object disables it before OnDestroy.
TEST_F(EngineTest, LifecycleRunsInEngineOrder) {
  gEvents.clear();
  GameObject* o = GameObject::Create("A");
  o->AddComponent<Recorder>("a");
  world.Step(0.02f);
  o->SetActive(false);
  o->SetActive(true);
  GameObject::Destroy(o);  // outside a frame: at once
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update",
                                               "a.OnDisable", "a.OnEnable", "a.OnDisable",
                                               "a.OnDestroy"}));
}

TEST_F(EngineTest, InactiveObjectAwakesOnFirstActivationAndBuildScopeDefersAwake) {
  gEvents.clear();
  GameObject* parent = GameObject::Create("P");
  parent->SetActive(false);
  // The child itself is never switched off; the inactive parent alone holds back its Awake.
  GameObject* child = GameObject::Create("C", parent);
  child->AddComponent<Recorder>("c");
  EXPECT_TRUE(gEvents.empty());
  parent->SetActive(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));

  gEvents.clear();
  {
    // The inner braces matter: the deferred Awake and OnEnable run when this scope object is
    // destroyed, with no frame needed before the check below.
    World::BuildScope scope;
    GameObject::Create("B")->AddComponent<Recorder>("b");
    EXPECT_TRUE(gEvents.empty()) << "Awake waits until the builder is done";
  }
  EXPECT_EQ(gEvents, (std::vector<std::string>{"b.Awake", "b.OnEnable"}));
}

// Going to the background and back reaches the started components of active objects, once
// per change.
TEST_F(EngineTest, ApplicationPauseAndResumeReachActiveStartedComponentsOncePerChange) {
  GameObject::Create("Awake")->AddComponent<Recorder>("a");
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->AddComponent<Recorder>("h");
  // Both components must have started first, so that the hidden one is left out for being inactive
  // and not for being new. Clearing the list afterwards drops its OnDisable entry.
  world.Step(0.02f);
  hidden->SetActive(false);
  gEvents.clear();
  world.SetApplicationPaused(true);
  // Repeats the current state, so it adds no second Pause entry.
  world.SetApplicationPaused(true);
  world.SetApplicationPaused(false);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"a.Pause", "a.Resume"}));
  EXPECT_FALSE(world.applicationPaused());
}

TEST_F(EngineTest, HandleReportsDestroyedTargetAfterDeferredDestroyAndSceneLoad) {
  GameObject* o = GameObject::Create("Target");
  auto* r = o->AddComponent<Recorder>("t");
  Handle<GameObject> ho(o);
  Handle<Recorder> hr(r);
  // Destroys its victim from inside Update, which takes the deferred path instead of the immediate
  // one used outside a frame.
  class Killer : public Component {
   public:
    GameObject* victim = nullptr;
    void Update() override {
      // The exchange empties the raw pointer as it hands it over, so a later Update cannot destroy
      // the same object twice.
      if (victim) GameObject::Destroy(std::exchange(victim, nullptr));
    }
  };
  auto* killer = GameObject::Create("Killer")->AddComponent<Killer>();
  killer->victim = o;
  world.Step(0.02f);  // Start
  world.Step(0.02f);  // destroyed at the end of this frame
  EXPECT_FALSE(ho);
  EXPECT_FALSE(hr);
  EXPECT_EQ(ho.get(), nullptr);

  SceneManager::RegisterScene("Empty", [] { GameObject::Create("Fresh"); });
  GameObject* kept = GameObject::Create("Kept");
  GameObject::DontDestroyOnLoad(kept);
  Handle<Killer> hk(killer);
  Handle<GameObject> hkept(kept);
  // Takes effect before returning: the checks below run without another step. The killer goes with
  // the old scene, while the object marked to be kept survives.
  SceneManager::LoadScene("Empty");
  EXPECT_FALSE(hk);
  EXPECT_TRUE(hkept);
  EXPECT_NE(GameObject::Find("Fresh"), nullptr);
}

// A component that tidies up may destroy other objects from OnDestroy, also while a scene
// change tears the old scene down.
TEST_F(EngineTest, SceneChangeSurvivesOnDestroyThatDestroysAnotherRoot) {
  // Both objects are roots, so destroying the window from here changes the set of roots while the
  // scene change is still removing them.
  class Owner : public Component {
   public:
    GameObject* window = nullptr;
    void OnDestroy() override { GameObject::Destroy(window); }
  };
  auto* owner = GameObject::Create("Owner")->AddComponent<Owner>();
  owner->window = GameObject::Create("Window");
  SceneManager::RegisterScene("Next", [] { GameObject::Create("Fresh"); });
  SceneManager::LoadScene("Next");
  // Exactly one root shows that both old objects are gone and that the new scene's object was not
  // swept away with them.
  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots()[0]->name(), "Fresh");
}

// Each mark is the time at which the routine got that far, so the number of marks tells which wait
// it is held in; running to the end would give four.
class Waiter : public Component {
 public:
  std::vector<double> marks;
  Routine Run() {
    marks.push_back(Time::time());
    co_await wait(0.5f);
    marks.push_back(Time::time());
    co_await nextFrame();
    marks.push_back(Time::time());
    co_await wait(10.f);
    marks.push_back(Time::time());
  }
};

TEST_F(EngineTest, RoutineWaitsOnVirtualClockAndStopsWhenOwnerDisabled) {
  GameObject* o = GameObject::Create("W");
  auto* w = o->AddComponent<Waiter>();
  w->StartRoutine(w->Run());
  ASSERT_EQ(w->marks.size(), 1u) << "runs at once up to its first wait";
  // 0.49 s is short of the 0.5 s wait; the 0.02 s step after it brings the total to 0.51 s and
  // releases the routine.
  world.Advance(0.49);
  EXPECT_EQ(w->marks.size(), 1u);
  world.Step(0.02f);
  ASSERT_EQ(w->marks.size(), 2u);
  // Waiting for the next frame ends on the following step, however short that step is.
  world.Step(0.01f);
  EXPECT_EQ(w->marks.size(), 3u);
  o->SetActive(false);
  o->SetActive(true);
  // Well past the 10 s wait, so a routine that had survived the switch off and on would have left
  // its fourth mark by now.
  world.Advance(20);
  EXPECT_EQ(w->marks.size(), 3u) << "disabling the owner ended the routine";
}

TEST_F(EngineTest, CancelInvokeCancelsEveryPendingCallOfThatName) {
  auto* c = GameObject::Create("I")->AddComponent<Recorder>("i");
  int bots = 0, other = 0;
  c->Invoke("StartGameWithBots", 20, [&] { ++bots; });
  c->Invoke("StartGameWithBots", 5, [&] { ++bots; });
  c->Invoke("Other", 5, [&] { ++other; });
  EXPECT_TRUE(c->IsInvoking("StartGameWithBots"));
  c->CancelInvoke("StartGameWithBots");
  EXPECT_FALSE(c->IsInvoking("StartGameWithBots"));
  world.Advance(30);
  EXPECT_EQ(bots, 0);
  EXPECT_EQ(other, 1);

  int ticks = 0;
  c->InvokeRepeating("Tick", 1, 0.5f, [&] { ++ticks; });
  // The extra 0.01 s keeps the call due at 2.0 inside the span even if the summed frame times fall
  // slightly short.
  world.Advance(2.01);  // 1.0, 1.5, 2.0
  EXPECT_EQ(ticks, 3);
}

TEST_F(EngineTest, TweenEndsOnTheFrameThatCrossesItsLength) {
  auto* c = GameObject::Create("T")->AddComponent<Recorder>("t");
  world.Step(0.02f);
  Vec2 last{};
  // A negative value means not completed yet, since the clock never gives one here.
  double completedAt = -1;
  const double startedAt = Time::time();
  Tween::Value(c, Vec2{0, 0}, Vec2{10, 20}, 0.22f, [&](Vec2 v) { last = v; },
               [&] { completedAt = Time::time(); });
  for (int i = 0; i < 10; ++i) world.Step(0.02f);  // 0.20 s
  EXPECT_LT(completedAt, 0);
  // Progress is linear: after ten steps the value is 10 * 0.20 / 0.22, about 9.09.
  EXPECT_NEAR(last.x, 10 * 0.20 / 0.22, 1e-3);
  world.Step(0.02f);  // 0.22 s: this frame crosses the length
  EXPECT_NEAR(completedAt - startedAt, 0.22, 1e-6);
  // The last update delivers the exact target, so this can compare for equality where the check
  // midway needs a tolerance.
  EXPECT_EQ(last, (Vec2{10, 20}));
  EXPECT_EQ(Tween::RunningCount(), 0u);
}

TEST_F(EngineTest, TweensEndWithTheirOwner) {
  GameObject* o = GameObject::Create("T");
  auto* c = o->AddComponent<Recorder>("t");
  bool completed = false;
  // The update callback may be null; only completion matters here, and the 2 s advance would be
  // enough to reach it.
  Tween::Value(c, 0.f, 1.f, 1.f, nullptr, [&] { completed = true; });
  GameObject::Destroy(o);
  world.Advance(2);
  EXPECT_FALSE(completed);
}

TEST(RandomTest, IntegerRangesExcludeTheUpperBoundAndFloatRangesIncludeIt) {
  // A fixed seed makes the 5000 draws the same on each run, so finding both 1 and 6 does not
  // depend on luck.
  Random::InitState(7);
  bool seen1 = false, seen6 = false;
  for (int i = 0; i < 5000; ++i) {
    const int v = Random::Range(1, 7);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    seen1 |= v == 1;
    seen6 |= v == 6;
  }
  EXPECT_TRUE(seen1 && seen6);
  // Equal bounds leave an empty range, and the call answers the bound itself.
  EXPECT_EQ(Random::Range(3, 3), 3);
  for (int i = 0; i < 5000; ++i) {
    const float f = Random::Range(2.0f, 2.5f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LE(f, 2.5f);
  }
  Random::InitState(42);
  const int a = Random::Range(0, 1000);
  Random::InitState(42);
  EXPECT_EQ(Random::Range(0, 1000), a) << "one seed, one sequence";
}

TEST_F(EngineTest, RectTransformPlacesChildrenInCanvasSpace) {
  GameObject* board = GameObject::Create("Board");
  board->rect().SetCentered({100, 0}, {510, 510});
  board->rect().rotation = 90;
  GameObject* cell = GameObject::Create("Cell", board);
  cell->rect().SetCentered({34, 0}, {34, 34});
  // The quarter turn of the board carries the cell's offset (34, 0) to (0, 34); adding the board's
  // centre (100, 0) gives (100, 34). The cell is 34 high, so it spans y from 17 to 51: 40 is
  // inside and 60 outside.
  const Vec2 p = cell->rect().worldPosition();
  EXPECT_NEAR(p.x, 100, 1e-3);
  EXPECT_NEAR(p.y, 34, 1e-3);
  EXPECT_TRUE(cell->rect().ContainsWorldPoint({100, 40}));
  EXPECT_FALSE(cell->rect().ContainsWorldPoint({100, 60}));

  GameObject* full = GameObject::Create("Full", board);
  full->rect().SetStretch(5);
  // The inset of 5 applies on every side, so 510 - 2 * 5 = 500.
  EXPECT_EQ(full->rect().size(), (Vec2{500, 500}));

  GameObject* a = GameObject::Create("A", board);
  EXPECT_EQ(a->siblingIndex(), 2);
  // The order was Cell, Full, A; moving Cell to the end shifts the others down, so it takes index
  // 2.
  cell->SetAsLastSibling();
  EXPECT_EQ(cell->siblingIndex(), 2);
  EXPECT_EQ(board->FindPath("Cell"), cell);
}

}  // namespace
}  // namespace vn
