// The tickets one node gives a client it sends to the node that hosts a room: signed under
// the nodes' shared secret, for one user, one lobby and one room, short-lived. The hosting
// node checks them before it lets the client in as the ticket says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/common/Config.h"
#include "services/common/TokenSigner.h"

namespace vn::server::realtime {

// How the seat was found: by the room's name, or reserved by a random join; or the room is
// to be made on the node the ticket sends the client to; or the client only watches it.
enum class TicketKind { ByName, Random, Create, Watch };

// A ticket is valid this long after it was made.
inline constexpr std::int64_t kRoomTicketSeconds = 30;

class RoomTickets {
 public:
  explicit RoomTickets(const ServerSecret& secret) : signer_(secret, "room-ticket") {}

  // Ids are validated identifiers and room names: printable, without spaces.
  std::string issue(const std::string& userId, std::string_view app, std::string_view version,
                    std::string_view room, TicketKind kind, std::int64_t now) const;
  // The kind when the ticket is genuine, unexpired and made for exactly this user, lobby
  // and room.
  std::optional<TicketKind> check(std::string_view ticket, std::string_view userId,
                                  std::string_view app, std::string_view version,
                                  std::string_view room, std::int64_t now) const;

 private:
  TokenSigner signer_;
};

}  // namespace vn::server::realtime
