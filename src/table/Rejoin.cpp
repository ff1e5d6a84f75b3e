/*
 * Turns the realtime client's connection callbacks into what the player sees: a window while this
 * device reconnects, and a placeholder for the name of another player who is away. Both listeners
 * are registered from Start to OnDestroy. The seat's own name is saved when the placeholder goes
 * up and put back when that player returns or leaves. Two free functions describe the table as
 * JSON and pass on a request to watch a room.
 */
#include "table/Rejoin.h"

#include <nlohmann/json.hpp>

#include "foundation/GameManager.h"
#include "platform/engine/Debug.h"
#include "table/GameGUIController.h"

namespace vn {

void RealtimeListener::Start() {
  // The handle is kept so that OnDestroy unregisters from the same manager, and skips that step if
  // the manager has gone first.
  manager_ = GameManager::Instance().playfabManager;
  if (PlayFabManager* m = manager_.get()) m->realtime().AddCallbackTarget(this);
}

void RealtimeListener::OnDestroy() {
  if (PlayFabManager* m = manager_.get()) m->realtime().RemoveCallbackTarget(this);
}

void RejoinWindow::show(bool shown) {
  if (GameObject* w = window.get()) w->SetActive(shown);
  // The window is kept across scenes, so a scene loaded later is drawn over it: to the front.
  if (GameObject* holder = gameObject(); shown && holder) holder->SetAsLastSibling();
}

void RejoinWindow::OnReconnecting() {
  Debug::Log("Connection lost - reconnecting");
  show(true);
}

void RejoinWindow::OnRejoinedRoom() {
  Debug::Log("Reconnected to the match");
  show(false);
}

void RejoinWindow::OnDisconnected(const std::string&) { show(false); }

namespace {
Text* nameOf(GameGUIController* t, int seat) {
  if (!t || seat < 0 || seat >= kPositions) return nullptr;
  PlayerAvatarController* panel = t->Players[seat].get();
  return panel ? panel->Name.get() : nullptr;
}
}  // namespace

std::string DescribeTable() {
  GameObject* gui = GameObject::Find("GameGUI");
  GameGUIController* t = gui ? gui->GetComponent<GameGUIController>() : nullptr;
  LudoGameController* board = t ? t->ludo.get() : nullptr;
  if (!board || !board->hasBoard()) return "{}";
  const rules::Match& m = board->match();
  nlohmann::json seats = nlohmann::json::object();
  // Bounded by both counts, since the body asks the table for the seat's id and the match for its
  // pawns.
  for (int s = 0; s < t->seatCount() && s < m.seatCount(); ++s) {
    nlohmann::json pawns = nlohmann::json::array();
    for (int k = 0; k < rules::kPawnsPerSeat; ++k) {
      pawns.push_back(m.board().pawn(rules::pawnId(s, k)).currentPosition);
    }
    seats[t->seatAt(s).id] = {{"pawns", pawns}, {"place", m.placeOf(s)}, {"left", m.hasLeft(s)}};
  }
  const int inTurn = m.seatInTurn();
  return nlohmann::json{{"seats", seats},
                        {"inTurn", inTurn < t->seatCount() ? t->seatAt(inTurn).id : ""},
                        {"stake", GameManager::Instance().payoutCoins}}
      .dump();
}

bool WatchRoom(const std::string& roomName) {
  PlayFabManager* m = GameManager::Instance().playfabManager.get();
  return m && m->realtime().WatchRoom(roomName);
}

void RejoinSeats::OnPlayerAway(const services::Player& player) {
  Debug::Log("Player reconnecting: " + player.nickName);
  GameGUIController* t = table.get();
  const int seat = t ? t->GetPlayerPosition(player.nickName) : -1;
  Text* name = nameOf(t, seat);
  if (!name) return;
  // Only the first report saves the name. On a second one the text is already the placeholder, and
  // saving that would lose the real name for good.
  shownNames_.try_emplace(seat, name->text);
  name->text = kReconnectingSeatText;
}

void RejoinSeats::OnPlayerBack(const services::Player& player) { restore(player); }

void RejoinSeats::OnPlayerLeftRoom(const services::Player& player) { restore(player); }

// A player not at the table gives seat -1, which is never a key here because OnPlayerAway returns
// before saving when the seat has no name text. A player who was not away is left alone in the
// same way.
void RejoinSeats::restore(const services::Player& player) {
  GameGUIController* t = table.get();
  const int seat = t ? t->GetPlayerPosition(player.nickName) : -1;
  auto it = shownNames_.find(seat);
  if (it == shownNames_.end()) return;
  if (Text* name = nameOf(t, seat)) name->text = it->second;
  shownNames_.erase(it);
}

}  // namespace vn
