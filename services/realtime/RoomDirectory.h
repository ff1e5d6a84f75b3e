// The rooms of every node of one application version, kept in Redis so that any node can
// find a room by name, reserve a seat in the oldest open room, or list them. The node that
// hosts a room owns its entry and refreshes it before its time to live runs out; the rooms
// of a node that died leave the directory by themselves.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/common/RedisClient.h"
#include "services/common/Result.h"

namespace vn::server::realtime {

// A field of a room that random joins may ask for, as "p:KEY" and the value's text.
using MatchField = std::pair<std::string, std::string>;

struct DirectoryRoom {
  std::string name;
  std::string node;
  int players = 0;
  int maxPlayers = 0;
  bool open = true;
  bool visible = true;
  // The fields a random join compares with what it expects.
  std::vector<MatchField> match = {};
  // What the lobby lists of the room (a listing client's text); announced with every change
  // on channel() and read back by list().
  std::string listing = {};
};

enum class Claim { kClaimed, kNameTaken };

class RoomDirectory {
 public:
  // `app` and `version` name the lobby; `node` is this node's id; an entry lives `ttl`
  // after its last claim or refresh.
  RoomDirectory(std::shared_ptr<RedisClient> redis, std::string app, std::string version,
                std::string node, std::chrono::milliseconds ttl);

  // Makes the room's entry unless a room of that name exists on any node.
  Result<Claim> claim(const DirectoryRoom& room, std::int64_t createdMs);
  // Writes the room's counts and flags and restarts its time to live; false when the entry
  // is gone or another node owns it.
  Result<bool> refresh(const DirectoryRoom& room);
  std::optional<DirectoryRoom> find(const std::string& name);
  // Restarts the time to live of these rooms of this node (the node is alive); answers the
  // names whose entry is gone or owned by another node.
  Result<std::vector<std::string>> keepAlive(const std::vector<std::string>& names);
  // Announces that the room is removed, with `listing` (the room marked removed), and
  // removes the entry if this node owns it.
  Result<bool> release(const std::string& name, const std::string& listing = {});
  // Reserves a seat in the oldest open, visible, not full room (of `maxPlayers` seats when
  // that is not 0, holding every `expected` field) on any node, raising its count in the
  // same step.
  Result<std::optional<DirectoryRoom>> reserveRandom(int maxPlayers,
                                                     const std::vector<MatchField>& expected = {});
  // Every room, oldest first, at most `max`; entries whose node stopped refreshing them are
  // dropped.
  Result<std::vector<DirectoryRoom>> list(std::size_t max = 2000);

  // The channel on which every change of the listing is announced (the room's name).
  std::string channel() const;

 private:
  std::string roomKey(const std::string& name) const;
  std::string indexKey() const;
  std::string openKey() const;
  // The hash fields of a room's entry, as HSET takes them.
  std::vector<std::string> fields(const DirectoryRoom& room) const;

  std::shared_ptr<RedisClient> redis_;
  std::string app_, version_, node_;
  std::chrono::milliseconds ttl_;
};

}  // namespace vn::server::realtime
