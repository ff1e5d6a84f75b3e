#pragma once
// Scene objects: a named tree of GameObjects carrying Components, with activation, lookup by
// name, destruction and the lifecycle callbacks a component expects.

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Routine.h"

namespace vn {

class GameObject;
class World;

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return owner_; }
  RectTransform& rectTransform() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Lifecycle, in the order the engine calls them: Awake once; OnEnable on every activation;
  // Start once before the first Update; Update and LateUpdate every frame while active;
  // OnDisable on every deactivation; OnDestroy once.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // The application goes to the background (true) or comes back (false): every started
  // component on an active object hears it.
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Timed sequences owned by this component: stopped when it is disabled or destroyed.
  // The routine runs at once up to its first wait.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Named delayed calls: `CancelInvoke(name)` cancels every pending call of that name.
  // They keep running while the component is disabled and end with it.
  void Invoke(std::string name, float delaySeconds, std::function<void()> call);
  void InvokeRepeating(std::string name, float delaySeconds, float repeatSeconds,
                       std::function<void()> call);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  // A token that expires when this component is destroyed or disabled-and-abandoned; give it
  // to asynchronous work whose answer belongs to this component.
  LifeToken token() const { return lifeToken(); }

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
};

class GameObject : public Object {
 public:
  // Creates an object under `parent`, or as a root of the current scene.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // Marks an object for destruction at the end of the frame (the engine's usual Destroy).
  static void Destroy(GameObject* object);
  // Keeps a root object alive across scene loads.
  static void DontDestroyOnLoad(GameObject* object);
  // The first active object with that name anywhere in the loaded scenes.
  static GameObject* Find(std::string_view name);
  // Like Find, but inactive objects are found too.
  static GameObject* FindIncludingInactive(std::string_view name);

  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  GameObject* Child(std::string_view name) const;
  // A descendant by a path of names joined by "/".
  GameObject* FindPath(std::string_view path) const;
  void SetParent(GameObject* newParent);

  void SetActive(bool active);
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  bool destroyed() const { return destroyed_; }

  RectTransform& rect() { return rect_; }
  const RectTransform& rect() const { return rect_; }

  // Drawing order among siblings: later siblings draw on top.
  int siblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();  // bring to front
  void SetAsFirstSibling();

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Component;
  explicit GameObject(std::string name);
  void Attach(std::unique_ptr<Component> component);
  void UpdateActiveInHierarchy(bool parentActive);
  void MarkDestroyed();

  std::string name_;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  RectTransform rect_{this};
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool keepOnLoad_ = false;
};

}  // namespace vn
