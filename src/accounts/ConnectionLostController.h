#pragma once
// The connection-lost window. It lives across scenes. When the game's services cannot be
// reached at all (no network) its only action is to quit; after a failed login that could
// reach them it also lets the player close it and try again.
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class ConnectionLostController : public Component {
 public:
  Handle<GameObject> canvas;
  // Shown only while the services can be reached: closes the window.
  Handle<GameObject> tryAgainButton;

  // Keeps the object across scenes, registers it with the game manager, and shows the window
  // at once when the device cannot reach the services.
  void Start() override;
  void showDialog();
  void hideDialog();
  bool showing() const;
  void destroy();
  void closeApp();
};

}  // namespace vn
