#include "board/BoardPrefab.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

constexpr float kBoardSpriteSize = 528;
constexpr Vec2 kPawnSize{34, 34};
// The pawn picture's foot sits below its centre: drawn a little above the cell centre.
constexpr Vec2 kPawnTopOffset{0, 7};
constexpr Vec2 kPawnTopSize{30, 41};
constexpr Vec2 kPawnMultipleSize{40, 40};
constexpr Vec2 kHighlightSize{46, 46};
constexpr float kPulseSeconds = 0.8f;
constexpr float kDiceRollSeconds = 0.5f;
constexpr int kDiceRollFrames = 8;

Vec2 ToVec(rules::Vec2 v) { return {v.x, v.y}; }

Image* Decoration(GameObject* parent, const std::string& name, ui::Box box,
                  const std::string& sprite) {
  Image* img = ui::Picture(parent, name, box, sprite);
  img->raycastTarget = false;
  return img;
}

LudoPawnController* BuildPawn(GameObject* parent, int position, int index, TableKind kind) {
  const Vec2 spot = ToVec(rules::baseSpot(position, index));
  GameObject* pawn = ui::Node(parent, "Pawn" + std::to_string(position) + "_" + std::to_string(index),
                              {spot, kPawnSize});
  GameObject* highlight =
      Decoration(pawn, "Highlight", {{0, 4}, kHighlightSize}, "highlight")->gameObject();
  auto* pulse = highlight->AddComponent<Animator>();
  pulse->AddState("Pulse", {kPulseSeconds,
                            [h = Handle<GameObject>(highlight)](float t) {
                              if (!h) return;
                              const float s = 1.0f + 0.1f * std::sin(t * 6.2831853f);
                              h->rect().localScale = {s, s, 1};
                            },
                            true});
  pulse->Play("Pulse");
  highlight->SetActive(false);
  Image* top = ui::Picture(pawn, "PawnTop", {kPawnTopOffset, kPawnTopSize}, "pawn");
  top->preserveAspect = true;
  Image* multiple = ui::Picture(pawn, "PawnTopMultiple", {{0, 5}, kPawnMultipleSize}, "pawn_multiple");
  multiple->gameObject()->SetActive(false);
  auto* button = pawn->AddComponent<Button>();
  button->interactable = false;
  pawn->AddComponent<AudioSource>();
  LudoPawnController* controller = kind == TableKind::Offline
                                       ? pawn->AddComponent<OfflineLudoPawnController>()
                                       : pawn->AddComponent<LudoPawnController>();
  controller->index = index;
  controller->pawnTop = top->gameObject();
  controller->pawnTopMultiple = multiple->gameObject();
  controller->highlight = highlight;
  button->onClick.AddListener([c = Handle<LudoPawnController>(controller)] {
    if (LudoPawnController* p = c.get()) p->MakeMove();
  });
  return controller;
}

}  // namespace

BoardObjects BuildBoard(GameObject* parent, Vec2 centre, TableKind kind) {
  BoardObjects b;
  b.root = ui::Node(parent, "Board", {centre, {kBoardSpriteSize, kBoardSpriteSize}});
  b.boardImage =
      Decoration(b.root, "BoardImage", {{0, 0}, {kBoardSpriteSize, kBoardSpriteSize}}, "board")
          ->gameObject();
  GameObject* cells = ui::Node(b.root, "Cells", {{0, 0}, {kBoardSpriteSize, kBoardSpriteSize}});
  for (int c = 0; c < rules::kCellCount; ++c) {
    const auto id = static_cast<rules::CellId>(c);
    GameObject* cell = ui::Node(cells, "Cell" + std::to_string(c),
                                {ToVec(rules::cellPosition(id)), {rules::kCellSize, rules::kCellSize}});
    auto* controller = cell->AddComponent<LudoPathObjectController>();
    controller->cellId = id;
    controller->isProtectedPlace = rules::isProtectedCell(id);
    b.cells[c] = controller;
  }
  GameObject* locks = ui::Node(b.root, "HomeLocks", {{0, 0}, {kBoardSpriteSize, kBoardSpriteSize}});
  for (int p = 0; p < rules::kBoardPositions; ++p) {
    const rules::CellId entrance = rules::pathCell(p, rules::kLastTrackIndex + 1);
    b.homeLocks[p] = Decoration(locks, "HomeLock" + std::to_string(p),
                                {ToVec(rules::cellPosition(entrance)), {26, 30}}, "home_lock")
                         ->gameObject();
    b.homeLocks[p]->SetActive(false);
  }
  GameObject* pawns = ui::Node(b.root, "Pawns", {{0, 0}, {kBoardSpriteSize, kBoardSpriteSize}});
  for (int p = 0; p < rules::kBoardPositions; ++p) {
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) b.pawns[p][i] = BuildPawn(pawns, p, i, kind);
  }
  return b;
}

void TintPawns(const BoardObjects& board, int position, Color color) {
  for (LudoPawnController* pawn : board.pawns[position]) {
    for (GameObject* picture : {pawn->pawnTop.get(), pawn->pawnTopMultiple.get()}) {
      if (!picture) continue;
      if (auto* img = picture->GetComponent<Image>()) img->color = color;
    }
  }
}

GameDiceController* BuildDice(GameObject* parent, const std::string& name, Vec2 position) {
  GameObject* dice = ui::Node(parent, name, {position, {72, 72}});
  ui::Picture(dice, "Background", {{0, 0}, {72, 72}}, "dice_background");
  Image* face = Decoration(dice, "DiceValue", {{0, 0}, {52, 52}}, "dice6");
  Image* roll = Decoration(dice, "DiceAnim", {{0, 0}, {58, 58}}, "dice_roll0");
  auto* animator = roll->gameObject()->AddComponent<Animator>();
  animator->AddState(GameDiceController::kRollState,
                     {kDiceRollSeconds, [img = Handle<Image>(roll)](float t) {
                        if (!img) return;
                        const int frame = std::min(kDiceRollFrames - 1,
                                                   static_cast<int>(t * kDiceRollFrames));
                        img->sprite = "dice_roll" + std::to_string(frame);
                        const float s = 1.0f + 0.15f * 4 * t * (1 - t);
                        img->gameObject()->rect().localScale = {s, s, 1};
                      }});
  roll->gameObject()->SetActive(false);
  Image* shadow = Decoration(dice, "Shadow", {{0, 0}, {60, 60}}, "dice_shadow");
  Image* arrow = Decoration(dice, "Arrow", {{0, 58}, {26, 32}}, "dice_arrow");
  arrow->gameObject()->SetActive(false);
  auto* button = dice->AddComponent<Button>();
  button->interactable = false;
  dice->AddComponent<AudioSource>();
  GameDiceController* controller = dice->AddComponent<GameDiceController>();
  controller->arrowObject = arrow->gameObject();
  controller->diceValueObject = face->gameObject();
  controller->diceAnim = roll->gameObject();
  controller->button = button;
  controller->notInteractable = shadow->gameObject();
  DiceController2* end = roll->gameObject()->AddComponent<DiceController2>();
  end->mainDice = controller;
  button->onClick.AddListener([c = Handle<GameDiceController>(controller)] {
    if (GameDiceController* d = c.get()) d->RollDice();
  });
  return controller;
}

}  // namespace vn
