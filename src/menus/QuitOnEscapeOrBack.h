#pragma once
// The back key (Escape, a phone's back button) on the main menu: an open window takes it
// first (it closes); while the matchmaking screen shows, it is that screen's back button;
// on the menu itself it asks whether to quit the game.

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class QuitOnEscapeOrBack : public Component {
 public:
  // The question "Quit the game?"; none: the key quits at once.
  Handle<GameObject> quitQuestion;
  // A screen over the menu that is no window (the matchmaking screen) and its back button.
  Handle<GameObject> blockingScreen, blockingBackButton;

  void Update() override;
  // The question's quit action.
  static void QuitGame();
};

// Builds the question "Quit Vornelle?" (hidden, with its transition) under `canvas`.
GameObject* BuildQuitQuestion(GameObject* canvas);

}  // namespace vn
