#pragma once
// Named animation states, each a small program over normalised time 0..1, with a
// notification when a state reaches its end.

#include <functional>
#include <map>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Event.h"

namespace vn {

class Animator : public Component {
 public:
  struct State {
    float seconds = 0.5f;
    std::function<void(float t)> apply;  // t runs from 0 to 1
    bool loop = false;
  };

  void AddState(const std::string& name, State state) { states_[name] = std::move(state); }
  bool HasState(const std::string& name) const { return states_.count(name) > 0; }
  // Plays a state from its start; an unknown state logs and does nothing.
  void Play(const std::string& name);
  void Stop();
  const std::string& currentState() const { return current_; }
  bool playing() const { return !current_.empty(); }
  // Runs when a state that does not loop reaches its end, with the state's name.
  UiEvent<const std::string&> onStateEnd;

  void Update() override;
  void OnDisable() override { Stop(); }

 private:
  std::map<std::string, State> states_;
  std::string current_;
  double elapsed_ = 0;
};

}  // namespace vn
