/*
 * Drives the game from one loop: Frame advances time, runs the pre-frame hooks, then Start,
 * Update, delayed calls, routines, tweens and LateUpdate, and last carries out waiting destroys
 * and a requested scene load. The world owns the root objects and the scheduled entries, and lists
 * components by raw pointer. Callbacks may add, stop or destroy things while a list is being
 * walked, so the passes go by index, dead entries are only marked or nulled, and erasing waits
 * until the walk is over. RunFrame measures time on the clock, while Step and Advance move a
 * virtual one.
 */
#include "platform/engine/World.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/Debug.h"
#include "platform/engine/Input.h"

namespace vn {
namespace {
World* gCurrent = nullptr;
// Slack for rounding when summed frame times are compared with a due time.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

World::World(Clock* clock) {
  assert(!gCurrent && "only one world exists at a time");
  if (!clock) {
    ownedClock_ = std::make_unique<RealClock>();
    clock = ownedClock_.get();
  }
  clock_ = clock;
  virtualClock_ = dynamic_cast<VirtualClock*>(clock);
  gCurrent = this;
  Input::Reset();
}

World::~World() {
  // Everything is destroyed with its callbacks, kept objects included.
  while (!roots_.empty()) DestroyNow(roots_.back().get());
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  routines_.clear();
  // Cleared last, because the callbacks run above may still call World::Current().
  gCurrent = nullptr;
}

World& World::Current() {
  assert(gCurrent && "no world is running");
  return *gCurrent;
}

World* World::CurrentOrNull() { return gCurrent; }

void World::RunFrame() {
  const double now = clock_->Now();
  // The first frame has no earlier reading to subtract, so it gets a nominal 1/60 s. Later deltas
  // are capped below: a stall of 2 s counts as 0.1 s.
  float delta = firstFrame_ ? kVirtualFrameSeconds : static_cast<float>(now - lastClock_);
  firstFrame_ = false;
  lastClock_ = now;
  Frame(std::clamp(delta, 0.f, kMaxFrameSeconds));
}

void World::Advance(double seconds) {
  assert(virtualClock_ && "Advance needs the virtual clock");
  double left = seconds;
  // Advancing by 0.04 s runs two frames of 1/60 s and one of about 0.0067 s. The tolerance avoids
  // an extra, nearly empty frame from rounding, and a quit request ends the loop between frames.
  while (left > kTimeEpsilon && !quitRequested_) {
    const float step = static_cast<float>(std::min<double>(left, kVirtualFrameSeconds));
    Step(step);
    left -= step;
  }
}

void World::Step(float seconds) {
  assert(virtualClock_ && "Step needs the virtual clock");
  virtualClock_->Advance(seconds);
  // Keeps a later RunFrame from counting these seconds a second time.
  lastClock_ = virtualClock_->Now();
  firstFrame_ = false;
  Frame(seconds);
}

int World::AddPreFrameHook(std::function<void()> hook) {
  // Both hook maps draw ids from one counter, so an id names one hook and RemoveHook can try both
  // maps.
  preHooks_[nextHook_] = std::move(hook);
  return nextHook_++;
}

int World::AddPostFrameHook(std::function<void()> hook) {
  postHooks_[nextHook_] = std::move(hook);
  return nextHook_++;
}

void World::RemoveHook(int id) {
  preHooks_.erase(id);
  postHooks_.erase(id);
}

void World::Frame(float unscaledDelta) {
  inFrame_ = true;
  time_.unscaledDeltaTime = unscaledDelta;
  // A scale of 0.5 turns 0.016 s into 0.008 s. At scale 0 the clock for timed waits, delayed calls
  // and tweens stands still, while frame waits and conditions go on.
  time_.deltaTime = unscaledDelta * time_.timeScale;
  time_.unscaledTime += unscaledDelta;
  time_.time += time_.deltaTime;
  ++time_.frameCount;
  Input::BeginFrame();

  for (auto it = preHooks_.begin(); it != preHooks_.end();) {
    auto hook = it->second;  // a hook may remove itself
    // Erasing from a map invalidates only the erased element's iterator, so stepping on before the
    // call is enough.
    ++it;
    hook();
  }
  RunStarts();
  RunUpdates(false);
  RunInvokes();
  RunRoutines();
  RunTweens();
  RunUpdates(true);
  FlushDestroys();
  // Cleared before the scene load, so that objects destroyed by the load go at once instead of
  // being queued for a flush that has already run.
  inFrame_ = false;
  if (!pendingScene_.empty()) {
    std::string name = std::exchange(pendingScene_, {});
    LoadSceneNow(name);
  }
  for (auto it = postHooks_.begin(); it != postHooks_.end();) {
    auto hook = it->second;
    ++it;
    hook();
  }
  // Compact the component list once per frame.
  std::erase(components_, nullptr);
}

void World::RunStarts() {
  // The count is fixed up front: a component added by a Start waits for the next frame. Access is
  // by index because adding one may reallocate the vector.
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->awoken_ && !c->started_ && c->isActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
}

void World::SetApplicationPaused(bool paused) {
  if (paused == applicationPaused_) return;
  applicationPaused_ = paused;
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    // A component that has not started is not told; it can read applicationPaused() when it
    // starts.
    if (c && c->started_ && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
  }
}

void World::RunUpdates(bool late) {
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    // A component created during this pass has not started, so its first Update follows its Start
    // in the next frame.
    if (c && c->started_ && c->isActiveAndEnabled()) {
      if (late)
        c->LateUpdate();
      else
        c->Update();
    }
  }
}

// --- objects and lifecycle ---

GameObject* World::AddRoot(std::unique_ptr<GameObject> object) {
  GameObject* raw = object.get();
  roots_.push_back(std::move(object));
  return raw;
}

void World::RegisterComponent(Component* component) { components_.push_back(component); }

void World::ComponentAttached(Component* c) {
  if (buildDepth_ > 0) {
    pendingAwake_.push_back(c);
    return;
  }
  // On an inactive object Awake is put off until ActivationChanged reports the object active.
  if (c->gameObject()->activeInHierarchy()) Awaken(c);
}

void World::Awaken(Component* c) {
  if (c->destroyed_ || !c->gameObject()->activeInHierarchy()) return;
  // Awake may destroy its own object (a second copy of a kept holder does), at once when no
  // frame runs: nothing of the component may be read after that.
  const Handle<Component> alive = c;
  // awoken_ is never reset here, so Awake runs once in a component's life, while enabledCalled_
  // pairs each OnEnable with one OnDisable.
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  if (!alive) return;
  // Tested again because Awake may have disabled the component or deactivated its object.
  if (!c->destroyed_ && c->enabled_ && !c->enabledCalled_ && c->gameObject()->activeInHierarchy()) {
    c->enabledCalled_ = true;
    c->OnEnable();
  }
}

void World::ActivationChanged(GameObject* object, bool nowActive) {
  if (buildDepth_ > 0) {
    // A component may be queued twice this way; the flags checked in Awaken make the second entry
    // do nothing.
    if (nowActive)
      for (auto& c : object->components_) pendingAwake_.push_back(c.get());
    return;
  }
  const Handle<GameObject> alive = object;
  // Each callback may destroy the object or add components, so both its life and the size are read
  // anew on every turn.
  for (size_t i = 0; alive && i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    if (nowActive) {
      Awaken(c);
    } else if (c->enabledCalled_) {
      // Cleared before the callback, so that a nested deactivation does not call OnDisable again.
      c->enabledCalled_ = false;
      ComponentDisabled(c);
      c->OnDisable();
    }
  }
}

// Disabling ends routines only; delayed calls and tweens are cancelled in Unregister, when the
// object is destroyed.
void World::ComponentDisabled(Component* c) { StopRoutines(c); }

World::BuildScope::BuildScope() { ++World::Current().buildDepth_; }

World::BuildScope::~BuildScope() {
  World& w = World::Current();
  if (--w.buildDepth_ == 0) w.FlushBuild();
}

void World::FlushBuild() {
  // Awake and OnEnable in creation order, once the builder has set every field.
  std::vector<Component*> pending = std::exchange(pendingAwake_, {});
  // Handles, because an Awake may destroy a component further down the list. The queue was emptied
  // first so that a build scope opened by an Awake fills a fresh one.
  std::vector<Handle<Component>> handles(pending.begin(), pending.end());
  for (auto& h : handles)
    if (Component* c = h.get()) Awaken(c);
}

World::InputScope::InputScope() { ++World::Current().inputDepth_; }

World::InputScope::~InputScope() {
  World& w = World::Current();
  // Within a frame, Frame itself does this work at its end, and a nested input scope leaves it to
  // the outermost one.
  if (--w.inputDepth_ > 0 || w.inFrame_) return;
  w.FlushDestroys();
  if (!w.pendingScene_.empty()) w.LoadSceneNow(std::exchange(w.pendingScene_, {}));
}

void World::RequestDestroy(GameObject* object) {
  if (object->destroyed_) return;
  // Outside a frame the object is gone when this returns; inside one it is only marked, and stays
  // in memory until FlushDestroys.
  if (!inFrame()) {
    DestroyNow(object);
    return;
  }
  object->MarkDestroyed();
  pendingDestroy_.push_back(object);
}

void World::FlushDestroys() {
  // Callbacks may request further destroys during a frame's flush, hence the loop. Handles cover
  // an object freed along with an earlier one of the batch, such as its child.
  while (!pendingDestroy_.empty()) {
    std::vector<Handle<GameObject>> batch(pendingDestroy_.begin(), pendingDestroy_.end());
    pendingDestroy_.clear();
    for (auto& h : batch)
      if (GameObject* o = h.get()) DestroyNow(o);
  }
}

void World::DestroySubtreeCallbacks(GameObject* object) {
  // Children go before their parent, and on each object every OnDisable comes before the first
  // OnDestroy, so components can still reach their siblings while shutting down.
  for (auto& child : object->children_) DestroySubtreeCallbacks(child.get());
  for (auto& c : object->components_) {
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      StopRoutines(c.get());
      c->OnDisable();
    }
  }
  for (auto& c : object->components_) {
    // A component that never had its Awake gets no OnDestroy either.
    if (c->awoken_ && !c->destroyed_) {
      c->destroyed_ = true;
      c->OnDestroy();
    }
    c->destroyed_ = true;
  }
}

void World::Unregister(GameObject* object) {
  for (auto& child : object->children_) Unregister(child.get());
  for (auto& c : object->components_) {
    StopRoutines(c.get());
    CancelInvokes(c.get());
    CancelTweens(c.get());
    // The slot is nulled, not erased: a pass may be walking this list by index, and a shift would
    // make it skip a component.
    std::replace(components_.begin(), components_.end(), c.get(), static_cast<Component*>(nullptr));
    std::erase(pendingAwake_, c.get());
  }
  std::erase(pendingDestroy_, object);
}

void World::DestroyNow(GameObject* object) {
  object->MarkDestroyed();
  DestroySubtreeCallbacks(object);
  Unregister(object);
  auto& siblings = object->parent_ ? object->parent_->children_ : roots_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [object](const auto& p) { return p.get() == object; });
  if (it != siblings.end()) {
    // Moved out first, so the object is freed at the end of this block, after the sibling list is
    // whole again.
    std::unique_ptr<GameObject> doomed = std::move(*it);
    siblings.erase(it);
  }
}

// --- routines ---

RoutineId World::StartRoutine(Component* owner, Routine routine) {
  // From here the coroutine frame belongs to the world, so each way out must destroy it or store
  // it in an entry.
  Routine::Handle h = routine.release();
  if (!h) return 0;
  if (!owner->isActiveAndEnabled()) {
    h.destroy();
    Debug::LogError("a routine was started on an inactive component and does not run");
    return 0;
  }
  auto entry = std::make_unique<RoutineEntry>(RoutineEntry{nextId_++, owner, h});
  // Entries live on the heap, so this pointer holds even if the routine starts others and the
  // vector grows.
  RoutineEntry* raw = entry.get();
  routines_.push_back(std::move(entry));
  // Runs the first stretch at once, up to the first co_await. A routine that never waits is
  // finished on return, yet still yields a non-zero id.
  ResumeRoutine(*raw);
  return raw->id;
}

void World::ResumeRoutine(RoutineEntry& entry) {
  // A coroutine must not be destroyed while it executes. The flag makes a stop from inside it
  // leave only a request, honoured below once it has suspended.
  entry.running = true;
  entry.handle.resume();
  entry.running = false;
  if (entry.handle.done() || entry.stopRequested) FinishRoutine(entry);
}

// Leaves an empty entry behind, since a caller may be iterating; RunRoutines sweeps it out.
void World::FinishRoutine(RoutineEntry& entry) {
  if (entry.handle) entry.handle.destroy();
  entry.handle = {};
  entry.owner = nullptr;
}

void World::StopRoutine(RoutineId id) {
  for (auto& r : routines_) {
    if (r->id != id || !r->handle) continue;
    if (r->running)
      r->stopRequested = true;
    else
      FinishRoutine(*r);
  }
}

void World::StopRoutines(Component* owner) {
  for (auto& r : routines_) {
    if (r->owner != owner || !r->handle) continue;
    if (r->running)
      r->stopRequested = true;  // the frame is destroyed when it next suspends
    else
      FinishRoutine(*r);
  }
}

void World::RunRoutines() {
  // Routines started during this pass have already run their first stretch and are next looked at
  // in the following frame.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& r = *routines_[i];
    if (!r.handle || r.running) continue;
    auto& p = r.handle.promise();
    bool ready = false;
    switch (p.wake) {
      case Routine::promise_type::Wake::Now: ready = true; break;
      // With a wake time of 2.1, a game time of 2.0999995 already counts as reached.
      case Routine::promise_type::Wake::Time: ready = time_.time + kTimeEpsilon >= p.wakeTime; break;
      case Routine::promise_type::Wake::Frame: ready = time_.frameCount >= p.wakeFrame; break;
      case Routine::promise_type::Wake::Condition: ready = !p.condition || p.condition(); break;
    }
    if (ready) ResumeRoutine(*routines_[i]);
  }
  std::erase_if(routines_, [](const auto& r) { return !r->handle; });
}

// --- named delayed calls ---

void World::Invoke(Component* owner, std::string name, float delay, float repeat,
                   std::function<void()> call) {
  // A negative delay counts as 0. A zero delay set in Update falls due in the same frame, as
  // RunInvokes comes later.
  invokes_.push_back(std::make_unique<InvokeEntry>(
      InvokeEntry{owner, std::move(name), time_.time + std::max(0.f, delay), repeat, std::move(call)}));
}

void World::CancelInvoke(Component* owner, std::string_view name) {
  for (auto& e : invokes_)
    if (e->owner == owner && e->name == name) e->cancelled = true;
}

void World::CancelInvokes(Component* owner) {
  for (auto& e : invokes_)
    if (e->owner == owner) e->cancelled = true;
}

bool World::IsInvoking(const Component* owner, std::string_view name) const {
  for (auto& e : invokes_)
    if (!e->cancelled && e->owner == owner && e->name == name) return true;
  return false;
}

void World::RunInvokes() {
  const size_t n = invokes_.size();
  for (size_t i = 0; i < n; ++i) {
    InvokeEntry* e = invokes_[i].get();
    if (e->cancelled || time_.time + kTimeEpsilon < e->due) continue;
    // The next time builds on the due time, not on now, so lateness does not add up: due at 1.0
    // with repeat 0.5 gives 1.5 even if run at 1.03. At most one call is made per frame.
    if (e->repeat > 0)
      e->due += e->repeat;
    else
      e->cancelled = true;
    auto call = e->call;  // the call may cancel its own entry
    call();
  }
  std::erase_if(invokes_, [](const auto& e) { return e->cancelled; });
}

// --- tweens ---

TweenId World::AddTween(Component* owner, float seconds, std::function<void(float)> onProgress,
                        std::function<void()> onComplete) {
  // Routines and tweens share this counter, which starts at 1, so 0 can mean that no routine runs.
  const TweenId id = nextId_++;
  tweens_.push_back(std::make_unique<TweenEntry>(TweenEntry{
      id, owner, 0, seconds, time_.frameCount, std::move(onProgress), std::move(onComplete)}));
  return id;
}

void World::CancelTween(TweenId id) {
  for (auto& t : tweens_)
    if (t->id == id) t->cancelled = true;
}

void World::CancelTweens(Component* owner) {
  for (auto& t : tweens_)
    if (t->owner == owner) t->cancelled = true;
}

bool World::TweenRunning(TweenId id) const {
  for (auto& t : tweens_)
    if (t->id == id && !t->cancelled) return true;
  return false;
}

size_t World::tweenCount() const {
  return std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->cancelled; });
}

void World::RunTweens() {
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    TweenEntry* t = tweens_[i].get();
    // A tween starts moving on the frame after the one that created it.
    if (t->cancelled || t->startFrame == time_.frameCount) continue;
    t->elapsed += time_.deltaTime;
    const bool done = t->elapsed + kTimeEpsilon >= t->seconds;
    // A tween of length 0 is done on its first turn, so the division is never reached with 0.
    const float progress = done ? 1.f : static_cast<float>(t->elapsed / t->seconds);
    if (t->onProgress) t->onProgress(progress);
    // onProgress may have cancelled the tween, in which case onComplete is not called.
    if (done && !t->cancelled) {
      t->cancelled = true;
      if (t->onComplete) {
        auto complete = t->onComplete;
        complete();
      }
    }
  }
  std::erase_if(tweens_, [](const auto& t) { return t->cancelled; });
}

// --- scenes ---

void World::LoadSceneNow(const std::string& name) {
  auto it = scenes_.find(name);
  // Checked before anything is destroyed, so an unknown name leaves the present scene as it is.
  if (it == scenes_.end()) {
    Debug::LogError("no scene named " + name);
    return;
  }
  // Held weakly: an OnDestroy may itself destroy another root of the old scene.
  std::vector<Handle<GameObject>> doomed;
  for (auto& root : roots_)
    if (!root->keepOnLoad_) doomed.emplace_back(root.get());
  for (auto& h : doomed)
    if (GameObject* o = h.get()) DestroyNow(o);
  // Set before the build, so the builder and each Awake read the new name.
  activeScene_ = name;
  {
    BuildScope scope;
    auto builder = it->second;
    builder();
  }
  Debug::Log("Scene loaded: " + name);
  // The build scope has closed, so Awake and OnEnable have run before listeners are told; Start
  // waits for the next frame. The copy lets a listener add another.
  auto listeners = sceneListeners_;
  for (auto& l : listeners) l(name);
}

}  // namespace vn
