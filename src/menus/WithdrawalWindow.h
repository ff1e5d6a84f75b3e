#pragma once
// The withdrawal window: the player types an amount and asks the wallet service to pay it out;
// the window closes once the service has taken the request.

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class InputField;

class WithdrawalRequest : public Component {
 public:
  // The amount entry.
  Handle<InputField> text;
  // Sends the amount exactly as typed; a refusal leaves the window open with it.
  void sendRequest();
};

GameObject* BuildWithdrawalWindow(GameObject* canvas);

}  // namespace vn
