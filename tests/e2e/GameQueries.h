#pragma once
// What the end-to-end tests ask a headless game process through automation: a text on screen,
// whether an object shows, how often a line was logged, and playing the local seat to the
// results.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Programs.h"

namespace vn::e2e {

// Rounds of play (a roll, a move and 1.7 s of game time a device) before giving up.
inline constexpr int kMaxPlayRounds = 4000;

// The text of the Text component at `path`, or a marker saying there is none.
inline std::string Text(test::GameProgram& game, const std::string& path) {
  const nlohmann::json node = game.Send("dump " + path + " 0");
  for (const auto& c : node["node"]["components"])
    if (c.value("type", "") == "Text") return c.value("text", "");
  return "<no text at " + path + ">";
}

inline bool Active(test::GameProgram& game, const std::string& path) {
  return game.Send("dump " + path + " 0")["node"].value("activeInHierarchy", false);
}

// How many of the last 2,000 log lines hold `line`.
inline int Count(test::GameProgram& game, const std::string& line) {
  int n = 0;
  const nlohmann::json log = game.Send("log 2000");
  for (const auto& l : log["lines"])
    if (l.get<std::string>().find(line) != std::string::npos) ++n;
  return n;
}

// The local player taps the dice when it may roll and the first pawn it may move.
inline void PlayLocalSeat(test::GameProgram& game) {
  game.Send("click Canvas/Dice0");
  game.Send("advance 0.7");
  for (int i = 0; i < 4; ++i)
    if (game.Send("click Canvas/Board/Pawns/Pawn0_" + std::to_string(i))["ok"]) break;
  game.Send("advance 1");
}

// Every device plays its own seat in turn until each shows the results.
inline bool PlayToTheEnd(const std::vector<test::GameProgram*>& games) {
  for (int round = 0; round < kMaxPlayRounds; ++round) {
    bool allDone = true;
    for (test::GameProgram* g : games) {
      if (Active(*g, "Canvas/GameFinishWindow/Window")) continue;
      allDone = false;
      PlayLocalSeat(*g);
    }
    if (allDone) return true;
  }
  return false;
}

}  // namespace vn::e2e
