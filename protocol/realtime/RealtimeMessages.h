// The messages of the realtime room service (/realtime) as typed values, and their JSON
// text. Requests go from the game to the server, reports from the server to the game;
// both sides encode and decode through these functions only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/SocketWire.h"
#include "protocol/WireError.h"

namespace vn::protocol::realtime {

// A custom property value; null in a change removes the key.
using PropertyValue = std::variant<std::nullptr_t, bool, std::int64_t, std::string>;
using Properties = std::map<std::string, PropertyValue>;

// An event's content: nothing, a 32-bit integer or a text.
using EventContent = std::variant<std::monostate, std::int32_t, std::string>;

// Who receives a raised event.
enum class Receivers : std::uint8_t { Others = 0, All = 1, MasterClient = 2 };

// A refused message or a failed operation: a stable code and a human-readable text.
using WireError = protocol::WireError;

// Error codes the server answers with.
namespace errors {
using namespace socketwire::errors;  // the codes every service shares
inline constexpr std::string_view kBusy = "busy";
inline constexpr std::string_view kNotInRoom = "not_in_room";
inline constexpr std::string_view kAlreadyInRoom = "already_in_room";
inline constexpr std::string_view kRoomFull = "room_full";
inline constexpr std::string_view kRoomClosed = "room_closed";
inline constexpr std::string_view kRoomNotFound = "room_not_found";
inline constexpr std::string_view kNameTaken = "name_taken";
inline constexpr std::string_view kNoMatch = "no_match";
inline constexpr std::string_view kTooManyRooms = "too_many_rooms";
inline constexpr std::string_view kReadOnly = "read_only";
inline constexpr std::string_view kServerDice = "server_dice";
inline constexpr std::string_view kDiceClosed = "dice_closed";
inline constexpr std::string_view kNotYourTurn = "not_your_turn";
inline constexpr std::string_view kRollPending = "roll_pending";
inline constexpr std::string_view kIllegalMove = "illegal_move";
inline constexpr std::string_view kMatchNotOver = "match_not_over";
inline constexpr std::string_view kSeatGone = "seat_gone";
inline constexpr std::string_view kNotYourSeat = "not_your_seat";
inline constexpr std::string_view kLogTrimmed = "log_trimmed";
inline constexpr std::string_view kSpectator = "spectator";
inline constexpr std::string_view kStakeUnpaid = "stake_unpaid";
}  // namespace errors

// --- requests ---------------------------------------------------------------------------

using Authenticate = socketwire::Authenticate;
struct JoinLobby {};
struct LeaveLobby {};
struct CreateRoom {
  std::string name;    // empty: the server names the room
  int maxPlayers = 0;  // 0: kMaxPlayersLimit
  bool isOpen = true;
  bool isVisible = true;
  Properties properties;
  std::vector<std::string> lobbyProperties;  // keys shown in the lobby's room list
  // Set when another node sent the client here to make the room (see MoveTo).
  std::string ticket = {};
};
struct JoinRandomRoom {
  Properties expectedProperties;
  int expectedMaxPlayers = 0;  // 0: any
};
struct JoinRoom {
  std::string name;
  // Set when another node sent the client here: that node's signed word that the seat is
  // the client's (see MoveTo).
  std::string ticket = {};
};
struct LeaveRoom {};
struct SetRoomProperties {
  Properties properties;
};
struct SetRoomFlags {
  std::optional<bool> isOpen;
  std::optional<bool> isVisible;
};
struct SetPlayerProperties {
  Properties properties;
};
struct RaiseEvent {
  int code = 0;
  EventContent content;
  Receivers receivers = Receivers::Others;
  bool reliable = true;
  // The sending device's own number for it in this room (1, 2, 3, ...; 0: unnumbered): what
  // the room already took is not taken again when the device sends it once more after a
  // rejoin.
  std::int64_t n = 0;
};
struct SetBackgroundTimeout {
  int seconds = 0;
};
// A seat's roll, asked of the server: it draws the value from the room's committed seed and
// reports it to every device with its counter.
struct RequestRoll {
  int seat = 0;
  std::int64_t n = 0;  // numbered with the device's events
};
// The match is over: the server reveals the room's seed and draws no more rolls.
struct RevealDice {};
// Back into a room after a dropped connection: the seat `actor` of the authenticated user,
// with every room report after `seq`, the last sequence number this client saw.
struct RejoinRoom {
  std::string name;
  int actor = 0;
  std::int64_t seq = 0;
};
// Into a room as a spectator: no seat, no events, every report of the match so far.
struct WatchRoom {
  std::string name;
  // Set when another node sent the client here to watch (see MoveTo).
  std::string ticket = {};
};

using Request = std::variant<Authenticate, JoinLobby, LeaveLobby, CreateRoom, JoinRandomRoom,
                             JoinRoom, LeaveRoom, SetRoomProperties, SetRoomFlags,
                             SetPlayerProperties, RaiseEvent, SetBackgroundTimeout, RequestRoll,
                             RevealDice, RejoinRoom, WatchRoom>;

// --- reports ----------------------------------------------------------------------------

struct PlayerInfo {
  int actor = 0;
  std::string name;  // the player's user id
  Properties properties;
};
struct RoomInfo {
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  int masterClient = 0;  // actor number
  Properties properties;
};
struct ListedRoom {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool removed = false;
  Properties properties;  // only the lobby-listed keys
};

struct ConnectedToMaster {
  std::string userId;
};
struct JoinedLobby {};
struct LeftLobby {};
// The first list after joining the lobby holds every listed room; later lists hold only
// the rooms that changed, removed ones marked.
struct RoomList {
  std::vector<ListedRoom> rooms;
};
struct CreatedRoom {
  std::string name;
};
struct JoinedRoom {
  RoomInfo room;
  int actor = 0;  // 0 for a spectator
  std::vector<PlayerInfo> players;
  std::int64_t seq = 0;  // the room's last sequence number when this client came in
  bool spectator = false;
};
// A rejoin took effect: the reports this client missed follow, each with its sequence number,
// up to `seq`.
struct RejoinedRoom {
  int actor = 0;
  std::int64_t seq = 0;
  // The last numbered request the room took from this seat: the device sends the rest again.
  std::int64_t taken = 0;
};
// A create, join, random join, rejoin or watch that failed.
enum class OperationKind : std::uint8_t {
  CreateRoom,
  JoinRoom,
  JoinRandomRoom,
  RejoinRoom,
  WatchRoom
};
struct OperationFailed {
  OperationKind operation = OperationKind::JoinRoom;
  WireError error;
};
struct PlayerEntered {
  PlayerInfo player;
  std::int64_t seq = 0;  // the room's sequence number; 0 when not logged
};
struct PlayerLeft {
  int actor = 0;
  std::int64_t seq = 0;  // the room's sequence number; 0 when not logged
};
struct MasterClientSwitched {
  int actor = 0;
  std::int64_t seq = 0;  // the room's sequence number; 0 when not logged
};
struct RoomPropertiesChanged {
  Properties properties;  // the changed keys; null for removed ones
  bool isOpen = true;
  bool isVisible = true;
  std::int64_t seq = 0;  // the room's sequence number; 0 when not logged
};
struct PlayerPropertiesChanged {
  int actor = 0;
  Properties properties;
  std::int64_t seq = 0;  // the room's sequence number; 0 when not logged
};
struct EventReport {
  int code = 0;
  EventContent content;
  int sender = 0;  // actor number, set by the server
  std::int64_t seq = 0;  // the room's sequence number; 0 when not logged
};
// A player's connection dropped: the seat is kept for the player's time to live.
struct PlayerAway {
  int actor = 0;
  std::int64_t seq = 0;
};
// The player of a kept seat is back.
struct PlayerBack {
  int actor = 0;
  std::int64_t seq = 0;
};
struct LeftRoom {};
// The request a refusal turned away, so that a client can tell what was dropped: its type
// and, for an event, the event's code.
struct RefusedRequest {
  std::string type;
  std::optional<int> code;
};
struct ErrorReport {
  WireError error;
  std::optional<RefusedRequest> refused = std::nullopt;  // set when a read request was refused
};
// A roll the server drew: roll number `counter` of the room, for `seat`, asked by `actor`.
struct DiceRolled {
  std::int64_t counter = 0;
  int seat = 0;
  int value = 0;
  int actor = 0;
  std::int64_t seq = 0;  // the room's sequence number; 0 when not logged
};
// The room's seed, revealed, with the digest published when the room was made and the
// contributions every roll was drawn with, in their order.
struct DiceRevealed {
  std::string digest;
  std::string seed;
  std::vector<std::string> contributions;
  std::int64_t rolls = 0;  // how many rolls the server drew
  std::string match;       // the match id its record is kept under (/verify/<match>)
  std::int64_t seq = 0;  // the room's sequence number; 0 when not logged
};

// The room the client asked for lives on another node, or is to be made there: it connects
// to `url`, authenticates as before and joins `name` (or sends its createRoom again) with
// `ticket`. `operation` is the request this answers.
struct MoveTo {
  std::string url;
  std::string name;
  std::string ticket;
  OperationKind operation = OperationKind::JoinRoom;
};

using Report = std::variant<ConnectedToMaster, JoinedLobby, LeftLobby, RoomList, CreatedRoom,
                            JoinedRoom, OperationFailed, PlayerEntered, PlayerLeft,
                            MasterClientSwitched, RoomPropertiesChanged, PlayerPropertiesChanged,
                            EventReport, LeftRoom, ErrorReport, DiceRolled, DiceRevealed,
                            RejoinedRoom, PlayerAway, PlayerBack, MoveTo>;

// The room's sequence number a report carries; 0 when it carries none.
std::int64_t sequenceOf(const Report& report);
// Sets the sequence number on a report that carries one.
void setSequence(Report& report, std::int64_t seq);

// --- text -------------------------------------------------------------------------------

// Parses and checks a request against every limit; the error names what is wrong.
std::variant<Request, WireError> decodeRequest(std::string_view text);
std::string encodeRequest(const Request& request);

std::optional<Report> decodeReport(std::string_view text);
std::string encodeReport(const Report& report);
// The same text through the general JSON writer, which encodeReport's faster paths match.
std::string encodeReportAsTree(const Report& report);

// A room name the service accepts: 1 to kRoomNameMax printable ASCII characters, no spaces.
bool isValidRoomName(std::string_view name);
// A user, application id or version: printable ASCII without spaces, within `max`.
bool isValidIdentifier(std::string_view id, std::size_t max);
// Every key and value within the limits, at most `maxCount` entries.
std::optional<WireError> checkProperties(const Properties& properties, std::size_t maxCount);

// Whether `have` holds every key of `expected` with an equal value.
bool matchesExpected(const Properties& have, const Properties& expected);

std::string_view receiversName(Receivers receivers);

// What an error report names of a refused request.
RefusedRequest refusedRequest(const Request& request);

}  // namespace vn::protocol::realtime
