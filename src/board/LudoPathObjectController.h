#pragma once
// A board cell as a scene object: where a single pawn stands, and a view of the rules core's
// cell (the pawns standing there in arrival order, and whether it is protected).
#include "board/rules/Board.h"
#include "platform/engine/GameObject.h"

namespace vn {

class LudoPathObjectController : public Component {
 public:
  rules::CellId cellId = 0;
  bool isProtectedPlace = false;

  // The board whose cell this object shows; set by the board controller.
  void Bind(const rules::Board* board) { board_ = board; }
  // The pawns standing here, in arrival order (empty before the board is set up).
  std::span<const rules::PawnId> pawns() const;
  Vec2 position() const { return rectTransform().anchoredPosition; }

 private:
  const rules::Board* board_ = nullptr;
};

}  // namespace vn
