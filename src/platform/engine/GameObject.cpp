/*
 * Keeps the object tree and turns changes to it into component lifecycle events. Parents own their
 * children through unique_ptr, and the World owns the roots, so moving an object means moving that
 * pointer between lists. Activation is cached in activeInHierarchy_ and pushed down the tree on
 * each change, with the World told of every flip. Routines, delayed calls and destruction are
 * passed on to the current World.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/World.h"

namespace vn {

// --- Component ---

Component::~Component() = default;

RectTransform& Component::rectTransform() const { return owner_->rect(); }

// Callbacks run only outside world building and, when enabling, only on an active object. Each
// flag is set before its callback, so a nested call does not repeat it, and enabledCalled_ pairs
// OnDisable with an earlier OnEnable.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  World& w = World::Current();
  if (w.building()) return;
  if (enabled) {
    if (owner_->activeInHierarchy()) {
      if (!awoken_) {
        awoken_ = true;
        Awake();
      }
      if (!enabledCalled_) {
        enabledCalled_ = true;
        OnEnable();
      }
    }
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    w.ComponentDisabled(this);
    OnDisable();
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_->activeInHierarchy();
}

RoutineId Component::StartRoutine(Routine routine) {
  return World::Current().StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { World::Current().StopRoutine(id); }

void Component::StopAllRoutines() { World::Current().StopRoutines(this); }

void Component::Invoke(std::string name, float delaySeconds, std::function<void()> call) {
  World::Current().Invoke(this, std::move(name), delaySeconds, 0, std::move(call));
}

void Component::InvokeRepeating(std::string name, float delaySeconds, float repeatSeconds,
                                std::function<void()> call) {
  // Invoke passes a repeat of 0, so the interval is held at 0.0001 s or more to keep a repeating
  // call distinct from a single one.
  World::Current().Invoke(this, std::move(name), delaySeconds, std::max(repeatSeconds, 1e-4f),
                          std::move(call));
}

void Component::CancelInvoke(std::string_view name) { World::Current().CancelInvoke(this, name); }

void Component::CancelInvoke() { World::Current().CancelInvokes(this); }

bool Component::IsInvoking(std::string_view name) const {
  return World::Current().IsInvoking(this, name);
}

// --- GameObject ---

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
  // Children first, then components, so that no component outlives the object it sits on.
  children_.clear();
  components_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  // The constructor is private, which std::make_unique cannot reach.
  std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
  GameObject* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    // The parent's state is copied without notifying the World, as a new object has no components
    // yet.
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(object));
  } else {
    World::Current().AddRoot(std::move(object));
  }
  return raw;
}

void GameObject::Destroy(GameObject* object) {
  if (object) World::Current().RequestDestroy(object);
}

// The flag goes on the topmost ancestor: called on C in A/B/C, it marks A.
void GameObject::DontDestroyOnLoad(GameObject* object) {
  GameObject* root = object;
  while (root->parent_) root = root->parent_;
  root->keepOnLoad_ = true;
}

namespace {
// Depth first, an object before its children, so the first match in tree order wins. Skipping an
// inactive object skips its whole subtree, which loses nothing because no descendant of it can be
// active in the hierarchy.
GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, std::string_view name,
                   bool includeInactive) {
  for (const auto& o : list) {
    if (o->destroyed()) continue;
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (o->name() == name) return o.get();
    if (GameObject* found = FindIn(o->children(), name, includeInactive)) return found;
  }
  return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view name) {
  return FindIn(World::Current().roots(), name, false);
}

GameObject* GameObject::FindIncludingInactive(std::string_view name) {
  return FindIn(World::Current().roots(), name, true);
}

GameObject* GameObject::Child(std::string_view name) const {
  for (const auto& c : children_)
    if (!c->destroyed_ && c->name_ == name) return c.get();
  return nullptr;
}

// Takes one name per pass: "A/B" looks up A, then B below it. An empty path gives this object, and
// a missing name ends the walk with nullptr. Among siblings of the same name only the first is
// followed, with no return to try the others.
GameObject* GameObject::FindPath(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty() && at) {
    const size_t slash = path.find('/');
    at = at->Child(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(at);
}

// Moves the object with its subtree to the end of the new parent's children, or to the roots when
// newParent is null. The anchors and offsets stay as they are, so its place on the canvas now
// follows the new parent.
void GameObject::SetParent(GameObject* newParent) {
  if (newParent == parent_) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // an object cannot become its own descendant
  World& w = World::Current();
  auto& from = parent_ ? parent_->children_ : const_cast<std::vector<std::unique_ptr<GameObject>>&>(w.roots());
  auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  if (it == from.end()) return;
  // Ownership is taken out before the erase, which would otherwise delete this object.
  std::unique_ptr<GameObject> self = std::move(*it);
  from.erase(it);
  parent_ = newParent;
  if (newParent)
    newParent->children_.push_back(std::move(self));
  else
    w.AddRoot(std::move(self));
  // Runs once the object is linked in its new place, since moving under an inactive parent can
  // switch the subtree off and the other way round.
  UpdateActiveInHierarchy(newParent ? newParent->activeInHierarchy_ : true);
}

// Records the object's own setting. Under an inactive parent only activeSelf_ changes, and the
// effect shows when the parent becomes active.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_ && !destroyed_;
  // The children depend on this value alone, so when it is unchanged the subtree needs no visit.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Parents are told before their children when activating, children first when deactivating.
  World& w = World::Current();
  if (now) w.ActivationChanged(this, true);
  // Walks by index and rereads the size, because a child added during the walk may reallocate
  // children_ and invalidate iterators.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(now);
  if (!now) w.ActivationChanged(this, false);
}

// Only sets flags, so lookups skip the subtree while its memory is still valid.
void GameObject::MarkDestroyed() {
  destroyed_ = true;
  for (auto& c : children_) c->MarkDestroyed();
}

int GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : World::Current().roots();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

// The index is the final position, counted with the object already removed. Moving A to 2 in [A,
// B, C] leaves [B, C] after the erase and inserts at the end, giving [B, C, A].
void GameObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_
                       : const_cast<std::vector<std::unique_ptr<GameObject>>&>(World::Current().roots());
  const int from = siblingIndex();
  if (from < 0) return;
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  std::unique_ptr<GameObject> self = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + index, std::move(self));
}

// The huge index is clamped to the last position.
void GameObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void GameObject::SetAsFirstSibling() { SetSiblingIndex(0); }

// The owner is set here, after the component's constructor has run, so a constructor must not use
// gameObject() or rectTransform(). It is set before the World hears of the component.
void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  World& w = World::Current();
  w.RegisterComponent(raw);
  w.ComponentAttached(raw);
}

}  // namespace vn
