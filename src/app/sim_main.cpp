// vornelle-sim: plays all-bot matches on the rules core and prints a JSON summary with a
// fingerprint of the run; --trace writes every roll as a JSON line.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "board/sim/Simulator.h"

int main(int argc, char** argv) {
  CLI::App app{"All-bot matches on the rules core"};
  std::string mode = "Classic";
  std::string tracePath;
  vn::sim::SimOptions options;
  app.add_option("--mode", mode, "Classic, Master or Quick")
      ->required()
      ->check(CLI::IsMember({"Classic", "Master", "Quick"}));
  app.add_option("--seats", options.seats, "2 or 4")->required()->check(CLI::IsMember({2, 4}));
  app.add_option("--seed", options.seed, "seed of every bot script")->required();
  app.add_option("--matches", options.matches, "matches to play")
      ->required()
      ->check(CLI::Range(std::int64_t{1}, vn::sim::kMaxMatches));
  app.add_option("--first-match", options.firstMatch, "index of the first match played")
      ->check(CLI::Range(std::int64_t{0}, vn::sim::kMaxMatches));
  app.add_option("--threads", options.threads, "worker threads")
      ->check(CLI::Range(1, vn::sim::kMaxThreads));
  app.add_option("--trace", tracePath, "write JSON lines of every roll to this file");
  CLI11_PARSE(app, argc, argv);
  options.mode = *vn::rules::gameModeFromName(mode);

  std::ofstream trace;
  if (!tracePath.empty()) {
    trace.open(tracePath, std::ios::binary | std::ios::trunc);
    if (!trace) {
      std::cerr << "cannot write trace file " << tracePath << "\n";
      return 1;
    }
  }
  const vn::sim::SimSummary summary =
      vn::sim::runSimulation(options, tracePath.empty() ? nullptr : &trace);
  if (!tracePath.empty()) {
    trace.close();
    if (!trace) {
      std::cerr << "writing trace file " << tracePath << " failed\n";
      return 1;
    }
  }
  std::cout << vn::sim::summaryJson(options, summary) << "\n";
  return 0;
}
