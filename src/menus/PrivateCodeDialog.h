#pragma once
// The private-room code dialog of the coin-stake screen: the join button is usable once the
// code is long enough; joining looks the code up among the listed rooms, takes the room's
// stake and hands over to the coin-stake screen's start.

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class Button;
class InputField;

class EnterPrivateCodeDialogController : public Component {
 public:
  Handle<GameObject> inputField;
  // Shown while the code is too short.
  Handle<GameObject> confirmationText;
  Handle<GameObject> joinButton;
  Handle<Button> join;
  Handle<InputField> field;
  // The coin-stake screen object.
  Handle<GameObject> GameConfiguration;
  // Shown when no room has the code.
  Handle<GameObject> failedDialog;

  void Awake() override;
  void OnEnable() override;
  // Re-checks the typed code.
  void onValueChanged(const std::string& code);
  void JoinByRoomID();
};

// Builds the dialog hidden under `parent`, for the coin-stake screen `screen`.
EnterPrivateCodeDialogController* BuildPrivateCodeDialog(GameObject* parent, GameObject* screen);

}  // namespace vn
