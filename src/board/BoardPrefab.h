#pragma once
// The board's scene objects, built as a prefab: the board picture, 76 cells, 16 pawns in
// their bases, the home locks, and one dice per display position. Object names are stable
// (automation reaches them): "Board/Pawns/Pawn<position>_<pawn>", "Dice<position>".
#include <array>
#include <string>
#include <string_view>

#include "board/GameDiceController.h"
#include "board/LudoPathObjectController.h"
#include "board/LudoPawnController.h"
#include "board/rules/BoardLayout.h"
#include "platform/engine/GameObject.h"

namespace vn {

// Replay: a recorded match played back on the online board, with no input and no timers.
enum class TableKind : std::uint8_t { Online, Offline, Replay };

// The device preference that puts each colour's shape on its pawns, home column and base
// (1, the default: shown; 0: colours alone).
inline constexpr std::string_view kColourMarksKey = "ColourMarks";
bool ColourMarksShown();

struct BoardObjects {
  GameObject* root = nullptr;
  GameObject* boardImage = nullptr;
  std::array<LudoPathObjectController*, rules::kCellCount> cells{};
  std::array<std::array<LudoPawnController*, rules::kPawnsPerSeat>, rules::kBoardPositions>
      pawns{};
  std::array<GameObject*, rules::kBoardPositions> homeLocks{};
};

BoardObjects BuildBoard(GameObject* parent, Vec2 centre, TableKind kind);

// Gives a position's pawns (single and paired pictures) the pictures of its colour.
void TintPawns(const BoardObjects& board, int position, Color color);

GameDiceController* BuildDice(GameObject* parent, const std::string& name, Vec2 position);

}  // namespace vn
