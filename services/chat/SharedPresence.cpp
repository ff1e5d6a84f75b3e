/*
 * Keeps one Redis hash per user with the node, connection, generation and status of the current
 * connection, and turns other nodes' messages back into structs. Redis runs each Lua script as one
 * step, so no other node's write falls between a change and its announcement. A connect overwrites
 * the hash, while a status or disconnect first compares node and connection. User hashes have no
 * expiry, so reading and private messages also require the node's entry, which Cluster's heartbeat
 * refreshes.
 */
#include "services/chat/SharedPresence.h"

#include <nlohmann/json.hpp>

#include "protocol/chat/ChatWireLimits.h"
#include "services/common/Log.h"

namespace vn::server::chat {

namespace {

using nlohmann::json;

// One counter for all applications and users, so a user's generations rise with gaps: ann draws 7,
// bob 8, ann's reconnect 9. INCR starts a missing key at 1, which leaves 0 free to mean failure.
constexpr const char* kGenerationKey = "vn:presence-generation";
// Must match the entry key in Cluster.cpp. That entry expires 3500 ms after its last refresh,
// which is how the scripts notice a dead node.
constexpr const char* kNodeInfoPrefix = "vn:nodeinfo:";

// KEYS[1] the user, KEYS[2] the generation counter; ARGV: node, connection, channel, user.
constexpr const char* kConnect = R"lua(
local g = redis.call('INCR', KEYS[2])
redis.call('DEL', KEYS[1])
redis.call('HSET', KEYS[1], 'node', ARGV[1], 'conn', ARGV[2], 'gen', g, 'status', 0)
redis.call('PUBLISH', ARGV[3], cjson.encode({k = 'on', u = ARGV[4], n = ARGV[1],
                                             c = ARGV[2], g = g, s = 0}))
return g
)lua";

// KEYS[1] the user; ARGV: node, connection, status, channel, user.
constexpr const char* kStatus = R"lua(
local r = redis.call('HMGET', KEYS[1], 'node', 'conn', 'gen')
if r[1] ~= ARGV[1] or r[2] ~= ARGV[2] then return 0 end
redis.call('HSET', KEYS[1], 'status', ARGV[3])
redis.call('PUBLISH', ARGV[4], cjson.encode({k = 'st', u = ARGV[5], n = ARGV[1], c = ARGV[2],
                                             g = tonumber(r[3]), s = tonumber(ARGV[3])}))
return 1
)lua";

// KEYS[1] the user; ARGV: node, connection, channel, user.
constexpr const char* kOffline = R"lua(
local r = redis.call('HMGET', KEYS[1], 'node', 'conn', 'gen')
if r[1] ~= ARGV[1] or r[2] ~= ARGV[2] then return 0 end
redis.call('DEL', KEYS[1])
redis.call('PUBLISH', ARGV[3], cjson.encode({k = 'off', u = ARGV[4], n = ARGV[1], c = ARGV[2],
                                             g = tonumber(r[3]), s = 0}))
return 1
)lua";

// ARGV: user key prefix, node entry prefix, then users. {node or '', status} per user.
constexpr const char* kRead = R"lua(
local out = {}
for i = 3, #ARGV do
  local r = redis.call('HMGET', ARGV[1] .. ARGV[i], 'node', 'status')
  if r[1] and redis.call('EXISTS', ARGV[2] .. r[1]) == 1 then
    table.insert(out, {r[1], r[2] or '0'})
  else
    table.insert(out, {'', '0'})
  end
end
return out
)lua";

// KEYS[1] the user; ARGV: node entry prefix, node channel prefix, message.
constexpr const char* kSend = R"lua(
local node = redis.call('HGET', KEYS[1], 'node')
if not node or redis.call('EXISTS', ARGV[1] .. node) == 0 then return 0 end
redis.call('PUBLISH', ARGV[2] .. node, ARGV[3])
return 1
)lua";

// Applied to user and node ids in incoming messages. A space is refused because it separates
// application from user in userKey().
bool goodId(const std::string& s) {
  return !s.empty() && s.size() <= protocol::chat::kUserIdMax &&
         s.find_first_of(" \n") == std::string::npos;
}

}  // namespace

// Reverses the JSON that the connect, status and offline scripts publish. A missing or mistyped u,
// n, c, g or s rejects the whole notice.
std::optional<PresenceNotice> parsePresenceNotice(std::string_view text) {
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  PresenceNotice n;
  const std::string kind = j.value("k", "");
  if (kind == "on") {
    n.kind = PresenceNotice::Kind::Connected;
  } else if (kind == "st") {
    n.kind = PresenceNotice::Kind::Status;
  } else if (kind == "off") {
    n.kind = PresenceNotice::Kind::Offline;
  } else {
    return std::nullopt;
  }
  const auto u = j.find("u"), node = j.find("n"), c = j.find("c"), g = j.find("g"), s = j.find("s");
  if (u == j.end() || !u->is_string() || node == j.end() || !node->is_string() ||
      c == j.end() || !c->is_string() || g == j.end() || !g->is_number_unsigned() ||
      s == j.end() || !s->is_number_integer()) {
    return std::nullopt;
  }
  n.userId = u->get<std::string>();
  n.node = node->get<std::string>();
  if (!goodId(n.userId) || !goodId(n.node)) return std::nullopt;
  try {
    // The connection travels as text: Lua numbers are doubles, exact only up to 2^53, so a larger
    // id could lose digits as a number.
    n.connection = std::stoull(c->get<std::string>());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  n.generation = g->get<std::uint64_t>();
  n.status = s->get<int>();
  return n;
}

std::optional<RemoteMessage> parseRemoteMessage(std::string_view text) {
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object() || j.value("k", "") != "pm") return std::nullopt;
  const auto a = j.find("a"), to = j.find("u"), t = j.find("t");
  if (a == j.end() || !a->is_string() || to == j.end() || !to->is_string() || t == j.end() ||
      !t->is_string()) {
    return std::nullopt;
  }
  RemoteMessage m{a->get<std::string>(), to->get<std::string>(), t->get<std::string>()};
  if (!goodId(m.to)) return std::nullopt;
  return m;
}

// Without the space, application "ab" with user "c" would share a key with "a" and "bc". The user
// id must stay last: read() passes userKey("") as a prefix and its script appends each id.
std::string SharedPresence::userKey(std::string_view userId) const {
  // Application ids and user ids hold no spaces.
  return "vn:user:" + app_ + " " + std::string(userId);
}

// The script does not look at the previous holder: the latest call wins and the status starts
// again at 0.
std::uint64_t SharedPresence::connect(const std::string& userId, std::uint64_t connection) {
  auto r = cluster_.redis().command({"EVAL", kConnect, "2", userKey(userId), kGenerationKey,
                                     cluster_.nodeId(), std::to_string(connection), channel(),
                                     userId});
  if (!r) {
    serverLog().warn("chat: presence across nodes: {}", r.error().message);
    return 0;
  }
  return static_cast<std::uint64_t>(r->integer);
}

// For a replaced connection the script answers 0 and neither writes nor publishes; only a failed
// command is logged.
void SharedPresence::setStatus(const std::string& userId, std::uint64_t connection, int status) {
  auto r = cluster_.redis().command({"EVAL", kStatus, "1", userKey(userId), cluster_.nodeId(),
                                     std::to_string(connection), std::to_string(status),
                                     channel(), userId});
  if (!r) serverLog().warn("chat: presence across nodes: {}", r.error().message);
}

// Example: ann is on node A with connection 5, then connects on node B with connection 9. A's late
// disconnect for 5 finds B and 9 in the hash and leaves it alone, so ann stays online.
void SharedPresence::disconnect(const std::string& userId, std::uint64_t connection) {
  auto r = cluster_.redis().command({"EVAL", kOffline, "1", userKey(userId), cluster_.nodeId(),
                                     std::to_string(connection), channel(), userId});
  if (!r) serverLog().warn("chat: presence across nodes: {}", r.error().message);
}

// One script call answers for all users, one entry per id in the order given. If Redis fails, they
// all come back offline with status 0.
std::vector<SharedPresence::Seen> SharedPresence::read(const std::vector<std::string>& userIds) {
  std::vector<Seen> seen;
  std::vector<std::string> args = {"EVAL", kRead, "0", userKey(""), kNodeInfoPrefix};
  args.insert(args.end(), userIds.begin(), userIds.end());
  auto r = cluster_.redis().command(args);
  if (!r) serverLog().warn("chat: presence across nodes: {}", r.error().message);
  for (std::size_t i = 0; i < userIds.size(); ++i) {
    Seen s{userIds[i], {}, 0};
    if (r && i < r->elements.size() && r->elements[i].elements.size() == 2) {
      s.node = r->elements[i].elements[0].text;
      try {
        // An unreadable status counts as 0, but the node stays set, so the user is still online.
        s.status = std::stoi(r->elements[i].elements[1].text);
      } catch (const std::exception&) {
        s.status = 0;
      }
    }
    seen.push_back(std::move(s));
  }
  return seen;
}

// True means the message was published to a node whose entry existed, not that the receiver got
// it: the script ignores PUBLISH's subscriber count.
bool SharedPresence::sendPrivate(const std::string& to, const std::string& text) {
  // A node's channel is shared by its applications, so the message has to name its own.
  const std::string message = json{{"k", "pm"}, {"a", app_}, {"u", to}, {"t", text}}.dump();
  auto r = cluster_.redis().command(
      {"EVAL", kSend, "1", userKey(to), kNodeInfoPrefix, Cluster::nodeChannel(""), message});
  if (!r) serverLog().warn("chat: private message across nodes: {}", r.error().message);
  return r && r->integer == 1;
}

}  // namespace vn::server::chat
