#pragma once
// The game's connection to the realtime room service: connect with custom authentication
// and an application version, the lobby and its room list, rooms (create, join by name or
// at random by expected properties, leave), properties and events. Service() once per
// frame does the I/O; every callback runs from it, on the main thread, one at a time.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/realtime/RealtimeMessages.h"

namespace vn::net {
class WebSocketClient;
}

namespace vn::services {

using RoomProperties = protocol::realtime::Properties;
using PropertyValue = protocol::realtime::PropertyValue;
using EventContent = protocol::realtime::EventContent;
using ReceiverGroup = protocol::realtime::Receivers;
using RoomInfo = protocol::realtime::ListedRoom;

// Custom authentication: the backend id and the token the backend issued for it.
struct AuthenticationValues {
  std::string userId;
  std::string token;
};

struct RoomOptions {
  int maxPlayers = 0;  // 0: the service's largest room
  bool isOpen = true;
  bool isVisible = true;
  RoomProperties customRoomProperties;
  std::vector<std::string> customRoomPropertiesForLobby;
};

struct RaiseEventOptions {
  ReceiverGroup receivers = ReceiverGroup::Others;
};
struct SendOptions {
  bool reliability = true;
};

struct Player {
  int actorNumber = 0;
  std::string nickName;  // the player's user id
  RoomProperties customProperties;
  bool isLocal = false;
  bool isAway = false;  // the connection dropped; the room keeps the seat for a while
};

struct Room {
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  int masterClientId = 0;
  RoomProperties customProperties;
  std::map<int, Player> players;  // by actor number, ascending: the service's order
  int playerCount() const { return static_cast<int>(players.size()); }
};

// Reports of the service; override the ones a component needs.
class RealtimeCallbacks {
 public:
  virtual ~RealtimeCallbacks() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(const std::string& /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(const std::string& /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(const std::string& /*code*/, const std::string& /*message*/) {}
  virtual void OnPlayerEnteredRoom(const Player& /*newPlayer*/) {}
  virtual void OnPlayerLeftRoom(const Player& /*otherPlayer*/) {}
  virtual void OnMasterClientSwitched(const Player& /*newMasterClient*/) {}
  virtual void OnRoomPropertiesUpdate(const RoomProperties& /*changed*/) {}
  virtual void OnPlayerPropertiesUpdate(const Player& /*target*/,
                                        const RoomProperties& /*changed*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnDisconnected(const std::string& /*cause*/) {}
  // The server drew a roll of the room (for any player, this one included), and revealed the
  // seed of the room's dice when its match was over.
  virtual void OnDiceRolled(const protocol::realtime::DiceRolled& /*roll*/) {}
  virtual void OnDiceRevealed(const protocol::realtime::DiceRevealed& /*reveal*/) {}
  // A request the service refused (malformed, not in a room, too fast).
  virtual void OnServerError(const std::string& /*code*/, const std::string& /*message*/) {}
  // The connection dropped while in a room: the client tries again with growing waits as
  // long as the room keeps the seat. Rejoined: the missed reports follow, in order. When
  // rejoining fails or the time runs out, OnDisconnected comes as for any other drop.
  virtual void OnReconnecting() {}
  virtual void OnRejoinedRoom() {}
  // Another player's connection dropped, and the seat is kept; the player came back.
  virtual void OnPlayerAway(const Player& /*player*/) {}
  virtual void OnPlayerBack(const Player& /*player*/) {}
  virtual void OnWatchRoomFailed(const std::string& /*code*/, const std::string& /*message*/) {}
};

// Waits between attempts to rejoin after a dropped connection: doubling from the first.
inline constexpr double kRejoinFirstWaitSeconds = 0.5;
inline constexpr double kRejoinWaitMaxSeconds = 8.0;

// Every event of the room, match and board events alike.
using EventCallback = std::function<void(int code, const EventContent& content, int senderActor)>;

class RealtimeClient {
 public:
  RealtimeClient();
  ~RealtimeClient();
  RealtimeClient(const RealtimeClient&) = delete;
  RealtimeClient& operator=(const RealtimeClient&) = delete;

  // Targets are not owned; a target removes itself before it is destroyed.
  void AddCallbackTarget(RealtimeCallbacks* target);
  void RemoveCallbackTarget(RealtimeCallbacks* target);
  // Returns an id for RemoveEventCallback.
  int AddEventCallback(EventCallback callback);
  void RemoveEventCallback(int id);

  // serverUrl: ws://HOST:PORT (the service sits at /realtime). False while connected.
  bool ConnectUsingSettings(const std::string& serverUrl, const std::string& appId,
                            const std::string& appVersion, AuthenticationValues auth);
  void Disconnect();

  // Each answers false, sending nothing, when it cannot be sent now or is out of bounds.
  bool JoinLobby();
  bool LeaveLobby();
  // An empty name lets the service choose one.
  bool CreateRoom(const std::string& roomName, const RoomOptions& options);
  // expectedMaxPlayers 0: any size.
  bool JoinRandomRoom(const RoomProperties& expectedCustomRoomProperties, int expectedMaxPlayers);
  bool JoinRoom(const std::string& roomName);
  bool LeaveRoom();
  // Into a room as a spectator: the room as it is, then every match event from its start.
  bool WatchRoom(const std::string& roomName);
  bool IsSpectator() const { return room_ && spectator_; }
  bool IsReconnecting() const { return stage_ == Stage::Reconnecting; }
  // A new connection is on its way while reconnecting: the next wait starts when it fails.
  bool IsRejoinAttemptUnderway() const;
  // The room's last sequence number this client has applied.
  std::int64_t LastSequence() const { return lastSeq_; }
  bool OpRaiseEvent(int eventCode, const EventContent& content, const RaiseEventOptions& options,
                    const SendOptions& sendOptions);
  // Asks the room's server dice for the roll of `seat` (the seat in turn).
  bool RequestRoll(int seat);
  bool SetCustomProperties(const RoomProperties& changes);  // of the current room
  bool SetRoomOpen(bool isOpen);
  bool SetRoomVisible(bool isVisible);
  bool SetLocalPlayerProperties(const RoomProperties& changes);
  // How long the service keeps this connection while the game is paused; sent now or as
  // soon as the connection is authenticated.
  void SetBackgroundTimeout(double seconds);

  // Once per frame: the I/O, and the requests whose turn has come.
  void Service();
  // Requests leave at the game's pace (kClientMessagesPerSecond): beyond the burst they
  // wait, in order, for a later Service(). The pace reads this clock, in seconds; a
  // steady clock unless a test sets one.
  void SetPacingClock(std::function<double()> now);
  std::size_t PendingRequests() const { return pending_.size(); }
  // The waits between rejoin attempts and the seat's time read this clock, in seconds: the
  // game's own clock, so that they follow game time (a steady clock until one is set).
  void SetRejoinClock(std::function<double()> now) { rejoinNow_ = std::move(now); }

  bool IsConnected() const;  // authenticated, on the master connection or in a room
  bool InLobby() const { return inLobby_; }
  bool InRoom() const { return room_.has_value(); }
  bool IsMasterClient() const;
  const Room* CurrentRoom() const { return room_ ? &*room_ : nullptr; }
  const Player* LocalPlayer() const;
  const std::string& UserId() const { return auth_.userId; }
  // The server's rolls in the current room so far, in counter order.
  const std::vector<protocol::realtime::DiceRolled>& ServerRolls() const { return rolls_; }
  // Listed rooms by name, as the lobby last reported them.
  const std::map<std::string, RoomInfo>& RoomList() const { return roomList_; }

 private:
  enum class Stage { Disconnected, Connecting, Master, InRoom, Reconnecting };

  // `n`: the request's own number (events and roll requests in a room), 0 for none.
  bool Send(const protocol::realtime::Request& request, std::int64_t n = 0);
  struct Outgoing {
    std::string text;  // the encoded request
    std::int64_t n = 0;
  };
  // Onto the socket; a numbered request is kept until a rejoin says whether the room took it.
  bool Write(Outgoing out);
  // Numbering starts afresh in each room.
  void ForgetOwnRequests();
  // Ahead of every waiting request: what a new connection says first.
  bool SendFirst(const protocol::realtime::Request& request);
  void OpenSocket();
  // Starts or goes on rejoining after a drop; false when it may not (then the drop is final).
  bool ScheduleRejoin();
  void GiveUpRejoin(const std::string& cause);
  // Sends what the pace allows now.
  void SendPending();
  bool TakeToken();
  void OnReport(std::string_view text);
  void OnConnectionEnded(const std::string& cause);
  // The room is on another node of the service: the connection moves there and joins it.
  void FollowMove();
  void ReportMoveFailed(const std::string& code, const std::string& message);
  template <class F>
  void ForEachTarget(F&& f);

  std::unique_ptr<net::WebSocketClient> socket_;
  std::vector<RealtimeCallbacks*> targets_;
  std::vector<std::pair<int, EventCallback>> eventCallbacks_;
  int nextEventCallbackId_ = 1;
  AuthenticationValues auth_;
  std::string appId_;
  std::string appVersion_;
  std::optional<int> backgroundTimeout_;
  Stage stage_ = Stage::Disconnected;
  bool inLobby_ = false;
  std::optional<Room> room_;
  std::vector<protocol::realtime::DiceRolled> rolls_;
  int localActor_ = 0;
  std::map<std::string, RoomInfo> roomList_;
  std::string lastError_;
  std::string serverUrl_;
  bool spectator_ = false;
  std::int64_t lastSeq_ = 0;
  // Set by Disconnect(): a drop the game asked for is not rejoined.
  bool closing_ = false;
  struct Rejoin {
    double deadline = 0;
    double nextAttempt = 0;
    double wait = kRejoinFirstWaitSeconds;
  };
  std::optional<Rejoin> rejoin_;
  std::deque<Outgoing> pending_;  // requests waiting for their turn
  // This device's own events and roll requests in the room, numbered 1, 2, 3, ...; those
  // written to the socket, oldest first.
  std::int64_t ownNumber_ = 0;
  std::deque<Outgoing> unconfirmed_;
  // A move the service asked for, followed on the next Service(); then the one on its way.
  std::optional<protocol::realtime::MoveTo> moveAsked_;
  std::optional<protocol::realtime::MoveTo> moving_;
  // The last room this client asked to make: sent again where a move for it leads.
  protocol::realtime::CreateRoom lastCreate_;
  std::function<double()> now_;
  std::function<double()> rejoinNow_;
  double tokens_ = 0;
  double tokensAt_ = -1;  // when the tokens were counted; negative: never
};

}  // namespace vn::services
