#pragma once
// The match mode as the rules see it; the values are the ones that travel in room keys.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vn::rules {

enum class GameMode : std::int32_t { Classic = 0, Master = 1, Quick = 2 };

constexpr std::string_view gameModeName(GameMode mode) {
  switch (mode) {
    case GameMode::Classic:
      return "Classic";
    case GameMode::Master:
      return "Master";
    case GameMode::Quick:
      return "Quick";
  }
  return "Classic";
}

constexpr std::optional<GameMode> gameModeFromName(std::string_view name) {
  if (name == "Classic") return GameMode::Classic;
  if (name == "Master") return GameMode::Master;
  if (name == "Quick") return GameMode::Quick;
  return std::nullopt;
}

// Pairs of one seat's pawns exist only in Master.
constexpr bool pairsAllowed(GameMode mode) { return mode == GameMode::Master; }

// Master and Quick lock the home column until the seat has captured once.
constexpr bool needToKillOpponentToEnterHome(GameMode mode) { return mode != GameMode::Classic; }

// Quick ends a seat's race with its first pawn home; the other modes need all four.
constexpr int pawnsNeededToFinish(GameMode mode) { return mode == GameMode::Quick ? 1 : 4; }

}  // namespace vn::rules
