#pragma once
// Where an object sits on the canvas: anchors in the parent's rectangle, a pivot, an anchored
// position, a size, a scale and a rotation about the viewer's axis. The canvas is y-up.

#include <array>

#include "platform/engine/Math.h"

namespace vn {

class GameObject;

class RectTransform {
 public:
  explicit RectTransform(GameObject* owner) : owner_(owner) {}

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  Vec3 localScale{1, 1, 1};
  float rotation = 0;  // degrees, counter-clockwise as seen by the viewer

  // Anchors and size at once: a centred rectangle of this size at this position.
  void SetCentered(Vec2 position, Vec2 size);
  // Stretch over the whole parent, inset by `inset` on every side.
  void SetStretch(float inset = 0);

  // The rectangle's size after its anchors are applied to the parent's size.
  Vec2 size() const;
  // Local rectangle (relative to the pivot): min corner and max corner.
  Vec2 rectMin() const;
  Vec2 rectMax() const;
  // From this object's local space to canvas (world) space.
  Affine2 localToWorld() const;
  // The four corners in canvas space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec2, 4> WorldCorners() const;
  bool ContainsWorldPoint(Vec2 p) const;
  Vec2 worldPosition() const { return localToWorld().Apply({0, 0}); }

  GameObject* gameObject() const { return owner_; }

 private:
  Vec2 localPositionInParent() const;
  GameObject* owner_;
};

}  // namespace vn
