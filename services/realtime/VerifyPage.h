// GET /verify/<match id>: a page that shows a match's dice proof (digest, seed,
// contributions, every roll) and recomputes every roll in the player's browser with Web
// Crypto, so nothing needs installing to check a match. /verify/<match id>.json is the
// record itself; /verify/ alone checks a record given after "#" in the address.
#pragma once

#include <memory>

#include "services/common/Router.h"
#include "services/realtime/MatchRecords.h"

namespace vn::server::realtime {

inline constexpr std::string_view kVerifyPath = "/verify/";

void installVerifyPage(Router& router, std::shared_ptr<const MatchRecords> records);

}  // namespace vn::server::realtime
