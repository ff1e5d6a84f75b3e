#pragma once
// All-bot matches on the rules core, spread over threads: each match draws a fresh bot
// script from the seed and its own index, so the same seed plays the same matches, in the
// same trace, whatever the thread count.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "board/rules/BotMatch.h"

namespace vn::sim {

inline constexpr int kMaxThreads = 256;
inline constexpr std::int64_t kMaxMatches = 1'000'000'000;
// The turn time a bot script's pauses are drawn for.
inline constexpr float kPlayerTime = 20.0f;

struct SimOptions {
  rules::GameMode mode = rules::GameMode::Classic;
  int seats = 4;
  std::uint64_t seed = 1;
  std::int64_t matches = 1;
  // The index of the first match played, so that one match of a long run can be replayed.
  std::int64_t firstMatch = 0;
  int threads = 1;
};

struct SimSummary {
  std::int64_t matches = 0;
  std::int64_t rolls = 0;
  std::int64_t moves = 0;
  std::int64_t frozen = 0;
  std::int64_t walledIn = 0;
  std::int64_t stalled = 0;
  double seconds = 0;
  // places[seat][k]: matches in which the seat took place k + 1.
  std::array<std::array<std::int64_t, rules::kMaxSeats>, rules::kMaxSeats> places{};
  std::uint64_t fingerprint = 0;
};

// The bot script text of match `index`.
std::string botScriptForMatch(std::uint64_t seed, std::int64_t index);

// Plays every match; with `trace` set, writes its JSON lines there in match order.
SimSummary runSimulation(const SimOptions& options, std::ostream* trace = nullptr);

std::string summaryJson(const SimOptions& options, const SimSummary& summary);

}  // namespace vn::sim
