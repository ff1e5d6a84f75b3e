// The server's log: plain lines on stderr, never stdout, because stdout carries the
// `listening` line and, inside the game, the automation answers. Tokens and passwords are
// never passed to it.
#pragma once

#include <spdlog/logger.h>

namespace vn::server {

spdlog::logger& serverLog();

}  // namespace vn::server
