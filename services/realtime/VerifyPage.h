// GET /verify/<match id>: a page that shows a match's dice proof (digest, seed,
// contributions, every roll) and recomputes every roll in the player's browser with Web
// Crypto, so nothing needs installing to check a match. /verify/<match id>.json is the
// record itself; /verify/ alone checks a record given after "#" in the address. A match this
// node does not hold in memory is read from the database on the storage threads, so every
// node answers for every node's matches.
#pragma once

#include <memory>

#include "services/common/Router.h"
#include "services/common/WorkQueue.h"
#include "services/realtime/MatchRecords.h"

namespace vn::server::realtime {

inline constexpr std::string_view kVerifyPath = "/verify/";

// `storage` runs the database reads; null: memory only.
void installVerifyPage(Router& router, std::shared_ptr<const MatchRecords> records,
                       std::shared_ptr<WorkQueue> storage = nullptr);

}  // namespace vn::server::realtime
