/*
 * Shows a private-room invitation and acts on the answer. showInvitationDialog stores the stake
 * and room, and hideDialog copies the stake into GameManager, then either joins at once or leaves
 * the current room first. In the second case `leftRoom` carries the pending join until
 * OnConnectedToMaster completes it.
 */
#include "accounts/PhotonChatListener.h"

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/store/Device.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

void SetActive(const Handle<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}
void SetText(const Handle<GameObject>& object, const std::string& value) {
  if (GameObject* o = object.get())
    if (auto* t = o->GetComponent<Text>()) t->text = value;
}

}  // namespace

void PhotonChatListener::Start() { GameManager::Instance().invitationDialog = gameObject(); }

void PhotonChatListener::showInvitationDialog(int, const std::string& name, const std::string& id,
                                              const std::string& room, int) {
  if (PlayerPrefs().GetInt(StaticStrings::PrivateRoomKey) != 0) {
    Debug::Log("Invitations OFF");
    return;
  }
  // Despite its name, `id` carries the stake as text: "500" gives 500. Text that is no 32-bit
  // number drops the invitation before any field changes.
  const std::optional<int32_t> value = MyPlayerData::ParseInt32(id);
  if (!value) return;
  leftRoom = false;
  Joined = false;
  stake = *value;
  SetText(payoutCoinsText, std::to_string(stake));
  SetActive(rejectButton, true);
  SetActive(acceptButton, true);
  SetActive(okButton, false);
  roomName = room;
  SetText(text, name + " invite you to private room.");
  SetActive(window, true);
}

void PhotonChatListener::hideDialog(const std::string& a) {
  SetActive(window, false);
  // A reject only closes the dialog: the match being set up or waited for stays as it was.
  if (a != kAccepted) return;
  GameManager& gm = GameManager::Instance();
  gm.type = MyGameType::Private;
  gm.JoinedByID = true;
  gm.payoutCoins = stake;
  PlayFabManager* manager = gm.playfabManager.get();
  // A join has to wait until the current room is left, so only `leftRoom` is set here.
  if (manager && manager->realtime().InRoom()) {
    leftRoom = true;
    manager->realtime().LeaveRoom();
  } else {
    JoinRoom(a);
  }
}

void PhotonChatListener::OnConnectedToMaster() {
  // `Joined` keeps a later reconnect to the master from joining the same room again.
  if (!Joined && leftRoom) {
    JoinRoom(std::string(kAccepted));
    Joined = true;
  }
}

void PhotonChatListener::JoinRoom(const std::string& a) {
  if (a != kAccepted) return;
  Debug::Log("Trying to join room: " + roomName);
  GameManager& gm = GameManager::Instance();
  const std::optional<int32_t> coins = gm.myPlayerData.GetCoins();
  // An unknown balance counts as too small, while a balance equal to the stake passes.
  if (!coins || *coins < gm.payoutCoins) {
    if (GameObject* dialog = gm.dialog.get()) dialog->SetActive(true);
    return;
  }
  if (PlayFabManager* manager = gm.playfabManager.get()) manager->realtime().JoinRoom(roomName);
  if (gm.type == MyGameType::Private) {
    Debug::Log(gm.JoinedByID ? "Joined by id!" : "Joined and created");
  }
}

}  // namespace vn
