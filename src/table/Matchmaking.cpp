/*
 * Finds or creates a realtime room, seats the opponents and starts the game scene. A public search
 * tries a random room twice and then makes its own, while private kinds go by room name. Requests
 * wait until the lobby is ready, and the realtime callbacks carry the flow on from there. Opponent
 * slots live in GameManager and are matched by player id, since profiles and pictures arrive late.
 * Empty seats of a public room go to bots after a wait, and the master client announces this so
 * that the other devices do the same.
 */
#include "table/Matchmaking.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "board/rules/BotScript.h"
#include "foundation/GameManager.h"
#include "foundation/MyPlayerData.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/render/Pictures.h"
#include "platform/services/ads/AdProvider.h"
#include "platform/services/http/ServiceConnection.h"
#include "table/ControlAvatars.h"
#include "table/GameGUIController.h"
#include "table/MatchEvents.h"
#include "table/MatchmakingLimits.h"
#include "protocol/realtime/RealtimeWireLimits.h"

namespace vn {
namespace {

namespace limits = matchmaking_limits;

GameManager& Gm() { return GameManager::Instance(); }

// These spellings go into the matchmaking key, so two devices find each other only if they produce
// the same text. The return after the switch covers a value outside the enum.
std::string_view ModeName(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Classic: return "Classic";
    case MyGameMode::Master: return "Master";
    case MyGameMode::Quick: return "Quick";
  }
  return "Classic";
}

std::string_view TypeName(MyGameType type) {
  switch (type) {
    case MyGameType::TwoPlayer: return "TwoPlayer";
    case MyGameType::FourPlayer: return "FourPlayer";
    case MyGameType::Private: return "Private";
    case MyGameType::Tournament: return "Tournament";
  }
  return "TwoPlayer";
}

// Bot scripts are drawn from the engine's one seeded source, so `--seed` repeats a room.
class EngineScriptRandom : public rules::ScriptRandom {
 public:
  int range(int low, int highExclusive) override { return Random::Range(low, highExclusive); }
  float range(float low, float highInclusive) override { return Random::Range(low, highInclusive); }
};

// The pointer refers into the given map and is good only while that map lives unchanged. A missing
// key and a value of another type both answer null.
const std::string* TextProperty(const services::RoomProperties& p, const char* key) {
  auto it = p.find(key);
  return it == p.end() ? nullptr : std::get_if<std::string>(&it->second);
}

// Takes the number either as an integer or as decimal text, and answers nullopt when the key is
// missing, the type is another one or ParseInt32 refuses the text.
std::optional<std::int64_t> IntProperty(const services::RoomProperties& p, const char* key) {
  auto it = p.find(key);
  if (it == p.end()) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) return *i;
  if (const auto* s = std::get_if<std::string>(&it->second)) {
    const std::optional<int32_t> v = MyPlayerData::ParseInt32(*s);
    if (v) return *v;
  }
  return std::nullopt;
}

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // The pattern gives 19 characters and a terminator, which fits the 32 bytes.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

// Joins the three parts without a separator: Quick, FourPlayer and a stake of 100 give
// "QuickFourPlayer100". A different mode, type or stake therefore leads to a different set of
// rooms.
std::string MatchmakingKey(MyGameMode mode, MyGameType type, std::int32_t stake) {
  return std::string(ModeName(mode)) + std::string(TypeName(type)) + std::to_string(stake);
}

// The code is text and not a number because it may begin with zeros. It is not checked for being
// free: if creation fails for a drawn code, OnCreateRoomFailed draws another.
std::string NewPrivateRoomCode() {
  std::string code;
  for (int i = 0; i < limits::kPrivateRoomCodeDigits; ++i)
    code += static_cast<char>('0' + Random::Range(0, 10));
  return code;
}

// Tournament rooms are handled like private ones here: they are reached by name, get no bot
// countdown, and report a failed join on the screen instead of searching again.
bool IsPrivateKind(MyGameType type) {
  return type == MyGameType::Private || type == MyGameType::Tournament;
}

bool IsAcceptedPictureUrl(std::string_view url) {
  if (url.size() > limits::kAvatarUrlMaxBytes) return false;
  const bool http = url.starts_with("http://") && url.size() > 7;
  const bool https = url.starts_with("https://") && url.size() > 8;
  if (!http && !https) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    // Refuses spaces, control characters and DEL. Without the cast, bytes from 0x80 up would be
    // negative where char is signed and would be refused too.
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
  });
}

// Starts from a complete fallback, the stock name and the first picture of the table, and lets
// each usable record replace one part. Null records or a bad field thus still give a profile that
// can be shown.
OpponentProfile ReadOpponentProfile(const UserDataRecords* records,
                                    const std::vector<Sprite>& avatarTable) {
  OpponentProfile out{std::string(kFallbackOpponentName), avatarTable.empty() ? "" : avatarTable[0],
                      std::nullopt};
  if (!records) return out;
  if (auto it = records->find(MyPlayerData::PlayerName);
      it != records->end() && !it->second.value.empty()) {
    out.name = it->second.value.substr(0, limits::kOpponentNameMaxBytes);
  }
  auto avatar = records->find(MyPlayerData::AvatarIndexKey);
  if (avatar == records->end()) return out;
  if (avatar->second.value == MyPlayerData::kSocialAvatar) {
    if (auto url = records->find("PlayerAvatarUrl");
        url != records->end() && IsAcceptedPictureUrl(url->second.value)) {
      out.pictureUrl = url->second.value;
    }
    return out;
  }
  // Another account's index is remote input: only an entry of the table is taken.
  const std::optional<int32_t> index = MyPlayerData::ParseInt32(avatar->second.value);
  // With a table of 10 pictures "9" is taken, while "10", "-1" or text that is no number keeps the
  // first picture. The sign is tested before the cast, which would turn -1 into a huge index.
  if (index && *index >= 0 && static_cast<size_t>(*index) < avatarTable.size())
    out.avatar = avatarTable[static_cast<size_t>(*index)];
  return out;
}

// ------------------------------------------------------------------ lifecycle

Matchmaking::Matchmaking() = default;
Matchmaking::~Matchmaking() = default;

// Registers twice with the realtime client: as a target for room callbacks, and as a listener for
// raised events. The event lambda holds a bare this, so it checks the token first and drops events
// once this object is gone.
void Matchmaking::Awake() {
  PlayFabManager* m = gameObject()->GetComponent<PlayFabManager>();
  if (!m) {
    Debug::LogError("Matchmaking needs the services manager on its object");
    return;
  }
  manager_ = m;
  m->matchmaking = this;
  m->realtime().AddCallbackTarget(this);
  eventSubscription_ = m->realtime().AddEventCallback(
      [this, alive = token()](int code, const services::EventContent& content, int sender) {
        if (!alive.expired()) OnEvent(code, content, sender);
      });
}

void Matchmaking::OnDestroy() {
  if (PlayFabManager* m = manager()) {
    // Clears the manager's pointer only if it still names this object, so a successor that has
    // already registered itself is not cut off.
    if (m->matchmaking == this) m->matchmaking = nullptr;
    m->realtime().RemoveCallbackTarget(this);
    m->realtime().RemoveEventCallback(eventSubscription_);
  }
}

services::RealtimeClient* Matchmaking::client() const {
  PlayFabManager* m = manager();
  return m ? &m->realtime() : nullptr;
}

ControlAvatars* Matchmaking::screen() const { return Gm().controlAvatars.get(); }

bool Matchmaking::IsMasterClient() const {
  const services::RealtimeClient* c = client();
  return c && c->InRoom() && c->IsMasterClient();
}

int Matchmaking::PlayersInRoom() const {
  const services::RealtimeClient* c = client();
  const services::Room* room = c ? c->CurrentRoom() : nullptr;
  return room ? room->playerCount() : 0;
}

std::vector<Sprite> Matchmaking::AvatarTable() const {
  if (PlayFabManager* m = manager(); m && !m->avatarSprites.empty()) return m->avatarSprites;
  std::vector<Sprite> pictures;
  for (int i = 0; i < kAvatarPictures; ++i) pictures.push_back("avatar" + std::to_string(i));
  return pictures;
}

// Being in a room counts as not ready, so a new search or creation holds back until the previous
// room has been left.
bool Matchmaking::LobbyReady() const {
  const PlayFabManager* m = manager();
  const services::RealtimeClient* c = client();
  return m && c && m->isInLobby && m->isInMaster && !c->InRoom();
}

// Runs the action at once if the lobby is ready, and otherwise polls by scheduling itself again
// under the same name, with no limit on the number of tries. The lambda is mutable so that the
// action can be moved along from one poll to the next.
void Matchmaking::WhenLobbyReady(std::string name, std::function<void()> then) {
  if (LobbyReady()) {
    then();
    return;
  }
  Invoke(name, limits::kLobbyPollSeconds,
         [this, name, then = std::move(then)]() mutable { WhenLobbyReady(name, std::move(then)); });
}

// Does nothing outside a room or on a device that is not the master client, so callers need not
// check first and may call it repeatedly.
void Matchmaking::CloseRoom() {
  services::RealtimeClient* c = client();
  if (!c || !c->InRoom() || !c->IsMasterClient()) return;
  c->SetRoomOpen(false);
  c->SetRoomVisible(false);
}

// A slot is free when its id is unset or empty. The answer is 0 both when slot 0 is free and when
// no slot is, so it does not tell whether there is room.
int Matchmaking::FirstEmptySlot() const {
  const auto& ids = Gm().opponentsIDs;
  for (size_t s = 0; s < ids.size(); ++s)
    if (!ids[s] || ids[s]->empty()) return static_cast<int>(s);
  return 0;
}

// ------------------------------------------------------------------ public matchmaking

void Matchmaking::JoinRoomAndStartGame() {
  GameManager& gm = Gm();
  if (const services::RealtimeClient* c = client(); c && !c->InRoom()) {
    // A new search starts from empty slots: nothing of an earlier room is carried over.
    gm.resetAllData();
  }
  botsCalled_ = startScheduled_ = false;
  // Gives the new search its one second look before OnJoinRandomFailed creates a room.
  lookedAgain_ = false;
  // The key is fixed once per search and used both for joining and for creating, so the room made
  // at the end is one that other devices with the same choices look for.
  key_ = MatchmakingKey(gm.mode, gm.type, gm.payoutCoins);
  JoinRandomRoom();
}

// A staked room says what it plays for, and a search finds only rooms of its own currency:
// coins and cash never share one pot.
namespace {
// A stake of 0 adds no currency, so free rooms are not split by the currency a player has
// selected.
void AddStakeCurrency(services::RoomProperties& properties, const GameManager& gm) {
  if (gm.payoutCoins != 0) {
    properties[protocol::realtime::kPlayWithKey] = std::string(ToString(gm.playWith));
  }
}
}  // namespace

void Matchmaking::JoinRandomRoom() {
  WhenLobbyReady("JoinRandomRoom", [this] {
    services::RoomProperties expected{{"m", key_}};
    AddStakeCurrency(expected, Gm());
    if (services::RealtimeClient* c = client()) c->JoinRandomRoom(expected, 0);
  });
}

void Matchmaking::OnJoinRandomFailed(const std::string&, const std::string&) {
  // The first failure only schedules another look after a random delay, and the second one falls
  // through to creating a room. Because of the random delay, two devices that fail together look
  // again at different moments, and the later one can find the room the earlier one made.
  if (!lookedAgain_) {
    lookedAgain_ = true;
    Debug::Log("No open room: looking again");
    Invoke("LookAgain",
           Random::Range(limits::kRandomJoinRetryMinSeconds, limits::kRandomJoinRetryMaxSeconds),
           [this] { JoinRandomRoom(); });
    return;
  }
  GameManager& gm = Gm();
  services::RoomOptions options;
  options.customRoomPropertiesForLobby = {"m", "v"};
  EngineScriptRandom random;
  options.customRoomProperties["m"] = key_;
  // The bot script is drawn once by the creator and stored in the room. OnJoinedRoom reads it back
  // on each device, so they all play the bots from the same dice and delays.
  options.customRoomProperties["bt"] = rules::generateBotMoves(random, gm.playerTime);
  // The upper bound is exclusive: 4 required players give 0 to 3. The max keeps the range from
  // being empty when the count is 0.
  options.customRoomProperties["fp"] =
      static_cast<std::int64_t>(Random::Range(0, std::max(1, gm.requiredPlayers)));
  AddStakeCurrency(options.customRoomProperties, gm);
  options.maxPlayers = gm.requiredPlayers;
  Debug::Log("Create Room: " + key_);
  creatingNamedRoom_ = false;
  // The options are captured by copy, because the lobby may become ready long after this function
  // has returned.
  WhenLobbyReady("CreateRoom", [this, options] {
    if (services::RealtimeClient* c = client()) c->CreateRoom("", options);
  });
}

void Matchmaking::OnCreatedRoom() {
  Debug::Log("OnCreatedRoom");
  GameManager& gm = Gm();
  // OnJoinedRoom reads this flag on the manager to tell the creator from a joiner, so it has to be
  // set before that callback runs.
  if (PlayFabManager* m = manager()) m->roomOwner = true;
  gm.roomOwner = true;
  gm.currentPlayersCount = 1;
  const services::Room* room = client() ? client()->CurrentRoom() : nullptr;
  const std::string name = room ? room->name : pendingRoomName_;
  if (ControlAvatars* s = screen()) {
    s->updateRoomID(name);
  } else {
    gm.privateRoomID = name;
  }
}

void Matchmaking::OnCreateRoomFailed(const std::string& code, const std::string& message) {
  Debug::Log("Failed to create room");
  Debug::Log(code + " " + message);
  if (!IsPrivateKind(Gm().type)) {
    // The public search starts over: another device may have made a room with the key.
    Invoke("JoinRoomAndStartGame", limits::kPublicCreateRetrySeconds,
           [this] { JoinRoomAndStartGame(); });
    return;
  }
  if (creatingNamedRoom_) {
    // A round room another player made a moment earlier: this player joins it, so the
    // round is not split over two rooms.
    JoinRoomByName(pendingRoomName_);
    return;
  }
  // The drawn code could not be used, so an empty name asks for a new one.
  CreatePrivateRoom({});
}

// ------------------------------------------------------------------ private rooms

void Matchmaking::CreatePrivateRoom(const std::string& roomName) {
  GameManager& gm = Gm();
  gm.JoinedByID = false;
  botsCalled_ = startScheduled_ = false;
  services::RoomOptions options;
  // Sized for all the opponent slots plus the local player, whatever requiredPlayers says.
  options.maxPlayers = GameManager::kOpponentSlots + 1;
  options.customRoomPropertiesForLobby = {"pc"};
  options.customRoomProperties["pc"] = static_cast<std::int64_t>(gm.payoutCoins);
  // The mode the match is played in, for the server's referee (not listed in the lobby).
  options.customRoomProperties["m"] = MatchmakingKey(gm.mode, gm.type, gm.payoutCoins);
  AddStakeCurrency(options.customRoomProperties, gm);
  creatingNamedRoom_ = !roomName.empty();
  pendingRoomName_ = roomName.empty() ? NewPrivateRoomCode()
                                      : roomName.substr(0, limits::kRoomNameMaxBytes);
  Debug::Log("Private room name: " + pendingRoomName_);
  WhenLobbyReady("CreateRoom", [this, options] {
    if (services::RealtimeClient* c = client()) c->CreateRoom(pendingRoomName_, options);
  });
}

void Matchmaking::JoinRoomByName(const std::string& roomName) {
  if (roomName.empty() || roomName.size() > limits::kRoomNameMaxBytes) {
    // A bad name takes the same path as a refusal by the server, so the player gets the same
    // message and no request is sent.
    OnJoinRoomFailed("InvalidName", "Room name is not valid");
    return;
  }
  botsCalled_ = startScheduled_ = false;
  pendingRoomName_ = roomName;
  WhenLobbyReady("JoinRoom", [this, roomName] {
    if (services::RealtimeClient* c = client()) c->JoinRoom(roomName);
  });
}

void Matchmaking::OnJoinRoomFailed(const std::string&, const std::string& message) {
  Debug::Log("Failed to join room");
  if (!IsPrivateKind(Gm().type)) {
    JoinRoomAndStartGame();
    return;
  }
  if (ControlAvatars* s = screen()) s->ShowJoinFailed(message);
}

// ------------------------------------------------------------------ in the room

void Matchmaking::OnJoinedRoom() {
  Debug::Log("OnJoinedRoom");
  GameManager& gm = Gm();
  services::RealtimeClient* c = client();
  const services::Room* room = c ? c->CurrentRoom() : nullptr;
  // A spectator takes no seat: nothing of the search applies to him.
  if (!room || c->IsSpectator()) return;
  // The script of an earlier room must go first: if this room has none, or its script is refused,
  // the lists stay empty.
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  if (const std::string* bt = TextProperty(room->customProperties, "bt")) {
    const auto script = rules::extractBotMoves(*bt);
    if (script) {
      gm.botDiceValues.assign(script.value->diceValues.begin(), script.value->diceValues.end());
      gm.botDelays.assign(script.value->delays.begin(), script.value->delays.end());
    } else {
      Debug::LogError("Bot script refused: " + script.error);
    }
  }
  const std::optional<std::int64_t> fp = IntProperty(room->customProperties, "fp");
  // The value comes from the room and is checked before use. With 4 required players 0 to 3 are
  // accepted, and a missing value or 4 becomes 0.
  gm.firstPlayerInGame =
      fp && *fp >= 0 && *fp < std::max(1, gm.requiredPlayers) ? static_cast<int32_t>(*fp) : 0;
  Debug::Log("Players in room " + std::to_string(room->playerCount()));
  gm.currentPlayersCount = 1;
  if (ControlAvatars* s = screen()) s->setCancelButton();
  if (room->playerCount() == 1) {
    gm.roomOwner = true;
    WaitForNewPlayer();
  } else if (room->playerCount() >= gm.requiredPlayers) {
    CloseRoom();
  }
  // The creator stops here, since he meets the others one by one in OnPlayerEnteredRoom. A joiner
  // goes on and seats everyone who is already present.
  if (PlayFabManager* m = manager(); m && m->roomOwner) return;
  if (ControlAvatars* s = screen()) s->setBackButton(false);
  const services::Player* local = c->LocalPlayer();
  for (const auto& [actor, player] : room->players) {
    if (local && actor == local->actorNumber) continue;
    const int slot = FirstEmptySlot();
    // The id is written before the profile is requested. It marks the slot as taken for the next
    // turn of the loop, and OnOpponentData compares it when the answer arrives.
    gm.opponentsIDs[slot] = player.nickName;
    RequestOpponentData(slot, player.nickName);
  }
}

void Matchmaking::WaitForNewPlayer() {
  if (!IsMasterClient() || IsPrivateKind(Gm().type) || Gm().gameSceneStarted) return;
  ads::AdProvider::Instance().ShowBanner();
  Debug::Log("START INVOKE");
  // Cancelling first restarts the countdown, so repeated calls do not leave two timers running.
  CancelInvoke("StartGameWithBots");
  Invoke("StartGameWithBots", StaticStrings::WaitTimeUntilStartWithBots,
         [this] { StartGameWithBots(); });
}

void Matchmaking::OnPlayerEnteredRoom(const services::Player& newPlayer) {
  GameManager& gm = Gm();
  CancelInvoke("StartGameWithBots");
  Debug::Log("New player joined " + newPlayer.nickName);
  Debug::Log("Players Count: " + std::to_string(gm.currentPlayersCount));
  if (PlayersInRoom() >= gm.requiredPlayers) CloseRoom();
  if (ControlAvatars* s = screen()) s->setPrivateStartUsable(true);
  const int slot = FirstEmptySlot();
  gm.opponentsIDs[slot] = newPlayer.nickName;
  RequestOpponentData(slot, newPlayer.nickName);
}

// A missing backend, a failed request and a good answer all end in OnOpponentData, so an opponent
// whose profile cannot be read is still seated, under the fallback name and picture.
void Matchmaking::RequestOpponentData(int slot, const std::string& id) {
  BackendClient* backend = Gm().backendClient.get();
  if (!backend) {
    OnOpponentData(slot, id, nullptr);
    return;
  }
  backend->GetUserData(
      id,
      [this, alive = token(), slot, id](const UserDataRecords& records) {
        if (!alive.expired()) OnOpponentData(slot, id, &records);
      },
      [this, alive = token(), slot, id](const BackendError& error) {
        if (alive.expired()) return;
        Debug::LogError("Get user data error: " + error.message);
        OnOpponentData(slot, id, nullptr);
      });
}

void Matchmaking::OnOpponentData(int slot, const std::string& id, const UserDataRecords* records) {
  GameManager& gm = Gm();
  if (slot < 0 || slot >= GameManager::kOpponentSlots) return;
  // The player left while the profile was on its way: the slot is someone else's now.
  if (gm.opponentsIDs[slot] != id) return;
  if (records && !records->contains("LoggedType")) Debug::LogError("ERROR");
  const OpponentProfile profile = ReadOpponentProfile(records, AvatarTable());
  // Name and table picture are stored before any download starts, so they stand in if the download
  // fails. An opponent with a picture address is reported only after the download has ended,
  // either way.
  gm.opponentsNames[slot] = profile.name;
  gm.opponentsAvatars[slot] = profile.avatar;
  if (profile.pictureUrl) {
    DownloadOpponentPicture(slot, id, *profile.pictureUrl);
    return;
  }
  Debug::Log("GET OPPONENT DATA: " + std::to_string(slot));
  ReportOpponent(slot, id);
}

void Matchmaking::ReportOpponent(int slot, const std::string& id) {
  // The id is compared once more because a download may have passed since the last check.
  if (Gm().opponentsIDs[slot] != id) return;
  if (ControlAvatars* s = screen()) s->PlayerJoined(slot, id);
}

void Matchmaking::DownloadOpponentPicture(int slot, const std::string& id,
                                          const std::string& url) {
  if (!pictures_) pictures_ = std::make_unique<ServiceConnection>("", "Picture", World::Current());
  // The counter gives each picture its own name, so a later download does not replace one that is
  // already shown in another slot.
  const std::string name = "opponent_picture_" + std::to_string(++pictureCount_);
  pictures_->Get(
      url, {},
      [this, alive = token(), slot, id, name](const std::string& body) {
        if (alive.expired()) return;
        std::string why;
        std::optional<art::SpriteImage> picture = pictures::Decode(body, &why);
        if (picture && pictures::Add(name, std::move(*picture))) {
          if (Gm().opponentsIDs[slot] == id) Gm().opponentsAvatars[slot] = name;
        } else {
          Debug::LogError("Opponent picture not used: " + (picture ? "no window" : why));
        }
        ReportOpponent(slot, id);
      },
      [this, alive = token(), slot, id](const BackendError& error) {
        if (alive.expired()) return;
        Debug::LogError("Opponent picture not loaded: " + error.message);
        ReportOpponent(slot, id);
      });
}

void Matchmaking::StartGameWithBots() {
  // Both conditions are tested when the timer fires, because the master client may have changed or
  // the room filled up during the wait.
  if (!IsMasterClient()) {
    Debug::Log("Not Master client");
    return;
  }
  if (PlayersInRoom() < Gm().requiredPlayers) {
    Debug::Log("Master Client");
    LoadBots();
  }
}

// Reached on the master client by its countdown, and on the other devices by the StartWithBots
// event. botsCalled_ is set before any bot appears, so that LoadGameScene knows it has to fill the
// seats if the match starts first.
void Matchmaking::LoadBots() {
  Debug::Log("Close room - add bots");
  CloseRoom();
  botsCalled_ = true;
  if (IsMasterClient()) {
    Invoke("AddBots", limits::kAddBotsDelaySeconds, [this] { AddBots(); });
  } else {
    AddBots();
  }
}

void Matchmaking::AddBots() {
  Debug::Log("Add Bots with delay");
  GameManager& gm = Gm();
  if (PlayersInRoom() >= gm.requiredPlayers) return;
  if (IsMasterClient()) {
    if (services::RealtimeClient* c = client())
      c->OpRaiseEvent(static_cast<int>(EnumPhoton::StartWithBots), std::monostate{}, {}, {});
  }
  // Opponent slots run from 0 to requiredPlayers - 2, because one seat is the local player's: 4
  // players mean slots 0, 1 and 2. The slot number is also the base delay in seconds, so the bots
  // tend to arrive one after another.
  for (int i = 0; i <= gm.requiredPlayers - 2 && i < GameManager::kOpponentSlots; ++i) {
    if (gm.opponentsIDs[i] && !gm.opponentsIDs[i]->empty()) continue;
    const float delay = static_cast<float>(i) + Random::Range(0.f, limits::kBotArrivalSpreadSeconds);
    Invoke("AddBot", delay, [this, i] { AddBot(i); });
  }
}

void Matchmaking::AddBot(int i) {
  GameManager& gm = Gm();
  // A timer and LoadGameScene may both call this for one slot. The checks for a started scene and
  // a taken seat make the second call do nothing.
  if (i < 0 || i >= GameManager::kOpponentSlots || gm.gameSceneStarted) return;
  if (gm.opponentsIDs[i] && !gm.opponentsIDs[i]->empty()) return;
  const std::vector<Sprite> avatars = AvatarTable();
  gm.opponentsAvatars[i] =
      avatars[static_cast<size_t>(Random::Range(0, std::max(1, static_cast<int>(avatars.size()) - 1)))];
  // The id is formed from the slot, so devices agree on it without a message, while the name and
  // picture are drawn locally.
  gm.opponentsIDs[i] = BotSeatId(i);
  gm.opponentsNames[i] = "Guest" + std::to_string(Random::Range(100000, 999999));
  Debug::Log("Name: " + *gm.opponentsNames[i]);
  if (ControlAvatars* s = screen()) s->PlayerJoined(i, *gm.opponentsIDs[i]);
}

void Matchmaking::StartGame() {
  CloseRoom();
  CancelInvoke("StartGameWithBots");
  // Keeps a single start pending when several callers ask for it.
  if (startScheduled_) return;
  startScheduled_ = true;
  Invoke("startGameScene", limits::kStartGameDelaySeconds, [this] { startGameScene(); });
}

void Matchmaking::startGameScene() {
  startScheduled_ = false;
  GameManager& gm = Gm();
  const bool isPrivate = IsPrivateKind(gm.type);
  // The count is tested again after the delay, since a player may have left. A private kind starts
  // whatever the count is. A public room that fell short goes back to waiting on the master
  // client, and other devices do nothing here.
  if (gm.currentPlayersCount >= gm.requiredPlayers || isPrivate) {
    LoadGameScene();
    if (services::RealtimeClient* c = client()) {
      const EnumPhoton code = isPrivate ? EnumPhoton::BeginPrivateGame : EnumPhoton::StartGame;
      c->OpRaiseEvent(static_cast<int>(code), std::monostate{}, {}, {});
    }
  } else if (IsMasterClient()) {
    WaitForNewPlayer();
  }
}

void Matchmaking::LoadGameScene() {
  GameManager& gm = Gm();
  gm.GameScene = "GameScene";
  if (gm.gameSceneStarted) return;
  // Bots called by the master client that have not appeared here yet take their seats now:
  // every device seats the same players.
  if (botsCalled_) {
    // Pending arrivals are cancelled and the free seats filled at once. This has to come before
    // gameSceneStarted is set below, because AddBot refuses to act after that.
    CancelInvoke("AddBot");
    for (int i = 0; i <= gm.requiredPlayers - 2 && i < GameManager::kOpponentSlots; ++i) AddBot(i);
  }
  CancelInvoke("StartGameWithBots");
  ads::AdProvider::Instance().HideBanner();
  gm.gameSceneStarted = true;
  // The match began: friends see the room in this player's presence, and may watch it.
  services::RealtimeClient* c = client();
  const services::Room* room = c ? c->CurrentRoom() : nullptr;
  if (PlayFabManager* m = manager(); m && room && !c->IsSpectator()) m->SetPlayingRoom(room->name);
  SceneManager::LoadScene("GameScene");
}

void Matchmaking::OnMasterClientSwitched(const services::Player& newMasterClient) {
  GameManager& gm = Gm();
  // Before the match a private room ends when its master client changes: this device leaves and
  // shows why. In a public room the new master client takes over the countdown to the bots
  // instead.
  if (screen() && IsPrivateKind(gm.type) && !gm.gameSceneStarted) {
    if (services::RealtimeClient* c = client()) c->LeaveRoom();
    if (ControlAvatars* s = screen()) s->ShowJoinFailed("Room closed");
    return;
  }
  const services::Player* local = client() ? client()->LocalPlayer() : nullptr;
  if (local && newMasterClient.nickName == local->nickName) {
    Debug::Log("Im new master client");
    WaitForNewPlayer();
  }
}

void Matchmaking::OnPlayerLeftRoom(const services::Player& otherPlayer) {
  GameManager& gm = Gm();
  gm.invitationID.clear();
  ControlAvatars* s = screen();
  if (!s) return;
  Debug::Log("PLAYER DISCONNECTED " + otherPlayer.nickName);
  s->setPrivateStartUsable(PlayersInRoom() > 1);
  // Stays -1 when the player who left held no slot, and then no seat is cleared on the screen.
  int slot = -1;
  for (int k = 0; k < GameManager::kOpponentSlots; ++k)
    if (gm.opponentsIDs[k] == otherPlayer.nickName) slot = k;
  if (slot >= 0) s->PlayerDisconnected(slot);
}

void Matchmaking::OnLeftRoom() {
  Debug::Log("OnLeftRoom called");
  GameManager& gm = Gm();
  if (PlayFabManager* m = manager()) {
    m->roomOwner = false;
    m->SetPlayingRoom({});
  }
  gm.roomOwner = false;
  // These timers belong to the room just left. One that fired later would add bots to the next
  // room or start its scene too early.
  for (const char* name : {"StartGameWithBots", "AddBots", "AddBot", "startGameScene"})
    CancelInvoke(name);
  // A leftover botsCalled_ would make LoadGameScene fill the next room with bots, and a leftover
  // startScheduled_ would make StartGame ignore the next request.
  botsCalled_ = startScheduled_ = false;
  ads::AdProvider::Instance().HideBanner();
  gm.resetAllData();
}

void Matchmaking::OnRoomPropertiesUpdate(const services::RoomProperties&) {
  Debug::Log("Custom properties changed: " + LocalDateTime());
}

void Matchmaking::OnEvent(int code, const services::EventContent&, int senderActor) {
  GameManager& gm = Gm();
  switch (code) {
    case static_cast<int>(EnumPhoton::BeginPrivateGame):
    case static_cast<int>(EnumPhoton::StartGame):
      // Both start events lead here, and a repeated one is harmless because LoadGameScene returns
      // once the scene has started.
      LoadGameScene();
      break;
    case static_cast<int>(EnumPhoton::StartWithBots): {
      const services::Player* local = client() ? client()->LocalPlayer() : nullptr;
      // The sender has already run LoadBots itself, so its own event is skipped if it comes back.
      if (!gm.gameSceneStarted && (!local || senderActor != local->actorNumber)) LoadBots();
      break;
    }
    case static_cast<int>(EnumPhoton::ReadyToPlay):
      gm.CountReady(senderActor);
      break;
    default:
      break;
  }
}

}  // namespace vn
