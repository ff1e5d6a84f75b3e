#pragma once
// The bot script a room shares: 100 dice values and 100 pauses, so that every device plays
// every bot seat alike.
#include <array>
#include <string>
#include <string_view>

#include "board/rules/Parsed.h"

namespace vn::rules {

inline constexpr int kBotScriptLength = 100;
// The longest script text read; a generated one is well under 1 KB.
inline constexpr size_t kMaxBotScriptChars = 4096;
// A pause longer than this is refused: a bot would hold the table for minutes.
inline constexpr float kMaxBotPauseSeconds = 60.0f;

struct BotScript {
  std::array<int, kBotScriptLength> diceValues{};
  std::array<float, kBotScriptLength> delays{};

  // Every read uses the index after the counter, wrapping at the list length (counted
  // unsigned: a counter is never below zero, and a wrong one still reads within the list).
  static int indexAfter(int botCounter) {
    return static_cast<int>((static_cast<unsigned>(botCounter) + 1u) % kBotScriptLength);
  }
  int diceValueAfter(int botCounter) const { return diceValues[indexAfter(botCounter)]; }
  float delayAfter(int botCounter) const { return delays[indexAfter(botCounter)]; }
};

// The draws a script is made of; integer ranges exclude the upper bound, float ranges
// include it (the engine's random source behaves so).
class ScriptRandom {
 public:
  virtual ~ScriptRandom() = default;
  virtual int range(int low, int highExclusive) = 0;
  virtual float range(float low, float highInclusive) = 0;
};

// 100 values 1..6, then 100 pauses between max(T/10, 1.5) and T*0.125 seconds for a turn
// time T, drawn in that order.
BotScript generateBotScript(ScriptRandom& random, float playerTime);

// "v,v,...,v;d,d,...,d", each pause in the shortest decimal form that reads back to the same
// value, so that `extractBotMoves` gives the script back exactly.
std::string botScriptText(const BotScript& script);

// The text of a freshly drawn script.
std::string generateBotMoves(ScriptRandom& random, float playerTime);

// The same script from any source of those two draws, such as the keyed stream the server
// draws a room's script from, so that every verifier recomputes it with this one function.
template <class Draws>
std::string generateBotMovesFrom(Draws& draws, float playerTime) {
  struct Adapter final : ScriptRandom {
    explicit Adapter(Draws& d) : draws(d) {}
    int range(int low, int highExclusive) override { return draws.range(low, highExclusive); }
    float range(float low, float highInclusive) override {
      return draws.range(low, highInclusive);
    }
    Draws& draws;
  } adapter(draws);
  return generateBotMoves(adapter, playerTime);
}

// Reads a script strictly: exactly 100 values 1..6 and 100 pauses, plain decimal numbers
// only. A malformed script is refused as a whole.
Parsed<BotScript> extractBotMoves(std::string_view data);

}  // namespace vn::rules
