#pragma once
// Weak handles between scene objects. A handle knows when its target was destroyed (a scene
// change destroys everything that is not kept), so readers test it instead of dangling.

#include <cassert>
#include <memory>
#include <type_traits>

namespace vn {

// Base of everything a handle may point to: its life token expires when it is destroyed.
// An object marked for destruction during a frame stays reachable until that frame ends.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  const std::shared_ptr<const void>& lifeToken() const { return life_; }

 private:
  std::shared_ptr<const void> life_ = std::make_shared<char>(0);
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) : target_(target) {
    if (target) life_ = static_cast<const Object*>(target)->lifeToken();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : Handle(other.get()) {}

  // The target, or nullptr once it has been destroyed.
  T* get() const { return life_.expired() ? nullptr : target_; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "handle read after its target was destroyed");
    return p;
  }
  T& operator*() const { return *operator->(); }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    target_ = nullptr;
    life_.reset();
  }

 private:
  T* target_ = nullptr;
  std::weak_ptr<const void> life_;
};

// A token that owners hand to asynchronous work (network replies, timers): the work is
// dropped when the owner is gone.
using LifeToken = std::weak_ptr<const void>;

}  // namespace vn
