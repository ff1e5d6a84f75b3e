/*
 * Makes and checks room tickets whose kind is part of the signed scope, not a field of its own.
 * check() therefore finds the kind by verifying the ticket against the scope of each kind in turn.
 * Both directions build the scope with the same helper, so a change to its format invalidates
 * tickets still in use.
 */
#include "services/realtime/RoomTickets.h"

namespace vn::server::realtime {

namespace {
// What a ticket is for, in the signed claims' application field.
std::string scope(std::string_view app, std::string_view version, std::string_view room,
                  TicketKind kind) {
  // A random join to room "r" of app "a", version "1" gives "a 1 random r".
  return std::string(app) + " " + std::string(version) + " " +
         (kind == TicketKind::Random   ? "random"
          : kind == TicketKind::Create ? "create"
          : kind == TicketKind::Watch  ? "watch"
                                       : "name") +
         " " + std::string(room);
}
}  // namespace

std::string RoomTickets::issue(const std::string& userId, std::string_view app,
                               std::string_view version, std::string_view room, TicketKind kind,
                               std::int64_t now) const {
  return signer_.sign({userId, scope(app, version, room, kind), now + kRoomTicketSeconds});
}

std::optional<TicketKind> RoomTickets::check(std::string_view ticket, std::string_view userId,
                                             std::string_view app, std::string_view version,
                                             std::string_view room, std::int64_t now) const {
  for (TicketKind kind :
       {TicketKind::ByName, TicketKind::Random, TicketKind::Create, TicketKind::Watch}) {
    auto claims = signer_.verify(ticket, now, scope(app, version, room, kind));
    // The scope does not name the user, so the user is compared here.
    if (claims && claims->userId == userId) return kind;
  }
  return std::nullopt;
}

}  // namespace vn::server::realtime
