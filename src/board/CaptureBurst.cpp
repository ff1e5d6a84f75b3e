/*
 * Plays the capture effect from a single clock. PlayCaptureBurst builds the pictures and hands
 * them to the component; Update then adds the frame time to elapsed_ and calls Apply, which works
 * out every size, place and opacity from that time alone. Since nothing builds up from frame to
 * frame, a slow frame skips ahead but doesn't distort the motion. Past kSeconds the whole object
 * is destroyed, pictures included.
 */
#include "board/CaptureBurst.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Time.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

constexpr Color kRingColor = Color::FromRgb(255, 214, 80);
constexpr Color kSparkColor = Color::FromRgb(255, 236, 140);
constexpr float kSparkSize = 16;

// Cubic ease-out: fast at first, then slowing. Half the time already gives 0.875 of the way.
float EaseOut(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

// Poses the first frame, so the pictures don't show with the sizes they were built with.
void CaptureBurst::Start() { Apply(0); }

void CaptureBurst::Update() {
  elapsed_ += static_cast<float>(Time::deltaTime());
  if (elapsed_ >= kSeconds) {
    GameObject::Destroy(gameObject());
    return;
  }
  Apply(elapsed_);
}

// Takes seconds, clamped to the burst's length. At 0.3 s, t is 0.5 and out is 0.875, so the ring
// is 18 + 78 * 0.875 = 86.25 across at half opacity. Each picture is checked on its own, so a
// missing one doesn't stop the rest.
void CaptureBurst::Apply(float seconds) {
  const float t = std::clamp(seconds / kSeconds, 0.0f, 1.0f);
  const float out = EaseOut(t);
  if (Image* r = ring.get()) {
    const float size = kRingStart + (kRingEnd - kRingStart) * out;
    r->rectTransform().sizeDelta = {size, size};
    r->color.a = 1 - t;
  }
  if (Image* f = flash.get()) {
    // A quick white flash in the first third.
    const float k = std::clamp(t * 3, 0.0f, 1.0f);
    // k reaches 1 at a third of the burst, 0.2 s, when the flash has grown from 0.6 to 1.2 and is
    // fully transparent.
    f->color.a = 0.85f * (1 - k);
    f->rectTransform().localScale = {0.6f + 0.6f * k, 0.6f + 0.6f * k, 1};
  }
  for (int i = 0; i < kSparks; ++i) {
    Image* s = sparks[static_cast<size_t>(i)].get();
    if (!s) continue;
    // Six stars stand 60 degrees apart; the quarter step turns them to 15, 75, 135 degrees and so
    // on, so none flies along an axis.
    const float angle = 2 * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.25f) / kSparks;
    s->rectTransform().anchoredPosition = {std::cos(angle) * kSparkReach * out,
                                           std::sin(angle) * kSparkReach * out};
    const float scale = 1.1f - 0.6f * t;
    s->rectTransform().localScale = {scale, scale, 1};
    // Opaque for the first half, then fading evenly to 0; both branches give 1 at t = 0.5, so
    // there is no jump.
    s->color.a = t < 0.5f ? 1.0f : 2 * (1 - t);
  }
}

CaptureBurst* PlayCaptureBurst(GameObject* parent, Vec2 at) {
  GameObject* root = ui::Node(parent, "CaptureBurst", {at, {CaptureBurst::kRingEnd, CaptureBurst::kRingEnd}});
  root->SetAsLastSibling();
  auto* burst = root->AddComponent<CaptureBurst>();
  Image* flash = ui::Picture(root, "Flash", {{0, 0}, {70, 70}}, "glow", Color::White());
  Image* ring = ui::Picture(root, "Ring", {{0, 0}, {CaptureBurst::kRingStart, CaptureBurst::kRingStart}}, "capture_ring",
                            kRingColor);
  flash->raycastTarget = false;
  ring->raycastTarget = false;
  burst->flash = flash;
  burst->ring = ring;
  for (int i = 0; i < CaptureBurst::kSparks; ++i) {
    Image* spark = ui::Picture(root, "Spark" + std::to_string(i), {{0, 0}, {kSparkSize, kSparkSize}},
                               "icon_star", kSparkColor);
    spark->raycastTarget = false;
    burst->sparks[static_cast<size_t>(i)] = spark;
  }
  return burst;
}

}  // namespace vn
