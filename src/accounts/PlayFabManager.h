#pragma once
// The manager of the online services for the whole process: backend login of every kind and
// the bootstrap that follows it (first-login data, display name, login-kind records), the
// realtime token, the realtime connection and its lobby, the chat connection with presence
// and private-room invitations, and the way back to the login scene.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/RoomMatchmaking.h"
#include "foundation/Sprite.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/services/BackendClient.h"
#include "platform/services/chat/ChatClient.h"
#include "platform/services/http/ServiceConnection.h"
#include "platform/services/realtime/RealtimeClient.h"

namespace vn {

namespace wallet {
class WalletClient;
}

class FacebookManager;
class GameManager;

// The wallet client that registers new social-network accounts (none: nothing is sent);
// set by the program before the login scene, cleared before the client goes.
void SetAccountsWallet(wallet::WalletClient* client);

// The game's own time (virtual under --virtual-time), for the chat's reconnection waits.
class GameTimeClock final : public Clock {
 public:
  double Now() const override;
};

class PlayFabManager : public Component,
                       public services::RealtimeCallbacks,
                       public services::ChatListener {
 public:
  static constexpr const char* kObjectName = "PlayFabManager";
  static constexpr std::string_view kAppVersion = "1.4";
  static constexpr std::string_view kInvitationsChannel = "invitationsChannel";
  static constexpr int kStatusOnline = 2;
  // What the splash shows while each step is under way.
  static constexpr std::string_view kSplashAccount = "Signing in...";
  static constexpr std::string_view kSplashToken = "Getting a realtime pass...";
  static constexpr std::string_view kSplashLobby = "Joining the lobby...";
  static constexpr std::string_view kSplashChat = "Connecting the chat...";
  static constexpr std::string_view kSplashNoService =
      "Cannot reach the game service. Trying again...";
  static constexpr std::string_view kInUseElsewhere = "This account is in use on another device.";

  std::string PlayFabId;
  std::string authToken;  // never logged
  Handle<FacebookManager> fbManager;
  Handle<Component> facebookFriendsMenu;
  std::vector<Sprite> avatarSprites;
  bool isInMaster = false;
  bool isInLobby = false;
  // Set when the chat service moved this account to another device: the chat stays off.
  bool replacedElsewhere = false;

  Handle<GameObject> loginCanvas, loginEmail, loginPassword, loginInvalidEmailorPassword;
  Handle<GameObject> registerCanvas, regiterEmail, registerPassword, registerNickname,
      registerInvalidInput;
  Handle<GameObject> resetPasswordEmail, resetPasswordInformationText;
  Handle<GameObject> menuCanvas, splashCanvas, playerAvatar, playerName;
  // The splash's progress bar (an Image filled from the left) and its status line.
  Handle<GameObject> splashProgress, splashStatus;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // --- login (each answers on a later frame) ---
  void Login();
  void LoginWithEmailAccount();
  void RegisterNewAccountWithID();
  void LoginWithFacebook();
  void LinkFacebookAccount();
  void resetPassword();
  void CheckIfFirstTitleLogin(const std::string& id, bool fb);
  void setInitNewAccountData(bool fb);
  // Registers a new social-network account with the wallet service (CreateNewUser); the
  // answer is only logged and changes nothing in the login.
  void SaveUserToDatabase(const std::string& id, const std::string& name,
                          const std::string& isSocial, const std::string& facebookId);
  void getPlayerDataRequest();
  void loadSceneMenu();
  void switchUser();
  void clear();
  void destroy();
  void showMenu();
  void OnPlayFabError(const BackendError& error);

  // --- realtime and chat ---
  void GetPhotonToken();
  void OnPhotonAuthenticationSuccess(const std::string& token);
  void connectToChat();
  // Sends the private-room invitation "stake;room" to `id`; refused (logged, nothing sent)
  // when the message names no room.
  void challengeFriend(const std::string& id, const std::string& message);
  // The friends window: the backend friends (with the social-network friends who play), each
  // item named once its user data arrives, their presence followed; then the social network's
  // invitable friends for a social login. A failed list is logged and opens nothing.
  void GetPlayfabFriends();
  // A friend to invite as soon as the private room being made exists.
  std::string pendingChallenge;
  // An invitation to `id` into this player's private room at `stake`: the room he waits in,
  // or a new one under a fresh code; false when not connected or in another room.
  bool InviteToPrivateRoom(const std::string& id, int32_t stake);
  void DisconnecteFromPhoton();
  services::RealtimeClient& realtime() { return *realtime_; }

  // --- matchmaking (run by the part that `matchmaking` points to, on this same object) ---
  RoomMatchmaking* matchmaking = nullptr;
  bool roomOwner = false;
  void JoinRoomAndStartGame();
  void CreatePrivateRoom();
  void CreatePrivateRoom(const std::string& roomName);
  void JoinRoomByName(const std::string& roomName);
  void StartGame();
  // The room whose match this player plays (empty: none), shown to his friends' presence.
  void SetPlayingRoom(const std::string& room);
  const std::string& PlayingRoom() const { return playingRoom_; }

  // RealtimeCallbacks
  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnCreatedRoom() override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(const std::string& code, const std::string& message) override;
  void OnPlayerEnteredRoom(const services::Player& newPlayer) override;
  void OnDisconnected(const std::string& cause) override;
  // ChatListener
  void OnConnected() override;
  void OnDisconnected(const std::string& cause, double retryInSeconds) override;
  void OnSubscribed(const std::vector<std::string>& channels) override;
  void OnStatusUpdate(const std::string& user, int status) override;
  void OnFriendRoom(const std::string& user, const std::string& room) override;
  void OnPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channelName) override;
  void OnServerError(const std::string& code, const std::string& message) override;

  // Downloads the social profile picture at `url` and, once it is checked and decoded, shows
  // it as `GameManager.avatarMy` and `facebookAvatar`; a failure keeps the default avatar.
  void DownloadProfilePicture(const std::string& url);

  // A new guest's name: "Guest" and six digits 0-8 from the game's random source.
  static std::string NewGuestName();

 private:
  BackendClient* backend() const;
  // Splash progress: `step` of the four (account, token, lobby, chat) reached.
  void ShowProgress(int step, std::string_view status);
  // A login that never reached the service: said on the splash, tried again after a wait
  // that grows with every failure.
  void RetryStoredLoginLater(const BackendError& error);
  // A failed login shows the connection-lost window.
  static void ShowConnectionLost();
  void AfterEmailLogin(const LoginResult& result, const std::string& email,
                       const std::string& password);
  // The login's own reads and writes are counted: the profile is loaded only once they have
  // all been answered, so it holds what the login wrote (a new guest's name, say).
  void BeginLoginStep() { ++pendingLoginSteps_; }
  void EndLoginStep();
  void WriteDuringLogin(const UserDataEntries& entries);
  void RememberLoginKind(std::string_view kind);
  void ContinueToRealtime();

  void OnFriendsList(const std::vector<FriendInfo>& friends);

  GameTimeClock clock_;
  // Counts the friends window's builds: a name that arrives for an older build is dropped.
  int friendsBuild_ = 0;
  std::unique_ptr<services::RealtimeClient> realtime_ =
      std::make_unique<services::RealtimeClient>();
  std::shared_ptr<services::ChatClient> chatClient;
  std::unique_ptr<ServiceConnection> pictures_;
  int pictureCount_ = 0;
  int progress_ = 0;
  int pendingLoginSteps_ = 0;
  bool profileWanted_ = false;
  bool leaving_ = false;
  std::string playingRoom_;
};

}  // namespace vn
