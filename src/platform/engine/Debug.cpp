/*
 * Every line, at either level, ends up in Write, which holds one mutex while it sends the line to
 * stderr, to the log file if one is open, and to an in-memory ring. The setters and readers take
 * the same mutex, so no sink changes halfway through a line.
 */
#include "platform/engine/Debug.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace vn {
namespace {

// The log is the one piece of engine state that the embedded server's threads may also
// write to, so it is guarded.
struct LogState {
  std::mutex mutex;
  std::deque<std::string> ring;
  std::ofstream file;
  bool toStderr = true;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
  static LogState state;
  return state;
}

void Write(std::string line) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.toStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file.is_open()) {
    s.file << line << '\n';
    s.file.flush();
  }
  s.ring.push_back(std::move(line));
  while (s.ring.size() > Debug::kRingLines) s.ring.pop_front();
}

}  // namespace

void Debug::Log(std::string_view line) { Write(std::string(line)); }

void Debug::LogError(std::string_view line) { Write("ERROR " + std::string(line)); }

void Debug::SetLogFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  // Append mode keeps what the file already holds.
  if (!path.empty()) s.file.open(path, std::ios::app);
}

void Debug::SetStderr(bool on) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

std::vector<std::string> Debug::Last(size_t n) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Capped so the start iterator stays inside the ring: with 3 lines held, n = 5 returns those 3.
  const size_t count = std::min(n, s.ring.size());
  return {s.ring.end() - static_cast<std::ptrdiff_t>(count), s.ring.end()};
}

void Debug::Clear() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.ring.clear();
}

}  // namespace vn
