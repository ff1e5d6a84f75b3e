/*
 * Places the pawns sharing one cell in a centred row and gives them one common scale. They are
 * first put in drawing order, then spread over a fixed row width, so more pawns stand closer
 * together. An empty list gives a layout with count 0.
 */
#include "board/rules/PawnLayout.h"

namespace vn::rules {

float sharedCellScale(int n, PawnTable table) {
  if (table == PawnTable::Offline) {
    switch (n) {
      case 1:
        return 1.0f;
      case 2:
        return 0.95f;
      case 3:
        return 0.85f;
      case 4:
        return 0.75f;
      default:
        break;
    }
  }
  // Three pawns get 0.9 here, against 0.85 on the Offline table.
  return 1.05f - 0.05f * static_cast<float>(n);
}

SharedCellLayout layOutSharedCell(std::span<const PawnId> pawns, Vec2 cellPos, int localSeat,
                                  PawnTable table) {
  SharedCellLayout layout;
  const int n = static_cast<int>(pawns.size());
  if (n == 0) return layout;
  PawnList order;
  for (PawnId p : pawns) {
    if (p.seat == localSeat) {
      order.push_back(p);
    } else {
      order.push_front(p);
    }
  }
  const float spacing = kSharedRowWidth / static_cast<float>(n);
  // With two pawns the spacing is 10 and first is -5, so they stand 5 left and 5 right of the
  // centre.
  const float first = spacing / 2 - spacing * static_cast<float>(n) / 2;
  const float scale = sharedCellScale(n, table);
  for (int i = 0; i < n; ++i) {
    layout.placements[i] = {
        order[i], {cellPos.x + first + spacing * static_cast<float>(i), cellPos.y}, scale};
  }
  layout.count = n;
  return layout;
}

}  // namespace vn::rules
