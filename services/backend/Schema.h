// Tables of the backend and the social-network stand-in, in one database file, with the
// migrations that build them.
#pragma once

#include <span>

#include "services/common/SqliteDatabase.h"

namespace vn::server::backend {

inline constexpr std::string_view kDatabaseFileName = "backend.sqlite";

std::span<const Migration> migrations();

}  // namespace vn::server::backend
