/*
 * Drives the screen on which a player waits for opponents: the local player's card, the opponent
 * slots, the room code and the ways to cancel. MatchPlayer fills the local card and calls reset,
 * which prepares the slots for the chosen match type. After that PlayerJoined and
 * PlayerDisconnected keep the slots and the shared player count in step, and the master client
 * starts the match once the count is reached. Most state lives in the global GameManager, where
 * the screen also registers itself for others to find.
 */
#include "table/ControlAvatars.h"

#include <algorithm>

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "table/Matchmaking.h"
#include "table/MatchmakingLimits.h"

namespace vn {
namespace {

GameManager& Gm() { return GameManager::Instance(); }

void SetActive(const Handle<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}

void SetText(const Handle<GameObject>& object, const std::string& text) {
  if (GameObject* o = object.get())
    if (auto* t = o->GetComponent<Text>()) t->text = text;
}

void SetPicture(const Handle<GameObject>& object, const Sprite& sprite) {
  if (GameObject* o = object.get())
    if (auto* image = o->GetComponent<Image>()) image->sprite = sprite;
}

std::string TextOf(const Handle<GameObject>& object) {
  if (GameObject* o = object.get())
    if (auto* t = o->GetComponent<Text>()) return t->text;
  return {};
}

services::RealtimeClient* Realtime() {
  PlayFabManager* m = Gm().playfabManager.get();
  return m ? &m->realtime() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ SetMyData

void SetMyData::MatchPlayer() {
  GameManager& gm = Gm();
  // With no avatar set, the picture already on the card stays; the name is overwritten in either
  // case.
  if (!gm.avatarMy.empty()) SetPicture(avatar, gm.avatarMy);
  SetText(name, gm.nameMy);
  if (GameObject* o = controlAvatars.get())
    if (auto* c = o->GetComponent<ControlAvatars>()) c->reset();
}

void SetMyData::setBackButton(bool active) { SetActive(backButton, active); }

// ------------------------------------------------------------------ ControlAvatars

// The screen is built hidden: it registers as soon as it exists, so that matchmaking reaches
// it before it was ever shown.
void ControlAvatars::Awake() {
  audioSources = {playerJoin, playerLeft};
  Gm().controlAvatars = this;
}

// Claims the registration again, in case another screen took it between Awake and Start.
void ControlAvatars::Start() { Gm().controlAvatars = this; }

void ControlAvatars::OnDestroy() {
  // Clears the entry only while it still points here, so an old screen's late destruction does not
  // unregister a newer one.
  if (Gm().controlAvatars.get() == this) Gm().controlAvatars = Handle<ControlAvatars>();
}

Matchmaking* ControlAvatars::matchmaking() const {
  PlayFabManager* m = Gm().playfabManager.get();
  return m ? m->gameObject()->GetComponent<Matchmaking>() : nullptr;
}

bool ControlAvatars::isPrivateCreator() const {
  // A player who entered a private room by its code has JoinedByID set and is a guest, not the
  // creator.
  return IsPrivateKind(Gm().type) && !Gm().JoinedByID;
}

void ControlAvatars::setPrivateStartUsable(bool usable) {
  if (GameObject* o = startButtonPrivate.get())
    if (auto* b = o->GetComponent<Button>()) b->interactable = usable;
}

void ControlAvatars::reset() {
  GameManager& gm = Gm();
  // The start button is locked on each reset and stays so until setPrivateStartUsable(true) is
  // called.
  setPrivateStartUsable(false);
  const bool creator = isPrivateCreator();
  if (services::RealtimeClient* c = Realtime()) {
    if (creator) {
      Debug::Log("Timeout infinity");
      // The creator of a private room gets the long background timeout, the others the other one;
      // cancelGameInvoke puts the long one back.
      c->SetBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    } else {
      Debug::Log("Timeout 0.2s");
      c->SetBackgroundTimeout(StaticStrings::photonDisconnectTimeout);
    }
  }
  // Only TwoPlayer is fixed at 2. The other types, private ones included, take 4, or 2 when
  // four-player mode is disabled.
  gm.requiredPlayers =
      gm.type == MyGameType::TwoPlayer ? 2 : (StaticStrings::isFourPlayerModeEnabled ? 4 : 2);
  SetActive(RoomIDObject, creator);
  SetText(RoomIDText, "Fetching...");
  SetActive(CancelButton, false);
  SetActive(FailedToJoinRoomWindow, false);
  SetActive(cancelGameButton, !IsPrivateKind(gm.type));
  SetActive(shareNote, false);
  setBackButton(true);
  // A seat count of two needs one opponent slot; the others are not shown at all.
  counted_ = {};
  // The local player needs no slot: 4 players give 3 slots and 2 give 1. The clamp keeps the
  // number between 1 and kMatchSlots.
  const int slots = std::clamp(gm.requiredPlayers - 1, 1, kMatchSlots);
  for (int i = 0; i < kMatchSlots; ++i) {
    SetActive(InviteToJoinButtons[i], creator && i < slots);
    SetActive(OppoAvatar[i], false);
    // In a private match only the first slot shows a progress bar, however many seats there are.
    SetActive(OppoProgressBar[i], i < slots && !(IsPrivateKind(gm.type) && i > 0));
    if (!StaticStrings::isFourPlayerModeEnabled && i > 0) {
      SetActive(OppoAvatar[i], false);
      SetActive(InviteToJoinButtons[i], false);
    }
  }
  SetActive(matchPlayersCanvas, true);
}

void ControlAvatars::setCancelButton() {
  if (IsPrivateKind(Gm().type)) SetActive(CancelButton, true);
}

void ControlAvatars::setBackButton(bool active) {
  if (SetMyData* d = setMyData.get()) d->setBackButton(active);
}

void ControlAvatars::updateRoomID(const std::string& id) {
  Gm().privateRoomID = id;
  SetText(RoomIDText, id);
}

void ControlAvatars::PlayerJoined(int index, const std::string& id) {
  GameManager& gm = Gm();
  Debug::Log("PLAYJOINED");
  ++gm.currentPlayersCount;
  // Remembers that this slot was added to the count, so that PlayerDisconnected takes off only
  // what was added here.
  if (index >= 0 && index < kMatchSlots) counted_[index] = true;
  const auto& ids = gm.opponentsIDs;
  // The slot is drawn only if the id is already among opponentsIDs, so the caller must store the
  // id, name and avatar at this index before calling. The count above rises either way.
  if (index >= 0 && index < kMatchSlots &&
      std::find(ids.begin(), ids.end(), std::optional<std::string>(id)) != ids.end()) {
    Audio::PlayOneShot(playerJoin);
    SetActive(InviteToJoinButtons[index], false);
    SetActive(OppoProgressBar[index], false);
    SetActive(OppoAvatar[index], true);
    if (gm.opponentsAvatars[index]) SetPicture(OppoAvatarImage[index], *gm.opponentsAvatars[index]);
    SetText(OppoName[index], gm.opponentsNames[index].value_or(""));
  }
  Debug::Log("Current players count: " + std::to_string(gm.currentPlayersCount));
  Matchmaking* mm = matchmaking();
  // Only the master client decides whether to wait or start; the other devices stop after updating
  // their slots.
  if (!mm || !mm->IsMasterClient()) return;
  // With requiredPlayers at 4, counts up to 3 keep waiting and the fourth player starts the game.
  if (gm.currentPlayersCount < gm.requiredPlayers) {
    mm->WaitForNewPlayer();
    Debug::Log("INVOKE PLAYJOINED");
  } else {
    mm->StartGame();
  }
}

void ControlAvatars::PlayerDisconnected(int index) {
  GameManager& gm = Gm();
  // A name in no slot reaches no list entry.
  if (index < 0 || index >= kMatchSlots) return;
  Audio::PlayOneShot(playerLeft);
  // A player who left before the profile arrived was never counted.
  if (counted_[index]) --gm.currentPlayersCount;
  counted_[index] = false;
  gm.opponentsIDs[index].reset();
  gm.opponentsNames[index].reset();
  gm.opponentsAvatars[index].reset();
  // The room's creator gets the invite button back for the freed slot.
  if (isPrivateCreator()) SetActive(InviteToJoinButtons[index], true);
  SetActive(OppoAvatar[index], false);
  // The same rule as in reset: a private match shows the bar in slot 0 only.
  SetActive(OppoProgressBar[index], index == 0 || !IsPrivateKind(gm.type));
  Debug::Log("Current players count: " + std::to_string(gm.currentPlayersCount));
}

void ControlAvatars::ShowJoinFailed(const std::string& error) {
  SetActive(FailedToJoinRoomWindow, true);
  // Cuts a long error to its first 200 bytes; a shorter one is shown whole.
  SetText(FailedToJoinRoomText, error.substr(0, 200));
}

void ControlAvatars::StartGamePrivate() {
  // The private start goes through PlayFabManager and does not look at the player count.
  if (PlayFabManager* m = Gm().playfabManager.get()) m->StartGame();
}

void ControlAvatars::ShareCode() {
  lastShareText = StaticStrings::SharePrivateLinkMessage + " " + TextOf(RoomIDText) + "\n\n" +
                  StaticStrings::SharePrivateLinkMessage2 + " " + StaticStrings::StoreListingUrl();
  // A desktop has no share sheet: the text goes to the clipboard, and the screen says so.
  if (World* w = World::CurrentOrNull()) w->SetClipboardText(lastShareText);
  SetActive(shareNote, true);
  Debug::Log("Share via: the invitation text is on the clipboard");
}

void ControlAvatars::CancelWaitingForPlayer() {
  // Leaves at once, without the delay and the check for other players that cancelMatching goes
  // through.
  if (services::RealtimeClient* c = Realtime(); c && c->InRoom()) c->LeaveRoom();
  SetActive(matchPlayersCanvas, false);
}

void ControlAvatars::cancelMatching() {
  // Hidden before the delay starts, so a second tap cannot queue another cancel.
  SetActive(cancelGameButton, false);
  Invoke("cancelGameInvoke", matchmaking_limits::kCancelMatchingSeconds,
         [this] { cancelGameInvoke(); });
}

void ControlAvatars::cancelGameInvoke() {
  services::RealtimeClient* c = Realtime();
  const services::Room* room = c ? c->CurrentRoom() : nullptr;
  // The room's count includes this player: 1 in the room means 0 others, and no room counts as 0
  // too.
  const int others = room ? std::max(0, room->playerCount() - 1) : 0;
  Debug::Log("Length: " + std::to_string(others));
  // Someone joined during the delay, so the cancel is dropped and the match goes on.
  if (others != 0) return;
  if (c && c->InRoom()) c->LeaveRoom();
  // A search still waiting for the lobby stops too.
  if (Matchmaking* mm = matchmaking()) {
    // These names must match the ones the searches were scheduled under, or a pending call would
    // still run after the screen closes.
    for (const char* name : {"JoinRandomRoom", "CreateRoom", "JoinRoom", "JoinRoomAndStartGame"})
      mm->CancelInvoke(name);
  }
  SetActive(matchPlayersCanvas, false);
  if (c) c->SetBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
  Debug::Log("Timeout 2");
}

void ControlAvatars::hideLongTimeMessage() { SetActive(longTimeMessage, false); }

void ControlAvatars::hideMessageBubble() {
  if (GameObject* o = messageBubble.get())
    if (auto* a = o->GetComponent<Animator>()) a->Play("HideBubble");
}

void ControlAvatars::OnApplicationPause(bool paused) {
  // The client is serviced once on going to the background and once on coming back.
  if (services::RealtimeClient* c = Realtime()) c->Service();
  Debug::Log(paused ? "Application pause" : "Application resume");
}

// ------------------------------------------------------------------ kept windows

void ReconnectWindowController::Start() {
  // The window must outlive scene changes, since GameManager keeps a reference to it from here on.
  GameObject::DontDestroyOnLoad(gameObject());
  Gm().reconnectingWindow = window;
}

void ReconnectWindowController::destroy() {
  // An object already marked destroyed is left alone, so calling this twice is harmless.
  if (GameObject* o = gameObject(); o && !o->destroyed()) GameObject::Destroy(o);
}

}  // namespace vn
