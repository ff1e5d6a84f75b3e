/*
 * Assembles the sign-in window as a tree: an active holder with the controller on it, and below
 * that a dimmed "Window" node with the people list, password field, status line and buttons. The
 * parts are handed to the controller through its fields, and the buttons call its Allow and
 * Cancel. The "People" node is left empty here.
 */
#include "scenes/SocialSignInPrefab.h"

#include "platform/ui/Build.h"
#include "platform/ui/ModalWindow.h"

namespace vn::scenes {

SocialSignInWindow* BuildSocialSignInWindow(GameObject* canvas) {
  constexpr Color kDark = Color::FromRgb(40, 44, 70);
  GameObject* holder = ui::Node(canvas, "socialSignInWindow", {{0, 0}, {540, 960}});
  auto* window = holder->AddComponent<SocialSignInWindow>();
  GameObject* dim = ui::Fill(holder, "Window");
  dim->AddComponent<Image>("", Color{0, 0, 0, 0.6f});
  ui::Picture(dim, "Panel", {{0, 0}, {460, 640}}, "window");
  ui::Label(dim, "Title", {{0, 270}, {400, 48}}, "Social sign-in", 28, kDark)->bold = true;
  GameObject* list = ui::Node(dim, "People", {{0, 60}, {400, 360}});
  InputField* password = ui::MakeInputField(dim, "socialPassword", {{0, -130}, {380, 56}},
                                            "input_field", "Password", 22);
  password->contentType = InputField::ContentType::Password;
  Text* status = ui::Label(dim, "socialStatusText", {{0, -190}, {400, 44}}, "", 20, kDark);
  status->bestFit = true;
  Button* allow = ui::MakeButton(dim, "socialAllowButton", {{-100, -250}, {180, 66}},
                                 "button_green", "ALLOW", 26);
  Button* cancel = ui::MakeButton(dim, "socialCancelButton", {{100, -250}, {180, 66}},
                                  "button_grey", "CANCEL", 26);
  window->window = dim;
  window->peopleList = list;
  window->allowButton = allow->gameObject();
  window->cancelButton = cancel->gameObject();
  window->statusText = status->gameObject();
  window->passwordField = password->gameObject();
  // The listeners hold a handle rather than the raw pointer, so a tap that arrives after the
  // window is destroyed finds null and does nothing.
  Handle<SocialSignInWindow> self = window;
  allow->onClick.AddListener([self] {
    if (SocialSignInWindow* w = self.get()) w->Allow();
  });
  cancel->onClick.AddListener([self] {
    if (SocialSignInWindow* w = self.get()) w->Cancel();
  });
  // The back key cancels, as the cancel button does.
  auto* modal = dim->AddComponent<ModalWindow>();
  // A tap outside leaves the window open; closing by the modal goes through Cancel, so the
  // controller takes part in it.
  modal->closesOnOutsideTap = false;
  modal->onClose = [self] {
    if (SocialSignInWindow* w = self.get()) w->Cancel();
  };
  // Only the inner node is hidden; the holder stays active, and the controller with it.
  dim->SetActive(false);
  return window;
}

}  // namespace vn::scenes
