#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "scenes/Scenes.h"

namespace vn::scenes {
namespace {

constexpr Color kBackground = Color::FromRgb(28, 36, 74);
constexpr Color kGold = Color::FromRgb(255, 206, 84);

void BuildLoginSplash() {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "", kBackground);
  ui::Picture(canvas, "Logo", {{0, 230}, {360, 360}}, "logo");
  auto* title = ui::Label(canvas, "Title", {{0, 20}, {500, 80}}, "Vornelle", 64, kGold);
  title->bold = true;
  title->outline = true;
  auto* status = ui::Label(canvas, "Status", {{0, -260}, {500, 40}}, "", 24);
  auto* play = ui::MakeButton(canvas, "PlayButton", {{0, -160}, {300, 90}}, "button_green",
                              "PLAY", 34);
  play->onClick.AddListener([status = Handle<Text>(status)] {
    if (auto* s = status.get()) s->text = "Welcome to Vornelle!";
  });
}

}  // namespace

void RegisterLoginSplash() { SceneManager::RegisterScene("LoginSplash", BuildLoginSplash); }

}  // namespace vn::scenes
