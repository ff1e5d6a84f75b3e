// Operator commands of the wallet service, run as `vornelle-server tournament ...` and
// `vornelle-server withdrawals ...` against the server's data directory.
#pragma once

#include <filesystem>
#include <span>

#include "services/common/SqliteDatabase.h"

namespace vn::server::wallet {

// True when argv[1] names one of these commands.
bool isOperatorCommand(int argc, char** argv);
// Runs it and returns the exit code; output on stdout, errors on stderr.
int runOperatorCommand(int argc, char** argv, const std::filesystem::path& defaultDataDir,
                       std::span<const Migration> migrations);

}  // namespace vn::server::wallet
