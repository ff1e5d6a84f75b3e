#pragma once
// The private-room invitation dialog of the menu: shows an invitation that arrived as a chat
// private message, and answers it. Accepting joins the inviter's room (after leaving the
// current one, once the realtime service is back on its master connection); rejecting only
// closes the dialog.

#include <cstdint>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class PhotonChatListener : public Component {
 public:
  static constexpr std::string_view kAccepted = "accepted";

  Handle<GameObject> text, payoutCoinsText, acceptButton, rejectButton, okButton;
  // The dialog's window, shown while an invitation is up.
  Handle<GameObject> window;
  std::string roomName;
  int32_t stake = 0;
  bool leftRoom = false;
  bool Joined = false;

  void Start() override;
  void showInvitationDialog(int type, const std::string& name, const std::string& id,
                            const std::string& room, int tableNumber);
  void hideDialog(const std::string& a);
  void OnConnectedToMaster();
  void JoinRoom(const std::string& a);
};

}  // namespace vn
