// The server's tables in PostgreSQL: the same migration numbers as the SQLite list, each
// written in PostgreSQL's own types (64-bit integers for money and times, case-folded
// unique indexes where SQLite compares without case).
#pragma once

#include <span>

#include "services/common/SqliteDatabase.h"

namespace vn::server {

std::span<const Migration> serverPostgresMigrations();

}  // namespace vn::server
