#pragma once
// A list of listeners that can be added and removed by id, as UI events are.

#include <functional>
#include <utility>
#include <vector>

namespace vn {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  int AddListener(Listener l) {
    listeners_.push_back({next_, std::move(l)});
    return next_++;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    auto copy = listeners_;  // a listener may change the list
    for (auto& [id, l] : copy) l(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int next_ = 1;
};

}  // namespace vn
