// The one ordered list of schema migrations of the server's database file. Every service
// that keeps tables there adds its statements here under the next number.
#pragma once

#include <span>

#include "services/common/SqliteDatabase.h"

namespace vn::server {

std::span<const Migration> serverMigrations();

}  // namespace vn::server
