#pragma once
// The tables count missed turns with the rule the server's referee counts them by.
#include "board/rules/MissedTurns.h"

namespace vn {
using rules::kMaxChances;
using rules::MissedTurn;
using rules::RecordMissedTurn;
}  // namespace vn
