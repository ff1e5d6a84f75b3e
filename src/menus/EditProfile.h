#pragma once
// The menu's profile editor: the player's name and avatar (one of the avatar table's pictures
// or the social-network picture). A saved name and avatar are what opponents see from the
// next match on.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class StaticGameVariablesController;

// On an avatar button: its picture and the frame tinted to mark the choice.
class ProfilePictureController : public Component {
 public:
  Handle<GameObject> picture, frame;
};

class EditProfileController : public Component {
 public:
  static constexpr const char* kNameRule = "A name has 1 to 20 characters and no \";\".";
  // The editor's name among the menu's windows; a tap on the menu's own avatar opens it.
  static constexpr std::string_view kWindowName = "EditProfileWindow";

  Handle<GameObject> changeName, gridView, avatarIndex;
  Handle<GameObject> PlayerNameMain, PlayerAvatarMain;
  Handle<StaticGameVariablesController> staticController;
  std::vector<Handle<GameObject>> buttons;
  // Says why a name was not saved.
  Handle<GameObject> nameRuleText;

  void OnEnable() override;
  void ClickButton(const std::string& value, Handle<GameObject> border);
  void Save();
  void Hide();

 private:
  void BuildButtons();
  std::string chosen_;
};

// The editor under `canvas`: its root carries the EditProfileController (set up each time it
// is shown) and its panel is the child "Window".
GameObject* BuildEditProfileWindow(GameObject* canvas);

}  // namespace vn
