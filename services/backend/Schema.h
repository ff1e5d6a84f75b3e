// Tables of the backend and the social-network stand-in, in one database file, with the
// migrations that build them.
#pragma once

#include <span>

#include "services/common/Config.h"
#include "services/common/SqliteDatabase.h"

namespace vn::server::backend {

using vn::server::kDatabaseFileName;

std::span<const Migration> migrations();

}  // namespace vn::server::backend
