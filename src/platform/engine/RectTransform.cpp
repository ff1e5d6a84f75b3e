/*
 * Derives an object's rectangle and canvas transform from its anchors, pivot and offsets. Sizes
 * and transforms are worked out recursively through the parents on each call, with nothing cached,
 * so a change to an ancestor shows at once. A root is laid out in the fixed canvas size with a
 * centred pivot.
 */
#include "platform/engine/RectTransform.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace vn {
namespace {
Vec2 ParentSize(const GameObject* owner) {
  if (owner->parent()) return owner->parent()->rect().size();
  return World::kCanvasSize;
}
Vec2 ParentPivot(const GameObject* owner) {
  if (owner->parent()) return owner->parent()->rect().pivot;
  return {0.5f, 0.5f};
}
}  // namespace

void RectTransform::SetCentered(Vec2 position, Vec2 size) {
  anchorMin = anchorMax = {0.5f, 0.5f};
  pivot = {0.5f, 0.5f};
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::SetStretch(float inset) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {0, 0};
  // With the anchors at the parent's edges, sizeDelta is added to the parent's size: 200 wide with
  // an inset of 10 gives 180.
  sizeDelta = {-2 * inset, -2 * inset};
}

Vec2 RectTransform::size() const {
  const Vec2 ps = ParentSize(owner_);
  // Equal anchors cancel the parent's share and leave sizeDelta as the size.
  return ps * (anchorMax - anchorMin) + sizeDelta;
}

Vec2 RectTransform::rectMin() const { return (pivot * size()) * -1.f; }

Vec2 RectTransform::rectMax() const { return rectMin() + size(); }

Vec2 RectTransform::localPositionInParent() const {
  const Vec2 ps = ParentSize(owner_);
  const Vec2 parentMin = (ParentPivot(owner_) * ps) * -1.f;
  const Vec2 aMin = parentMin + ps * anchorMin;
  const Vec2 aMax = parentMin + ps * anchorMax;
  // Finds the pivot's place between the anchors: in a parent 200 wide with a centred pivot,
  // anchors 0 and 1 lie at -100 and 100, so pivot 0.5 gives 0 before the offset.
  return Vec2::Lerp(aMin, aMax, 0) + (aMax - aMin) * pivot + anchoredPosition;
}

Affine2 RectTransform::localToWorld() const {
  // Scale, then rotation, then translation, so both act about the pivot.
  const Affine2 local = Affine2::Translate(localPositionInParent()) * Affine2::Rotate(rotation) *
                        Affine2::Scale(localScale.x, localScale.y);
  if (owner_->parent()) return owner_->parent()->rect().localToWorld() * local;
  return local;
}

std::array<Vec2, 4> RectTransform::WorldCorners() const {
  const Affine2 m = localToWorld();
  const Vec2 lo = rectMin(), hi = rectMax();
  return {m.Apply({lo.x, lo.y}), m.Apply({lo.x, hi.y}), m.Apply({hi.x, hi.y}),
          m.Apply({hi.x, lo.y})};
}

bool RectTransform::ContainsWorldPoint(Vec2 p) const {
  const auto inv = localToWorld().Inverse();
  // An object scaled to zero has no inverse and contains no point.
  if (!inv) return false;
  const Vec2 local = inv->Apply(p);
  const Vec2 lo = rectMin(), hi = rectMax();
  return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

}  // namespace vn
