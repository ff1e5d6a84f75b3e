/*
 * Keeps a registry of window builders and, apart from it, a map of the windows built from them for
 * the current menu canvas. The registry outlives scene changes; BuildMenuWindows runs its builders
 * in order, furnishes each result and leaves it hidden. Opening, closing and querying then go by
 * name through FindMenuWindow, so they find a window only after a build. Hiding goes through the
 * transition component where the window has one.
 */
#include "menus/MenuWindows.h"

#include <algorithm>
#include <map>

#include "menus/WindowTransitionController.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Build.h"
#include "platform/ui/ModalWindow.h"

namespace vn::menus {
namespace {

struct Entry {
  std::string name;
  MenuWindowBuilder build;
  WindowKind kind = WindowKind::Modal;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

// The windows of the menu scene built last; a scene change destroys them and their handles
// read null.
std::map<std::string, Handle<GameObject>, std::less<>>& Built() {
  // The transparent comparator lets find take a string_view without making a string first.
  static std::map<std::string, Handle<GameObject>, std::less<>> built;
  return built;
}

}  // namespace

// Adds only what is missing, so a builder may attach its own transition, modal, panels or onClose
// and keep them; closesOnOutsideTap alone is overwritten on each call. Without a "Window" child
// there is no panel to be beside, so even a Modal window then does not close on an outside tap.
void FurnishWindow(GameObject* window, WindowKind kind) {
  GameObject* panel = window->Child("Window");
  auto* transition = window->GetComponent<WindowTransitionController>();
  if (!transition) transition = window->AddComponent<WindowTransitionController>();
  if (panel && !transition->panel) transition->panel = panel;
  auto* modal = window->GetComponent<ModalWindow>();
  if (!modal) modal = window->AddComponent<ModalWindow>();
  if (panel && !modal->panel) modal->panel = panel;
  modal->closesOnOutsideTap = kind == WindowKind::Modal && panel != nullptr;
  if (!modal->onClose) {
    modal->onClose = [t = Handle<WindowTransitionController>(transition)] {
      if (t) t->HideScreen();
    };
  }
}

GameObject* BuildWindowFrame(GameObject* canvas, const std::string& name, const std::string& title,
                             Vec2 size) {
  GameObject* root = ui::Fill(canvas, name);
  root->AddComponent<Image>("", Color{0, 0, 0, 0.6f});
  GameObject* panel = ui::Picture(root, "Window", {{0, 0}, size}, "window")->gameObject();
  ui::Picture(panel, "TitleBar", {{0, size.y / 2 - 38}, {size.x - 60, 64}}, "window_title");
  Text* heading = ui::Label(panel, "Title", {{0, size.y / 2 - 38}, {size.x - 140, 48}}, title, 28);
  heading->bold = true;
  heading->bestFit = true;
  Button* close = ui::MakeButton(panel, "CloseButton",
                                 {{size.x / 2 - 36, size.y / 2 - 36}, {56, 56}}, "close_button");
  close->onClick.AddListener([self = Handle<GameObject>(root)] { HideMenuWindow(self.get()); });
  return root;
}

void AddMenuWindow(std::string_view name, MenuWindowBuilder build, WindowKind kind) {
  auto& entries = Entries();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [name](const Entry& e) { return e.name == name; });
  // Replacing in place keeps the name's first position, which sets both the build order and the
  // order of MenuWindowNames.
  if (it != entries.end()) {
    it->build = std::move(build);
    it->kind = kind;
    return;
  }
  entries.push_back({std::string(name), std::move(build), kind});
}

bool HasMenuWindow(std::string_view name) {
  const auto& entries = Entries();
  return std::any_of(entries.begin(), entries.end(),
                     [name](const Entry& e) { return e.name == name; });
}

std::vector<std::string> MenuWindowNames() {
  std::vector<std::string> names;
  for (const Entry& e : Entries()) names.push_back(e.name);
  return names;
}

void BuildMenuWindows(GameObject* canvas) {
  auto& built = Built();
  // The previous scene's names go first, so a builder that returns null this time leaves no old
  // entry behind.
  built.clear();
  for (const Entry& e : Entries()) {
    if (!e.build) continue;
    GameObject* window = e.build(canvas);
    if (!window) {
      Debug::LogError("Menu window " + e.name + " was not built");
      continue;
    }
    window->SetName(e.name);
    FurnishWindow(window, e.kind);
    window->SetActive(false);
    built[e.name] = window;
  }
}

GameObject* FindMenuWindow(std::string_view name) {
  auto& built = Built();
  auto it = built.find(name);
  return it == built.end() ? nullptr : it->second.get();
}

bool OpenMenuWindow(std::string_view name) {
  GameObject* window = FindMenuWindow(name);
  if (!window) {
    Debug::LogError("The menu has no window " + std::string(name));
    return false;
  }
  window->SetAsLastSibling();
  if (window->activeSelf()) {
    // Reopened while it was folding away: it stays, and shows again.
    if (auto* t = window->GetComponent<WindowTransitionController>(); t && t->hiding()) {
      // The window is still active while it folds away, so it has to go off first for the second
      // call to be a real activation.
      window->SetActive(false);
      window->SetActive(true);
    }
    return true;
  }
  window->SetActive(true);
  return true;
}

bool CloseMenuWindow(std::string_view name) {
  GameObject* window = FindMenuWindow(name);
  // activeInHierarchy also takes the parents into account, so a window under a hidden canvas
  // counts as not open.
  if (!window || !window->activeInHierarchy()) return false;
  HideMenuWindow(window);
  return true;
}

void HideMenuWindow(GameObject* window) {
  if (!window) return;
  if (auto* t = window->GetComponent<WindowTransitionController>()) {
    t->HideScreen();
  } else {
    window->SetActive(false);
  }
}

bool IsMenuWindowOpen(std::string_view name) {
  const GameObject* window = FindMenuWindow(name);
  return window && window->activeInHierarchy();
}

}  // namespace vn::menus
