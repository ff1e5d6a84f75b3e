/*
 * Shows and hides one canvas and reads its state back from the canvas itself, so there is no
 * separate flag to keep in step. Start publishes the component to the game manager before it tests
 * the network.
 */
#include "accounts/ConnectionLostController.h"

#include "foundation/GameManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/services/Reachability.h"

namespace vn {

void ConnectionLostController::Start() {
  GameObject::DontDestroyOnLoad(gameObject());
  GameManager::Instance().connectionLost = this;
  if (!reachability::ServicesReachable()) {
    Debug::LogError("No network: the game service cannot be reached");
    showDialog();
  }
}

void ConnectionLostController::showDialog() {
  if (GameObject* c = canvas.get()) c->SetActive(true);
  // Reachability is sampled at each showing; nothing here updates the button while the window
  // stays open.
  if (GameObject* b = tryAgainButton.get()) b->SetActive(reachability::ServicesReachable());
}

void ConnectionLostController::hideDialog() {
  if (GameObject* c = canvas.get()) c->SetActive(false);
}

bool ConnectionLostController::showing() const {
  const GameObject* c = canvas.get();
  return c && c->activeSelf();
}

void ConnectionLostController::destroy() {
  if (GameObject* o = gameObject(); o && !o->destroyed()) GameObject::Destroy(o);
}

void ConnectionLostController::closeApp() {
  if (World* w = World::CurrentOrNull()) w->Quit();
}

}  // namespace vn
