#pragma once
// What the friends window offers the services manager, which builds its list: the window
// itself lives with the menus, above the accounts code that fills it.

#include <string>
#include <vector>

namespace vn {

class FriendsView {
 public:
  virtual ~FriendsView() = default;
  // Builds the backend-friend items (hidden until their names arrive) and shows the window.
  virtual void addPlayFabFriends(const std::vector<std::string>& playfabIDs,
                                 const std::vector<std::string>& playfabFBName) = 0;
  // Shows item `i` with `text` in full; nothing when `i` is not a built item.
  virtual void updateName(int i, const std::string& text, const std::string& id) = 0;
  // 0: "Offline" in red; 2: "Online" in green; other statuses change nothing.
  virtual void updateFriendStatus(int status, const std::string& id) = 0;
  // The room friend `id` plays in (empty: none): his item offers to watch it.
  virtual void updateFriendRoom(const std::string& /*room*/, const std::string& /*id*/) {}
  virtual void showFriends() = 0;
  // One social-network friend to invite; nothing for an empty name.
  virtual void AddFacebookFriend(const std::string& friendsNames, const std::string& friendsIDs,
                                 const std::string& friendsAvatars) = 0;
};

}  // namespace vn
