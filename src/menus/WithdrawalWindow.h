#pragma once
// The withdrawal window: the player types an amount and asks the wallet service to pay it out;
// the window closes once the service has taken the request, and says why when it refused.

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class InputField;
class Text;

class WithdrawalRequest : public Component {
 public:
  // The amount entry.
  Handle<InputField> text;
  // Why the service refused the last request; hidden until then.
  Handle<Text> refusalText;
  void OnEnable() override;
  // Sends the amount exactly as typed; a refusal leaves the window open with it.
  void sendRequest();
  void ShowRefusal(const std::string& message);
};

GameObject* BuildWithdrawalWindow(GameObject* canvas);

}  // namespace vn
