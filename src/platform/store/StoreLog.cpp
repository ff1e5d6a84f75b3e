/*
 * Passes a line to the sink unchanged, or prints it with a newline.
 */
#include "platform/store/StoreLog.h"

#include <cstdio>

namespace vn::store {

void StoreLog(const LogSink& sink, std::string_view line) {
  if (sink) {
    sink(line);
    return;
  }
  // The explicit length is needed because a string_view need not end in a zero byte.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace vn::store
