#include "board/sim/Simulator.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

namespace vn::sim {
namespace {

using rules::Board;
using rules::PawnId;
using rules::PawnList;

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A small seeded source of its own, so a script depends on nothing but seed and index.
class MatchRandom : public rules::ScriptRandom {
 public:
  MatchRandom(std::uint64_t seed, std::int64_t index) : state_(seed) {
    state_ ^= splitmix64(state_) + static_cast<std::uint64_t>(index) * 0xD1B54A32D192ED03ull;
  }
  int range(int low, int highExclusive) override {
    const std::uint64_t span = static_cast<std::uint64_t>(highExclusive - low);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x = splitmix64(state_);
    while (x >= limit) x = splitmix64(state_);
    return low + static_cast<int>(x % span);
  }
  float range(float low, float highInclusive) override {
    const double u = static_cast<double>(splitmix64(state_) >> 40) / double((1u << 24) - 1);
    return static_cast<float>(low + (highInclusive - low) * u);
  }

 private:
  std::uint64_t state_;
};

// A running hash of what every roll did and the positions it left, one word at a time.
class Fingerprint {
 public:
  void add(std::uint64_t v) {
    hash_ = (hash_ ^ v) * 0x100000001B3ull;
    hash_ ^= hash_ >> 29;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// For each seat count, every pawn's weight (seat * 4 + pawn): powers of 59 (mod 2^64), the
// first pawn highest; pawns of absent seats weigh nothing.
constexpr auto kPositionWeights = [] {
  std::array<std::array<std::uint64_t, PawnList::kCapacity>, rules::kMaxSeats + 1> w{};
  for (int seats = rules::kMinSeats; seats <= rules::kMaxSeats; ++seats) {
    std::uint64_t p = 1;
    for (int k = seats * rules::kPawnsPerSeat - 1; k >= 0; --k) {
      w[seats][k] = p;
      p *= 59;
    }
  }
  return w;
}();

// Every pawn's path index as one base-59 number, first pawn most significant: a sum of each
// seat's share. A roll moves only the pawns of the seat that rolled and of the seats it
// captured from, so only their shares are counted again; the value is the same as packing
// the whole board again.
class PositionPacker {
 public:
  explicit PositionPacker(int seatCount) : weights_(kPositionWeights[seatCount]) {
    // Every pawn in base to start with: a packed value of nothing.
    for (int s = 0; s < rules::kMaxSeats; ++s) {
      for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
        share_[s] -= weights_[s * rules::kPawnsPerSeat + i];
      }
    }
  }

  std::uint64_t pack(const rules::RollRecord& roll, const Board& board) {
    if (roll.moved) {
      recount(roll.seat, board);
      for (PawnId p : roll.captured) recount(p.seat, board);
    }
    return total_;
  }

 private:
  using SeatPawns = std::array<rules::Pawn, rules::kPawnsPerSeat>;

  // The total changes by the seat's change of share (wrapping, as the sum does).
  void recount(int s, const Board& board) {
    const std::uint64_t share = shareOf(s, board.seat(s).pawns);
    total_ += share - share_[s];
    share_[s] = share;
  }

  // The seat's share less the weights of its pawns: a pawn counts its path index plus one,
  // and the plus one is the same in every share of the seat, so changes cancel it out.
  std::uint64_t shareOf(int s, const SeatPawns& pawns) const {
    std::uint64_t v = 0;
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      v += static_cast<std::uint64_t>(static_cast<std::int64_t>(pawns[i].currentPosition)) *
           weights_[s * rules::kPawnsPerSeat + i];
    }
    return v;
  }

  const std::array<std::uint64_t, PawnList::kCapacity>& weights_;
  std::array<std::uint64_t, rules::kMaxSeats> share_{};
  std::uint64_t total_ = 0;
};

// For each set of movable pawns, what appending their numbers (pawn i as i + 1) as base-5
// digits, first pawn first, does to a number: multiply by `factor`, add `value`.
struct MovableDigits {
  std::uint64_t factor = 1;
  std::uint64_t value = 0;
};
constexpr auto kMovableDigits = [] {
  std::array<MovableDigits, 1u << rules::kPawnsPerSeat> table{};
  for (unsigned bits = 0; bits < table.size(); ++bits) {
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      if ((bits >> i & 1u) == 0) continue;
      table[bits].factor *= 5;
      table[bits].value = table[bits].value * 5 + static_cast<std::uint64_t>(i + 1);
    }
  }
  return table;
}();

std::string_view matchEndName(rules::MatchEnd end) {
  switch (end) {
    case rules::MatchEnd::OneSeatLeft:
      return "oneSeatLeft";
    case rules::MatchEnd::Frozen:
      return "frozen";
    case rules::MatchEnd::WalledIn:
      return "walledIn";
    case rules::MatchEnd::Stalled:
      return "stalled";
  }
  return "oneSeatLeft";
}

nlohmann::ordered_json pawnPair(PawnId p) {
  return nlohmann::ordered_json::array({p.seat, p.pawn});
}

class MatchRecorder : public rules::MatchObserver {
 public:
  MatchRecorder(std::int64_t index, int seatCount, bool tracing)
      : index_(index), tracing_(tracing), positions_(seatCount) {}

  void onRoll(const rules::RollRecord& r, const Board& board) override {
    std::uint64_t flags = static_cast<std::uint64_t>(r.seat) | std::uint64_t(r.roll) << 4 |
                          std::uint64_t(r.moved) << 8 | std::uint64_t(r.move.pawn) << 9 |
                          std::uint64_t(r.finished) << 12 | std::uint64_t(r.again) << 13 |
                          std::uint64_t(r.captured.size()) << 14;
    // The movable pawns as base-5 digits, first pawn most significant, in one step.
    const MovableDigits& digits = kMovableDigits[r.movable.bits()];
    fingerprint_.add(flags * digits.factor + digits.value);
    fingerprint_.add(positions_.pack(r, board));
    if (tracing_) writeRoll(r, board);
  }

  void writeHeader(const Board& board, rules::GameMode mode, const std::string& script) {
    if (!tracing_) return;
    nlohmann::ordered_json j;
    j["match"] = index_;
    j["mode"] = std::string(rules::gameModeName(mode));
    j["seats"] = board.seatCount();
    j["script"] = script;
    j["paths"] = nlohmann::ordered_json::array();
    for (int s = 0; s < board.seatCount(); ++s) {
      nlohmann::ordered_json path = nlohmann::ordered_json::array();
      for (rules::CellId c : board.path(s)) path.push_back(c);
      j["paths"].push_back(path);
    }
    // Only protected cells some seat's pawns can stand on: a two-seat board leaves the home
    // columns of the empty positions out.
    std::array<bool, rules::kCellCount> onPath{};
    for (int s = 0; s < board.seatCount(); ++s) {
      for (rules::CellId c : board.path(s)) onPath[c] = true;
    }
    j["protected"] = nlohmann::ordered_json::array();
    for (int c = 0; c < rules::kCellCount; ++c) {
      if (onPath[c] && board.cell(static_cast<rules::CellId>(c)).isProtectedPlace) {
        j["protected"].push_back(c);
      }
    }
    line(j);
  }

  void writeEnd(const rules::MatchOutcome& out) {
    fingerprint_.add(static_cast<std::uint64_t>(out.end));
    for (int i = 0; i < out.placeCount; ++i)
      fingerprint_.add(static_cast<std::uint64_t>(out.places[i]));
    if (!tracing_) return;
    nlohmann::ordered_json j;
    j["match"] = index_;
    j["places"] = nlohmann::ordered_json::array();
    for (int i = 0; i < out.placeCount; ++i) j["places"].push_back(out.places[i]);
    j["end"] = std::string(matchEndName(out.end));
    // A walled-in board is not frozen: pawns behind the walls may still move, only nobody
    // can get home.
    if (out.end == rules::MatchEnd::Frozen) j["frozen"] = true;
    if (out.end == rules::MatchEnd::WalledIn) j["walledIn"] = true;
    if (out.end == rules::MatchEnd::Stalled) j["stalled"] = true;
    line(j);
  }

  std::uint64_t fingerprint() const { return fingerprint_.value(); }
  std::string takeTrace() { return std::move(trace_); }

 private:
  void writeRoll(const rules::RollRecord& r, const Board& board) {
    using J = nlohmann::ordered_json;
    J j;
    j["match"] = index_;
    j["seat"] = r.seat;
    j["roll"] = r.roll;
    j["movable"] = J::array();
    for (PawnId p : r.movable) j["movable"].push_back(p.pawn);
    j["move"] = r.moved ? J(r.move.pawn) : J(nullptr);
    j["captured"] = J::array();
    for (PawnId p : r.captured) j["captured"].push_back(pawnPair(p));
    j["finished"] = r.finished;
    j["again"] = r.again;
    J pos = J::array(), pairs = J::array(), canEnterHome = J::array(), cells = J::object();
    for (int s = 0; s < board.seatCount(); ++s) {
      J seatPos = J::array();
      for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
        const rules::Pawn& p = board.pawn(rules::pawnId(s, i));
        seatPos.push_back(p.currentPosition);
        if (p.inPair() && p.mainInJoint) pairs.push_back(J::array({s, i, p.pawnInJoint}));
      }
      pos.push_back(seatPos);
      canEnterHome.push_back(board.seat(s).canEnterHome);
    }
    for (int c = 0; c < rules::kCellCount; ++c) {
      const rules::PawnList& list = board.cell(static_cast<rules::CellId>(c)).pawns;
      if (list.empty()) continue;
      J entries = J::array();
      for (PawnId p : list) entries.push_back(pawnPair(p));
      cells[std::to_string(c)] = entries;
    }
    j["pos"] = pos;
    j["cells"] = cells;
    j["pairs"] = pairs;
    j["canEnterHome"] = canEnterHome;
    line(j);
  }

  void line(const nlohmann::ordered_json& j) {
    trace_ += j.dump();
    trace_ += '\n';
  }

  std::int64_t index_;
  bool tracing_;
  PositionPacker positions_;
  Fingerprint fingerprint_;
  std::string trace_;
};

struct MatchReport {
  rules::MatchOutcome outcome;
  std::uint64_t fingerprint = 0;
  std::string trace;
};

rules::BotScript botScriptOf(std::uint64_t seed, std::int64_t index) {
  MatchRandom random(seed, index);
  return rules::generateBotScript(random, kPlayerTime);
}

MatchReport playMatch(const SimOptions& options, std::int64_t index, bool tracing) {
  rules::MatchSetup setup;
  setup.mode = options.mode;
  setup.seats = options.seats;
  setup.script = botScriptOf(options.seed, index);
  MatchRecorder recorder(index, options.seats, tracing);
  if (tracing) {
    recorder.writeHeader(Board(options.mode, options.seats), options.mode,
                         rules::botScriptText(setup.script));
  }
  MatchReport report;
  report.outcome = rules::playBotMatch(setup, &recorder);
  recorder.writeEnd(report.outcome);
  report.fingerprint = recorder.fingerprint();
  report.trace = recorder.takeTrace();
  return report;
}

}  // namespace

std::string botScriptForMatch(std::uint64_t seed, std::int64_t index) {
  return rules::botScriptText(botScriptOf(seed, index));
}

SimSummary runSimulation(const SimOptions& options, std::ostream* trace) {
  const auto start = std::chrono::steady_clock::now();
  const bool tracing = trace != nullptr;
  const int threads = std::clamp(options.threads, 1, kMaxThreads);
  // Matches are played a chunk at a time so that traces leave in match order while
  // memory stays bounded.
  const std::int64_t chunk = tracing ? 64 : 4096;
  SimSummary summary;
  Fingerprint all;
  std::vector<MatchReport> reports;
  for (std::int64_t first = 0; first < options.matches; first += chunk) {
    const std::int64_t count = std::min(chunk, options.matches - first);
    reports.assign(static_cast<size_t>(count), {});
    std::atomic<std::int64_t> next{0};
    auto work = [&] {
      for (std::int64_t i = next++; i < count; i = next++) {
        reports[static_cast<size_t>(i)] =
            playMatch(options, options.firstMatch + first + i, tracing);
      }
    };
    {
      std::vector<std::jthread> pool;
      for (int t = 1; t < threads && t < count; ++t) pool.emplace_back(work);
      work();
    }
    for (const MatchReport& r : reports) {
      ++summary.matches;
      summary.rolls += r.outcome.rolls;
      summary.moves += r.outcome.moves;
      summary.frozen += r.outcome.end == rules::MatchEnd::Frozen ? 1 : 0;
      summary.walledIn += r.outcome.end == rules::MatchEnd::WalledIn ? 1 : 0;
      summary.stalled += r.outcome.end == rules::MatchEnd::Stalled ? 1 : 0;
      for (int k = 0; k < r.outcome.placeCount; ++k) ++summary.places[r.outcome.places[k]][k];
      all.add(r.fingerprint);
      if (tracing) *trace << r.trace;
    }
  }
  summary.fingerprint = all.value();
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return summary;
}

std::string summaryJson(const SimOptions& options, const SimSummary& s) {
  nlohmann::ordered_json j;
  j["mode"] = std::string(rules::gameModeName(options.mode));
  j["seats"] = options.seats;
  j["seed"] = options.seed;
  j["threads"] = options.threads;
  j["matches"] = s.matches;
  j["rolls"] = s.rolls;
  j["moves"] = s.moves;
  j["seconds"] = s.seconds;
  j["matchesPerSecond"] = s.seconds > 0 ? static_cast<double>(s.matches) / s.seconds : 0.0;
  nlohmann::ordered_json places = nlohmann::ordered_json::array();
  for (int seat = 0; seat < options.seats; ++seat) {
    nlohmann::ordered_json row = nlohmann::ordered_json::array();
    for (int k = 0; k < options.seats; ++k) row.push_back(s.places[seat][k]);
    places.push_back(row);
  }
  j["places"] = places;
  j["frozen"] = s.frozen;
  j["walledIn"] = s.walledIn;
  j["stalled"] = s.stalled;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(s.fingerprint));
  j["fingerprint"] = hex;
  return j.dump();
}

}  // namespace vn::sim
