#pragma once
// The menu's friends window: the player's backend friends with their presence, an invite
// (challenge) and a remove button each, a search field, the removal confirmation, and for a
// social-network login the network's friends to invite for a coin reward.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "accounts/FriendsView.h"
#include "foundation/Sprite.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Image.h"

namespace vn {

class PlayFabManager;

// On every backend-friend item: whose item it is and its presence display.
class PlayFabFriendScript : public Component {
 public:
  std::string playfabID;
  Handle<Image> statusIndicator;
  Handle<GameObject> statusIndicatorText;
  // The room whose match the friend plays, as his presence shows it; empty when none.
  std::string room;
};

class FacebookFriendsMenu : public Component, public FriendsView {
 public:
  // Builds one item under `list`: a social-network friend (`friendPrefab`) or a backend
  // friend (`friendPrefab2`, with its PlayFabFriendScript).
  using ItemPrefab = std::function<GameObject*(GameObject* list, int number)>;

  Handle<GameObject> friendsMenu, list;
  ItemPrefab friendPrefab, friendPrefab2;
  Handle<GameObject> filterInputField;
  Handle<GameObject> confirmDialog, confirmDialogText, confirmDialogButton;
  Handle<PlayFabManager> playFabManager;
  std::vector<Handle<GameObject>> friendsObjects;
  std::vector<Sprite> playersAvatars;
  // A challenge made from the list opens a private room of the player's own at this stake
  // (a friendly match) and sends its invitation once the room exists.
  static constexpr int32_t kChallengeStake = 0;
  // Watching a friend's table: when set, a backend-friend item whose friend plays in a room
  // shows its "WatchFriendButton", which calls it with that room's name.
  std::function<void(const std::string& room)> watchFriend;

  void Start() override;
  void OnDestroy() override;

  // FriendsView
  void addPlayFabFriends(const std::vector<std::string>& playfabIDs,
                         const std::vector<std::string>& playfabFBName) override;
  void updateName(int i, const std::string& text, const std::string& id) override;
  void updateFriendStatus(int status, const std::string& id) override;
  void updateFriendRoom(const std::string& room, const std::string& id) override;
  void showFriends() override;
  void AddFacebookFriend(const std::string& friendsNames, const std::string& friendsIDs,
                         const std::string& friendsAvatars) override;

  void getFriendImageUrl(const std::string& id, Handle<Image> image, Handle<GameObject> imobject);
  void FilterFriends();
  void hideFriends();
  void RemoveFriend(const std::string& id, const std::string& name, Handle<GameObject> item);
  void removeFriendRequest(const std::string& id, Handle<GameObject> item);
  void ChallengeFriend(const std::string& id);
  void InviteFriend(const std::string& i);
  void loadImage(const std::string& url, Handle<Image> image);

 private:
  int pictures_ = 0;
};

// The window under `canvas` (its root carries the FacebookFriendsMenu and is what opens; its
// panel is the child "Window"), registered as GameManager.facebookFriendsMenu.
GameObject* BuildFriendsWindow(GameObject* canvas);

}  // namespace vn
