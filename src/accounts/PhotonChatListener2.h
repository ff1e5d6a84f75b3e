#pragma once
// The friend-request dialog of the match table: another seat asked to add this player as a
// friend ("AddFriend" event); accepting adds the requester to the player's backend friends,
// and a confirmation follows whatever the backend answers.

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

// The content of an "AddFriend" event: requester id, requester name, target id.
struct FriendRequest {
  std::string requesterId;
  std::string requesterName;
  std::string targetId;
};
// Exactly three ";"-separated fields with non-empty ids, or none.
std::optional<FriendRequest> ParseFriendRequest(std::string_view content);

class PhotonChatListener2 : public Component {
 public:
  Handle<GameObject> window, text, acceptButton, rejectButton, addedFriendWindow;
  std::string friendID;

  void Start() override;
  // What the table calls for every "AddFriend" event: shown only when it names this player
  // (`ownId`) and friend requests are not switched off in the settings.
  void OnAddFriendEvent(std::string_view content, const std::string& ownId);
  void showInvitationDialog(const std::string& name, const std::string& id,
                            const std::string& room);
  void accept();
  void hideDialog(const std::string& a);
};

// The dialog (hidden) and its confirmation window under `parent`, as the table shows them.
PhotonChatListener2* BuildFriendRequestDialog(GameObject* parent);

}  // namespace vn
