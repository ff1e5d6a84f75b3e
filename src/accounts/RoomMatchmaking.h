#pragma once
// What the services manager asks of matchmaking, which lives above it (it needs the match
// table's types): the entry points of public and private matchmaking and the match start.
#include <string>

namespace vn {

class RoomMatchmaking {
 public:
  virtual ~RoomMatchmaking() = default;
  // Public matchmaking with the match state's mode, seat count and stake.
  virtual void JoinRoomAndStartGame() = 0;
  // A private room under the given name; an empty name draws a fresh code.
  virtual void CreatePrivateRoom(const std::string& roomName) = 0;
  // Joins a room by its name (a private code, an invitation, a tournament round).
  virtual void JoinRoomByName(const std::string& roomName) = 0;
  virtual void StartGame() = 0;
};

}  // namespace vn
