#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "scenes/Scenes.h"

namespace vn::scenes {
namespace {

constexpr Color kBackground = Color::FromRgb(28, 36, 74);

void BuildLoginSplash() {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "", kBackground);
  auto* logo = ui::Picture(canvas, "Logo", {{0, 180}, {440, 440}}, "logo");
  logo->preserveAspect = true;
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
