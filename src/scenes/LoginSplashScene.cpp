// "LoginSplash": the start-up screen. Until accounts and the menu are in, it offers a
// pass-and-play match: seats and mode, then PLAY.

#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/Toggle.h"
#include "scenes/Scenes.h"

namespace vn::scenes {
namespace {

constexpr Color kBackground = Color::FromRgb(28, 36, 74);
constexpr Color kDim = Color::FromRgb(180, 190, 230);

// A row of choices of which exactly one is on; `onPick` gets the index of the one chosen.
void ChoiceRow(GameObject* canvas, const std::string& name, float y,
               const std::vector<std::string>& names, const std::vector<std::string>& labels,
               int chosen,
               std::function<void(int)> onPick) {
  GameObject* row = ui::Node(canvas, name, {{0, y}, {480, 70}});
  auto* group = row->AddComponent<ToggleGroup>();
  const float width = 480.f / static_cast<float>(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    const float x = -240 + width * (static_cast<float>(i) + 0.5f);
    Toggle* t = ui::MakeToggle(row, names[i], {{x, 0}, {width - 12, 60}}, "button_grey",
                               "button_blue", static_cast<int>(i) == chosen);
    auto* text = ui::Label(t->gameObject(), "Text", {{0, 0}, {width - 24, 50}}, labels[i], 24);
    text->bold = true;
    text->bestFit = true;
    group->Register(t);
    t->onValueChanged.AddListener([onPick, i](bool on) {
      if (on) onPick(static_cast<int>(i));
    });
  }
}

void BuildLoginSplash() {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "", kBackground);
  auto* logo = ui::Picture(canvas, "Logo", {{0, 240}, {440, 300}}, "logo");
  logo->preserveAspect = true;

  ui::Label(canvas, "Heading", {{0, 40}, {480, 40}}, "Pass and play on this device", 24, kDim);
  DevOptions& options = devOptions();
  ChoiceRow(canvas, "Seats", -30, {"Seats2", "Seats4"}, {"2 players", "4 players"}, options.seats == 2 ? 0 : 1,
            [](int i) { devOptions().seats = i == 0 ? 2 : 4; });
  const std::vector<std::string> modes = {"Classic", "Master", "Quick"};
  int mode = 0;
  for (size_t i = 0; i < modes.size(); ++i)
    if (modes[i] == options.mode) mode = static_cast<int>(i);
  ChoiceRow(canvas, "Mode", -110, modes, modes, mode, [modes](int i) { devOptions().mode = modes[i]; });

  auto* play = ui::MakeButton(canvas, "PlayButton", {{0, -230}, {300, 90}}, "button_green",
                              "PLAY", 34);
  play->onClick.AddListener([] { SceneManager::LoadScene("OfflineGameScene"); });
  ui::Label(canvas, "Status", {{0, -330}, {500, 40}}, "", 22, kDim);
}

}  // namespace

void RegisterLoginSplash() { SceneManager::RegisterScene("LoginSplash", BuildLoginSplash); }

}  // namespace vn::scenes
