#pragma once
// The debug log: plain lines at two levels to stderr and a log file, with the last lines
// kept in memory so automation and tests can read them. Never given tokens or passwords.

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vn {

class Debug {
 public:
  static void Log(std::string_view line);
  static void LogError(std::string_view line);

  // Where lines go besides the ring buffer. An empty path closes the file.
  static void SetLogFile(const std::string& path);
  static void SetStderr(bool on);
  // The last `n` lines, oldest first; error lines start with "ERROR ".
  static std::vector<std::string> Last(size_t n);
  static void Clear();

  static constexpr size_t kRingLines = 2000;
};

}  // namespace vn
