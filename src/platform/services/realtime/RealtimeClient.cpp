/*
 * Runs the client's side of the realtime service as a state machine over one WebSocket: connect
 * and authenticate, reach the master stage, then enter and leave rooms. The caller drives it
 * through Service, which follows a move to another server, starts rejoin attempts, sends waiting
 * requests and polls the socket. Requests return at once, and their outcome arrives as a report
 * that OnReport applies to the local copy of the room before it calls the registered targets. A
 * connection lost inside a room can lead to a rejoin that keeps the room, the sequence number and
 * the requests the room has not confirmed.
 */
#include "platform/services/realtime/RealtimeClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/engine/Debug.h"
#include "platform/net/WebSocketClient.h"
#include "platform/services/ReportSocket.h"
#include "protocol/realtime/RealtimeWireLimits.h"

namespace vn::services {

namespace rt = protocol::realtime;

namespace {
constexpr const char* kPath = "/realtime";
}

namespace {
// A steady clock does not jump when the system time is set, which waits and deadlines depend on.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Pacing and rejoining have separate clocks, so SetPacingClock changes the first without moving a
// rejoin deadline.
RealtimeClient::RealtimeClient() : now_(steadySeconds), rejoinNow_(steadySeconds) {}
RealtimeClient::~RealtimeClient() = default;

// Adding a target twice has no further effect. The plain pointer is not owned, so a target must be
// removed before it is destroyed.
void RealtimeClient::AddCallbackTarget(RealtimeCallbacks* target) {
  if (std::find(targets_.begin(), targets_.end(), target) == targets_.end()) {
    targets_.push_back(target);
  }
}

void RealtimeClient::RemoveCallbackTarget(RealtimeCallbacks* target) {
  std::erase(targets_, target);
}

// The id is the handle for removal. Ids come from a rising counter, so removing one callback does
// not hand its id to the next.
int RealtimeClient::AddEventCallback(EventCallback callback) {
  const int id = nextEventCallbackId_++;
  eventCallbacks_.emplace_back(id, std::move(callback));
  return id;
}

void RealtimeClient::RemoveEventCallback(int id) {
  std::erase_if(eventCallbacks_, [id](const auto& entry) { return entry.first == id; });
}

// Targets may add or remove targets from inside a callback: each call checks that its
// target is still registered.
template <class F>
void RealtimeClient::ForEachTarget(F&& f) {
  // A target added during the round is not in the copy and is first called for the next report.
  const auto snapshot = targets_;
  for (RealtimeCallbacks* t : snapshot) {
    if (std::find(targets_.begin(), targets_.end(), t) != targets_.end()) f(*t);
  }
}

// True means that connecting has begun. The outcome comes later, as OnConnectedToMaster or
// OnDisconnected.
bool RealtimeClient::ConnectUsingSettings(const std::string& serverUrl, const std::string& appId,
                                          const std::string& appVersion,
                                          AuthenticationValues auth) {
  if (stage_ != Stage::Disconnected) return false;
  // Checked before anything is stored, so a refused call leaves the client as it was.
  if (!rt::isValidIdentifier(auth.userId, rt::kUserIdMax) ||
      !rt::isValidIdentifier(appId, rt::kAppIdMax) ||
      !rt::isValidIdentifier(appVersion, rt::kAppVersionMax) || auth.token.size() > rt::kTokenMax) {
    Debug::LogError("Realtime: user id, application id or version is not usable");
    return false;
  }
  auth_ = std::move(auth);
  appId_ = appId;
  appVersion_ = appVersion;
  // What an earlier session left behind is cleared before the new one starts. A closing_ still set
  // from Disconnect, for example, would keep a later drop from leading to a rejoin.
  lastError_.clear();
  serverUrl_ = serverUrl;
  closing_ = false;
  rejoin_.reset();
  moveAsked_.reset();
  moving_.reset();
  OpenSocket();
  // The stage is still Disconnected here, so after a failed Connect the caller may simply call
  // again.
  if (!socket_->Connect(serviceUrl(serverUrl_, kPath))) return false;
  stage_ = Stage::Connecting;
  return true;
}

// Makes a new socket in place of any earlier one and wires its three events: opened, message
// received and ended. It does not connect; the caller does that next. First connections, moves and
// rejoins all pass through here, so each of them begins with the same authentication.
void RealtimeClient::OpenSocket() {
  socket_ =
      makeReportSocket({[this] {
                          // The token goes in the first message, never in the address, so no log
                          // line shows it.
                          SendFirst(rt::Authenticate{auth_.userId, auth_.token, appId_, appVersion_});
                        },
                        [this](std::string_view report) { OnReport(report); },
                        [this](const std::string& cause) { OnConnectionEnded(cause); }},
                       lastError_);
}

namespace {
// A node address the game follows: ws:// or wss://, printable, no spaces.
bool isNodeUrl(const std::string& url) {
  const bool scheme = url.starts_with("ws://") || url.starts_with("wss://");
  return scheme && url.size() <= rt::kNodeUrlMax &&
         std::all_of(url.begin(), url.end(), [](char c) { return c > ' ' && c < 127; });
}
}  // namespace

// Tells the targets that a move failed, in terms of the operation the game asked for, since the
// game does not see the move itself. Without a move on record it counts as a failed join.
void RealtimeClient::ReportMoveFailed(const std::string& code, const std::string& message) {
  const auto operation = moving_ ? moving_->operation : rt::OperationKind::JoinRoom;
  // Cleared before the callbacks run, so that a request made from inside one is not taken for part
  // of the old move.
  moving_.reset();
  ForEachTarget([&](RealtimeCallbacks& t) {
    if (operation == rt::OperationKind::CreateRoom) return t.OnCreateRoomFailed(code, message);
    if (operation == rt::OperationKind::JoinRandomRoom) return t.OnJoinRandomFailed(code, message);
    if (operation == rt::OperationKind::WatchRoom) return t.OnWatchRoomFailed(code, message);
    t.OnJoinRoomFailed(code, message);
  });
}

// The old connection goes (its node forgets this client); the new one authenticates as
// before and joins with the ticket, all unseen by the game but for the join's outcome. A
// rejoin after a drop goes to the room's node too.
void RealtimeClient::FollowMove() {
  // From here moving_ marks a move in progress: ConnectedToMaster then repeats the operation with
  // the ticket instead of telling the targets. Requests still waiting for the old connection are
  // dropped.
  moving_ = std::move(moveAsked_);
  moveAsked_.reset();
  pending_.clear();
  inLobby_ = false;
  roomList_.clear();
  serverUrl_ = moving_->url;
  OpenSocket();
  // With the stage at Connecting, the next ConnectedToMaster counts as a first one and the
  // background timeout is sent to the new server too.
  stage_ = Stage::Connecting;
  if (!socket_->Connect(serviceUrl(serverUrl_, kPath))) {
    stage_ = Stage::Disconnected;
    // The old connection is already gone, so the targets hear of two things in this order: the
    // failed operation, then the lost connection.
    ReportMoveFailed("move_failed", "The room's server cannot be reached.");
    ForEachTarget([](RealtimeCallbacks& t) { t.OnDisconnected("move_failed"); });
  }
}

void RealtimeClient::Disconnect() {
  if (stage_ == Stage::Disconnected) return;
  // Set before the close, so that ScheduleRejoin does not take the end of the connection for a
  // drop to recover from.
  closing_ = true;
  if (stage_ == Stage::Reconnecting) return GiveUpRejoin("disconnected");
  // The stage is left alone here; OnConnectionEnded sets it when the socket reports its end.
  if (socket_) socket_->Close();
}

void RealtimeClient::Service() {
  // The move waits for this call because OnReport runs inside a callback of the very socket that
  // FollowMove replaces.
  if (moveAsked_) FollowMove();
  // An attempt on its way is waited for: its end sets the next one, and the server says
  // whether the seat is still kept.
  if (stage_ == Stage::Reconnecting && rejoin_ && !IsRejoinAttemptUnderway() &&
      rejoinNow_() >= rejoin_->nextAttempt) {
    // The deadline is tested only when an attempt is due and none is under way, so an attempt
    // begun in time may still finish after it.
    if (rejoinNow_() >= rejoin_->deadline) {
      GiveUpRejoin("the room no longer keeps the seat");
    } else {
      Debug::Log("Realtime: reconnecting to rejoin the room");
      OpenSocket();
      // An attempt that cannot even start counts as failed and lengthens the wait like any other.
      if (!socket_->Connect(serviceUrl(serverUrl_, kPath))) ScheduleRejoin();
    }
  }
  // Waiting requests go out before the poll. What a callback queues during the poll is looked at
  // in the next call.
  SendPending();
  if (socket_) socket_->Poll();
}

// Decides whether a lost connection is to be recovered, and when to try next. True means that a
// rejoin is running and the caller must keep the room; false means that the end is final. The
// first call sets the deadline, and later calls only move the next attempt.
bool RealtimeClient::ScheduleRejoin() {
  const double now = rejoinNow_();
  if (!rejoin_) {
    // A rejoin needs a room, an actor number to ask back and a background timeout set beforehand,
    // because the deadline is computed from it.
    if (closing_ || stage_ != Stage::InRoom || !room_ || localActor_ == 0 || !backgroundTimeout_) {
      return false;
    }
    rejoin_ = Rejoin{now + *backgroundTimeout_, now + kRejoinFirstWaitSeconds,
                     kRejoinFirstWaitSeconds};
    stage_ = Stage::Reconnecting;
    ForEachTarget([](RealtimeCallbacks& t) { t.OnReconnecting(); });
    return true;
  }
  // The wait doubles up to its maximum: after a first wait of w seconds come 2w, 4w and so on.
  rejoin_->wait = std::min(rejoin_->wait * 2, kRejoinWaitMaxSeconds);
  // At the deadline at the latest: the seat's time, not the wait, says when it is over.
  rejoin_->nextAttempt = std::min(now + rejoin_->wait, rejoin_->deadline);
  return true;
}

// Ends a rejoin for good. With rejoin_ empty and the stage no longer InRoom, ScheduleRejoin
// answers false, so OnConnectionEnded runs through to OnDisconnected.
void RealtimeClient::GiveUpRejoin(const std::string& cause) {
  Debug::LogError("Realtime: rejoining failed: " + cause);
  rejoin_.reset();
  stage_ = Stage::Connecting;  // so that the end below is final
  closing_ = true;
  const auto state = socket_ ? socket_->state() : net::WebSocketClient::State::Idle;
  // A live socket is closed and reports its own end. Without one no such report would come, so the
  // end is handled here directly, with the given cause.
  if (state == net::WebSocketClient::State::Open ||
      state == net::WebSocketClient::State::Connecting) {
    socket_->Close();
  } else {
    OnConnectionEnded(cause);
  }
}

void RealtimeClient::SetPacingClock(std::function<double()> now) {
  now_ = std::move(now);
  // Times of two clocks cannot be compared. A negative value makes the next TakeToken start from a
  // full allowance.
  tokensAt_ = -1;
}

// Paces sending with a token bucket: tokens grow with time up to the burst size, and a message
// costs one. If the rate were 10 a second, 0.3 tokens left and 0.1 s passed would make 1.3, so one
// message goes and 0.3 remain. Fractions are kept between calls, also when the answer is false.
bool RealtimeClient::TakeToken() {
  const double now = now_();
  tokens_ = tokensAt_ < 0 ? rt::kClientMessageBurst
                          : std::min(rt::kClientMessageBurst,
                                     tokens_ + (now - tokensAt_) * rt::kClientMessagesPerSecond);
  tokensAt_ = now;
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

// Bypasses both the pacing and the waiting line. It serves the messages that open a connection,
// such as authentication and the request to rejoin, which must arrive before anything that waits.
bool RealtimeClient::SendFirst(const rt::Request& request) {
  if (!socket_ || socket_->state() != net::WebSocketClient::State::Open) return false;
  return socket_->Send(rt::encodeRequest(request));
}

// True means written or queued, not received. The number n is nonzero for requests the room
// counts, and Write keeps those until a rejoin tells which were taken.
bool RealtimeClient::Send(const rt::Request& request, std::int64_t n) {
  if (stage_ == Stage::Reconnecting) {
    // Kept for the rejoined room, in order, behind nothing the new connection says first.
    if (pending_.size() >= rt::kClientPendingMax) return false;
    pending_.push_back({rt::encodeRequest(request), n});
    return true;
  }
  if (!socket_ || socket_->state() != net::WebSocketClient::State::Open) return false;
  // Behind waiting requests a new one waits too: the service sees them in the order sent.
  if (pending_.empty() && TakeToken()) return Write({rt::encodeRequest(request), n});
  // The newest request is refused, and those already waiting keep their places.
  if (pending_.size() >= rt::kClientPendingMax) {
    Debug::LogError("Realtime: too many requests waiting; one is dropped");
    return false;
  }
  pending_.push_back({rt::encodeRequest(request), n});
  return true;
}

bool RealtimeClient::Write(Outgoing out) {
  // The copy is made before the text is moved into the socket. A message handed over may still be
  // lost in a drop, and the copy is what a rejoin sends again. Beyond the limit the oldest copy is
  // forgotten.
  if (out.n != 0) {
    unconfirmed_.push_back(out);
    if (unconfirmed_.size() > rt::kClientUnconfirmedMax) unconfirmed_.pop_front();
  }
  return socket_->Send(std::move(out.text));
}

// Own numbers belong to one stay in one room, so they start again at 1 after joining. Copies from
// an earlier stay would match the wrong numbers.
void RealtimeClient::ForgetOwnRequests() {
  ownNumber_ = 0;
  unconfirmed_.clear();
}

void RealtimeClient::SendPending() {
  // While reconnecting, the waiting requests are kept for the rejoined room. With no open socket
  // in any other stage they are dropped, as they belonged to a connection that is gone.
  if (stage_ == Stage::Reconnecting) return;
  if (!socket_ || socket_->state() != net::WebSocketClient::State::Open) {
    pending_.clear();
    return;
  }
  // The line is tested first, so no token is spent when nothing waits. What the tokens do not
  // cover stays in order for the next call.
  while (!pending_.empty() && TakeToken()) {
    Write(std::move(pending_.front()));
    pending_.pop_front();
  }
}

// An open socket still counts as under way, because authentication and the answer to the rejoin
// request come after it opens.
bool RealtimeClient::IsRejoinAttemptUnderway() const {
  if (stage_ != Stage::Reconnecting || !socket_) return false;
  const auto state = socket_->state();
  return state == net::WebSocketClient::State::Connecting ||
         state == net::WebSocketClient::State::Open;
}

// An open socket is not enough: the service must have accepted the authentication. During a rejoin
// the answer is false, although the room is still held.
bool RealtimeClient::IsConnected() const {
  return stage_ == Stage::Master || stage_ == Stage::InRoom;
}

bool RealtimeClient::IsMasterClient() const {
  return room_ && room_->masterClientId == localActor_;
}

// The pointer leads into the room's own player map, so it must not be kept across a report that
// removes the player or replaces the room.
const Player* RealtimeClient::LocalPlayer() const {
  if (!room_) return nullptr;
  auto it = room_->players.find(localActor_);
  return it == room_->players.end() ? nullptr : &it->second;
}

bool RealtimeClient::JoinLobby() { return stage_ == Stage::Master && Send(rt::JoinLobby{}); }
bool RealtimeClient::LeaveLobby() { return inLobby_ && Send(rt::LeaveLobby{}); }

bool RealtimeClient::CreateRoom(const std::string& roomName, const RoomOptions& options) {
  if (stage_ != Stage::Master) return false;
  // An empty name is let through, while any other must be valid. A result from checkProperties
  // means that the properties were not accepted.
  if ((!roomName.empty() && !rt::isValidRoomName(roomName)) ||
      rt::checkProperties(options.customRoomProperties, rt::kPropertiesMax) ||
      options.customRoomPropertiesForLobby.size() > rt::kLobbyPropertiesMax ||
      options.maxPlayers < 0 || options.maxPlayers > rt::kMaxPlayersLimit) {
    Debug::LogError("Realtime: room options out of bounds");
    return false;
  }
  // Kept beyond this call: if the service moves the creation to another server, the same request
  // is sent there again with a ticket, and its name is compared with the one in the move.
  lastCreate_ = rt::CreateRoom{roomName,          options.maxPlayers,
                               options.isOpen,    options.isVisible,
                               options.customRoomProperties, options.customRoomPropertiesForLobby};
  return Send(lastCreate_);
}

bool RealtimeClient::JoinRandomRoom(const RoomProperties& expected, int expectedMaxPlayers) {
  if (stage_ != Stage::Master || rt::checkProperties(expected, rt::kExpectedPropertiesMax)) {
    return false;
  }
  return Send(rt::JoinRandomRoom{expected, expectedMaxPlayers});
}

bool RealtimeClient::JoinRoom(const std::string& roomName) {
  if (stage_ != Stage::Master || !rt::isValidRoomName(roomName)) return false;
  return Send(rt::JoinRoom{roomName});
}

bool RealtimeClient::LeaveRoom() {
  // Refused while reconnecting, unlike the property changes and events, which Send queues for the
  // rejoined room.
  return room_ && stage_ == Stage::InRoom && Send(rt::LeaveRoom{});
}

bool RealtimeClient::WatchRoom(const std::string& roomName) {
  if (stage_ != Stage::Master || !rt::isValidRoomName(roomName)) return false;
  return Send(rt::WatchRoom{roomName});
}

bool RealtimeClient::OpRaiseEvent(int eventCode, const EventContent& content,
                                  const RaiseEventOptions& options,
                                  const SendOptions& sendOptions) {
  // A spectator has a room but may not act in it, so events and rolls are refused here.
  if (!room_ || spectator_ || eventCode < rt::kEventCodeMin || eventCode > rt::kEventCodeMax) {
    return false;
  }
  if (const auto* s = std::get_if<std::string>(&content); s && s->size() > rt::kEventTextMax) {
    Debug::LogError("Realtime: event content too long");
    return false;
  }
  // The number travels inside the message and beside it, so that the copy can later be matched
  // with what the room took. If Send refuses, a gap remains, which does no harm because the
  // matching compares by order.
  const std::int64_t n = ++ownNumber_;
  return Send(rt::RaiseEvent{eventCode, content, options.receivers, sendOptions.reliability, n}, n);
}

bool RealtimeClient::RequestRoll(int seat) {
  if (!room_ || spectator_ || seat < 0 || seat > rt::kSeatMax) return false;
  // Rolls and events share one counter, so their common order survives a resend.
  const std::int64_t n = ++ownNumber_;
  return Send(rt::RequestRoll{seat, n}, n);
}

bool RealtimeClient::SetCustomProperties(const RoomProperties& changes) {
  if (!room_ || rt::checkProperties(changes, rt::kPropertiesMax)) return false;
  // The local copy does not change here. It follows when the room reports the change, so the
  // sender sees it at the same point as any other report.
  return Send(rt::SetRoomProperties{changes});
}

bool RealtimeClient::SetRoomOpen(bool isOpen) {
  // The flag that is not meant stays empty, so this request says nothing about it.
  return room_ && Send(rt::SetRoomFlags{isOpen, std::nullopt});
}

bool RealtimeClient::SetRoomVisible(bool isVisible) {
  return room_ && Send(rt::SetRoomFlags{std::nullopt, isVisible});
}

bool RealtimeClient::SetLocalPlayerProperties(const RoomProperties& changes) {
  if (!room_ || rt::checkProperties(changes, rt::kPropertiesMax)) return false;
  return Send(rt::SetPlayerProperties{changes});
}

void RealtimeClient::SetBackgroundTimeout(double seconds) {
  const double bounded = std::clamp(seconds, double(rt::kBackgroundTimeoutMinSeconds),
                                    double(rt::kBackgroundTimeoutMaxSeconds));
  // Clamped first, then rounded up to whole seconds: 10.2 within the bounds becomes 11, so the
  // time is not shorter than asked.
  backgroundTimeout_ = static_cast<int>(std::ceil(bounded));
  // Without a connection the value is only stored; it is sent when ConnectedToMaster arrives.
  if (IsConnected()) Send(rt::SetBackgroundTimeout{*backgroundTimeout_});
}

namespace {
// Merges a change into a property set: a null value deletes its key, and keys not named stay.
// {a:1, b:2} with the change {a:null, c:3} becomes {b:2, c:3}.
void applyChanges(RoomProperties& target, const RoomProperties& changes) {
  for (const auto& [k, v] : changes) {
    if (std::holds_alternative<std::nullptr_t>(v)) {
      target.erase(k);
    } else {
      target[k] = v;
    }
  }
}
}  // namespace

// Applies one message from the service. Local state is updated before the targets are called, so a
// callback that asks the client sees the new state.
void RealtimeClient::OnReport(std::string_view text) {
  auto report = rt::decodeReport(text);
  if (!report) {
    Debug::LogError("Realtime: unreadable message from the service");
    return;
  }
  // A room report carries the room's sequence number: one already applied is not applied
  // again, so that a rejoin's catch-up and the live reports never double anything.
  const std::int64_t seq = rt::sequenceOf(*report);
  // Zero marks a report outside the room's numbering. JoinedRoom sets the count itself, and
  // RejoinedRoom must not raise it, or missed reports with lower numbers would be skipped.
  if (seq != 0 && !std::holds_alternative<rt::JoinedRoom>(*report) &&
      !std::holds_alternative<rt::RejoinedRoom>(*report)) {
    // With 7 applied last, another 7 is ignored and 8 goes through.
    if (seq <= lastSeq_) return;
    lastSeq_ = seq;
  }
  std::visit(
      [this](auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, rt::ConnectedToMaster>) {
          if (stage_ == Stage::Reconnecting && room_) {
            // Authenticated again: the seat is asked back under the same actor number.
            if (backgroundTimeout_) SendFirst(rt::SetBackgroundTimeout{*backgroundTimeout_});
            // The last applied number goes along, so the room can tell what this client has
            // missed.
            SendFirst(rt::RejoinRoom{room_->name, localActor_, lastSeq_});
            return;
          }
          // The stage also returns to Master without a new connection, so just the step from
          // Connecting sends the timeout again.
          const bool first = stage_ == Stage::Connecting;
          stage_ = Stage::Master;
          if (first && backgroundTimeout_) Send(rt::SetBackgroundTimeout{*backgroundTimeout_});
          if (moving_) {
            if (moving_->operation == rt::OperationKind::CreateRoom) {
              // Works on a copy, so the ticket does not stay in the stored request.
              rt::CreateRoom again = lastCreate_;
              again.ticket = moving_->ticket;
              Send(again);
            } else if (moving_->operation == rt::OperationKind::WatchRoom) {
              Send(rt::WatchRoom{moving_->name, moving_->ticket});
            } else {
              // A random join ends here too: the move names the room that was picked, so it is
              // joined by name.
              Send(rt::JoinRoom{moving_->name, moving_->ticket});
            }
            // The targets are not told of this connection; the outcome of the join is what they
            // hear.
            return;
          }
          ForEachTarget([](RealtimeCallbacks& t) { t.OnConnectedToMaster(); });
        } else if constexpr (std::is_same_v<T, rt::JoinedLobby>) {
          inLobby_ = true;
          roomList_.clear();
          ForEachTarget([](RealtimeCallbacks& t) { t.OnJoinedLobby(); });
        } else if constexpr (std::is_same_v<T, rt::LeftLobby>) {
          inLobby_ = false;
          roomList_.clear();
          ForEachTarget([](RealtimeCallbacks& t) { t.OnLeftLobby(); });
        } else if constexpr (std::is_same_v<T, rt::RoomList>) {
          // The report holds changes, not the whole list. They are merged into roomList_, while
          // the targets receive the changes as they came.
          for (const auto& room : r.rooms) {
            if (room.removed) {
              roomList_.erase(room.name);
            } else {
              roomList_[room.name] = room;
            }
          }
          ForEachTarget([&r](RealtimeCallbacks& t) { t.OnRoomListUpdate(r.rooms); });
        } else if constexpr (std::is_same_v<T, rt::CreatedRoom>) {
          ForEachTarget([](RealtimeCallbacks& t) { t.OnCreatedRoom(); });
        } else if constexpr (std::is_same_v<T, rt::JoinedRoom>) {
          // Joining a room leaves the lobby's list.
          inLobby_ = false;
          roomList_.clear();
          Room room{r.room.name,
                    r.room.maxPlayers,
                    r.room.isOpen,
                    r.room.isVisible,
                    r.room.masterClient,
                    r.room.properties,
                    {}};
          for (const auto& p : r.players) {
            // The last value marks this client's own player, found by its actor number.
            room.players[p.actor] = Player{p.actor, p.name, p.properties, p.actor == r.actor};
          }
          room_ = std::move(room);
          // Rolls are cleared on joining and not on leaving, so those of the last room remain
          // until the next one.
          rolls_.clear();
          ForgetOwnRequests();
          localActor_ = r.actor;
          spectator_ = r.spectator;
          lastSeq_ = r.seq;
          stage_ = Stage::InRoom;
          // The move has reached its goal; a later failure is reported as an ordinary one again.
          moving_.reset();
          ForEachTarget([](RealtimeCallbacks& t) { t.OnJoinedRoom(); });
        } else if constexpr (std::is_same_v<T, rt::MoveTo>) {
          // One move per request: a room that moved again is not followed around.
          const bool named = r.operation == rt::OperationKind::CreateRoom
                                 ? r.name == lastCreate_.name
                                 : rt::isValidRoomName(r.name);
          if (moving_ || !isNodeUrl(r.url) || !named || r.ticket.size() > rt::kRoomTicketMax) {
            Debug::LogError("Realtime: the service sent this client to a server it does not follow");
            // Stored just so that ReportMoveFailed can read the operation; it clears the field
            // again.
            moving_ = r;
            return ReportMoveFailed("move_refused", "The room cannot be reached.");
          }
          moveAsked_ = r;
        } else if constexpr (std::is_same_v<T, rt::OperationFailed>) {
          // After a move a random join was sent as a join by name, so a failed join also settles
          // the move. The targets hear of it under the operation they asked for.
          if (moving_ && (r.operation == rt::OperationKind::JoinRoom ||
                          r.operation == moving_->operation)) {
            return ReportMoveFailed(r.error.code, r.error.message);
          }
          const std::string& code = r.error.code;
          const std::string& message = r.error.message;
          ForEachTarget([&](RealtimeCallbacks& t) {
            switch (r.operation) {
              case rt::OperationKind::CreateRoom:
                t.OnCreateRoomFailed(code, message);
                break;
              case rt::OperationKind::JoinRoom:
                t.OnJoinRoomFailed(code, message);
                break;
              case rt::OperationKind::JoinRandomRoom:
                t.OnJoinRandomFailed(code, message);
                break;
              case rt::OperationKind::WatchRoom:
                t.OnWatchRoomFailed(code, message);
                break;
              // Targets get no call of their own for this one. GiveUpRejoin below leads to
              // OnDisconnected instead.
              case rt::OperationKind::RejoinRoom:
                break;
            }
          });
          if (r.operation == rt::OperationKind::RejoinRoom && stage_ == Stage::Reconnecting) {
            GiveUpRejoin(code);
          }
        } else if constexpr (std::is_same_v<T, rt::RejoinedRoom>) {
          // A late answer, after the rejoin was given up, is ignored.
          if (stage_ != Stage::Reconnecting || !room_) return;
          // What left this device before the drop and the room did not take goes again,
          // first and in order; the room drops anything it took already.
          std::erase_if(unconfirmed_, [&r](const Outgoing& o) { return o.n <= r.taken; });
          if (!unconfirmed_.empty()) {
            Debug::Log("Realtime: sending " + std::to_string(unconfirmed_.size()) +
                       " requests the room did not take");
          }
          // With taken at 4 and copies 3, 4, 5 and 6, the requests 5 and 6 remain and go ahead of
          // a waiting 7. Write records them as unconfirmed again when they are sent, so the list
          // is emptied here to avoid doubles.
          pending_.insert(pending_.begin(), unconfirmed_.begin(), unconfirmed_.end());
          unconfirmed_.clear();
          rejoin_.reset();
          stage_ = Stage::InRoom;
          Debug::Log("Realtime: rejoined the room");
          ForEachTarget([](RealtimeCallbacks& t) { t.OnRejoinedRoom(); });
        } else if constexpr (std::is_same_v<T, rt::PlayerAway> ||
                             std::is_same_v<T, rt::PlayerBack>) {
          if (!room_) return;
          auto it = room_->players.find(r.actor);
          if (it == room_->players.end()) return;
          constexpr bool away = std::is_same_v<T, rt::PlayerAway>;
          it->second.isAway = away;
          // The targets get a copy, because a callback may change the room while the round goes
          // on.
          const Player p = it->second;
          ForEachTarget([&p](RealtimeCallbacks& t) {
            if constexpr (away) {
              t.OnPlayerAway(p);
            } else {
              t.OnPlayerBack(p);
            }
          });
        } else if constexpr (std::is_same_v<T, rt::PlayerEntered>) {
          if (!room_) return;
          Player p{r.player.actor, r.player.name, r.player.properties, false};
          room_->players[p.actorNumber] = p;
          ForEachTarget([&p](RealtimeCallbacks& t) { t.OnPlayerEnteredRoom(p); });
        } else if constexpr (std::is_same_v<T, rt::PlayerLeft>) {
          if (!room_) return;
          auto it = room_->players.find(r.actor);
          if (it == room_->players.end()) return;
          // Copied before the erase, so the targets can still be told who left.
          const Player gone = it->second;
          room_->players.erase(it);
          ForEachTarget([&gone](RealtimeCallbacks& t) { t.OnPlayerLeftRoom(gone); });
        } else if constexpr (std::is_same_v<T, rt::MasterClientSwitched>) {
          if (!room_) return;
          room_->masterClientId = r.actor;
          auto it = room_->players.find(r.actor);
          // If the new master is not in the local player list, the targets get a player with just
          // the actor number.
          const Player master =
              it == room_->players.end() ? Player{r.actor, {}, {}, false} : it->second;
          ForEachTarget([&master](RealtimeCallbacks& t) { t.OnMasterClientSwitched(master); });
        } else if constexpr (std::is_same_v<T, rt::RoomPropertiesChanged>) {
          if (!room_) return;
          applyChanges(room_->customProperties, r.properties);
          room_->isOpen = r.isOpen;
          room_->isVisible = r.isVisible;
          ForEachTarget([&r](RealtimeCallbacks& t) { t.OnRoomPropertiesUpdate(r.properties); });
        } else if constexpr (std::is_same_v<T, rt::PlayerPropertiesChanged>) {
          if (!room_) return;
          auto it = room_->players.find(r.actor);
          if (it == room_->players.end()) return;
          applyChanges(it->second.customProperties, r.properties);
          const Player target = it->second;
          ForEachTarget(
              [&](RealtimeCallbacks& t) { t.OnPlayerPropertiesUpdate(target, r.properties); });
        } else if constexpr (std::is_same_v<T, rt::EventReport>) {
          // The same care as in ForEachTarget: a callback may remove itself or others, so each is
          // looked up by id again before it is called.
          const auto snapshot = eventCallbacks_;
          for (const auto& [id, callback] : snapshot) {
            const bool still = std::any_of(eventCallbacks_.begin(), eventCallbacks_.end(),
                                           [id = id](const auto& e) { return e.first == id; });
            if (still) callback(r.code, r.content, r.sender);
          }
        } else if constexpr (std::is_same_v<T, rt::LeftRoom>) {
          // Leaving a room keeps the connection. The sequence number returns to 0, as the next
          // room counts on its own.
          room_.reset();
          ForgetOwnRequests();
          localActor_ = 0;
          spectator_ = false;
          lastSeq_ = 0;
          stage_ = Stage::Master;
          ForEachTarget([](RealtimeCallbacks& t) { t.OnLeftRoom(); });
        } else if constexpr (std::is_same_v<T, rt::DiceRolled>) {
          if (!room_) return;
          // The room's rolls are bounded on the server; a client keeps no more either.
          if (rolls_.size() < rt::kRoomRollsKept) rolls_.push_back(r);
          // A roll beyond the limit is still reported, although it is not kept.
          ForEachTarget([&r](RealtimeCallbacks& t) { t.OnDiceRolled(r); });
        } else if constexpr (std::is_same_v<T, rt::DiceRevealed>) {
          if (!room_) return;
          ForEachTarget([&r](RealtimeCallbacks& t) { t.OnDiceRevealed(r); });
        } else if constexpr (std::is_same_v<T, rt::ErrorReport>) {
          // The error is noted and passed on; stage and room stay as they are.
          lastError_ = r.error.code;
          Debug::LogError("Realtime: the service refused a request: " + r.error.code);
          ForEachTarget(
              [&r](RealtimeCallbacks& t) { t.OnServerError(r.error.code, r.error.message); });
        }
      },
      *report);
}

// Handles the end of a connection, whether asked for or not. An end reported after the client is
// already Disconnected does nothing, so OnDisconnected is not repeated.
void RealtimeClient::OnConnectionEnded(const std::string& cause) {
  if (stage_ == Stage::Disconnected) return;
  moveAsked_.reset();
  // A move that was under way is settled first, so the game gets the outcome of its request before
  // it hears of the connection.
  if (moving_) ReportMoveFailed("move_failed", "The room's server cannot be reached.");
  // When a rejoin is scheduled, the room, the sequence number and the waiting requests must
  // survive, so the clearing below is skipped.
  if (ScheduleRejoin()) return;
  rejoin_.reset();
  stage_ = Stage::Disconnected;
  spectator_ = false;
  lastSeq_ = 0;
  pending_.clear();
  ForgetOwnRequests();
  inLobby_ = false;
  room_.reset();
  localActor_ = 0;
  roomList_.clear();
  // Called last, so a target that looks at the client finds no room and no connection.
  ForEachTarget([&cause](RealtimeCallbacks& t) { t.OnDisconnected(cause); });
}

}  // namespace vn::services
