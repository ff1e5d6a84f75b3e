#include "menus/QuitOnEscapeOrBack.h"

#include "menus/MenuWindows.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalWindow.h"

namespace vn {

void QuitOnEscapeOrBack::Update() {
  if (ModalWindow::Top()) return;  // the open window takes the key
  if (!ModalWindow::TakeBackKey()) return;
  if (GameObject* screen = blockingScreen.get(); screen && screen->activeInHierarchy()) {
    if (GameObject* back = blockingBackButton.get())
      if (auto* b = back->GetComponent<Button>()) b->Tap();
    return;
  }
  if (GameObject* q = quitQuestion.get()) {
    if (!menus::OpenMenuWindow(q->name())) q->SetActive(true);
    return;
  }
  QuitGame();
}

void QuitOnEscapeOrBack::QuitGame() {
  Debug::Log("Quit");
  if (World* w = World::CurrentOrNull()) w->Quit();
}

}  // namespace vn
