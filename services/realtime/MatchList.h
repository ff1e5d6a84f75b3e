// GET /matches/mine?limit=N: the signed-in player's newest finished matches for "My matches",
// answered from the database by any node. The player is the one whose session ticket comes
// in X-Session-Ticket; he sees his own place and the seats, which every room shows anyway.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/common/Router.h"
#include "services/common/WorkQueue.h"
#include "services/realtime/MatchStore.h"

namespace vn::server::realtime {

inline constexpr std::string_view kMyMatchesPath = "/matches/mine";
inline constexpr std::string_view kSessionTicketHeader = "X-Session-Ticket";

// The account whose live session a ticket is, or nothing; called on the storage threads.
using SessionOwner = std::function<std::optional<std::string>(std::string_view ticket)>;

void installMatchList(Router& router, std::shared_ptr<MatchStore> store, SessionOwner owner,
                      std::shared_ptr<WorkQueue> storage);

}  // namespace vn::server::realtime
