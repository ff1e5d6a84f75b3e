#pragma once
// The running game world: the loaded scene's objects, the main loop's frame, game time, and
// the schedulers for routines, named delayed calls and tweens. One world exists at a time;
// tests make their own.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Tween.h"

namespace vn {

class World {
 public:
  // The canvas every scene is laid out on (portrait, y up, origin at the centre).
  static constexpr Vec2 kCanvasSize{540, 960};
  static constexpr float kMaxFrameSeconds = 0.1f;
  static constexpr float kVirtualFrameSeconds = 1.f / 60.f;

  // With no clock given the world runs on the real clock.
  explicit World(Clock* clock = nullptr);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Current();
  static World* CurrentOrNull();

  // Runs one frame with the time elapsed on the clock since the last frame.
  void RunFrame();
  // Virtual clock only: advances the clock by `seconds` in frames of kVirtualFrameSeconds.
  void Advance(double seconds);
  // Virtual clock only: one frame of exactly `seconds`.
  void Step(float seconds);
  VirtualClock* virtualClock() const { return virtualClock_; }
  const Clock& clock() const { return *clock_; }

  // Called at the start of every frame (network adapters deliver their answers here) and
  // after every frame (drawing). Returns an id for removal.
  int AddPreFrameHook(std::function<void()> hook);
  int AddPostFrameHook(std::function<void()> hook);
  void RemoveHook(int id);

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // The application went to the background (minimised, or the system's background event) or
  // came back; a repeat of the current state is not passed on.
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const { return applicationPaused_; }

  // The system clipboard: a window hands its setter here; headless, the text is only kept.
  void SetClipboardText(const std::string& text) {
    clipboardText_ = text;
    if (clipboardSink_) clipboardSink_(text);
  }
  const std::string& clipboardText() const { return clipboardText_; }
  void SetClipboardSink(std::function<void(const std::string&)> sink) {
    clipboardSink_ = std::move(sink);
  }

  // Objects created while a build scope is open get Awake/OnEnable only when the outermost
  // scope closes, after the builder has set their fields (a scene load or a prefab).
  class BuildScope {
   public:
    BuildScope();
    ~BuildScope();
  };

  // Taps and typing reach the game between frames. While their listeners run, a destroyed
  // object and a scene change wait until the input has been handled, as they do inside a
  // frame, so that a listener that closes its own window finds the rest of the tap intact.
  class InputScope {
   public:
    InputScope();
    ~InputScope();
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;
  };

  // --- used by the engine's own classes ---
  struct TimeState {
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    double time = 0, unscaledTime = 0;
    uint64_t frameCount = 0;
  };
  TimeState& time() { return time_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* AddRoot(std::unique_ptr<GameObject> object);
  void RegisterComponent(Component* component);
  void ComponentAttached(Component* component);
  void ActivationChanged(GameObject* object, bool nowActive);
  void RequestDestroy(GameObject* object);
  void DestroyNow(GameObject* object);
  void ComponentDisabled(Component* component);
  bool building() const { return buildDepth_ > 0; }
  bool inFrame() const { return inFrame_ || inputDepth_ > 0; }

  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutines(Component* owner);

  void Invoke(Component* owner, std::string name, float delay, float repeat,
              std::function<void()> call);
  void CancelInvoke(Component* owner, std::string_view name);
  void CancelInvokes(Component* owner);
  bool IsInvoking(const Component* owner, std::string_view name) const;

  TweenId AddTween(Component* owner, float seconds, std::function<void(float)> onProgress,
                   std::function<void()> onComplete);
  void CancelTween(TweenId id);
  void CancelTweens(Component* owner);
  bool TweenRunning(TweenId id) const;
  size_t tweenCount() const;

  // Scenes.
  std::map<std::string, std::function<void()>>& scenes() { return scenes_; }
  void LoadSceneNow(const std::string& name);
  void RequestScene(const std::string& name) { pendingScene_ = name; }
  std::string& activeScene() { return activeScene_; }
  std::vector<std::function<void(const std::string&)>>& sceneListeners() {
    return sceneListeners_;
  }

 private:
  struct RoutineEntry {
    RoutineId id;
    Component* owner;
    Routine::Handle handle;
    bool running = false;
    bool stopRequested = false;
  };
  struct InvokeEntry {
    Component* owner;
    std::string name;
    double due;
    float repeat;
    std::function<void()> call;
    bool cancelled = false;
  };
  struct TweenEntry {
    TweenId id;
    Component* owner;
    double elapsed = 0;
    float seconds;
    uint64_t startFrame;
    std::function<void(float)> onProgress;
    std::function<void()> onComplete;
    bool cancelled = false;
  };

  void Frame(float unscaledDelta);
  void ResumeRoutine(RoutineEntry& entry);
  void FinishRoutine(RoutineEntry& entry);
  void RunStarts();
  void RunUpdates(bool late);
  void RunInvokes();
  void RunRoutines();
  void RunTweens();
  void FlushDestroys();
  void FlushBuild();
  void Awaken(Component* c);
  void DestroySubtreeCallbacks(GameObject* object);
  void Unregister(GameObject* object);

  std::unique_ptr<Clock> ownedClock_;
  Clock* clock_;
  VirtualClock* virtualClock_ = nullptr;
  double lastClock_ = 0;
  bool firstFrame_ = true;
  TimeState time_;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  std::string clipboardText_;
  std::function<void(const std::string&)> clipboardSink_;

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> components_;  // creation order; null slots are compacted
  bool applicationPaused_ = false;
  std::vector<Component*> pendingAwake_;
  std::vector<GameObject*> pendingDestroy_;
  int buildDepth_ = 0;
  int inputDepth_ = 0;

  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<std::unique_ptr<InvokeEntry>> invokes_;
  std::vector<std::unique_ptr<TweenEntry>> tweens_;
  uint64_t nextId_ = 1;

  std::map<int, std::function<void()>> preHooks_, postHooks_;
  int nextHook_ = 1;

  std::map<std::string, std::function<void()>> scenes_;
  std::string activeScene_;
  std::string pendingScene_;
  std::vector<std::function<void(const std::string&)>> sceneListeners_;
};

}  // namespace vn
