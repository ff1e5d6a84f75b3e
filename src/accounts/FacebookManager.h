#pragma once
// The login screen's actions and the social-network login state, kept for the whole process:
// the guest, social and e-mail buttons, the e-mail login, registration and password-reset
// dialogs, and the stored login kind that logs in again at start-up.

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class PlayFabManager;
class SocialSignInWindow;

class FacebookManager : public Component {
 public:
  static constexpr const char* kObjectName = "FacebookManager";

  Handle<PlayFabManager> playFabManager;
  bool LoggedIn = false;
  Handle<Component> facebookFriendsMenu;
  Handle<GameObject> facebookLoginButton, guestLoginButton, FbLoginButton, splashCanvas,
      loginCanvas, idLoginDialog, idRegisterDialog, forgetPasswordDialog;
  Handle<GameObject> loginEmail, loginPassword, regiterEmail, registerPassword, registerNickname,
      resetPasswordEmail;
  Handle<GameObject> loginInvalidEmailorPassword, registerInvalidInput,
      resetPasswordInformationText;
  // A line under the login buttons that says why a login did not go through.
  Handle<GameObject> loginStatusText;
  // The social network's sign-in window of the current scene.
  Handle<SocialSignInWindow> signInWindow;

  void Awake() override;
  void Start() override;

  // Continues the stored login kind ("LoggedType"): guest, e-mail or social; nothing without one.
  void initSession();
  void FBLogin();
  void FBLoginWithoutLink();
  void FBLinkAccount();
  void IDLogin();
  void GuestLogin();
  void IDLoginButtonPressed();
  void showRegisterDialog();
  void showForgetPasswordDialog();
  void CloseLoginDialog();
  void CloseRegisterDialog();
  void CloseForgetPasswordDialog();
  void showLoadingCanvas();
  void destroy();
  // The login buttons take taps again (after a failed or cancelled login).
  void EnableLoginButtons();
  // The social network's invitable friends, each added to the open friends window.
  void getFacebookInvitableFriends();
  // Shows `message` under the login buttons (empty: hides it).
  void ShowLoginMessage(const std::string& message);

 private:
  void SetLoginButtonsInteractable(bool interactable);
  // C, steps 2-5: the social login succeeded; the name and the picture are read, and when
  // both have answered the backend login (or the link) starts.
  void OnSocialLogin();
  void ContinueWhenNameAndPictureAreIn();

  bool nameIn_ = false;
  bool pictureIn_ = false;
};

// The start-up scene's controller: the starting coins on the two login buttons, and the
// splash (a stored login runs) or the login screen (none) at start.
class StartScriptController : public Component {
 public:
  Handle<GameObject> splashCanvas, LoginCanvas, menuCanvas;
  Handle<GameObject> fbLoginCoinText, guestLoginCoinText;

  void Start() override;
  void HideAllElements();
};

}  // namespace vn
