#include "services/realtime/RoomDirectory.h"

namespace vn::server::realtime {

namespace {

// KEYS[1] room hash, KEYS[2] index; ARGV: name, node, players, max, open, visible,
// created ms, ttl ms, channel.
constexpr const char* kClaim = R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'node', ARGV[2], 'players', ARGV[3], 'max', ARGV[4],
           'open', ARGV[5], 'visible', ARGV[6])
redis.call('PEXPIRE', KEYS[1], ARGV[8])
redis.call('ZADD', KEYS[2], ARGV[7], ARGV[1])
redis.call('PUBLISH', ARGV[9], ARGV[1])
return 1
)lua";

// KEYS[1] room hash; ARGV: node, players, max, open, visible, ttl ms, channel, name.
constexpr const char* kRefresh = R"lua(
if redis.call('HGET', KEYS[1], 'node') ~= ARGV[1] then return 0 end
redis.call('HSET', KEYS[1], 'players', ARGV[2], 'max', ARGV[3], 'open', ARGV[4],
           'visible', ARGV[5])
redis.call('PEXPIRE', KEYS[1], ARGV[6])
redis.call('PUBLISH', ARGV[7], ARGV[8])
return 1
)lua";

// KEYS[1] room hash, KEYS[2] index; ARGV: node, name, channel.
constexpr const char* kRelease = R"lua(
if redis.call('HGET', KEYS[1], 'node') ~= ARGV[1] then return 0 end
redis.call('DEL', KEYS[1])
redis.call('ZREM', KEYS[2], ARGV[2])
redis.call('PUBLISH', ARGV[3], ARGV[2])
return 1
)lua";

// KEYS[1] index; ARGV: room key prefix, wanted max (0: any), channel. Oldest first; names
// whose entry expired are dropped from the index on the way.
constexpr const char* kReserve = R"lua(
local names = redis.call('ZRANGE', KEYS[1], 0, -1)
for _, name in ipairs(names) do
  local key = ARGV[1] .. name
  local r = redis.call('HMGET', key, 'node', 'players', 'max', 'open', 'visible')
  if not r[1] then
    redis.call('ZREM', KEYS[1], name)
  else
    local players, max = tonumber(r[2]), tonumber(r[3])
    if r[4] == '1' and r[5] == '1' and players < max and
       (ARGV[2] == '0' or tonumber(ARGV[2]) == max) then
      redis.call('HINCRBY', key, 'players', 1)
      redis.call('PUBLISH', ARGV[3], name)
      return {name, r[1], tostring(players + 1), r[3]}
    end
  end
end
return false
)lua";

// KEYS[1] index; ARGV: room key prefix. {name, node, players, max, open, visible} per room.
constexpr const char* kList = R"lua(
local out = {}
for _, name in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local r = redis.call('HMGET', ARGV[1] .. name, 'node', 'players', 'max', 'open', 'visible')
  if not r[1] then
    redis.call('ZREM', KEYS[1], name)
  else
    table.insert(out, {name, r[1], r[2], r[3], r[4], r[5]})
  end
end
return out
)lua";

std::string flag(bool b) { return b ? "1" : "0"; }

int toInt(const RedisReply& r) {
  try {
    return std::stoi(r.text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

RoomDirectory::RoomDirectory(std::shared_ptr<RedisClient> redis, std::string app,
                             std::string version, std::string node, std::chrono::milliseconds ttl)
    : redis_(std::move(redis)),
      app_(std::move(app)),
      version_(std::move(version)),
      node_(std::move(node)),
      ttl_(ttl) {}

std::string RoomDirectory::roomKey(const std::string& name) const {
  return "room:" + app_ + ":" + version_ + ":" + name;
}
std::string RoomDirectory::indexKey() const { return "lobby:" + app_ + ":" + version_ + ":rooms"; }
std::string RoomDirectory::channel() const { return "lobby:" + app_ + ":" + version_; }

Result<Claim> RoomDirectory::claim(const DirectoryRoom& room, std::int64_t createdMs) {
  auto r = redis_->command({"EVAL", kClaim, "2", roomKey(room.name), indexKey(), room.name, node_,
                            std::to_string(room.players), std::to_string(room.maxPlayers),
                            flag(room.open), flag(room.visible), std::to_string(createdMs),
                            std::to_string(ttl_.count()), channel()});
  if (!r) return r.error();
  return r->integer == 1 ? Claim::kClaimed : Claim::kNameTaken;
}

Result<bool> RoomDirectory::refresh(const DirectoryRoom& room) {
  auto r = redis_->command({"EVAL", kRefresh, "1", roomKey(room.name), node_,
                            std::to_string(room.players), std::to_string(room.maxPlayers),
                            flag(room.open), flag(room.visible), std::to_string(ttl_.count()),
                            channel(), room.name});
  if (!r) return r.error();
  return r->integer == 1;
}

Result<bool> RoomDirectory::release(const std::string& name) {
  auto r =
      redis_->command({"EVAL", kRelease, "2", roomKey(name), indexKey(), node_, name, channel()});
  if (!r) return r.error();
  return r->integer == 1;
}

std::optional<DirectoryRoom> RoomDirectory::find(const std::string& name) {
  auto r = redis_->command({"HMGET", roomKey(name), "node", "players", "max", "open", "visible"});
  if (!r || r->elements.size() != 5 || r->elements[0].kind != RedisReply::Kind::kString) {
    return std::nullopt;
  }
  const auto& e = r->elements;
  return DirectoryRoom{name,        e[0].text,        toInt(e[1]),
                       toInt(e[2]), e[3].text == "1", e[4].text == "1"};
}

Result<std::optional<DirectoryRoom>> RoomDirectory::reserveRandom(int maxPlayers) {
  auto r = redis_->command(
      {"EVAL", kReserve, "1", indexKey(), roomKey(""), std::to_string(maxPlayers), channel()});
  if (!r) return r.error();
  if (r->kind != RedisReply::Kind::kArray || r->elements.size() != 4) {
    return std::optional<DirectoryRoom>();
  }
  const auto& e = r->elements;
  return std::optional<DirectoryRoom>(
      DirectoryRoom{e[0].text, e[1].text, toInt(e[2]), toInt(e[3]), true, true});
}

Result<std::vector<DirectoryRoom>> RoomDirectory::list() {
  auto r = redis_->command({"EVAL", kList, "1", indexKey(), roomKey("")});
  if (!r) return r.error();
  std::vector<DirectoryRoom> rooms;
  for (const auto& row : r->elements) {
    if (row.elements.size() != 6) continue;
    const auto& e = row.elements;
    rooms.push_back(
        {e[0].text, e[1].text, toInt(e[2]), toInt(e[3]), e[4].text == "1", e[5].text == "1"});
  }
  return rooms;
}

}  // namespace vn::server::realtime
