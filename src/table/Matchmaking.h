#pragma once
// Matchmaking, the part of the services manager that brings the players of one match into
// one realtime room: public rooms found by their key or made when none has space, private
// rooms under a code, bots in the seats nobody takes, what it learnt about the other players
// copied into the match state, and the match scene loaded once on every device.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/PlayFabManager.h"
#include "accounts/RoomMatchmaking.h"
#include "foundation/Enums.h"
#include "foundation/Sprite.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/services/BackendClient.h"
#include "platform/services/realtime/RealtimeClient.h"

namespace vn {

class ControlAvatars;
class GameManager;
class ServiceConnection;

// The matchmaking key: mode name, seat-count name and stake, e.g. ClassicFourPlayer1000.
std::string MatchmakingKey(MyGameMode mode, MyGameType type, std::int32_t stake);
// A private room's code: 8 decimal digits drawn from the game's random source (a leading
// zero stays).
std::string NewPrivateRoomCode();
// Private rooms and tournament rounds start by hand and get no bots.
bool IsPrivateKind(MyGameType type);

// What another player's profile records make of that player: a name and a picture. A
// record that is missing or out of bounds gives the fallback name or the default avatar
// (entry 0), so the player is always shown.
struct OpponentProfile {
  std::string name;
  Sprite avatar;
  // The social profile picture's address, if the profile asks for it and it is http(s).
  std::optional<std::string> pictureUrl;
};
inline constexpr std::string_view kFallbackOpponentName = "Guest857643";
OpponentProfile ReadOpponentProfile(const UserDataRecords* records,
                                    const std::vector<Sprite>& avatarTable);
// An http or https address within bounds.
bool IsAcceptedPictureUrl(std::string_view url);

class Matchmaking : public Component,
                    public services::RealtimeCallbacks,
                    public RoomMatchmaking {
 public:
  Matchmaking();
  ~Matchmaking() override;
  void Awake() override;
  void OnDestroy() override;

  // RoomMatchmaking
  void JoinRoomAndStartGame() override;
  void CreatePrivateRoom(const std::string& roomName) override;
  void JoinRoomByName(const std::string& roomName) override;
  void StartGame() override;

  void WaitForNewPlayer();
  void StartGameWithBots();
  void LoadBots();
  void AddBots();
  void AddBot(int slot);
  void startGameScene();
  void LoadGameScene();
  // The opponent profile steps for a slot, with the records of that account (none when the
  // read failed).
  void OnOpponentData(int slot, const std::string& id, const UserDataRecords* records);

  // RealtimeCallbacks
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(const std::string& code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(const std::string& code, const std::string& message) override;
  void OnJoinRandomFailed(const std::string& code, const std::string& message) override;
  void OnPlayerEnteredRoom(const services::Player& newPlayer) override;
  void OnPlayerLeftRoom(const services::Player& otherPlayer) override;
  void OnMasterClientSwitched(const services::Player& newMasterClient) override;
  void OnLeftRoom() override;
  void OnRoomPropertiesUpdate(const services::RoomProperties& changed) override;

  void OnEvent(int code, const services::EventContent& content, int senderActor);

  bool IsMasterClient() const;
  int PlayersInRoom() const;
  // The avatar pictures: the manager's table, or the game's own pictures without one.
  std::vector<Sprite> AvatarTable() const;

 private:
  services::RealtimeClient* client() const;
  PlayFabManager* manager() const { return manager_.get(); }
  ControlAvatars* screen() const;
  bool LobbyReady() const;
  // Runs `then` once the lobby is joined, looking again every poll.
  void WhenLobbyReady(std::string name, std::function<void()> then);
  void CloseRoom();
  // Asks for an open room with this search's key.
  void JoinRandomRoom();
  void RequestOpponentData(int slot, const std::string& id);
  int FirstEmptySlot() const;
  // Shows the player in the slot with the name and picture already in the match state.
  void ReportOpponent(int slot, const std::string& id);
  // Downloads another player's social picture; the player is reported with it, or with the
  // default avatar when it does not arrive or does not decode.
  void DownloadOpponentPicture(int slot, const std::string& id, const std::string& url);

  Handle<PlayFabManager> manager_;
  int eventSubscription_ = 0;
  std::string key_;
  std::string pendingRoomName_;
  bool creatingNamedRoom_ = false;
  bool botsCalled_ = false;
  bool lookedAgain_ = false;  // this search has looked for an open room a second time
  bool startScheduled_ = false;
  std::unique_ptr<ServiceConnection> pictures_;
  int pictureCount_ = 0;
};

}  // namespace vn
