#pragma once
// The match state as automation's `gm` command shows it: every field the game reads, with
// references given as whether their object is still there.

#include <nlohmann/json.hpp>

#include "foundation/GameManager.h"

namespace vn {

nlohmann::json ToJson(const GameManager& gm);

}  // namespace vn
