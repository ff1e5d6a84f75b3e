// vornelle-sim: plays all-bot matches on the rules core and prints a JSON summary with a
// fingerprint of the run; --trace writes every roll as a JSON line. --verify FILE checks a
// match record of server dice instead and exits non-zero when any roll fails.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "board/sim/MatchVerifier.h"
#include "board/sim/Simulator.h"

namespace {

// Answers the process exit code: 2 when the file can't be opened or parsed, 1 when verification
// finds a bad roll, 0 when it passes. Errors go to stderr, so stdout carries only the verification
// summary.
int verifyFile(const std::string& path) {
  namespace dice = vn::protocol::dice;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read match record " << path << "\n";
    return 2;
  }
  // The buffer holds one byte more than the longest legal record. A file that is too long
  // therefore reaches the parser over the limit, instead of being cut to a length that might pass.
  // The resize to gcount() then drops the unread tail of a shorter file.
  std::string text(dice::kRecordCharsMax + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto parsed = dice::parseMatchRecord(text);
  // The parser answers a variant: a string is the reason for refusal, otherwise it holds the
  // record.
  if (auto* why = std::get_if<std::string>(&parsed)) {
    std::cerr << "bad match record: " << *why << "\n";
    return 2;
  }
  const auto verification = vn::sim::verifyMatch(std::get<dice::MatchRecord>(parsed));
  std::cout << verification.summary() << "\n";
  return verification.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"All-bot matches on the rules core"};
  std::string mode = "Classic";
  std::string tracePath;
  std::string verifyPath;
  vn::sim::SimOptions options;
  auto* verify =
      app.add_option("--verify", verifyPath, "check every roll of a match record and exit");
  auto* modeOption = app.add_option("--mode", mode, "Classic, Master or Quick")
                         ->check(CLI::IsMember({"Classic", "Master", "Quick"}));
  auto* seats =
      app.add_option("--seats", options.seats, "2 or 4")->check(CLI::IsMember({2, 4}));
  auto* seed = app.add_option("--seed", options.seed, "seed of every bot script");
  auto* matches = app.add_option("--matches", options.matches, "matches to play")
                      ->check(CLI::Range(std::int64_t{1}, vn::sim::kMaxMatches));
  app.add_option("--first-match", options.firstMatch, "index of the first match played")
      ->check(CLI::Range(std::int64_t{0}, vn::sim::kMaxMatches));
  app.add_option("--threads", options.threads, "worker threads")
      ->check(CLI::Range(1, vn::sim::kMaxThreads));
  app.add_option("--trace", tracePath, "write JSON lines of every roll to this file");
  // These four can't be marked required in CLI11, because a --verify run does without them. They
  // exclude --verify here, and the loop after parsing checks that each was given.
  for (auto* o : {modeOption, seats, seed, matches}) o->excludes(verify);
  // The macro returns from main by itself on a bad line or on --help.
  CLI11_PARSE(app, argc, argv);
  if (!verifyPath.empty()) return verifyFile(verifyPath);
  for (auto* o : {modeOption, seats, seed, matches}) {
    if (o->count() == 0) {
      std::cerr << o->get_name() << " is required\n";
      return 106;  // CLI11's code for a missing required option
    }
  }
  // Dereferenced without a test: IsMember has limited the name to three modes, and each must be
  // known to gameModeFromName.
  options.mode = *vn::rules::gameModeFromName(mode);

  // Opened before the simulation, so a bad path fails at once and not after a long run.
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
    // Closing flushes what is still buffered, so a late write error, such as a full disk, shows in
    // the stream state and ends the run with 1 before a summary is printed.
    trace.close();
    if (!trace) {
      std::cerr << "writing trace file " << tracePath << " failed\n";
      return 1;
    }
  }
  std::cout << vn::sim::summaryJson(options, summary) << "\n";
  return 0;
}
