#pragma once
// Where the stores write their few log lines: a sink the app sets, or stderr when none is set.
// Every log call of the stores goes through StoreLog so that one place moves to Debug::Log.

#include <functional>
#include <string_view>

namespace vn::store {

using LogSink = std::function<void(std::string_view line)>;

void StoreLog(const LogSink& sink, std::string_view line);

}  // namespace vn::store
