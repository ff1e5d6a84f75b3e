#include "accounts/PhotonChatListener2.h"

#include <vector>

#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/services/BackendClient.h"
#include "platform/store/Device.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

void SetActive(const Handle<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}

}  // namespace

std::optional<FriendRequest> ParseFriendRequest(std::string_view content) {
  constexpr std::size_t kMaxContentBytes = 256;
  if (content.size() > kMaxContentBytes) return std::nullopt;
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = content.find(';', start);
    fields.push_back(content.substr(start, semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  if (fields.size() != 3 || fields[0].empty() || fields[2].empty()) return std::nullopt;
  return FriendRequest{std::string(fields[0]), std::string(fields[1]), std::string(fields[2])};
}

void PhotonChatListener2::Start() { GameManager::Instance().invitationDialog = gameObject(); }

void PhotonChatListener2::OnAddFriendEvent(std::string_view content, const std::string& ownId) {
  if (PlayerPrefs().GetInt(StaticStrings::FriendsRequestesKey) != 0) {
    Debug::Log("Invitations OFF");
    return;
  }
  const std::optional<FriendRequest> request = ParseFriendRequest(content);
  if (!request || request->targetId != ownId) return;  // meant for another seat
  showInvitationDialog(request->requesterId, request->requesterName, "");
}

void PhotonChatListener2::showInvitationDialog(const std::string& name, const std::string& id,
                                               const std::string&) {
  // The first argument is the requester's id, the second the name shown.
  friendID = name;
  SetActive(rejectButton, true);
  SetActive(acceptButton, true);
  if (GameObject* o = text.get())
    if (auto* t = o->GetComponent<Text>()) t->text = id + " want to add you to Friends";
  SetActive(window, true);
}

void PhotonChatListener2::accept() {
  SetActive(window, false);
  BackendClient* backend = GameManager::Instance().backendClient.get();
  if (!backend) return;
  LifeToken alive = lifeToken();
  backend->AddFriend(
      friendID,
      [this, alive] {
        if (alive.expired()) return;
        Debug::Log("Added friend successfully");
        SetActive(addedFriendWindow, true);
      },
      [this, alive](const BackendError& error) {
        if (alive.expired()) return;
        Debug::LogError("Error adding friend: " + error.code);
        SetActive(addedFriendWindow, true);
      });
}

void PhotonChatListener2::hideDialog(const std::string&) { SetActive(window, false); }

}  // namespace vn
