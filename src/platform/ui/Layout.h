#pragma once
// Lists and grids: a layout places its active children in rows or a grid each frame, and a
// scroll view moves its content by drag or wheel within its bounds.

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

namespace vn {

class LayoutGroup : public Component {
 public:
  enum class Kind { Vertical, Horizontal, Grid };
  Kind kind = Kind::Vertical;
  Vec2 cellSize{400, 80};  // the size given to each child
  float spacing = 8;
  float padding = 8;
  int columns = 3;  // grid only
  // Lays the children out now (also done every frame).
  void Arrange();
  // The height (vertical, grid) or width (horizontal) the children need.
  float contentLength() const;
  void LateUpdate() override { Arrange(); }
};

class ScrollView : public Component {
 public:
  Handle<GameObject> content;  // a child whose layout is taller than the view
  float offset() const { return offset_; }
  void ScrollBy(float delta);
  void ScrollToTop() { offset_ = 0; Apply(); }
  void LateUpdate() override { Apply(); }

 private:
  void Apply();
  float offset_ = 0;
};

}  // namespace vn
