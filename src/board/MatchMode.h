#pragma once
// The menu's match mode as the rules core knows it. The only place the two enumerations meet.
#include <optional>

#include "board/rules/Mode.h"
#include "foundation/Enums.h"

namespace vn {

// None for a value outside the three modes (a corrupted set-up); the caller logs and refuses.
constexpr std::optional<rules::GameMode> RulesModeOf(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Classic:
      return rules::GameMode::Classic;
    case MyGameMode::Master:
      return rules::GameMode::Master;
    case MyGameMode::Quick:
      return rules::GameMode::Quick;
  }
  return std::nullopt;
}

}  // namespace vn
