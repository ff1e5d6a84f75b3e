/*
 * Places a layout's children by index and cell size, and scrolls content within a view. The scroll
 * view takes its length from the layout when there is one, so Arrange and contentLength must count
 * the same children: active and not destroyed.
 */
#include "platform/ui/Layout.h"

#include <algorithm>

namespace vn {

void LayoutGroup::Arrange() {
  GameObject* self = gameObject();
  const Vec2 size = self->rect().size();
  int i = 0;
  for (const auto& child : self->children()) {
    if (!child->activeSelf() || child->destroyed()) continue;
    RectTransform& r = child->rect();
    r.anchorMin = r.anchorMax = {0.5f, 1.f};
    r.pivot = {0.5f, 1.f};
    r.sizeDelta = cellSize;
    switch (kind) {
      case Kind::Vertical:
        // Negative y runs down from the top edge. With the default sizes, child 2 sits at -(8 + 2
        // * 88) = -184.
        r.anchoredPosition = {0, -(padding + i * (cellSize.y + spacing))};
        break;
      case Kind::Horizontal:
        r.anchorMin = r.anchorMax = {0.f, 0.5f};
        r.pivot = {0.f, 0.5f};
        r.anchoredPosition = {padding + i * (cellSize.x + spacing), 0};
        break;
      case Kind::Grid: {
        const int cols = std::max(1, columns);
        // Centres the row: three 400-wide columns with gaps of 8 make 1216, so column 0 starts at
        // -608.
        const float rowWidth = cols * cellSize.x + (cols - 1) * spacing;
        const int col = i % cols, row = i / cols;
        r.pivot = {0.f, 1.f};
        r.anchoredPosition = {-rowWidth / 2 + col * (cellSize.x + spacing),
                              -(padding + row * (cellSize.y + spacing))};
        break;
      }
    }
    // Counts placed children only, so hidden ones leave no gap.
    ++i;
  }
  (void)size;
}

float LayoutGroup::contentLength() const {
  int n = 0;
  for (const auto& child : gameObject()->children())
    if (child->activeSelf() && !child->destroyed()) ++n;
  switch (kind) {
    case Kind::Vertical: return 2 * padding + n * cellSize.y + std::max(0, n - 1) * spacing;
    case Kind::Horizontal: return 2 * padding + n * cellSize.x + std::max(0, n - 1) * spacing;
    case Kind::Grid: {
      // Rounds up: 7 children in 3 columns need 3 rows.
      const int rows = (n + std::max(1, columns) - 1) / std::max(1, columns);
      return 2 * padding + rows * cellSize.y + std::max(0, rows - 1) * spacing;
    }
  }
  return 0;
}

void ScrollView::ScrollBy(float delta) {
  offset_ += delta;
  Apply();
}

void ScrollView::Apply() {
  GameObject* c = content.get();
  if (!c) return;
  float length = c->rect().size().y;
  if (auto* layout = c->GetComponent<LayoutGroup>()) length = layout->contentLength();
  const float view = gameObject()->rect().size().y;
  // A 1000-high list in an 880-high view scrolls 0 to 120; a shorter one stays at 0.
  offset_ = std::clamp(offset_, 0.f, std::max(0.f, length - view));
  c->rect().anchorMin = c->rect().anchorMax = {0.5f, 1.f};
  c->rect().pivot = {0.5f, 1.f};
  c->rect().anchoredPosition = {0, offset_};
}

}  // namespace vn
