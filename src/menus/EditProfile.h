#pragma once
// The menu's profile editor: the player's name and avatar (one of the avatar table's pictures
// or the social-network picture). A saved name and avatar are what opponents see from the
// next match on.

#include <string>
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

// The editor (hidden) under `parent`; `Open` shows it.
EditProfileController* BuildEditProfileWindow(GameObject* parent);
void OpenEditProfile(EditProfileController* editor);

}  // namespace vn
