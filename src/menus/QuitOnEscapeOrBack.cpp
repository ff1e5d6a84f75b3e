/*
 * Turns one back key press into one action and builds the quit question. Update runs down a fixed
 * order and stops at the first case that applies, so a press never both leaves a screen and asks
 * to quit. QuitGame is static and serves both the question's QUIT button and a menu without a
 * question.
 */
#include "menus/QuitOnEscapeOrBack.h"

#include "menus/MenuWindows.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalWindow.h"

namespace vn {

void QuitOnEscapeOrBack::Update() {
  if (ModalWindow::Top()) return;  // the open window takes the key
  if (!ModalWindow::TakeBackKey()) return;
  // A visible blocking screen ends the handling even if it has no button to tap, so the question
  // cannot open over it.
  if (GameObject* screen = blockingScreen.get(); screen && screen->activeInHierarchy()) {
    if (GameObject* back = blockingBackButton.get())
      if (auto* b = back->GetComponent<Button>()) b->Tap();
    return;
  }
  if (GameObject* q = quitQuestion.get()) {
    q->SetAsLastSibling();
    q->SetActive(true);
    return;
  }
  QuitGame();
}

GameObject* BuildQuitQuestion(GameObject* canvas) {
  constexpr Color kDark = Color::FromRgb(40, 44, 70);
  GameObject* root = menus::BuildWindowFrame(canvas, std::string(menus::window::kQuitQuestion),
                                             "Quit Vornelle?", {440, 300});
  GameObject* panel = root->Child("Window");
  ui::Label(panel, "Text", {{0, 30}, {380, 40}}, "See you at the table soon!", 22, kDark);
  auto* quit =
      ui::MakeButton(panel, "QuitButton", {{-95, -70}, {170, 66}}, "button_red", "QUIT", 26);
  quit->onClick.AddListener([] { QuitOnEscapeOrBack::QuitGame(); });
  auto* stay =
      ui::MakeButton(panel, "StayButton", {{95, -70}, {170, 66}}, "button_green", "STAY", 26);
  // The listener holds a handle, not the raw pointer, so it does not keep using a window that has
  // been destroyed.
  stay->onClick.AddListener(
      [self = Handle<GameObject>(root)] { menus::HideMenuWindow(self.get()); });
  menus::FurnishWindow(root);
  root->SetActive(false);
  return root;
}

void QuitOnEscapeOrBack::QuitGame() {
  Debug::Log("Quit");
  if (World* w = World::CurrentOrNull()) w->Quit();
}

}  // namespace vn
