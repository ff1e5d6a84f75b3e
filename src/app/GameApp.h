#pragma once
// The game program: options from the command line, the world and its main loop, the window
// or headless mode, the automation driver, and the embedded services.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vn {

struct AppOptions {
  std::string server;      // ws://HOST:PORT of a running server; empty: start the embedded one
  std::string profileDir;  // device preferences and credentials; empty: the user's data dir
  std::optional<uint64_t> seed;
  bool headless = false;
  bool noNetwork = false;  // the device reports no network
  bool virtualTime = false;
  float timeScale = 1;
  bool automation = false;
  bool gallery = false;
  bool software = false;
  std::string scene = "LoginSplash";
  int seats = 4;
  std::string mode = "Classic";
  std::string config;  // deployment settings file
  std::vector<std::string> settings;  // KEY=VALUE overrides of deployment settings
  int width = 540, height = 960;
};

// Parses the command line; on a bad line prints the reason and answers the exit code.
std::optional<int> ParseOptions(int argc, char** argv, AppOptions& options);

int RunGame(const AppOptions& options);

}  // namespace vn
