/*
 * Runs a banner from one number, the seconds since Show. Show sets the text, zeroes that clock and
 * draws the first frame; Update advances the clock and hands it to Apply, which derives scale and
 * alpha from it. Once the clock reaches kShowSeconds the panel is hidden and Update does nothing
 * until the next Show.
 */
#include "board/TableBanner.h"

#include <algorithm>

#include "platform/engine/Time.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

constexpr Vec2 kBannerSize{420, 86};
constexpr Color kBannerBack = Color::FromRgb(36, 20, 66, 235);
constexpr Color kBannerText = Color::FromRgb(255, 226, 92);
const std::string kEmpty;

}  // namespace

TableBanner* TableBanner::Find() {
  GameObject* o = GameObject::Find("TableBanner");
  return o ? o->GetComponent<TableBanner>() : nullptr;
}

void TableBanner::Start() {
  if (Image* b = back.get()) backAlpha_ = b->color.a;
  // A Show that ran before Start has already zeroed the clock, so its panel is left visible.
  if (GameObject* p = panel.get(); p && !showing()) p->SetActive(false);
}

void TableBanner::Show(std::string_view text, std::string_view sound) {
  if (Text* l = label.get()) l->text = std::string(text);
  if (GameObject* p = panel.get()) p->SetActive(true);
  elapsed_ = 0;
  // Redraws at once, because the last fade left the alphas near zero.
  Apply(0);
  if (!sound.empty()) {
    if (auto* source = gameObject()->GetComponent<AudioSource>())
      source->PlayOneShot(std::string(sound));
    else
      Audio::PlayOneShot(std::string(sound));
  }
}

bool TableBanner::showing() const { return elapsed_ < kShowSeconds; }

const std::string& TableBanner::text() const {
  // The result is a reference, so the fallback has to be a string that outlives the call.
  const Text* l = label.get();
  return l ? l->text : kEmpty;
}

void TableBanner::Update() {
  if (!showing()) return;
  elapsed_ += Time::deltaTime();
  if (!showing()) {
    if (GameObject* p = panel.get()) p->SetActive(false);
    return;
  }
  Apply(static_cast<float>(elapsed_));
}

void TableBanner::Apply(float t) {
  // Pops in a little larger than its size and settles, then fades out at the end.
  float scale = 1.0f, alpha = 1.0f;
  if (t < kPopSeconds) {
    const float k = t / kPopSeconds;
    // Rises from 0.6 through 0.825 at k = 0.5 to 1.0 at k = 1, so the hold begins without a jump
    // in size.
    scale = 0.6f + 0.5f * k - 0.1f * k * k;
  } else if (t > kPopSeconds + kHoldSeconds) {
    // The fade starts at 0.18 + 1.4 = 1.58 s; at 1.755 s half of its 0.35 s is gone and alpha is
    // 0.5.
    alpha = std::clamp(1.0f - (t - kPopSeconds - kHoldSeconds) / kFadeSeconds, 0.0f, 1.0f);
  }
  if (GameObject* p = panel.get()) p->rect().localScale = {scale, scale, 1};
  if (Image* b = back.get()) b->color.a = backAlpha_ * alpha;
  if (Text* l = label.get()) l->color.a = alpha;
}

TableBanner* BuildTableBanner(GameObject* parent, Vec2 centre) {
  GameObject* root = ui::Node(parent, "TableBanner", {centre, kBannerSize});
  root->AddComponent<AudioSource>();
  // The component sits on the root and hides only the panel below it, so hiding does not switch
  // off the object that runs the clock.
  auto* banner = root->AddComponent<TableBanner>();
  GameObject* panel = ui::Node(root, "Panel", {{0, 0}, kBannerSize});
  Image* back = ui::Picture(panel, "Back", {{0, 0}, kBannerSize}, "", kBannerBack);
  back->cornerRadius = 24;
  back->raycastTarget = false;
  Text* text = ui::Label(panel, "Text", {{0, 0}, kBannerSize - Vec2{24, 12}}, "", 34, kBannerText);
  text->bold = true;
  text->outline = true;
  text->bestFit = true;
  banner->panel = panel;
  banner->back = back;
  banner->label = text;
  panel->SetActive(false);
  return banner;
}

}  // namespace vn
