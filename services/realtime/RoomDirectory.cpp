/*
 * Keeps a directory of rooms in Redis that several server nodes can share. Each room is a hash
 * naming the node that holds it, and two sorted sets scored by creation time index the rooms: one
 * for all of them, one for those a random join may enter. Every change runs as a single Lua
 * script, so its check and its writes cannot interleave with another node's. The hashes expire
 * unless refreshed or kept alive, but the set entries do not, so listing and reserving remove
 * names whose hash is gone. Claims, refreshes and releases also publish a non-empty listing on the
 * lobby channel.
 */
#include "services/realtime/RoomDirectory.h"

namespace vn::server::realtime {

namespace {

// Random joins look at this many of the oldest open rooms.
constexpr int kReserveScanMax = 512;

// KEYS[1] room hash, KEYS[2] every room, KEYS[3] open rooms; ARGV: name, created ms, ttl ms,
// channel, listing, joinable, then the hash's fields and values.
constexpr const char* kClaim = R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], unpack(ARGV, 7))
redis.call('PEXPIRE', KEYS[1], ARGV[3])
redis.call('ZADD', KEYS[2], ARGV[2], ARGV[1])
if ARGV[6] == '1' then redis.call('ZADD', KEYS[3], ARGV[2], ARGV[1]) end
if ARGV[5] ~= '' then redis.call('PUBLISH', ARGV[4], ARGV[5]) end
return 1
)lua";

// KEYS as for a claim; ARGV: name, node, ttl ms, channel, listing, joinable, then the fields.
constexpr const char* kRefresh = R"lua(
if redis.call('HGET', KEYS[1], 'node') ~= ARGV[2] then return 0 end
redis.call('DEL', KEYS[1])
redis.call('HSET', KEYS[1], unpack(ARGV, 7))
redis.call('PEXPIRE', KEYS[1], ARGV[3])
local created = redis.call('ZSCORE', KEYS[2], ARGV[1])
if ARGV[6] == '1' and created then
  redis.call('ZADD', KEYS[3], created, ARGV[1])
else
  redis.call('ZREM', KEYS[3], ARGV[1])
end
if ARGV[5] ~= '' then redis.call('PUBLISH', ARGV[4], ARGV[5]) end
return 1
)lua";

// ARGV: node, ttl ms, room key prefix, then names. Answers the names not kept.
constexpr const char* kKeepAlive = R"lua(
local lost = {}
for i = 4, #ARGV do
  local key = ARGV[3] .. ARGV[i]
  if redis.call('HGET', key, 'node') == ARGV[1] then
    redis.call('PEXPIRE', key, ARGV[2])
  else
    table.insert(lost, ARGV[i])
  end
end
return lost
)lua";

// KEYS[1] room hash, KEYS[2] every room, KEYS[3] open rooms; ARGV: node, name, channel,
// listing.
constexpr const char* kRelease = R"lua(
if redis.call('HGET', KEYS[1], 'node') ~= ARGV[1] then return 0 end
redis.call('DEL', KEYS[1])
redis.call('ZREM', KEYS[2], ARGV[2])
redis.call('ZREM', KEYS[3], ARGV[2])
if ARGV[4] ~= '' then redis.call('PUBLISH', ARGV[3], ARGV[4]) end
return 1
)lua";

// KEYS[1] open rooms; ARGV: room key prefix, wanted max (0: any), rooms looked at, then
// expected field and value pairs. Oldest first; rooms that expired or filled up leave the
// open set on the way.
constexpr const char* kReserve = R"lua(
for _, name in ipairs(redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[3]) - 1)) do
  local key = ARGV[1] .. name
  local r = redis.call('HMGET', key, 'node', 'players', 'max')
  if not r[1] then
    redis.call('ZREM', KEYS[1], name)
  else
    local players, max = tonumber(r[2]), tonumber(r[3])
    if players >= max then
      redis.call('ZREM', KEYS[1], name)
    elseif ARGV[2] == '0' or tonumber(ARGV[2]) == max then
      local matches = true
      for i = 4, #ARGV, 2 do
        if redis.call('HGET', key, ARGV[i]) ~= ARGV[i + 1] then
          matches = false
          break
        end
      end
      if matches then
        redis.call('HINCRBY', key, 'players', 1)
        if players + 1 >= max then redis.call('ZREM', KEYS[1], name) end
        return {name, r[1], tostring(players + 1), r[3]}
      end
    end
  end
end
return false
)lua";

// KEYS[1] every room; ARGV: room key prefix, most rooms. {name, node, players, max, open,
// visible, listing} per room.
constexpr const char* kList = R"lua(
local out = {}
for _, name in ipairs(redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[2]) - 1)) do
  local r = redis.call('HMGET', ARGV[1] .. name, 'node', 'players', 'max', 'open', 'visible',
                       'listing')
  if not r[1] then
    redis.call('ZREM', KEYS[1], name)
  else
    table.insert(out, {name, r[1], r[2], r[3], r[4], r[5], r[6] or ''})
  end
end
return out
)lua";

// The scripts compare with '1' and the readers below with "1", so both sides depend on this exact
// text.
std::string flag(bool b) { return b ? "1" : "0"; }

// Text that does not start with a number, is empty or overflows an int gives 0 instead of an
// exception.
int toInt(const RedisReply& r) {
  try {
    return std::stoi(r.text);
  } catch (const std::exception&) {
    return 0;
  }
}

// Decides whether claim and refresh put the room in the open set. With a maximum of 4, a visible
// open room with 3 players qualifies and one with 4 does not.
bool joinable(const DirectoryRoom& room) {
  return room.open && room.visible && room.players < room.maxPlayers;
}

}  // namespace

// The ttl is the life a room's hash gets from each claim, refresh or keepAlive; the next renewal
// must come before it runs out, or the name is free for any node to claim.
RoomDirectory::RoomDirectory(std::shared_ptr<RedisClient> redis, std::string app,
                             std::string version, std::string node, std::chrono::milliseconds ttl)
    : redis_(std::move(redis)),
      app_(std::move(app)),
      version_(std::move(version)),
      node_(std::move(node)),
      ttl_(ttl) {}

// Application ids, versions and room names hold no spaces: spaces part them unambiguously.
std::string RoomDirectory::roomKey(const std::string& name) const {
  // The name must stay last: called with an empty name, this gives the prefix to which the scripts
  // append room names themselves.
  return "vn:room:" + app_ + " " + version_ + " " + name;
}
std::string RoomDirectory::indexKey() const { return "vn:rooms:" + app_ + " " + version_ + " all"; }
std::string RoomDirectory::openKey() const { return "vn:rooms:" + app_ + " " + version_ + " open"; }
std::string RoomDirectory::channel() const { return "vn:lobby:" + app_ + " " + version_; }

// Field and value alternate in one flat list, as HSET takes them. Match keys must differ from the
// six fixed names, because HSET keeps the last value given for a field.
std::vector<std::string> RoomDirectory::fields(const DirectoryRoom& room) const {
  std::vector<std::string> f = {"node",    node_,
                                "players", std::to_string(room.players),
                                "max",     std::to_string(room.maxPlayers),
                                "open",    flag(room.open),
                                "visible", flag(room.visible),
                                "listing", room.listing};
  for (const auto& [k, v] : room.match) {
    f.push_back(k);
    f.push_back(v);
  }
  return f;
}

// Of two nodes claiming one name, the script lets the first write and answers 0 to the second,
// which becomes kNameTaken.
Result<Claim> RoomDirectory::claim(const DirectoryRoom& room, std::int64_t createdMs) {
  std::vector<std::string> args = {"EVAL",     kClaim,       "3",
                                   roomKey(room.name), indexKey(), openKey(),
                                   room.name,  std::to_string(createdMs), std::to_string(ttl_.count()),
                                   channel(),  room.listing, flag(joinable(room))};
  // The fields go last because the script hands everything from ARGV[7] on to HSET.
  for (auto& f : fields(room)) args.push_back(std::move(f));
  auto r = redis_->command(args);
  if (!r) return r.error();
  return r->integer == 1 ? Claim::kClaimed : Claim::kNameTaken;
}

// Replaces the whole hash, so match fields the room no longer has disappear, while its creation
// score and thus its place in the queue stay. The player count is overwritten too: if a
// reservation raised it from 2 to 3 and the room still reports 2, it is 2 again. False means the
// hash expired or names another node, and nothing was written.
Result<bool> RoomDirectory::refresh(const DirectoryRoom& room) {
  std::vector<std::string> args = {"EVAL",    kRefresh,     "3",
                                   roomKey(room.name), indexKey(), openKey(),
                                   room.name, node_,        std::to_string(ttl_.count()),
                                   channel(), room.listing, flag(joinable(room))};
  for (auto& f : fields(room)) args.push_back(std::move(f));
  auto r = redis_->command(args);
  if (!r) return r.error();
  return r->integer == 1;
}

// Renews only the lifetime, not the contents. The names returned are those whose hash has expired
// or now belongs to another node.
Result<std::vector<std::string>> RoomDirectory::keepAlive(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"EVAL", kKeepAlive, "0", node_, std::to_string(ttl_.count()),
                                   roomKey("")};
  args.insert(args.end(), names.begin(), names.end());
  auto r = redis_->command(args);
  if (!r) return r.error();
  std::vector<std::string> lost;
  for (const auto& e : r->elements) lost.push_back(e.text);
  return lost;
}

// The node check keeps a late release from deleting a room that another node has since claimed
// under the same name; the answer is then false and nothing is published.
Result<bool> RoomDirectory::release(const std::string& name, const std::string& listing) {
  auto r = redis_->command({"EVAL", kRelease, "3", roomKey(name), indexKey(), openKey(), node_,
                            name, channel(), listing});
  if (!r) return r.error();
  return r->integer == 1;
}

std::optional<DirectoryRoom> RoomDirectory::find(const std::string& name) {
  auto r = redis_->command({"HMGET", roomKey(name), "node", "players", "max", "open", "visible"});
  // HMGET answers five elements even for a missing key, so a node that is not a string marks an
  // absent room. A failed command also ends as nullopt, and the caller cannot tell the two apart.
  if (!r || r->elements.size() != 5 || r->elements[0].kind != RedisReply::Kind::kString) {
    return std::nullopt;
  }
  const auto& e = r->elements;
  return DirectoryRoom{name,        e[0].text,        toInt(e[1]),
                       toInt(e[2]), e[3].text == "1", e[4].text == "1"};
}

// Finds and counts the seat in one script, so two nodes cannot both take the last one. A room with
// 3 of 4 players goes to 4, leaves the open set and is returned with 4, the reserved seat
// included. Expected values must all match as exact text.
Result<std::optional<DirectoryRoom>> RoomDirectory::reserveRandom(
    int maxPlayers, const std::vector<MatchField>& expected) {
  std::vector<std::string> args = {"EVAL",     kReserve, "1", openKey(), roomKey(""),
                                   std::to_string(maxPlayers), std::to_string(kReserveScanMax)};
  for (const auto& [k, v] : expected) {
    args.push_back(k);
    args.push_back(v);
  }
  auto r = redis_->command(args);
  if (!r) return r.error();
  // The script's false arrives as a null reply, not an array: no room matched, which is a success
  // with an empty optional, not an error.
  if (r->kind != RedisReply::Kind::kArray || r->elements.size() != 4) {
    return std::optional<DirectoryRoom>();
  }
  const auto& e = r->elements;
  return std::optional<DirectoryRoom>(
      DirectoryRoom{e[0].text, e[1].text, toInt(e[2]), toInt(e[3]), true, true});
}

// Takes the oldest names first, including full, closed and hidden rooms. Expired names use up
// places in the range, so fewer than max may come back; a max of 0 makes the end index -1, which
// Redis reads as the whole set.
Result<std::vector<DirectoryRoom>> RoomDirectory::list(std::size_t max) {
  auto r = redis_->command({"EVAL", kList, "1", indexKey(), roomKey(""), std::to_string(max)});
  if (!r) return r.error();
  std::vector<DirectoryRoom> rooms;
  for (const auto& row : r->elements) {
    if (row.elements.size() != 7) continue;
    const auto& e = row.elements;
    rooms.push_back({e[0].text, e[1].text, toInt(e[2]), toInt(e[3]), e[4].text == "1",
                     e[5].text == "1", {}, e[6].text});
  }
  return rooms;
}

}  // namespace vn::server::realtime
