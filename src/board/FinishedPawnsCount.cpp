/*
 * Recounts a position's finished pawns on every update and brings the badge, its number and the
 * banner into line with the result.
 */
#include "board/FinishedPawnsCount.h"

#include <string>

#include "board/TableBanner.h"

namespace vn {

int FinishedPawnsCount::finished() const {
  int n = 0;
  for (const auto& handle : pawns) {
    const LudoPawnController* p = handle.get();
    if (p && !p->travelling() && p->currentPosition() == rules::kPathLength - 1) ++n;
  }
  return n;
}

// Takes the present count as the baseline first, so pawns already home at the start are not
// announced.
void FinishedPawnsCount::Start() {
  shown_ = finished();
  Update();
}

void FinishedPawnsCount::Update() {
  const int n = finished();
  // Only a rise is announced; a fall just lowers the number.
  if (n > shown_)
    if (TableBanner* b = TableBanner::Find()) b->Show(banner::kPawnHome);  // the pawn plays its own sound
  shown_ = n;
  if (GameObject* b = badge.get(); b && b->activeSelf() != (n > 0)) b->SetActive(n > 0);
  if (Text* t = count.get()) {
    const std::string text = std::to_string(n);
    if (t->text != text) t->text = text;
  }
}

}  // namespace vn
