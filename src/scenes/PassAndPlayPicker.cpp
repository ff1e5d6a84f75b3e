/*
 * Puts a row of seat toggles, a row of mode toggles and a play button on a canvas. A pick is
 * written straight into the process-wide devOptions(), so the play button carries no data and only
 * loads "OfflineGameScene", whose builder reads seats and mode from there.
 */
#include "scenes/PassAndPlayPicker.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/SceneManager.h"
#include "platform/ui/Build.h"
#include "platform/ui/Toggle.h"
#include "scenes/Scenes.h"

namespace vn::scenes {
namespace {

constexpr Color kDim = Color::FromRgb(180, 190, 230);

}  // namespace

void ChoiceRow(GameObject* parent, const std::string& name, float y,
               const std::vector<std::string>& names, const std::vector<std::string>& labels,
               int chosen, std::function<void(int)> onPick) {
  GameObject* row = ui::Node(parent, name, {{0, y}, {480, 60}});
  auto* group = row->AddComponent<ToggleGroup>();
  const float width = 480.f / static_cast<float>(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    // The row is 480 wide and centred on 0, so its left edge is -240. Two labels give a width of
    // 240 and centres at -120 and 120; three give 160 and centres at -160, 0 and 160.
    const float x = -240 + width * (static_cast<float>(i) + 0.5f);
    Toggle* t = ui::MakeToggle(row, names[i], {{x, 0}, {width - 12, 52}}, "button_grey",
                               "button_blue", static_cast<int>(i) == chosen);
    auto* text = ui::Label(t->gameObject(), "Text", {{0, 0}, {width - 24, 42}}, labels[i], 22);
    text->bold = true;
    text->bestFit = true;
    group->Register(t);
    t->onValueChanged.AddListener([onPick, i](bool on) {
      // A toggle going off reports too; only the one going on counts as a pick.
      if (on) onPick(static_cast<int>(i));
    });
  }
}

GameObject* BuildPassAndPlayPicker(GameObject* canvas, float y) {
  ui::Label(canvas, "Heading", {{0, y + 100}, {480, 36}}, "Pass and play on this device", 22, kDim);
  DevOptions& options = devOptions();
  ChoiceRow(canvas, "Seats", y + 45, {"Seats2", "Seats4"}, {"2 players", "4 players"},
            options.seats == 2 ? 0 : 1, [](int i) { devOptions().seats = i == 0 ? 2 : 4; });
  const std::vector<std::string> modes = {"Classic", "Master", "Quick"};
  // A stored mode that matches no name leaves the first choice lit.
  int mode = 0;
  for (size_t i = 0; i < modes.size(); ++i)
    if (modes[i] == options.mode) mode = static_cast<int>(i);
  ChoiceRow(canvas, "Mode", y - 20, modes, modes, mode,
            [modes](int i) { devOptions().mode = modes[i]; });
  auto* play =
      ui::MakeButton(canvas, "PlayButton", {{0, y - 92}, {260, 70}}, "button_green", "PLAY", 30);
  play->onClick.AddListener([] { SceneManager::LoadScene("OfflineGameScene"); });
  return play->gameObject();
}

}  // namespace vn::scenes
