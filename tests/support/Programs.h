#pragma once
// The real programs for end-to-end tests: a `vornelle-server` on a loopback port with its data
// in a directory, and headless `vornelle` processes (one profile directory each: one device)
// driven through automation, one JSON answer a command.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace vn::test {

std::string GameBinary();
std::string SimBinary();
std::string ServerBinary();

class ServerProgram {
 public:
  // Starts the server on 127.0.0.1 (`port` 0: an ephemeral one) with its data in `dataDir`;
  // `extra` are further flags. port() is 0 when it did not say it listens.
  explicit ServerProgram(const std::filesystem::path& dataDir, std::uint16_t port = 0,
                         std::vector<std::string> extra = {});
  std::uint16_t port() const { return port_; }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_); }
  Process& process() { return *process_; }

 private:
  std::unique_ptr<Process> process_;
  std::uint16_t port_ = 0;
};

class GameProgram {
 public:
  // A headless game on the virtual clock with automation; `extra` are further flags
  // ("--server", url). The profile directory is the device.
  GameProgram(const std::filesystem::path& profileDir, std::vector<std::string> extra = {});
  // Sends one automation command and answers its reply ({"ok":false,...} when none came).
  nlohmann::json Send(const std::string& command);
  // Sends `until CONDITION SECONDS` and answers whether it held.
  bool Until(const std::string& condition, double seconds);
  // For conditions that wait on the network: game time under --virtual-time runs far ahead
  // of real time, so `until` is sent again (600 game seconds at a time) until the condition
  // holds or `realBound` of real time has passed.
  bool WaitFor(const std::string& condition,
               std::chrono::seconds realBound = std::chrono::seconds(90));
  Process& process() { return *process_; }
  // Ends the game with "quit" and answers its exit status.
  int Quit();

 private:
  std::unique_ptr<Process> process_;
};

}  // namespace vn::test
