#pragma once
// What kind of match is played: seats and privacy, rules mode, and stake currency. The names
// are part of the matchmaking key, so `ToString` gives them exactly.

#include <cstdint>
#include <string_view>

namespace vn {

enum class MyGameType : int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2, Tournament = 3 };
enum class MyGameMode : int32_t { Classic = 0, Master = 1, Quick = 2 };
enum class MyGamePlayWith : int32_t { Coin = 0, Cash = 1 };

constexpr std::string_view ToString(MyGameType type) {
  switch (type) {
    case MyGameType::TwoPlayer:
      return "TwoPlayer";
    case MyGameType::FourPlayer:
      return "FourPlayer";
    case MyGameType::Private:
      return "Private";
    case MyGameType::Tournament:
      return "Tournament";
  }
  return "";
}

constexpr std::string_view ToString(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Classic:
      return "Classic";
    case MyGameMode::Master:
      return "Master";
    case MyGameMode::Quick:
      return "Quick";
  }
  return "";
}

constexpr std::string_view ToString(MyGamePlayWith playWith) {
  switch (playWith) {
    case MyGamePlayWith::Coin:
      return "Coin";
    case MyGamePlayWith::Cash:
      return "Cash";
  }
  return "";
}

}  // namespace vn
