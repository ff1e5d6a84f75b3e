/*
 * Builds the board and the dice as trees of scene objects and wires their controllers to the
 * pictures they switch. BuildBoard lays down its layers in drawing order: picture, cells, home
 * locks, pawns, finished counts. It answers plain pointers into that tree, and TintPawns later
 * uses them to give each position its colour, so it needs a built board. Buttons, locks,
 * highlights and badges start disabled or hidden, and the controllers turn them on during play.
 * Click callbacks hold handles and not raw pointers, so a click whose controller is gone does
 * nothing.
 */
#include "board/BoardPrefab.h"

#include <algorithm>
#include <cmath>

#include "board/FinishedPawnsCount.h"
#include "board/TurnCue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Audio.h"
#include "platform/store/Device.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

// Shared by the root and its layers, which are all centred on the same origin, so positions from
// the rules layout can be used unchanged in any layer.
constexpr float kBoardSpriteSize = 528;
constexpr Vec2 kPawnSize{34, 34};
// A pawn stands inside its cell (34 units): the pin is as tall as the cell less a small
// margin, its foot a little below the centre, so neighbours and the frame stay clear.
constexpr Vec2 kPawnTopOffset{0, 1};
constexpr Vec2 kPawnTopSize{24, 32};
constexpr Vec2 kPawnMultipleSize{34, 34};
constexpr Vec2 kHighlightSize{42, 42};
constexpr Vec2 kCountSize{22, 22};
constexpr Vec2 kCountOffset{0, 15};
constexpr Color kCountColor = Color::FromRgb(28, 22, 48, 235);
constexpr Vec2 kDiceGlowSize{100, 100};
constexpr float kDiceRollSeconds = 0.5f;
constexpr int kDiceRollFrames = 8;

Vec2 ToVec(rules::Vec2 v) { return {v.x, v.y}; }

// Creates a picture that is no raycast target, so it can lie over or around a button without
// taking the press meant for it.
Image* Decoration(GameObject* parent, const std::string& name, ui::Box box,
                  const std::string& sprite) {
  Image* img = ui::Picture(parent, name, box, sprite);
  img->raycastTarget = false;
  return img;
}

// The highlight ring is created first and so lies behind the pin. The two pawn pictures stay
// raycast targets, unlike the ring, as they are what the player presses; the button itself sits on
// the pawn's root.
LudoPawnController* BuildPawn(GameObject* parent, int position, int index, TableKind kind) {
  const Vec2 spot = ToVec(rules::baseSpot(position, index));
  GameObject* pawn = ui::Node(parent, "Pawn" + std::to_string(position) + "_" + std::to_string(index),
                              {spot, kPawnSize});
  Image* ring = Decoration(pawn, "Highlight", {{0, 0}, kHighlightSize}, "highlight");
  GameObject* highlight = ring->gameObject();
  auto* pulse = highlight->AddComponent<TurnCue>();
  pulse->glow = ring;
  pulse->scaleAmplitude = 0.18f;
  pulse->alphaLow = 0.45f;
  highlight->SetActive(false);
  Image* top = ui::Picture(pawn, "PawnTop", {kPawnTopOffset, kPawnTopSize}, "pawn");
  top->preserveAspect = true;
  Image* multiple = ui::Picture(pawn, "PawnTopMultiple", {{0, 5}, kPawnMultipleSize}, "pawn_multiple");
  multiple->gameObject()->SetActive(false);
  auto* button = pawn->AddComponent<Button>();
  button->interactable = false;
  pawn->AddComponent<AudioSource>();
  // Only an offline table gets the derived controller; online and replay tables share the base
  // one. Both are kept as the base type, so the rest of the wiring is the same.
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

// The pawns leave here with the neutral "pawn" and "pawn_multiple" pictures; a call to TintPawns
// for each position replaces them.
BoardObjects BuildBoard(GameObject* parent, Vec2 centre, TableKind kind) {
  BoardObjects b;
  b.root = ui::Node(parent, "Board", {centre, {kBoardSpriteSize, kBoardSpriteSize}});
  // The marks preference is read once, while building, so a later change doesn't alter the picture
  // of a board that already stands.
  b.boardImage =
      Decoration(b.root, "BoardImage", {{0, 0}, {kBoardSpriteSize, kBoardSpriteSize}},
                 ColourMarksShown() ? "board_marked" : "board")
          ->gameObject();
  GameObject* cells = ui::Node(b.root, "Cells", {{0, 0}, {kBoardSpriteSize, kBoardSpriteSize}});
  // Cell ids run from 0 without gaps, so the loop index serves as the id and as the index in
  // b.cells, and a controller can be found straight from its CellId.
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
    // One step past the last track index is where a position's path leaves the shared track and
    // enters its home column; the lock is drawn on that cell.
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
  // Above the pawns: how many of each position's pawns are home.
  GameObject* counts = ui::Node(b.root, "FinishedCounts", {{0, 0}, {kBoardSpriteSize, kBoardSpriteSize}});
  for (int p = 0; p < rules::kBoardPositions; ++p) {
    // The last index of the path is the finishing cell, the same index FinishedPawnsCount compares
    // pawns with, so the badge sits over the pawns it counts, raised by kCountOffset.
    const Vec2 home = ToVec(rules::cellPosition(rules::pathCell(p, rules::kPathLength - 1)));
    GameObject* badge = ui::Node(counts, "FinishedCount" + std::to_string(p), {home + kCountOffset, kCountSize});
    Image* disc = Decoration(badge, "Back", {{0, 0}, kCountSize}, "");
    disc->color = kCountColor;
    // Half the width, here 11 of 22, rounds the square into a full disc.
    disc->cornerRadius = kCountSize.x / 2;
    Text* label = ui::Label(badge, "Count", {{0, 0}, kCountSize}, "0", 16);
    label->bold = true;
    // The counter is added to the layer and not to its badge. It hides the badge while no pawn is
    // home, and must itself stay on an active object to bring the badge back. The layer therefore
    // carries one counter per position.
    auto* count = counts->AddComponent<FinishedPawnsCount>();
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) count->pawns[i] = b.pawns[p][i];
    count->badge = badge;
    count->count = label;
    badge->SetActive(false);
  }
  return b;
}

namespace {

// The per-colour pawn pictures keep their white cap and halo on any cell; a tinted grey pawn
// takes the seat colour on its cap too and vanishes on its own start cell and home column.
struct PawnFamily {
  Color color;
  const char* name;
};
constexpr PawnFamily kPawnFamilies[] = {
    {Color::FromRgb(192, 7, 13), "red"},
    {Color::FromRgb(50, 189, 255), "blue"},
    {Color::FromRgb(254, 210, 27), "yellow"},
    {Color::FromRgb(3, 164, 74), "green"},
};

// Compares squared distances, which order the same as true ones and need no root. On a tie the
// earlier family wins, as only a strictly smaller distance replaces the best. For example, orange
// (255, 128, 0) lies 18779 from red and 7454 from yellow in 0 to 255 units, so it takes the yellow
// pawns.
const PawnFamily& NearestFamily(Color c) {
  const PawnFamily* best = &kPawnFamilies[0];
  float bestDistance = 1e9f;
  for (const PawnFamily& f : kPawnFamilies) {
    const float d = (f.color.r - c.r) * (f.color.r - c.r) + (f.color.g - c.g) * (f.color.g - c.g) +
                    (f.color.b - c.b) * (f.color.b - c.b);
    if (d < bestDistance) bestDistance = d, best = &f;
  }
  return *best;
}

}  // namespace

// Marks are shown unless a stored 0 turns them off. IsOpen is tested first, so the preferences are
// not read while the device store is closed.
bool ColourMarksShown() {
  return !Device::IsOpen() || Device::prefs().GetInt(kColourMarksKey, 1) != 0;
}

// The colour only chooses a picture family and is not applied as a tint: the image colour is set
// to white so the picture shows its own colours. A reddish seat with marks on gets
// "pawn_red_marked" and "pawn_multiple_red_marked". The position indexes the pawns array
// unchecked, so it must be below kBoardPositions.
void TintPawns(const BoardObjects& board, int position, Color color) {
  const PawnFamily& family = NearestFamily(color);
  const std::string mark = ColourMarksShown() ? "_marked" : "";
  const std::string single = std::string("pawn_") + family.name + mark;
  const std::string pair = std::string("pawn_multiple_") + family.name + mark;
  for (LudoPawnController* pawn : board.pawns[position]) {
    if (GameObject* top = pawn->pawnTop.get())
      if (auto* img = top->GetComponent<Image>()) img->sprite = single, img->color = Color::White();
    if (GameObject* multiple = pawn->pawnTopMultiple.get())
      if (auto* img = multiple->GetComponent<Image>()) img->sprite = pair, img->color = Color::White();
  }
}

// Wires only what lies inside the dice. The caller still has to set LudoController, player and
// isMyDice; without a LudoController, RollDice returns at once.
GameDiceController* BuildDice(GameObject* parent, const std::string& name, Vec2 position) {
  GameObject* dice = ui::Node(parent, name, {position, {72, 72}});
  // A warm glow behind the dice of the seat that may roll; it breathes for a few seconds.
  Image* glow = Decoration(dice, "TurnGlow", {{0, 0}, kDiceGlowSize}, "dice_glow");
  glow->gameObject()->SetActive(false);
  ui::Picture(dice, "Background", {{0, 0}, {72, 72}}, "dice_background");
  Image* face = Decoration(dice, "DiceValue", {{0, 0}, {52, 52}}, "dice6");
  Image* roll = Decoration(dice, "DiceAnim", {{0, 0}, {58, 58}}, "dice_roll0");
  auto* animator = roll->gameObject()->AddComponent<Animator>();
  // The state's t runs from 0 to 1. The frame is t times 8 cut to a whole number, so t = 0.5 shows
  // frame 4, and t = 1 would give 8 and is held at 7, the last picture. The scale follows a
  // parabola: 1 at both ends and 1.15 at t = 0.5, so the dice swells and settles without a jump.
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
  arrow->gameObject()->AddComponent<TurnCue>()->scaleAmplitude = 0.2f;
  arrow->gameObject()->SetActive(false);
  // Ties the glow to the arrow: the cue watches whether the arrow is active, so EnableShot and
  // DisableShot switch the arrow alone. It sits on the dice itself, not on the glow it shows and
  // hides.
  auto* cue = dice->AddComponent<TurnCue>();
  cue->watch = TurnCue::Watch::ShownWhileActive;
  cue->watched = arrow->gameObject();
  cue->target = glow->gameObject();
  cue->glow = glow;
  auto* button = dice->AddComponent<Button>();
  button->interactable = false;
  dice->AddComponent<AudioSource>();
  GameDiceController* controller = dice->AddComponent<GameDiceController>();
  controller->arrowObject = arrow->gameObject();
  controller->diceValueObject = face->gameObject();
  controller->diceAnim = roll->gameObject();
  controller->button = button;
  controller->notInteractable = shadow->gameObject();
  // Must share the object with the Animator, because its Start looks for the animator there to
  // hear when the roll ends.
  DiceController2* end = roll->gameObject()->AddComponent<DiceController2>();
  end->mainDice = controller;
  button->onClick.AddListener([c = Handle<GameDiceController>(controller)] {
    if (GameDiceController* d = c.get()) d->RollDice();
  });
  return controller;
}

}  // namespace vn
