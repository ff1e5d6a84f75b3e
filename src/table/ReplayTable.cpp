/*
 * Turns a stored record's text into a running table. The record is parsed and checked, then a
 * session is built with its own match state and room, parked in a static slot while the scene
 * loads, and taken from there once. BuildReplayTable wires that session to the table, the board
 * and the controls, and SetUp seats the players and lets the room's clock start. From then on the
 * room asks ReadyFor before it hands over an event, and Update closes the match when the events
 * run out with the board still open.
 */
#include "table/ReplayTable.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "board/rules/BoardEvents.h"
#include "board/rules/BotScript.h"
#include "board/sim/MatchVerifier.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/services/Endpoints.h"
#include "platform/ui/Build.h"
#include "table/TablePrefab.h"

namespace vn {
namespace {

// Holds the session between the scene that asks for a replay and the one that plays it, since no
// object of either scene owns it in the meantime.
std::shared_ptr<ReplaySession>& Pending() {
  static std::shared_ptr<ReplaySession> pending;
  return pending;
}

constexpr Color kPlate = Color::FromRgb(40, 24, 70, 220);

// The cast drops a fraction, which costs nothing for the whole speeds 1, 2 and 4.
std::string SpeedText(float speed) { return std::to_string(static_cast<int>(speed)) + "\u00d7"; }

}  // namespace

// ------------------------------------------------------------------ set-up

rules::Parsed<std::shared_ptr<ReplaySession>> PrepareReplay(std::string_view recordText,
                                                            const std::string& viewerId,
                                                            const GameManager& profile) {
  using Result = rules::Parsed<std::shared_ptr<ReplaySession>>;
  rules::Parsed<ReplayRecord> parsed = parseReplayRecord(recordText);
  if (!parsed) return Result::fail("This match cannot be replayed: " + parsed.error + ".");
  // The dice are checked while the record is still in parsed; the set-up below moves it out.
  if (std::optional<std::string> bad = checkReplayRecord(*parsed.value))
    return Result::fail("This match's dice do not check out: " + *bad + ".");
  auto prepared = SetUpReplay(std::move(*parsed.value), viewerId, profile);
  if (prepared) {
    ReplaySession& session = **prepared.value;
    // Read from the session, which owns the record by now.
    session.diceSummary = sim::verifyMatch(session.record.proof).summary();
    // The link needs both a match id and a server address; without either, proofUrl stays empty.
    if (!session.record.proof.match.empty() && !Endpoints::http().empty())
      session.proofUrl = Endpoints::http() + "/verify/" + session.record.proof.match;
  }
  return prepared;
}

rules::Parsed<std::shared_ptr<ReplaySession>> SetUpReplay(ReplayRecord record,
                                                          const std::string& viewerId,
                                                          const GameManager& profile) {
  using Result = rules::Parsed<std::shared_ptr<ReplaySession>>;
  auto session = std::make_shared<ReplaySession>();
  session->record = std::move(record);
  // Refers to the session's copy on the heap, so it stays valid while the session pointer is
  // passed on; the parameter has been moved from.
  const ReplayRecord& r = session->record;
  session->viewerId = viewerId;
  GameManager& m = session->match;
  // The reset comes first, as it would otherwise wipe the values set below.
  m.resetAllData();
  m.nameMy = profile.nameMy;
  m.avatarMy = profile.avatarMy;
  // The two enumerations share their values: they travel in room keys.
  m.mode = static_cast<MyGameMode>(static_cast<std::int32_t>(r.mode));
  const int seats = static_cast<int>(r.seats.size());
  // Any count other than two takes the four-player type, while requiredPlayers keeps the real
  // number: three seats give FourPlayer with 3 required.
  m.type = seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  m.requiredPlayers = seats;
  // Only the exact text "cash" selects cash; any other currency plays as coins.
  m.playWith = r.currency == "cash" ? MyGamePlayWith::Cash : MyGamePlayWith::Coin;
  // Nothing is paid or charged again: the table shows no prizes.
  m.payoutCoins = 0;
  m.firstPlayerInGame = r.firstSeat;
  // A record with no positive turn time leaves the value from the reset in place.
  if (r.proof.playerTime > 0) m.playerTime = r.proof.playerTime;
  const bool bots =
      std::any_of(r.seats.begin(), r.seats.end(), [](const ReplaySeat& s) { return s.bot; });
  // The script is read only when a bot sat at the table, so an unreadable one does not refuse a
  // match between people.
  if (bots) {
    const auto script = rules::extractBotMoves(r.proof.botScript);
    if (!script)
      return Result::fail("This match cannot be replayed: its bots' script is unreadable.");
    m.botDiceValues.assign(script.value->diceValues.begin(), script.value->diceValues.end());
    m.botDelays.assign(script.value->delays.begin(), script.value->delays.end());
  }

  std::map<std::string, int> actors;
  // Indexing by seat relies on seats[k].seat == k. A seat that ActorsBySeat leaves out gets no
  // entry, and the room's ActorOf then answers -1 for its id.
  for (const auto& [seat, actor] : ActorsBySeat(r)) actors[r.seats[seat].id] = actor;
  // A friend request made during the match is not asked again.
  std::vector<ReplayEvent> events;
  // The room's total() counts this filtered list, so it can be lower than the number of events in
  // the record.
  for (const ReplayEvent& e : r.events)
    if (e.code != static_cast<std::uint8_t>(EnumPhoton::AddFriend)) events.push_back(e);
  session->room = std::make_shared<ReplayRoom>(std::move(events), std::move(actors), viewerId);
  return Result::ok(std::move(session));
}

std::optional<std::string> StartReplay(std::string_view recordText, const std::string& viewerId,
                                       const GameManager& profile) {
  auto prepared = PrepareReplay(recordText, viewerId, profile);
  if (!prepared) {
    Debug::LogError("Replay refused: " + prepared.error);
    return prepared.error;
  }
  Debug::Log("Replay of match " + (*prepared.value)->record.proof.match + ": " +
             (*prepared.value)->diceSummary);
  // The slot is filled before the load so that the new scene finds it. A second start before the
  // session is taken replaces the first.
  Pending() = std::move(*prepared.value);
  SceneManager::LoadScene(kReplayScene);
  return std::nullopt;
}

// The exchange empties the slot, so a further call gets null until another replay is started.
std::shared_ptr<ReplaySession> TakePendingReplay() { return std::exchange(Pending(), nullptr); }

void ReplayGameGUIController::SetUp() {
  if (!session) {
    Debug::LogError("Replay table without a replay");
    return;
  }
  const ReplayRecord& r = session->record;
  GameManager& gm = Match();
  requiredToStart = static_cast<int>(r.seats.size());
  ApplyColours(Random::Range(0, 4));
  std::vector<std::string> ids, names;
  std::vector<Sprite> avatars;
  for (const ReplaySeat& s : r.seats) {
    ids.push_back(s.id);
    names.push_back(s.name);
    // The viewer keeps the profile picture if there is one. The others get a fixed picture by
    // seat: seats 0 to 3 give 5, 10, 15 and 20, each modulo kAvatarPictures, so a replay shows the
    // same faces each time.
    avatars.push_back(s.id == session->viewerId && !gm.avatarMy.empty()
                          ? gm.avatarMy
                          : "avatar" + std::to_string((5 * s.seat + 5) % kAvatarPictures));
  }
  SeatPlayers(ids, names, avatars);
  const int n = seatCount();
  LayOutPanels(n);
  // The viewer sees the board from the seat he played; no seat takes this device's input.
  const int viewerSeat = r.seatOf(session->viewerId);
  // A viewer who held no seat looks on from seat 0.
  myIndex = viewerSeat >= 0 ? viewerSeat : 0;
  myId.clear();
  gm.myPlayerIndex = myIndex;
  SeatAroundBoard();
  for (int s = 0; s < n; ++s) {
    seatAt(s).timer.reset();
    if (GameDiceController* d = diceOf(s)) d->isMyDice = false;
  }
  gm.currentPlayer = &seatAt(currentPlayerIndex());
  gm.playerObjects = playerObjects;
  firstPlacePrize = secondPlacePrize = 0;
  ShowPrizes();
  ApplyMode();
  diceCheck_ = RealtimeEvents::DiceCheck{true, session->diceSummary, session->proofUrl};
  // ReadyFor turns every event away until this is set.
  AllPlayersReady = true;
  // The session is shared and may outlive the table. The token is tested first, so once the table
  // is gone the callback answers false without touching it.
  session->room->SetReady(
      [this, alive = token()](const ReplayEvent& e) { return !alive.expired() && ReadyFor(e); });
  SetTurn();
}

// ------------------------------------------------------------------ playing the record

bool ReplayGameGUIController::ReadyFor(const ReplayEvent& event) const {
  LudoGameController* lc = ludo.get();
  const rules::Match* m = match();
  if (!lc || !m || !AllPlayersReady) return false;
  // With the results open there is no board left to wait for, so the remaining events pass at
  // their times instead of each running into the stall limit.
  if (FinishWindowActive) return true;
  if (lc->anyPawnTravelling()) return false;
  for (int s = 0; s < seatCount(); ++s) {
    const GameDiceController* d = diceOf(s);
    const GameObject* anim = d ? d->diceAnim.get() : nullptr;
    // A dice animation still showing on any seat, not just the one in turn, holds the event back.
    if (anim && anim->activeInHierarchy()) return false;
  }
  const int seat = SeatNamedBy(event, seatCount());
  const bool boardEvent = event.code == static_cast<std::uint8_t>(rules::EnumGame::DiceRoll) ||
                          event.code == static_cast<std::uint8_t>(rules::EnumGame::PawnMove) ||
                          event.code == static_cast<std::uint8_t>(EnumPhoton::NextPlayerTurn);
  // A move recorded for seat 2 waits while seat 1 is still in turn. Events of other kinds, and
  // board events that name no readable seat, pass as soon as nothing moves.
  return !boardEvent || seat < 0 || seat == m->seatInTurn();
}

void ReplayGameGUIController::Update() {
  if (!session || FinishWindowActive || !session->room->finished()) return;
  // Every event was played and the board still waits for a person's turn that the record
  // does not hold (the match ended with players leaving): the recorded places close it.
  const rules::Match* m = match();
  const int inTurn = m ? m->seatInTurn() : 0;
  // A bot still in play needs no recorded event to go on, so its turn restarts the idle count
  // rather than ending the match.
  if (m && IsBotSeat(inTurn) && m->isPlaying(inTurn)) {
    idleSeconds_ = 0;
    return;
  }
  idleSeconds_ += Time::deltaTime();
  const ReplayRecord& r = session->record;
  // A missing or reversed end time gives 0, which switches off the clock test below and leaves
  // only the idle limit.
  const double endMs = r.endedAt > r.startedAt ? static_cast<double>(r.endedAt - r.startedAt) : 0;
  // The room's clock runs on after its last event. A match of 600000 ms therefore closes once the
  // clock passes 603000.
  const bool pastTheEnd = endMs > 0 && session->room->clockMs() > endMs + kReplayEndGraceMs;
  if (!pastTheEnd && idleSeconds_ < kReplayStallSeconds) return;
  Debug::Log("Replay: the record ends here");
  StopTimers();
  ShowGameFinishWindow();
}

std::vector<int> ReplayGameGUIController::resultOrder() const {
  // Without recorded places the board's own finishing order stands in.
  if (!session || session->record.places.empty()) return playersFinished();
  std::vector<int> order;
  for (const std::string& id : session->record.places) {
    const int seat = GetPlayerPosition(id);
    // An id that matches no seat is left out, so the order may be shorter than the list of places.
    if (seat >= 0) order.push_back(seat);
  }
  return order;
}

void ReplayGameGUIController::LeaveGame(bool) {
  // Falls back to the splash scene when the menu scene is not there; with neither, the replay
  // stays on screen.
  const std::string target = SceneManager::HasScene(menuScene) ? menuScene : "LoginSplash";
  if (SceneManager::HasScene(target)) SceneManager::LoadScene(target);
}

// ------------------------------------------------------------------ controls

void ReplayControls::SetSpeed(float speed) {
  auto s = session.lock();
  // A speed the room refuses changes neither the buttons nor the log.
  if (!s || !s->room->SetSpeed(speed)) return;
  Debug::Log("Replay speed " + SpeedText(speed));
  Refresh();
}

void ReplayControls::SetPaused(bool paused) {
  auto s = session.lock();
  if (!s) return;
  s->room->SetPaused(paused);
  Debug::Log(paused ? "Replay paused" : "Replay playing");
  Refresh();
}

void ReplayControls::Refresh() {
  // The controls hold the session weakly and do nothing once it is gone.
  auto s = session.lock();
  if (!s) return;
  const ReplayRoom& room = *s->room;
  for (size_t k = 0; k < kReplaySpeeds.size(); ++k) {
    if (Button* b = speedButtons[k].get()) {
      // The exact float comparison holds because the room's speed starts at 1 and SetSpeed accepts
      // only values from this same array.
      if (auto* img = b->gameObject()->GetComponent<Image>())
        img->sprite = kReplaySpeeds[k] == room.speed() ? "button_green" : "button_grey";
    }
  }
  // Both buttons sit on the same spot, so exactly one of them is shown at a time.
  if (GameObject* p = pauseButton.get()) p->SetActive(!room.paused());
  if (GameObject* p = playButton.get()) p->SetActive(room.paused());
  if (Text* t = label.get())
    t->text = "REPLAY  " + (room.paused() ? std::string("PAUSED") : SpeedText(room.speed()));
}

ReplayGameGUIController* BuildReplayTable(GameObject* canvas,
                                          std::shared_ptr<ReplaySession> session) {
  // The cast is unchecked: it relies on BuildTable making a ReplayGameGUIController for
  // TableKind::Replay.
  auto* table = static_cast<ReplayGameGUIController*>(BuildTable(canvas, TableKind::Replay));
  table->session = session;
  table->matchState = &session->match;
  // A plain pointer into the session; realtimeOwner beside it keeps the session, and so the room,
  // alive. The board gets the same pair.
  table->realtime = session->room.get();
  table->realtimeOwner = session;
  if (LudoGameController* board = table->ludo.get()) {
    board->realtime = session->room.get();
    board->realtimeOwner = session;
  }
  // Frames may already call Advance from here, but the clock stands still until SetUp hands the
  // room its ready test.
  session->room->AttachToWorld();

  // Above the board, where the prizes of a live match sit.
  GameObject* bar = ui::Node(canvas, "ReplayControls", {{0, 440}, {236, 60}});
  ui::Picture(bar, "Back", {{0, 0}, {236, 60}}, "", kPlate)->cornerRadius = 14;
  auto* controls = bar->AddComponent<ReplayControls>();
  controls->session = session;
  // The click handlers capture this handle rather than the pointer, so a click after the controls
  // are destroyed does nothing.
  Handle<ReplayControls> self = controls;
  for (size_t k = 0; k < kReplaySpeeds.size(); ++k) {
    const float speed = kReplaySpeeds[k];
    // The centres fall at -84, -30 and 24; with a width of 48 that leaves gaps of 6, and the pause
    // button follows at 84.
    Button* b = ui::MakeButton(bar, "Speed" + std::to_string(static_cast<int>(speed)) + "xButton",
                               {{-84.f + 54.f * static_cast<float>(k), 0}, {48, 44}}, "button_grey",
                               SpeedText(speed), 20);
    b->onClick.AddListener([self, speed] {
      if (ReplayControls* c = self.get()) c->SetSpeed(speed);
    });
    controls->speedButtons[k] = b;
  }
  Button* pause =
      ui::MakeButton(bar, "PauseButton", {{84, 0}, {48, 44}}, "button_orange", "II", 20);
  pause->onClick.AddListener([self] {
    if (ReplayControls* c = self.get()) c->SetPaused(true);
  });
  Button* play =
      ui::MakeButton(bar, "PlayButton", {{84, 0}, {48, 44}}, "button_green", "\u25b6", 20);
  play->onClick.AddListener([self] {
    if (ReplayControls* c = self.get()) c->SetPaused(false);
  });
  controls->pauseButton = pause->gameObject();
  controls->playButton = play->gameObject();
  Text* label = ui::Label(canvas, "ReplayLabel", {{0, 284}, {300, 26}}, "", 18);
  label->bold = true;
  controls->label = label;
  // Runs after every handle is set, since it gives the label its text, marks the current speed and
  // hides the play button.
  controls->Refresh();
  // Under the table's windows (results, player information), above the board: where the
  // prizes of a live match sit in the drawing order.
  if (GameObject* prizes = canvas->Child("Prizes")) {
    // With the prizes at index 3, the bar goes to 4 and the label to 5.
    bar->SetSiblingIndex(prizes->siblingIndex() + 1);
    label->gameObject()->SetSiblingIndex(prizes->siblingIndex() + 2);
  }
  return table;
}

std::string DescribeReplay() {
  GameObject* gui = GameObject::Find("GameGUI");
  auto* t = gui ? gui->GetComponent<ReplayGameGUIController>() : nullptr;
  // A table that was built without a session also reports as no replay.
  if (!t || !t->session) return "{}";
  const ReplayRoom& room = *t->session->room;
  return nlohmann::json{{"match", t->session->record.proof.match},
                        {"speed", room.speed()},
                        {"paused", room.paused()},
                        {"delivered", room.delivered()},
                        {"events", room.total()},
                        {"finished", room.finished()},
                        {"results", t->FinishWindowActive}}
      .dump();
}

}  // namespace vn
