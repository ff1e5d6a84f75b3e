/*
 * Receives friend requests at the match table and answers them through the backend.
 * OnAddFriendEvent parses and filters the event, showInvitationDialog keeps the requester's id in
 * `friendID`, and accept sends that id to the backend. BuildFriendRequestDialog creates the
 * objects and connects the component's handles and buttons.
 */
#include "accounts/PhotonChatListener2.h"

#include <vector>

#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/services/BackendClient.h"
#include "platform/store/Device.h"
#include "platform/ui/Build.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

void SetActive(const Handle<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}

}  // namespace

// The size limit is checked before splitting, so oversized content costs no work. "A1;Bob;B2"
// yields "A1", "Bob" and "B2"; a semicolon inside the name makes four fields and the request is
// refused.
std::optional<FriendRequest> ParseFriendRequest(std::string_view content) {
  constexpr std::size_t kMaxContentBytes = 256;
  if (content.size() > kMaxContentBytes) return std::nullopt;
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = content.find(';', start);
    // On the last field `semicolon` is npos, so the length is huge and substr clamps it to the end
    // of the text.
    fields.push_back(content.substr(start, semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  if (fields.size() != 3 || fields[0].empty() || fields[2].empty()) return std::nullopt;
  return FriendRequest{std::string(fields[0]), std::string(fields[1]), std::string(fields[2])};
}

// Takes the GameManager slot that PhotonChatListener::Start also fills, so while this dialog holds
// it, private-room invitations find no PhotonChatListener there and are dropped.
void PhotonChatListener2::Start() { GameManager::Instance().invitationDialog = gameObject(); }

void PhotonChatListener2::OnAddFriendEvent(std::string_view content, const std::string& ownId) {
  // The preference is read only when the device store is open; otherwise the request goes on to
  // parsing.
  if (Device::IsOpen() && PlayerPrefs().GetInt(StaticStrings::FriendsRequestesKey) != 0) {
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

// The window closes before the backend is asked, so the answer shows up only in the confirmation
// window.
void PhotonChatListener2::accept() {
  SetActive(window, false);
  BackendClient* backend = GameManager::Instance().backendClient.get();
  if (!backend) return;
  LifeToken alive = lifeToken();
  backend->AddFriend(
      friendID,
      [this, alive] {
        // The reply may arrive after the table and this component are gone, so the life token is
        // checked before `this` is used.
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

// Returns the component with both windows hidden; showInvitationDialog and accept show them later.
// The click handlers hold handles instead of raw pointers, so a click after the target is
// destroyed does nothing.
PhotonChatListener2* BuildFriendRequestDialog(GameObject* parent) {
  const Color ink = Color::FromRgb(70, 40, 90);
  GameObject* holder = ui::Node(parent, "invitiationDialog", {{0, 0}, {540, 960}});
  auto* dialog = holder->AddComponent<PhotonChatListener2>();
  GameObject* window = ui::Node(holder, "window", {{0, 0}, {540, 960}});
  ui::Picture(window, "Dim", {{0, 0}, {540, 960}}, "", Color(0, 0, 0, 0.55f));
  ui::Picture(window, "Panel", {{0, 0}, {420, 280}}, "window");
  Text* text = ui::Label(window, "text", {{0, 40}, {360, 110}}, "", 26, ink);
  Button* accept =
      ui::MakeButton(window, "acceptButton", {{-92, -80}, {170, 62}}, "button_green", "ACCEPT", 24);
  accept->onClick.AddListener([d = Handle<PhotonChatListener2>(dialog)] {
    if (d) d->accept();
  });
  Button* reject =
      ui::MakeButton(window, "rejectButton", {{92, -80}, {170, 62}}, "button_red", "REJECT", 24);
  reject->onClick.AddListener([w = Handle<GameObject>(window)] {
    if (GameObject* o = w.get()) o->SetActive(false);
  });
  GameObject* added = ui::Node(holder, "addedFriendWindow", {{0, 0}, {540, 960}});
  ui::Picture(added, "Panel", {{0, 0}, {380, 160}}, "window");
  ui::Label(added, "text", {{0, 20}, {340, 60}}, "Friend added", 26, ink);
  Button* ok = ui::MakeButton(added, "okButton", {{0, -45}, {150, 56}}, "button_green", "OK", 24);
  ok->onClick.AddListener([w = Handle<GameObject>(added)] {
    if (GameObject* o = w.get()) o->SetActive(false);
  });
  dialog->window = window;
  dialog->text = text->gameObject();
  dialog->acceptButton = accept->gameObject();
  dialog->rejectButton = reject->gameObject();
  dialog->addedFriendWindow = added;
  window->SetActive(false);
  added->SetActive(false);
  return dialog;
}

}  // namespace vn
