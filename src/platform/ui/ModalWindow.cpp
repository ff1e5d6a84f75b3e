/*
 * Tracks open windows in one process-wide stack and settles who acts on the back key. Windows join
 * the stack when enabled and leave it when disabled or destroyed, and the key goes to the top one,
 * or to a BackButton when none is open.
 */
#include "platform/ui/ModalWindow.h"

#include <algorithm>

#include "platform/engine/Input.h"
#include "platform/engine/Time.h"

namespace vn {
namespace {

std::vector<Handle<ModalWindow>>& Stack() {
  static std::vector<Handle<ModalWindow>> stack;
  return stack;
}

// Dead handles are dropped along with the given window.
void Forget(const ModalWindow* w) {
  auto& s = Stack();
  s.erase(std::remove_if(s.begin(), s.end(),
                         [w](const Handle<ModalWindow>& h) { return !h || h.get() == w; }),
          s.end());
}

uint64_t& BackKeyTakenFrame() {
  static uint64_t frame = ~0ull;
  return frame;
}

}  // namespace

void ModalWindow::OnEnable() {
  // Removing first means a window enabled again moves to the top without a duplicate entry.
  Forget(this);
  Stack().push_back(Handle<ModalWindow>(this));
}

void ModalWindow::OnDisable() { Forget(this); }
void ModalWindow::OnDestroy() { Forget(this); }

ModalWindow* ModalWindow::Top() {
  auto& s = Stack();
  while (!s.empty() && (!s.back() || !s.back()->gameObject()->activeInHierarchy())) s.pop_back();
  return s.empty() ? nullptr : s.back().get();
}

int ModalWindow::openCount() {
  // Called for its pruning of closed windows at the end of the stack.
  Top();
  return static_cast<int>(Stack().size());
}

void ModalWindow::Close() {
  if (onClose) {
    onClose();
  } else {
    gameObject()->SetActive(false);
  }
}

bool ModalWindow::ContainsPanelPoint(Vec2 p) const {
  const GameObject* area = panel ? panel.get() : gameObject();
  return area->rect().ContainsWorldPoint(p);
}

bool ModalWindow::TapOutsideCloses(Vec2 p) {
  ModalWindow* top = Top();
  if (!top || !top->closesOnOutsideTap || top->ContainsPanelPoint(p)) return false;
  top->Close();
  return true;
}

bool ModalWindow::TakeBackKey() {
  if (!Input::GetKeyDown("escape")) return false;
  // Closing a window can make the one beneath it the top within the same frame; this mark stops
  // one press from closing both.
  if (BackKeyTakenFrame() == Time::frameCount()) return false;
  BackKeyTakenFrame() = Time::frameCount();
  return true;
}

void ModalWindow::Update() {
  if (closesOnBack && Top() == this && TakeBackKey()) Close();
}

void BackButton::Update() {
  if (ModalWindow::Top()) return;  // the open window takes the key
  if (ModalWindow::TakeBackKey()) onBack.Invoke();
}

}  // namespace vn
