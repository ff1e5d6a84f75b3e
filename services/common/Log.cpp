#include "services/common/Log.h"

#include <spdlog/sinks/stdout_sinks.h>

#include <memory>

namespace vn::server {

spdlog::logger& serverLog() {
  // Created once, thread-safely; only its sink's own lock is shared afterwards.
  static const std::shared_ptr<spdlog::logger> logger = [] {
    auto l = std::make_shared<spdlog::logger>("server",
                                              std::make_shared<spdlog::sinks::stderr_sink_mt>());
    l->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [server] [%l] %v");
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

}  // namespace vn::server
