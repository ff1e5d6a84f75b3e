/*
 * Starts the built programs as child processes and turns their line output into values a test can
 * check. ServerProgram reads until the server names its port, while GameProgram writes one command
 * and takes the next line as its answer. Until, WaitFor and Quit are all built on Send, so they
 * share its time limit and its form of error.
 */
#include "tests/support/Programs.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace vn::test {

// VN_BINARY_DIR must be defined by the build; the rest of the path mirrors the layout of the build
// tree.
std::string GameBinary() { return std::string(VN_BINARY_DIR) + "/src/app/vornelle"; }
std::string SimBinary() { return std::string(VN_BINARY_DIR) + "/src/app/vornelle-sim"; }
std::string ServerBinary() { return std::string(VN_BINARY_DIR) + "/services/vornelle-server"; }

ServerProgram::ServerProgram(const std::filesystem::path& dataDir, std::uint16_t port,
                             std::vector<std::string> extra) {
  std::vector<std::string> args{"--listen", "127.0.0.1:" + std::to_string(port), "--data-dir",
                                dataDir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  process_ = std::make_unique<Process>(ServerBinary(), args);
  const std::string prefix = "listening 127.0.0.1:";
  // The first line of standard output names the port.
  for (int lines = 0; lines < 20; ++lines) {
    auto line = process_->ReadLine(std::chrono::seconds(30));
    if (!line) return;
    if (line->starts_with(prefix)) {
      port_ = static_cast<std::uint16_t>(std::atoi(line->c_str() + prefix.size()));
      return;
    }
  }
}

GameProgram::GameProgram(const std::filesystem::path& profileDir, std::vector<std::string> extra) {
  std::vector<std::string> args{"--headless", "--automation", "--virtual-time", "--profile-dir",
                                profileDir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  // Does not wait for the game to be ready; the first Send does so by waiting for its answer.
  process_ = std::make_unique<Process>(GameBinary(), args);
}

nlohmann::json GameProgram::Send(const std::string& command) {
  process_->WriteLine(command);
  // Answers carry no mark of their command and are matched by order alone, so each command must
  // produce exactly one line.
  auto line = process_->ReadLine(std::chrono::seconds(60));
  if (!line) return {{"ok", false}, {"error", "no answer to " + command}};
  try {
    return nlohmann::json::parse(*line);
  } catch (const nlohmann::json::exception&) {
    return {{"ok", false}, {"error", "not an answer: " + *line}};
  }
}

bool GameProgram::Until(const std::string& condition, double seconds) {
  std::ostringstream command;
  command << "until " << condition << " " << seconds;
  const nlohmann::json answer = Send(command.str());
  // An answer without "ok" counts as false, so a condition is never taken as met by default.
  return answer.value("ok", false);
}

bool GameProgram::WaitFor(const std::string& condition, std::chrono::seconds realBound) {
  const auto deadline = std::chrono::steady_clock::now() + realBound;
  // The condition is asked at least once, even with a bound of zero. The bound is checked between
  // rounds only, so the last Send may run past it.
  do {
    const nlohmann::json answer = Send("until " + condition + " 600");
    if (answer.value("ok", false)) return true;
    // Only a timeout is worth another round; a refused command or a quit game is not.
    if (answer.value("error", "").rfind("timed out", 0) != 0) return false;
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

int GameProgram::Quit() {
  // The answer is dropped, as the exit status is what counts. Wait gives -1 if the game is still
  // running after its default timeout.
  Send("quit");
  return process_->Wait();
}

}  // namespace vn::test
