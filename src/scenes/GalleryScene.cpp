// "Gallery": every picture of the game on a scrolling grid with its name, for a visual check.

#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/Layout.h"
#include "scenes/Scenes.h"

namespace vn::scenes {
namespace {

constexpr Vec2 kTile{100, 120};

// The list is read when the scene is built, so it has to be set before then.
std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

void BuildGallery() {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "", Color::FromRgb(40, 44, 60));
  ui::Label(canvas, "Title", {{0, 450}, {520, 50}}, "Pictures (" + std::to_string(Names().size()) + ")", 30);
  GameObject* view = ui::Node(canvas, "View", {{0, -30}, {530, 880}});
  auto* scroll = view->AddComponent<ScrollView>();
  // Almost invisible, but it still catches taps that fall in the gaps between tiles.
  view->AddComponent<Image>("", Color{0, 0, 0, 0.001f});
  GameObject* content = ui::Node(view, "Content", {{0, 0}, {530, 880}});
  auto* grid = content->AddComponent<LayoutGroup>();
  grid->kind = LayoutGroup::Kind::Grid;
  // Five tiles of 100 with four gaps of 4 take 516 of the 530 units of width.
  grid->columns = 5;
  grid->cellSize = kTile;
  grid->spacing = 4;
  // Scrolling uses the grid's computed length, so the content's own height of 880 does not limit
  // it.
  scroll->content = content;
  for (const std::string& name : Names()) {
    // The position is only a start value; the grid places the tile when it arranges its children.
    GameObject* tile = ui::Node(content, name, {{0, 0}, kTile});
    tile->AddComponent<Image>("", Color::FromRgb(70, 76, 100))->cornerRadius = 8;
    auto* pic = ui::Picture(tile, "Picture", {{0, 12}, {88, 88}}, name);
    pic->preserveAspect = true;
    // Lets a tap on the picture fall to the tile behind it.
    pic->raycastTarget = false;
    auto* label = ui::Label(tile, "Name", {{0, -48}, {98, 20}}, name, 12);
    label->wrap = false;
    label->bestFit = true;
  }
}

}  // namespace

// Replaces the whole list; tiles already built stay as they are.
void SetGalleryPictures(std::vector<std::string> names) { Names() = std::move(names); }

void RegisterGallery() { SceneManager::RegisterScene("Gallery", BuildGallery); }

}  // namespace vn::scenes
