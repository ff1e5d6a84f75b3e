#pragma once
// A pawn on the board: its path through the cells, its place on that path, and the hops
// that carry it there. What a move may do and what a landing does come from the rules core;
// this component starts the hops and shows the landing at the end of the last one.
#include <array>
#include <string>
#include <vector>

#include "board/LudoPathObjectController.h"
#include "board/rules/PawnLayout.h"
#include "board/rules/Rules.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Button.h"

namespace vn {

class LudoGameController;
class GameDiceController;

class LudoPawnController : public Component {
 public:
  static constexpr float kHopScale = 1.2f;
  static constexpr float kDefaultSinglePathSpeed = 0.22f;
  static constexpr float kDefaultMoveToStartPositionSpeed = 0.25f;
  // A hop lifts the pawn's picture this far (board units) at its middle and lands it with a
  // small squash.
  static constexpr float kHopLift = 8.0f;
  static constexpr float kLandingSquash = 0.12f;

  std::string killedPawnSound = "killed_pawn";
  std::string inHomeSound = "pawn_home";
  Handle<GameObject> pawnTop;
  Handle<GameObject> pawnTopMultiple;
  Handle<GameObject> dice;
  Handle<GameDiceController> diceController;
  Handle<GameObject> highlight;
  Handle<LudoGameController> ludoController;
  std::array<Handle<LudoPathObjectController>, rules::kPathLength> path{};
  float singlePathSpeed = kDefaultSinglePathSpeed;
  float MoveToStartPositionSpeed = kDefaultMoveToStartPositionSpeed;
  Vec3 initScale{1, 1, 1};
  int index = 0;
  bool myTurn = false;
  int playerIndex = 0;
  std::vector<std::string> sound{"hop0", "hop1", "hop2", "hop3"};
  Vec2 initPosition{};
  int currentAudioSource = 0;

  void Start() override;

  void setPlayerIndex(int seat) { playerIndex = seat; }
  rules::PawnId id() const { return rules::pawnId(playerIndex, index); }

  // Read from the board: the path index (-1 in base; the arrival cell while travelling),
  // whether the pawn is out of base, and its pair.
  int currentPosition() const;
  bool isOnBoard() const { return currentPosition() != rules::kBasePosition; }
  bool mainInJoint() const;
  LudoPawnController* pawnInJoint() const;

  // Placement: the hops of a move the rules core has already started.
  void GoToInitPosition(bool callEnd);
  void GoToStartPosition();
  void MoveBySteps(int steps);
  Routine MoveDelayed(int delay, Vec2 from, Vec2 to, float time, bool last, bool playSound);
  void UpdatePosition(Vec2 pos) { rectTransform().anchoredPosition = pos; }
  void resetScale() { rectTransform().localScale = initScale; }
  void RepositionPawns(int otherCount, int position);

  // Moves.
  void Highlight(bool active);
  void MakeMove();
  void MakeMovePC();
  // The last hop ended: the landing, then what the room sent while the pawn travelled.
  void MoveFinished();

  // The pawn shows the core's pair link and its single or paired picture.
  void ShowPairState();
  // Hops under way (a pawn that travels is not listed in any cell).
  bool travelling() const { return hopsRunning_ > 0; }

 protected:
  // The scale table of shared cells.
  virtual rules::PawnTable pawnTable() const { return rules::PawnTable::Online; }

 private:
  void StartMove();
  void Land();
  // The picture's lift and squash at `t` (0..1) of a hop; t = 1 is the resting look.
  void ShowHopBounce(float t);
  Vec2 CellPosition(int pathIndex) const;
  void PlaySound(const std::string& name);
  const rules::Board& board() const;

  int hopsRunning_ = 0;
  Vec2 topRest_{}, multipleRest_{};
};

// The pass-and-play pawn: three and four pawns on one cell are drawn smaller.
class OfflineLudoPawnController : public LudoPawnController {
 protected:
  rules::PawnTable pawnTable() const override { return rules::PawnTable::Offline; }
};

}  // namespace vn
