/*
 * Lists a cell's pawns straight from the bound board, uncopied.
 */
#include "board/LudoPathObjectController.h"

namespace vn {

std::span<const rules::PawnId> LudoPathObjectController::pawns() const {
  if (!board_) return {};
  return board_->cell(cellId).pawns.view();
}

}  // namespace vn
