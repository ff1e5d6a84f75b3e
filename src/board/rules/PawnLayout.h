#pragma once
// Where the pawns that share one cell stand and how large they are drawn: a row centred on
// the cell, the local player's pawns last (right and on top), smaller as the row grows.
#include <array>
#include <span>

#include "board/rules/Board.h"

namespace vn::rules {

enum class PawnTable : std::uint8_t { Online, Offline };

inline constexpr float kSharedRowWidth = 20.0f;

struct PawnPlacement {
  PawnId pawn{};
  Vec2 position{};  // board units
  float scale = 1;  // times the pawn's own scale
};

struct SharedCellLayout {
  std::array<PawnPlacement, PawnList::kCapacity> placements{};  // in drawing order
  int count = 0;
};

// Scale of n pawns sharing a cell; the pass-and-play table shrinks three and four more.
float sharedCellScale(int n, PawnTable table);

// Lays out `pawns` (a cell's list, in arrival order) standing on a cell at `cellPos`;
// `localSeat`'s pawns are drawn last.
SharedCellLayout layOutSharedCell(std::span<const PawnId> pawns, Vec2 cellPos, int localSeat,
                                  PawnTable table);

}  // namespace vn::rules
