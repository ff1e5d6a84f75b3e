#pragma once
// A small badge on a position's home triangle that counts its finished pawns, so a pile of
// pawns on the finishing cell can be read at a glance ("3"); a pawn that arrives there is
// announced on the table's banner.
#include <array>

#include "board/LudoPawnController.h"
#include "board/rules/BoardLayout.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace vn {

class FinishedPawnsCount : public Component {
 public:
  std::array<Handle<LudoPawnController>, rules::kPawnsPerSeat> pawns{};
  Handle<GameObject> badge;
  Handle<Text> count;

  void Start() override;
  void Update() override;
  // Pawns that stand on their finishing cell (a pawn still hopping there is not counted).
  int finished() const;

 private:
  int shown_ = 0;
};

}  // namespace vn
