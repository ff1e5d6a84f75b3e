/*
 * Turns chat requests and reports into JSON text and back. Incoming text passes through the shared
 * codec, which parses it and hands the object to requestFromJson or reportFromJson; outgoing
 * values are visited by RequestToJson or ReportToJson and dumped. The "type" member selects the
 * struct, so each type string must be the same in the writer and the reader. Requests are held to
 * the wire limits and refused with a specific code, whereas a report that cannot be read just
 * yields nothing.
 */
#include "protocol/chat/ChatMessages.h"

#include "protocol/JsonCodec.h"
#include "protocol/chat/ChatWireLimits.h"

namespace vn::protocol::chat {

namespace {

using codec::Bad;
using codec::fail;
using codec::Json;

// Reads a required string of at most `max` bytes; size() counts bytes, so a two-byte UTF-8
// character uses up two. An empty string passes. Since fail never returns, `it` is a valid string
// once the first check is behind.
std::string text(const Json& o, const char* key, std::size_t max) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) fail(errors::kBadRequest, std::string("missing ") + key);
  const auto& s = it->get_ref<const std::string&>();
  if (s.size() > max) fail(errors::kTooLarge, std::string(key) + " is too long");
  return s;
}

// An overlong value is already refused by text() as too large, so the check here catches what
// remains: an empty name, a space, a control character or a non-ASCII byte.
std::string name(const Json& o, const char* key, std::size_t max) {
  std::string s = text(o, key, max);
  if (!isValidName(s, max)) fail(errors::kBadRequest, std::string("bad ") + key);
  return s;
}

// The count is checked before any entry is copied. One bad entry refuses the whole list, and an
// overlong entry counts as bad here, not as too large. An empty array passes, and duplicates are
// kept in their order.
std::vector<std::string> names(const Json& o, const char* key, std::size_t maxCount,
                               std::size_t maxLength) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_array()) fail(errors::kBadRequest, std::string("missing ") + key);
  if (it->size() > maxCount) fail(errors::kTooMany, std::string("too many ") + key);
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string() || !isValidName(v.get_ref<const std::string&>(), maxLength))
      fail(errors::kBadRequest, std::string("bad entry in ") + key);
    out.push_back(v.get<std::string>());
  }
  return out;
}

// Runs inside codec::decodeRequest, which has already made sure that `j` is an object and turns
// whatever is thrown here into a WireError. Braced initialisers evaluate from left to right, so
// with several bad members the first one listed is the one reported.
Request requestFromJson(const Json& j, std::string_view type) {
  if (type == "authenticate") {
    return Authenticate{name(j, "userId", kUserIdMax), text(j, "token", kTokenMax),
                        name(j, "appId", kAppIdMax), name(j, "appVersion", kAppVersionMax)};
  }
  if (type == "subscribe") {
    return Subscribe{names(j, "channels", kChannelsPerClientMax, kChannelNameMax)};
  }
  if (type == "unsubscribe") {
    return Unsubscribe{names(j, "channels", kChannelsPerClientMax, kChannelNameMax)};
  }
  if (type == "publish") {
    return Publish{name(j, "channel", kChannelNameMax), text(j, "message", kTextMax)};
  }
  if (type == "setStatus") {
    auto it = j.find("status");
    if (it == j.end() || !it->is_number_integer()) fail(errors::kBadRequest, "missing status");
    // The range is checked on 64 bits before narrowing to int, so a large number cannot wrap into
    // the range. An unsigned value beyond int64 turns negative, as 18446744073709551615 becomes
    // -1, and is refused too.
    const auto s = it->get<std::int64_t>();
    if (s < kStatusMin || s > kStatusMax) fail(errors::kBadRequest, "status is out of range");
    SetStatus r{static_cast<int>(s), {}};
    if (j.contains("room")) {
      r.room = text(j, "room", kRoomMax);
      // An empty room means none and is let through, which name() would refuse. A null room is not
      // the same as an absent one: text() refuses it.
      if (!r.room.empty() && !isValidName(r.room, kRoomMax)) fail(errors::kBadRequest, "bad room");
    }
    return r;
  }
  if (type == "addFriends") return AddFriends{names(j, "userIds", kFriendsMax, kUserIdMax)};
  if (type == "removeFriends") return RemoveFriends{names(j, "userIds", kFriendsMax, kUserIdMax)};
  if (type == "privateMessage") {
    return SendPrivateMessage{name(j, "to", kUserIdMax), text(j, "message", kTextMax)};
  }
  fail(errors::kUnknownType, "unknown message type");
}

struct RequestToJson {
  Json operator()(const Authenticate& r) const {
    return {{"type", "authenticate"},
            {"userId", r.userId},
            {"token", r.token},
            {"appId", r.appId},
            {"appVersion", r.appVersion}};
  }
  Json operator()(const Subscribe& r) const {
    return {{"type", "subscribe"}, {"channels", r.channels}};
  }
  Json operator()(const Unsubscribe& r) const {
    return {{"type", "unsubscribe"}, {"channels", r.channels}};
  }
  Json operator()(const Publish& r) const {
    return {{"type", "publish"}, {"channel", r.channel}, {"message", r.message}};
  }
  Json operator()(const SetStatus& r) const {
    Json j = {{"type", "setStatus"}, {"status", r.status}};
    // Left out when empty; the decoder reads an absent room as empty, so the value survives the
    // round trip.
    if (!r.room.empty()) j["room"] = r.room;
    return j;
  }
  Json operator()(const AddFriends& r) const {
    return {{"type", "addFriends"}, {"userIds", r.userIds}};
  }
  Json operator()(const RemoveFriends& r) const {
    return {{"type", "removeFriends"}, {"userIds", r.userIds}};
  }
  Json operator()(const SendPrivateMessage& r) const {
    return {{"type", "privateMessage"}, {"to", r.to}, {"message", r.message}};
  }
};

struct ReportToJson {
  Json operator()(const Connected& r) const {
    return {{"type", "connected"}, {"userId", r.userId}};
  }
  Json operator()(const Subscribed& r) const {
    return {{"type", "subscribed"}, {"channels", r.channels}};
  }
  Json operator()(const Unsubscribed& r) const {
    return {{"type", "unsubscribed"}, {"channels", r.channels}};
  }
  Json operator()(const ChannelMessage& r) const {
    return {{"type", "channelMessage"},
            {"channel", r.channel},
            {"sender", r.sender},
            {"message", r.message}};
  }
  Json operator()(const StatusUpdate& r) const {
    // Starts as an array so that an update without users is written as [] and not as null.
    Json users = Json::array();
    for (const auto& u : r.users) {
      Json user = {{"userId", u.userId}, {"status", u.status}};
      if (!u.room.empty()) user["room"] = u.room;
      users.push_back(std::move(user));
    }
    return {{"type", "status"}, {"users", std::move(users)}};
  }
  Json operator()(const PrivateMessage& r) const {
    return {{"type", "privateMessage"},
            {"sender", r.sender},
            {"channel", r.channel},
            {"message", r.message}};
  }
  Json operator()(const ErrorReport& r) const {
    return {{"type", "error"}, {"error", {{"code", r.error.code}, {"message", r.error.message}}}};
  }
};

// Applies no length or count limits, unlike the request side. A missing member or a wrong type
// throws a JSON exception, which codec::decodeReport turns into an empty result.
Report reportFromJson(const Json& j) {
  const std::string type = j.at("type").get<std::string>();
  if (type == "connected") return Connected{j.at("userId").get<std::string>()};
  if (type == "subscribed") return Subscribed{j.at("channels").get<std::vector<std::string>>()};
  if (type == "unsubscribed") {
    return Unsubscribed{j.at("channels").get<std::vector<std::string>>()};
  }
  if (type == "channelMessage") {
    return ChannelMessage{j.at("channel").get<std::string>(), j.at("sender").get<std::string>(),
                          j.at("message").get<std::string>()};
  }
  if (type == "status") {
    StatusUpdate r;
    for (const auto& u : j.at("users")) {
      // readInt refuses a fraction or a number outside int, and that discards the whole report,
      // not just this user.
      UserStatus user{u.at("userId").get<std::string>(), readInt(u.at("status")), {}};
      if (auto room = u.find("room"); room != u.end()) {
        user.room = room->get<std::string>();
        // A room with an unusable name is dropped while the user's status is kept; a room that is
        // not a string still throws.
        if (!isValidName(user.room, kRoomMax)) user.room.clear();
      }
      r.users.push_back(std::move(user));
    }
    return r;
  }
  if (type == "privateMessage") {
    return PrivateMessage{j.at("sender").get<std::string>(), j.at("channel").get<std::string>(),
                          j.at("message").get<std::string>()};
  }
  if (type == "error") {
    const Json& e = j.at("error");
    return ErrorReport{
        WireError{e.at("code").get<std::string>(), e.value("message", std::string())}};
  }
  // An unknown type ends as nullopt in decodeReport, so the empty error is never seen.
  throw Bad{};
}

}  // namespace

std::variant<Request, WireError> decodeRequest(std::string_view text) {
  return codec::decodeRequest<Request>(
      text, {kMessageMax, kJsonDepthMax, errors::kTooLarge, errors::kMalformed}, requestFromJson);
}

std::string encodeRequest(const Request& request) {
  return codec::encode<RequestToJson>(request);
}

std::optional<Report> decodeReport(std::string_view text) {
  return codec::decodeReport<Report>(text, kJsonDepthMax, reportFromJson);
}

std::string encodeReport(const Report& report) { return codec::encode<ReportToJson>(report); }

bool isValidName(std::string_view name, std::size_t max) {
  return codec::isPrintableName(name, max);
}

std::string privateChannelName(std::string_view a, std::string_view b) {
  // Ordering the two ids makes both directions agree: ("bob", "alice") and ("alice", "bob") both
  // give "alice:bob".
  if (b < a) std::swap(a, b);
  return std::string(a) + ":" + std::string(b);
}

}  // namespace vn::protocol::chat
