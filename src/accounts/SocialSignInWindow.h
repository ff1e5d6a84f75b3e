#pragma once
// The social network's sign-in window inside the game: the network's people to choose from,
// what the game asks to read ("public_profile" and "email"), and ALLOW or CANCEL.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class SocialSignInWindow : public Component {
 public:
  // The most people the window lists.
  static constexpr std::size_t kMaxPeople = 6;

  // The window itself, the list the person buttons go in, and the two answers.
  Handle<GameObject> window, peopleList, allowButton, cancelButton, statusText;
  // The chosen person's password on the social network (an input field).
  Handle<GameObject> passwordField;

  // Shows the window with the network's people; `onAllow` gets the chosen person's id and the
  // password typed, `onCancel` runs when the player closes it.
  void Open(std::function<void(const std::string& personId, const std::string& password)> onAllow,
            std::function<void()> onCancel);
  void Allow();
  void Cancel();
  const std::string& chosen() const { return chosen_; }

 private:
  void ShowPeople(const std::vector<std::pair<std::string, std::string>>& people);
  void Choose(const std::string& id);

  std::function<void(const std::string&, const std::string&)> onAllow_;
  std::function<void()> onCancel_;
  std::string chosen_;
  std::vector<std::pair<std::string, Handle<GameObject>>> buttons_;
};

}  // namespace vn
