/*
 * Translates between the realtime protocol's JSON text and its typed requests and reports, in both
 * directions. Requests are read strictly: the type text picks a branch, each field is checked
 * against its limit, and the first bad field ends the decode with an error code and message.
 * Reports are read leniently, with limits left out and optional fields given defaults, and a
 * missing required field ends the decode without a result. Writing goes through one visitor for
 * requests and one for reports, whose keys and type names must match the readers. Relayed events
 * have a second, direct writer that must produce the same text as the visitor. The room's sequence
 * number is handled apart from the other report fields.
 */
#include "protocol/realtime/RealtimeMessages.h"

#include "protocol/JsonCodec.h"
#include "protocol/realtime/RealtimeWireLimits.h"

namespace vn::protocol::realtime {

namespace {

using codec::Bad;
using codec::fail;
using codec::Json;

// Gives null for a missing key only; a key holding a JSON null gives a pointer to it, so callers
// test both. The pointer is into the parsed tree.
const Json* member(const Json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// Missing and null are the same: a refusal when required, otherwise an empty text, which callers
// use as unset. The limit is in bytes.
std::string text(const Json& o, const char* key, std::size_t max, bool required) {
  const Json* v = member(o, key);
  if (!v || v->is_null()) {
    if (required) fail(errors::kBadRequest, std::string("missing ") + key);
    return {};
  }
  if (!v->is_string()) fail(errors::kBadRequest, std::string(key) + " must be a text");
  const auto& s = v->get_ref<const std::string&>();
  if (s.size() > max) fail(errors::kBadRequest, std::string(key) + " is too long");
  return s;
}

// An absent number gives nothing rather than an error, so that each caller decides: maxPlayers
// falls back to 0 through value_or, while raiseEvent refuses a request without a code.
std::optional<std::int64_t> integer(const Json& o, const char* key, std::int64_t lo,
                                    std::int64_t hi) {
  const Json* v = member(o, key);
  if (!v || v->is_null()) return std::nullopt;
  std::int64_t n = 0;
  if (v->is_number_integer()) {
    n = v->get<std::int64_t>();
  } else if (v->is_number_unsigned()) {
    fail(errors::kBadRequest, std::string(key) + " is out of range");
  } else {
    fail(errors::kBadRequest, std::string(key) + " must be a whole number");
  }
  if (n < lo || n > hi) fail(errors::kBadRequest, std::string(key) + " is out of range");
  return n;
}

// Three outcomes matter here: setRoomFlags passes the empty one on, so a flag that was not sent
// stays distinct from one sent as false.
std::optional<bool> boolean(const Json& o, const char* key) {
  const Json* v = member(o, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_boolean()) fail(errors::kBadRequest, std::string(key) + " must be true or false");
  return v->get<bool>();
}

// Numbers with a fraction, lists and objects fall through to the refusal. The exact type given to
// get chooses the alternative that is stored, and this later matters when properties are compared.
PropertyValue propertyFromJson(const Json& v) {
  if (v.is_null()) return nullptr;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_string()) {
    if (v.get_ref<const std::string&>().size() > kPropertyTextMax)
      fail(errors::kBadRequest, "a property value is too long");
    return v.get<std::string>();
  }
  fail(errors::kBadRequest, "a property value must be a text, a whole number, true, false or null");
}

// A missing object gives an empty map. The count is checked before anything is copied. An entry
// whose value is null is kept as an entry, not dropped.
Properties properties(const Json& o, const char* key, std::size_t maxCount) {
  Properties out;
  const Json* v = member(o, key);
  if (!v || v->is_null()) return out;
  if (!v->is_object()) fail(errors::kBadRequest, std::string(key) + " must be an object");
  if (v->size() > maxCount) fail(errors::kBadRequest, std::string("too many ") + key);
  for (const auto& [k, value] : v->items()) {
    if (k.empty() || k.size() > kPropertyKeyMax)
      fail(errors::kBadRequest, "a property key is empty or too long");
    out.emplace(k, propertyFromJson(value));
  }
  return out;
}

Json propertiesToJson(const Properties& props) {
  // Starting from an explicit object makes an empty map come out as {} instead of null.
  Json o = Json::object();
  for (const auto& [k, v] : props) {
    // The init capture of k is there because some compilers refuse to capture a structured binding
    // directly. The lambda needs a body that compiles for each alternative of the value.
    std::visit(
        [&o, &k = k](const auto& x) {
          if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::nullptr_t>) {
            o[k] = nullptr;
          } else {
            o[k] = x;
          }
        },
        v);
  }
  return o;
}

// The counterpart of contentFromJson: content that is neither a number nor a text is written as
// null, which reads back as no content.
Json contentToJson(const EventContent& content) {
  if (const auto* n = std::get_if<std::int32_t>(&content)) return *n;
  if (const auto* s = std::get_if<std::string>(&content)) return *s;
  return nullptr;
}

// Takes a pointer so that a missing key and a null both mean no content.
EventContent contentFromJson(const Json* v) {
  if (!v || v->is_null()) return std::monostate{};
  if (v->is_number_integer()) {
    const auto n = v->get<std::int64_t>();
    // Content travels as 32 bits, so 2147483647 passes and 2147483648 is refused here instead of
    // being cut by the cast.
    if (n < INT32_MIN || n > INT32_MAX) fail(errors::kBadRequest, "content is out of range");
    return static_cast<std::int32_t>(n);
  }
  if (v->is_string()) {
    // Length has its own error code, unlike the other refusals in this function, so a sender can
    // tell an oversized text from a malformed one.
    if (v->get_ref<const std::string&>().size() > kEventTextMax)
      fail(errors::kTooLarge, "content is too long");
    return v->get<std::string>();
  }
  fail(errors::kBadRequest, "content must be null, a 32-bit whole number or a text");
}

// The empty text is what text() gives for an absent key, which makes the other players the default
// audience.
Receivers receiversFromText(std::string_view s) {
  if (s.empty() || s == "others") return Receivers::Others;
  if (s == "all") return Receivers::All;
  if (s == "master") return Receivers::MasterClient;
  fail(errors::kBadRequest, "receivers must be others, all or master");
}

// For names that must be present: text() deals with a missing, mistyped or overlong value, then
// isValidIdentifier looks at the characters.
std::string checkedIdentifier(const Json& o, const char* key, std::size_t max) {
  std::string s = text(o, key, max, true);
  if (!isValidIdentifier(s, max)) fail(errors::kBadRequest, std::string("bad ") + key);
  return s;
}

// Keys that a branch does not read are ignored. A new request needs a branch here and an overload
// in RequestToJson with the same type text.
Request requestFromJson(const Json& j, std::string_view type) {
  if (type == "authenticate") {
    Authenticate r;
    r.userId = checkedIdentifier(j, "userId", kUserIdMax);
    // The token is bounded in length only; the character rule for identifiers is not applied to
    // it.
    r.token = text(j, "token", kTokenMax, true);
    r.appId = checkedIdentifier(j, "appId", kAppIdMax);
    r.appVersion = checkedIdentifier(j, "appVersion", kAppVersionMax);
    return r;
  }
  if (type == "joinLobby") return JoinLobby{};
  if (type == "leaveLobby") return LeaveLobby{};
  if (type == "createRoom") {
    CreateRoom r;
    r.name = text(j, "name", kRoomNameMax, false);
    // A room may be created without a name, so the name rule applies only when one was sent.
    // Joining, rejoining and watching require it.
    if (!r.name.empty() && !isValidRoomName(r.name)) fail(errors::kBadRequest, "bad room name");
    // An absent limit and an explicit 0 end up the same.
    r.maxPlayers = static_cast<int>(integer(j, "maxPlayers", 0, kMaxPlayersLimit).value_or(0));
    r.isOpen = boolean(j, "isOpen").value_or(true);
    r.isVisible = boolean(j, "isVisible").value_or(true);
    r.properties = properties(j, "properties", kPropertiesMax);
    if (const Json* listed = member(j, "lobbyProperties"); listed && !listed->is_null()) {
      if (!listed->is_array() || listed->size() > kLobbyPropertiesMax)
        fail(errors::kBadRequest, "lobbyProperties must be a short list of keys");
      for (const auto& k : *listed) {
        // The type test must stay first: get_ref throws on a value that is not a text, and the
        // short circuit keeps it from being reached.
        if (!k.is_string() || k.get_ref<const std::string&>().empty() ||
            k.get_ref<const std::string&>().size() > kPropertyKeyMax)
          fail(errors::kBadRequest, "a lobby property key is not a short text");
        r.lobbyProperties.push_back(k.get<std::string>());
      }
    }
    r.ticket = text(j, "ticket", kRoomTicketMax, false);
    return r;
  }
  if (type == "joinRandomRoom") {
    JoinRandomRoom r;
    r.expectedProperties = properties(j, "expectedProperties", kExpectedPropertiesMax);
    r.expectedMaxPlayers =
        static_cast<int>(integer(j, "expectedMaxPlayers", 0, kMaxPlayersLimit).value_or(0));
    return r;
  }
  if (type == "joinRoom") {
    JoinRoom r;
    r.name = text(j, "name", kRoomNameMax, true);
    if (!isValidRoomName(r.name)) fail(errors::kBadRequest, "bad room name");
    r.ticket = text(j, "ticket", kRoomTicketMax, false);
    return r;
  }
  if (type == "leaveRoom") return LeaveRoom{};
  if (type == "setRoomProperties") {
    return SetRoomProperties{properties(j, "properties", kPropertiesMax)};
  }
  // Both flags stay optional here, so a request may carry one, both or neither.
  if (type == "setRoomFlags") return SetRoomFlags{boolean(j, "isOpen"), boolean(j, "isVisible")};
  if (type == "setPlayerProperties") {
    return SetPlayerProperties{properties(j, "properties", kPropertiesMax)};
  }
  if (type == "raiseEvent") {
    RaiseEvent r;
    const auto code = integer(j, "code", kEventCodeMin, kEventCodeMax);
    if (!code) fail(errors::kBadRequest, "missing code");
    r.code = static_cast<int>(*code);
    r.content = contentFromJson(member(j, "content"));
    r.receivers = receiversFromText(text(j, "receivers", 16, false));
    r.reliable = boolean(j, "reliable").value_or(true);
    // Accepted numbers start at 1, which leaves 0 free to mean that the request carries none. The
    // writer relies on this and omits n when it is 0.
    r.n = integer(j, "n", 1, kSequenceMax).value_or(0);
    return r;
  }
  if (type == "setBackgroundTimeout") {
    // From 0 up to a full day, 86400 seconds; a larger value is refused, not cut down.
    const auto s = integer(j, "seconds", 0, 24 * 3600);
    if (!s) fail(errors::kBadRequest, "missing seconds");
    return SetBackgroundTimeout{static_cast<int>(*s)};
  }
  if (type == "requestRoll") {
    const auto seat = integer(j, "seat", 0, kSeatMax);
    if (!seat) fail(errors::kBadRequest, "missing seat");
    return RequestRoll{static_cast<int>(*seat), integer(j, "n", 1, kSequenceMax).value_or(0)};
  }
  if (type == "revealDice") return RevealDice{};
  if (type == "rejoinRoom") {
    RejoinRoom r;
    r.name = text(j, "name", kRoomNameMax, true);
    if (!isValidRoomName(r.name)) fail(errors::kBadRequest, "bad room name");
    const auto actor = integer(j, "actor", 1, kActorMax);
    if (!actor) fail(errors::kBadRequest, "missing actor");
    r.actor = static_cast<int>(*actor);
    // A client that names no sequence number is read as having 0.
    r.seq = integer(j, "seq", 0, kSequenceMax).value_or(0);
    return r;
  }
  if (type == "watchRoom") {
    WatchRoom r;
    r.name = text(j, "name", kRoomNameMax, true);
    if (!isValidRoomName(r.name)) fail(errors::kBadRequest, "bad room name");
    r.ticket = text(j, "ticket", kRoomTicketMax, false);
    return r;
  }
  fail(errors::kUnknownType, "unknown message type");
}

// Has one overload per request type for std::visit, so a new alternative without a matching
// overload does not compile. The type texts must equal those compared in requestFromJson, and
// refusedRequest also takes its type name from here.
struct RequestToJson {
  Json operator()(const Authenticate& r) const {
    return {{"type", "authenticate"},
            {"userId", r.userId},
            {"token", r.token},
            {"appId", r.appId},
            {"appVersion", r.appVersion}};
  }
  Json operator()(const JoinLobby&) const { return {{"type", "joinLobby"}}; }
  Json operator()(const LeaveLobby&) const { return {{"type", "leaveLobby"}}; }
  Json operator()(const CreateRoom& r) const {
    Json j = {{"type", "createRoom"},
              {"maxPlayers", r.maxPlayers},
              {"isOpen", r.isOpen},
              {"isVisible", r.isVisible},
              {"properties", propertiesToJson(r.properties)},
              {"lobbyProperties", r.lobbyProperties}};
    // Empty texts are left out, and the decoder reads a missing key as empty, so the request
    // survives the round trip.
    if (!r.name.empty()) j["name"] = r.name;
    if (!r.ticket.empty()) j["ticket"] = r.ticket;
    return j;
  }
  Json operator()(const JoinRandomRoom& r) const {
    return {{"type", "joinRandomRoom"},
            {"expectedProperties", propertiesToJson(r.expectedProperties)},
            {"expectedMaxPlayers", r.expectedMaxPlayers}};
  }
  Json operator()(const JoinRoom& r) const {
    Json j = {{"type", "joinRoom"}, {"name", r.name}};
    if (!r.ticket.empty()) j["ticket"] = r.ticket;
    return j;
  }
  Json operator()(const LeaveRoom&) const { return {{"type", "leaveRoom"}}; }
  Json operator()(const SetRoomProperties& r) const {
    return {{"type", "setRoomProperties"}, {"properties", propertiesToJson(r.properties)}};
  }
  Json operator()(const SetRoomFlags& r) const {
    Json j = {{"type", "setRoomFlags"}};
    // Only flags that are set are written; writing an unset one as false would turn no change into
    // a change.
    if (r.isOpen) j["isOpen"] = *r.isOpen;
    if (r.isVisible) j["isVisible"] = *r.isVisible;
    return j;
  }
  Json operator()(const SetPlayerProperties& r) const {
    return {{"type", "setPlayerProperties"}, {"properties", propertiesToJson(r.properties)}};
  }
  Json operator()(const RaiseEvent& r) const {
    Json j = {{"type", "raiseEvent"},
              {"code", r.code},
              {"content", contentToJson(r.content)},
              {"receivers", receiversName(r.receivers)},
              {"reliable", r.reliable}};
    // Zero means no number and would also be refused by the decoder, whose range starts at 1.
    if (r.n > 0) j["n"] = r.n;
    return j;
  }
  Json operator()(const SetBackgroundTimeout& r) const {
    return {{"type", "setBackgroundTimeout"}, {"seconds", r.seconds}};
  }
  Json operator()(const RequestRoll& r) const {
    Json j = {{"type", "requestRoll"}, {"seat", r.seat}};
    if (r.n > 0) j["n"] = r.n;
    return j;
  }
  Json operator()(const RevealDice&) const { return {{"type", "revealDice"}}; }
  Json operator()(const RejoinRoom& r) const {
    return {{"type", "rejoinRoom"}, {"name", r.name}, {"actor", r.actor}, {"seq", r.seq}};
  }
  Json operator()(const WatchRoom& r) const {
    Json j{{"type", "watchRoom"}, {"name", r.name}};
    if (!r.ticket.empty()) j["ticket"] = r.ticket;
    return j;
  }
};

// --- reports: the server's text is trusted to be well formed, but the game still never
// crashes on a surprise; nlohmann's own exceptions end the decode.

Properties propertiesFromReport(const Json& o, const char* key) {
  // Unlike properties(), this refuses nothing: anything but an object gives an empty map, a value
  // of an unsupported kind such as a fraction or a list is skipped, and no lengths or counts are
  // checked.
  Properties out;
  const Json* v = member(o, key);
  if (!v || !v->is_object()) return out;
  for (const auto& [k, value] : v->items()) {
    if (value.is_null())
      out.emplace(k, nullptr);
    else if (value.is_boolean())
      out.emplace(k, value.get<bool>());
    else if (value.is_number_integer())
      out.emplace(k, value.get<std::int64_t>());
    else if (value.is_string())
      out.emplace(k, value.get<std::string>());
  }
  return out;
}

// A missing actor or name makes at() throw, which ends the decode of the whole report; missing
// properties just give an empty map.
PlayerInfo playerFromJson(const Json& j) {
  return PlayerInfo{readInt(j.at("actor")), j.at("name").get<std::string>(),
                    propertiesFromReport(j, "properties")};
}

Json playerToJson(const PlayerInfo& p) {
  return {{"actor", p.actor}, {"name", p.name}, {"properties", propertiesToJson(p.properties)}};
}

Json errorToJson(const WireError& e) { return {{"code", e.code}, {"message", e.message}}; }
// The code is required because callers act on it as the error's identity; the message may be
// absent and is then empty.
WireError errorFromJson(const Json& j) {
  return WireError{j.at("code").get<std::string>(), j.value("message", std::string())};
}

// Both the report writer and operationFromName use these names, so the two directions cannot drift
// apart. The return after the switch covers a value outside the enumeration.
std::string_view operationName(OperationKind k) {
  switch (k) {
    case OperationKind::CreateRoom:
      return "createRoom";
    case OperationKind::JoinRoom:
      return "joinRoom";
    case OperationKind::JoinRandomRoom:
      return "joinRandomRoom";
    case OperationKind::RejoinRoom:
      return "rejoinRoom";
    case OperationKind::WatchRoom:
      return "watchRoom";
  }
  return "joinRoom";
}

// The operation a report names; an unknown name reads as a join.
OperationKind operationFromName(std::string_view name) {
  // JoinRoom is not in the list because it is the result when nothing matches.
  for (OperationKind k : {OperationKind::CreateRoom, OperationKind::JoinRandomRoom,
                          OperationKind::RejoinRoom, OperationKind::WatchRoom}) {
    if (name == operationName(k)) return k;
  }
  return OperationKind::JoinRoom;
}

// Logged reports carry the room's sequence number; others, and unlogged ones, none.
template <class T>
Json withSeq(Json j, const T& r) {
  // Zero stands for no sequence number and is not written; reportFromJson gives 0 for the missing
  // key, so both sides agree.
  if (r.seq != 0) j["seq"] = r.seq;
  return j;
}

// Reports that belong to a room's numbered log pass through withSeq, the others return their
// object directly. Wrapping is needed for the number to reach the client, so a new numbered report
// must do it too.
struct ReportToJson {
  Json operator()(const ConnectedToMaster& r) const {
    return {{"type", "connectedToMaster"}, {"userId", r.userId}};
  }
  Json operator()(const JoinedLobby&) const { return {{"type", "joinedLobby"}}; }
  Json operator()(const LeftLobby&) const { return {{"type", "leftLobby"}}; }
  Json operator()(const RoomList& r) const {
    Json rooms = Json::array();
    for (const auto& room : r.rooms) {
      Json e = {{"name", room.name},
                {"playerCount", room.playerCount},
                {"maxPlayers", room.maxPlayers},
                {"isOpen", room.isOpen},
                {"properties", propertiesToJson(room.properties)}};
      // Written only when true, since the reader takes a missing key as false. The same holds for
      // spectator in joinedRoom.
      if (room.removed) e["removed"] = true;
      rooms.push_back(std::move(e));
    }
    return {{"type", "roomList"}, {"rooms", std::move(rooms)}};
  }
  Json operator()(const CreatedRoom& r) const {
    return {{"type", "createdRoom"}, {"name", r.name}};
  }
  Json operator()(const JoinedRoom& r) const {
    Json players = Json::array();
    for (const auto& p : r.players) players.push_back(playerToJson(p));
    Json j = {{"type", "joinedRoom"},
              {"room",
               {{"name", r.room.name},
                {"maxPlayers", r.room.maxPlayers},
                {"isOpen", r.room.isOpen},
                {"isVisible", r.room.isVisible},
                {"masterClient", r.room.masterClient},
                {"properties", propertiesToJson(r.room.properties)}}},
              {"actor", r.actor},
              {"players", std::move(players)}};
    if (r.spectator) j["spectator"] = true;
    return withSeq(std::move(j), r);
  }
  Json operator()(const RejoinedRoom& r) const {
    // The number is written here even when it is 0, without withSeq, because the reader requires
    // the key for this report.
    return {{"type", "rejoinedRoom"}, {"actor", r.actor}, {"seq", r.seq}, {"taken", r.taken}};
  }
  Json operator()(const PlayerAway& r) const {
    return withSeq({{"type", "playerAway"}, {"actor", r.actor}}, r);
  }
  Json operator()(const PlayerBack& r) const {
    return withSeq({{"type", "playerBack"}, {"actor", r.actor}}, r);
  }
  Json operator()(const OperationFailed& r) const {
    return {{"type", "operationFailed"},
            {"operation", operationName(r.operation)},
            {"error", errorToJson(r.error)}};
  }
  Json operator()(const PlayerEntered& r) const {
    return withSeq({{"type", "playerEntered"}, {"player", playerToJson(r.player)}}, r);
  }
  Json operator()(const PlayerLeft& r) const {
    return withSeq({{"type", "playerLeft"}, {"actor", r.actor}}, r);
  }
  Json operator()(const MasterClientSwitched& r) const {
    return withSeq({{"type", "masterClientSwitched"}, {"actor", r.actor}}, r);
  }
  Json operator()(const RoomPropertiesChanged& r) const {
    return withSeq({{"type", "roomPropertiesChanged"},
                    {"properties", propertiesToJson(r.properties)},
                    {"isOpen", r.isOpen},
                    {"isVisible", r.isVisible}},
                   r);
  }
  Json operator()(const PlayerPropertiesChanged& r) const {
    return withSeq({{"type", "playerPropertiesChanged"},
                    {"actor", r.actor},
                    {"properties", propertiesToJson(r.properties)}},
                   r);
  }
  Json operator()(const EventReport& r) const {
    return withSeq({{"type", "event"},
                    {"code", r.code},
                    {"content", contentToJson(r.content)},
                    {"sender", r.sender}},
                   r);
  }
  Json operator()(const LeftRoom&) const { return {{"type", "leftRoom"}}; }
  Json operator()(const ErrorReport& r) const {
    Json j = {{"type", "error"}, {"error", errorToJson(r.error)}};
    // The refused request is optional, and its code is present only if it had one, so the reader
    // checks for each separately.
    if (r.refused) {
      j["refused"] = {{"type", r.refused->type}};
      if (r.refused->code) j["refused"]["code"] = *r.refused->code;
    }
    return j;
  }
  Json operator()(const DiceRolled& r) const {
    return withSeq({{"type", "diceRolled"},
                    {"counter", r.counter},
                    {"seat", r.seat},
                    {"value", r.value},
                    {"actor", r.actor}},
                   r);
  }
  Json operator()(const DiceRevealed& r) const {
    return withSeq({{"type", "diceRevealed"},
                    {"digest", r.digest},
                    {"seed", r.seed},
                    {"contributions", r.contributions},
                    {"rolls", r.rolls},
                    {"match", r.match}},
                   r);
  }
  Json operator()(const MoveTo& r) const {
    return {{"type", "moveTo"},
            {"url", r.url},
            {"name", r.name},
            {"ticket", r.ticket},
            {"operation", operationName(r.operation)}};
  }
};

// Declared ahead because its definition stands in the second unnamed namespace, which is the same
// namespace within one source file.
Report reportBodyFromJson(const Json& j);

// The sequence number is filled in here once for all kinds, so the branches of reportBodyFromJson
// need not read it. For rejoinedRoom, which does read it, the same value is set again.
Report reportFromJson(const Json& j) {
  Report r = reportBodyFromJson(j);
  setSequence(r, j.value("seq", std::int64_t{0}));
  return r;
}

}  // namespace

// The requires test is resolved for each report type at compile time: types with a seq member
// return it, and those without one give 0. A new report joins in just by having a member of that
// name.
std::int64_t sequenceOf(const Report& report) {
  return std::visit(
      [](const auto& r) -> std::int64_t {
        if constexpr (requires { r.seq; }) {
          return r.seq;
        } else {
          return 0;
        }
      },
      report);
}

// For a report type without a seq member this does nothing, so reportFromJson can call it on any
// report.
void setSequence(Report& report, std::int64_t seq) {
  std::visit(
      [seq](auto& r) {
        if constexpr (requires { r.seq; }) r.seq = seq;
      },
      report);
}

namespace {

// Fields read with at() are required and throw when absent; those read with value() have a
// default. An event's content that is neither a whole number nor a text leaves the member at its
// default.
Report reportBodyFromJson(const Json& j) {
  const std::string type = j.at("type").get<std::string>();
  if (type == "event") {
    EventReport r;
    r.code = readInt(j.at("code"));
    const Json& c = j.at("content");
    if (c.is_number_integer())
      r.content = c.get<std::int32_t>();
    else if (c.is_string())
      r.content = c.get<std::string>();
    r.sender = readInt(j.at("sender"));
    return r;
  }
  if (type == "connectedToMaster") return ConnectedToMaster{j.at("userId").get<std::string>()};
  if (type == "joinedLobby") return JoinedLobby{};
  if (type == "leftLobby") return LeftLobby{};
  if (type == "roomList") {
    RoomList r;
    for (const auto& e : j.at("rooms")) {
      // The values fill ListedRoom by position, not by name: playerCount and maxPlayers are both
      // integers, so swapping them, or their fields in the struct, would still compile.
      r.rooms.push_back(ListedRoom{e.at("name").get<std::string>(), readInt(e.at("playerCount")),
                                   readInt(e.at("maxPlayers")), e.value("isOpen", true),
                                   e.value("removed", false),
                                   propertiesFromReport(e, "properties")});
    }
    return r;
  }
  if (type == "createdRoom") return CreatedRoom{j.at("name").get<std::string>()};
  if (type == "joinedRoom") {
    JoinedRoom r;
    const Json& room = j.at("room");
    // Positional as well: isOpen must come before isVisible, as both are booleans and the compiler
    // would not notice an exchange.
    r.room = RoomInfo{room.at("name").get<std::string>(), readInt(room.at("maxPlayers")),
                      room.value("isOpen", true),         room.value("isVisible", true),
                      readInt(room.at("masterClient")), propertiesFromReport(room, "properties")};
    r.actor = readInt(j.at("actor"));
    for (const auto& p : j.at("players")) r.players.push_back(playerFromJson(p));
    r.spectator = j.value("spectator", false);
    return r;
  }
  if (type == "operationFailed") {
    OperationFailed r;
    r.operation = operationFromName(j.at("operation").get<std::string>());
    r.error = errorFromJson(j.at("error"));
    return r;
  }
  if (type == "playerEntered") return PlayerEntered{playerFromJson(j.at("player"))};
  // Only the actor is given; the sequence member keeps its default until reportFromJson sets it.
  if (type == "playerLeft") return PlayerLeft{readInt(j.at("actor"))};
  if (type == "masterClientSwitched") return MasterClientSwitched{readInt(j.at("actor"))};
  if (type == "rejoinedRoom") {
    return RejoinedRoom{readInt(j.at("actor")), j.at("seq").get<std::int64_t>(),
                        j.value("taken", std::int64_t{0})};
  }
  if (type == "playerAway") return PlayerAway{readInt(j.at("actor"))};
  if (type == "playerBack") return PlayerBack{readInt(j.at("actor"))};
  if (type == "roomPropertiesChanged") {
    // A report that leaves out a flag is read as true for it, not as unchanged.
    return RoomPropertiesChanged{propertiesFromReport(j, "properties"), j.value("isOpen", true),
                                 j.value("isVisible", true)};
  }
  if (type == "playerPropertiesChanged") {
    return PlayerPropertiesChanged{readInt(j.at("actor")), propertiesFromReport(j, "properties")};
  }
  if (type == "leftRoom") return LeftRoom{};
  if (type == "error") {
    ErrorReport r{errorFromJson(j.at("error"))};
    // Anything but an object under this key counts as not given, yet an object without a type ends
    // the decode.
    if (auto it = j.find("refused"); it != j.end() && it->is_object()) {
      RefusedRequest refused{it->at("type").get<std::string>(), std::nullopt};
      if (auto code = it->find("code"); code != it->end()) refused.code = code->get<int>();
      r.refused = std::move(refused);
    }
    return r;
  }
  if (type == "diceRolled") {
    return DiceRolled{j.at("counter").get<std::int64_t>(), j.at("seat").get<int>(),
                      j.at("value").get<int>(), j.at("actor").get<int>()};
  }
  if (type == "diceRevealed") {
    return DiceRevealed{j.at("digest").get<std::string>(), j.at("seed").get<std::string>(),
                        j.at("contributions").get<std::vector<std::string>>(),
                        j.at("rolls").get<std::int64_t>(), j.value("match", std::string())};
  }
  if (type == "moveTo") {
    // Without an operation the name is empty, which operationFromName turns into a join.
    MoveTo r{j.at("url").get<std::string>(), j.at("name").get<std::string>(),
             j.at("ticket").get<std::string>(),
             operationFromName(j.value("operation", std::string()))};
    return r;
  }
  // A type this reader does not know ends the decode, so decodeReport has no report to return.
  throw Bad{};
}

}  // namespace

// The limits cover the length of the message and the depth of its nesting, with an error code for
// oversized text and another for malformed text; requestFromJson supplies the checks on the
// fields.
std::variant<Request, WireError> decodeRequest(std::string_view text) {
  return codec::decodeRequest<Request>(
      text, {kMessageMax, kJsonDepthMax, errors::kTooLarge, errors::kMalformed}, requestFromJson);
}

std::string encodeRequest(const Request& request) { return codec::encode<RequestToJson>(request); }

// Describes a request just closely enough to tell the sender which one was turned down: its type,
// and for a raised event also the event code. The contents are not copied into the result.
RefusedRequest refusedRequest(const Request& request) {
  // Only refusals take this path, so the request's own writer names its type.
  const Json j = std::visit(RequestToJson{}, request);
  RefusedRequest refused{j.at("type").get<std::string>(), std::nullopt};
  if (const auto* event = std::get_if<RaiseEvent>(&request)) refused.code = event->code;
  return refused;
}

// Gives nothing when the text cannot be read as a report. Nesting is limited, but unlike
// decodeRequest no message length is passed.
std::optional<Report> decodeReport(std::string_view text) {
  return codec::decodeReport<Report>(text, kJsonDepthMax, reportFromJson);
}

namespace {

// A relayed event is the one report the server writes for every message it relays, so it is
// written straight into its text rather than through a JSON tree: byte for byte what the
// general encoder writes (keys in order, compact). Content beyond ASCII takes the general
// path, which also mends text that is not UTF-8.
bool appendAsciiJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and slip past the test below; as
    // unsigned it is 195 and is caught.
    const auto c = static_cast<unsigned char>(ch);
    // The output already holds the opening quote and the characters so far, so after false the
    // caller must throw the buffer away.
    if (c >= 0x80) return false;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          // Control characters without a short form get four hex digits, of which the first two
          // are zero: 0x1b gives 1 from the high half and b from the low half, so it ends in 001b.
          // The digits are lowercase to match the general encoder.
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xf]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return true;
}

// The keys are written by hand in alphabetical order, the order of the general encoder. An event
// with code 172, content 3, sender 1 and sequence 9 becomes
// {"code":172,"content":3,"sender":1,"seq":9,"type":"event"}. A field added to EventReport must be
// added here and in ReportToJson alike.
std::optional<std::string> encodeEventDirectly(const EventReport& r) {
  const auto* text = std::get_if<std::string>(&r.content);
  std::string out;
  // An estimate to avoid regrowing: 64 bytes for the fixed parts, plus the text and an eighth of
  // it for escapes. A text of 800 bytes reserves 964; one with more escapes still works, as the
  // string grows.
  out.reserve(64 + (text ? text->size() + text->size() / 8 : 0));
  out += "{\"code\":";
  out += std::to_string(r.code);
  out += ",\"content\":";
  if (text) {
    // The partly built output is dropped here, and encodeReport starts over with the tree.
    if (!appendAsciiJsonString(out, *text)) return std::nullopt;
  } else if (const auto* n = std::get_if<std::int32_t>(&r.content)) {
    out += std::to_string(*n);
  } else {
    out += "null";
  }
  out += ",\"sender\":";
  out += std::to_string(r.sender);
  // Has to follow the same rule as withSeq, or the two encoders would differ for an event without
  // a number.
  if (r.seq != 0) {
    out += ",\"seq\":";
    out += std::to_string(r.seq);
  }
  out += ",\"type\":\"event\"}";
  return out;
}

}  // namespace

// Tries the direct path for events and falls back to the tree when that gives nothing; other
// reports go to the tree at once.
std::string encodeReport(const Report& report) {
  if (const auto* event = std::get_if<EventReport>(&report)) {
    if (auto text = encodeEventDirectly(*event)) return std::move(*text);
  }
  return encodeReportAsTree(report);
}

// Handles every kind of report, events included, so it also serves as the reference that the
// direct event text must equal.
std::string encodeReportAsTree(const Report& report) { return codec::encode<ReportToJson>(report); }

bool isValidIdentifier(std::string_view id, std::size_t max) {
  return codec::isPrintableName(id, max);
}

bool isValidRoomName(std::string_view name) { return isValidIdentifier(name, kRoomNameMax); }

// Applies the limits of properties() to a map that is already built, and returns the error instead
// of ending a decode. The first violation found is the one reported, with the count tested before
// the entries.
std::optional<WireError> checkProperties(const Properties& props, std::size_t maxCount) {
  if (props.size() > maxCount)
    return WireError{std::string(errors::kBadRequest), "too many properties"};
  for (const auto& [k, v] : props) {
    if (k.empty() || k.size() > kPropertyKeyMax)
      return WireError{std::string(errors::kBadRequest), "a property key is empty or too long"};
    if (const auto* s = std::get_if<std::string>(&v); s && s->size() > kPropertyTextMax)
      return WireError{std::string(errors::kBadRequest), "a property value is too long"};
  }
  return std::nullopt;
}

// Every expected entry must be present with an equal value; further properties in have are
// ignored, and an empty expected map matches anything. Values of different kinds are unequal, so
// the number 1 matches neither true nor the text "1", and an expected null needs a key that is
// present and holds null.
bool matchesExpected(const Properties& have, const Properties& expected) {
  for (const auto& [k, v] : expected) {
    auto it = have.find(k);
    if (it == have.end() || it->second != v) return false;
  }
  return true;
}

// The names are those that receiversFromText reads. A value outside the enumeration is written as
// others, which is also the reader's default.
std::string_view receiversName(Receivers receivers) {
  switch (receivers) {
    case Receivers::Others:
      return "others";
    case Receivers::All:
      return "all";
    case Receivers::MasterClient:
      return "master";
  }
  return "others";
}

}  // namespace vn::protocol::realtime
