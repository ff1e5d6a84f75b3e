/*
 * Keeps one message dialog behind a process-wide handle and builds it on first need. Show calls
 * Ensure, which answers the existing controller or creates the holder, panel and button, then
 * writes the text and displays the dialog. The OK button and the modal window's close callback
 * both end in the transition's HideScreen.
 */
#include "menus/DialogGUIController.h"

#include "menus/WindowTransitionController.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/ModalWindow.h"

namespace vn {

// Returned by reference so that Awake and Ensure can assign it.
Handle<DialogGUIController>& DialogGUIController::instance() {
  static Handle<DialogGUIController> one;
  return one;
}

void DialogGUIController::Awake() {
  // The comparison with `this` lets the registered controller pass, so it never destroys itself as
  // a duplicate.
  if (DialogGUIController* first = instance().get(); first && first != this) {
    GameObject::Destroy(gameObject());
    return;
  }
  instance() = Handle<DialogGUIController>(this);
  GameObject::DontDestroyOnLoad(gameObject());
}

DialogGUIController& DialogGUIController::Ensure() {
  if (DialogGUIController* d = instance().get()) return *d;
  constexpr Color kDark = Color::FromRgb(40, 44, 70);
  GameObject* holder = GameObject::Create(kObjectName);
  holder->rect().SetCentered({0, 0}, World::kCanvasSize);
  GameObject* dialog = ui::Fill(holder, "dialog");
  dialog->AddComponent<Image>("", Color{0, 0, 0, 0.55f});
  GameObject* panel = ui::Picture(dialog, "Window", {{0, 0}, {440, 260}}, "window")->gameObject();
  Text* text = ui::Label(panel, "dialogText", {{0, 40}, {380, 90}}, "", 26, kDark);
  text->bestFit = true;
  Button* ok = ui::MakeButton(panel, "OkButton", {{0, -70}, {180, 64}}, "button_blue", "OK");
  auto* transition = dialog->AddComponent<WindowTransitionController>();
  transition->panel = panel;
  auto* modal = dialog->AddComponent<ModalWindow>();
  modal->panel = panel;
  Handle<WindowTransitionController> t = transition;
  modal->onClose = [t] {
    if (t) t->HideScreen();
  };
  ok->onClick.AddListener([t] {
    if (t) t->HideScreen();
  });
  dialog->SetActive(false);
  auto* controller = holder->AddComponent<DialogGUIController>();
  controller->dialog = dialog;
  controller->dialogText = text->gameObject();
  // Sets the same handle as Awake, so the instance is known on return even if Awake has not run
  // yet.
  instance() = Handle<DialogGUIController>(controller);
  GameObject::DontDestroyOnLoad(holder);
  return *controller;
}

void DialogGUIController::Show(const std::string& text) {
  DialogGUIController& d = Ensure();
  if (GameObject* t = d.dialogText.get())
    if (auto* label = t->GetComponent<Text>()) label->text = text;
  d.gameObject()->SetAsLastSibling();
  if (GameObject* w = d.dialog.get()) {
    // Activating a dialog that is already open would change nothing; switching it off first makes
    // its components go through enabling again for the new message.
    w->SetActive(false);
    w->SetActive(true);
  }
}

}  // namespace vn
