#include "accounts/FacebookManager.h"

#include <algorithm>
#include <cmath>

#include "accounts/AccountLimits.h"
#include "accounts/LoginKeys.h"
#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/store/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

void SetActive(const Handle<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}
void ClearField(const Handle<GameObject>& object) {
  if (GameObject* o = object.get())
    if (auto* f = o->GetComponent<InputField>()) f->SetText("");
}
void SetText(const Handle<GameObject>& object, const std::string& value) {
  if (GameObject* o = object.get())
    if (auto* t = o->GetComponent<Text>()) t->text = value;
}

}  // namespace

void FacebookManager::Awake() {
  GameManager& gm = GameManager::Instance();
  gm.facebookManager = this;
  GameObject::DontDestroyOnLoad(gameObject());
  if (GameObject* o = GameObject::FindIncludingInactive(PlayFabManager::kObjectName))
    playFabManager = o->GetComponent<PlayFabManager>();
  if (gm.logged) return;  // back on this scene after a switch of user: nothing starts by itself
  gm.logged = true;
  // A start that follows a lost connection waits before it logs in again, longer each time.
  if (gm.failedStarts > 0) {
    const double delay = std::min(
        account_limits::kLoginRetryMaxSeconds,
        account_limits::kLoginRetryFirstSeconds * std::pow(2.0, std::min(gm.failedStarts - 1, 10)));
    LifeToken alive = lifeToken();
    Invoke("initSession", static_cast<float>(delay), [this, alive] {
      if (!alive.expired()) initSession();
    });
    return;
  }
  initSession();
}

void FacebookManager::Start() {
  if (!FbLoginButton) FbLoginButton = GameObject::FindIncludingInactive("FbLoginButton");
  facebookFriendsMenu = GameManager::Instance().facebookFriendsMenu;
}

void FacebookManager::initSession() {
  const std::string kind = PlayerPrefs().GetString(login_prefs::kLoggedType);
  PlayFabManager* manager = playFabManager.get();
  if (!manager) return;
  if (kind == logged_type::kGuest) {
    manager->Login();
  } else if (kind == logged_type::kEmailAccount) {
    manager->LoginWithEmailAccount();
  } else if (kind == logged_type::kFacebook) {
    // No social sign-in can be continued without the player: the login screen is shown, its
    // social button signs in again and reaches the same account.
    Debug::Log("Social login needs signing in again");
    SetActive(splashCanvas, false);
    SetActive(loginCanvas, true);
  }
}

void FacebookManager::SetLoginButtonsInteractable(bool interactable) {
  for (const auto& h : {facebookLoginButton, guestLoginButton})
    if (GameObject* o = h.get())
      if (auto* b = o->GetComponent<Button>()) b->interactable = interactable;
}

void FacebookManager::EnableLoginButtons() {
  SetLoginButtonsInteractable(true);
  if (!PlayerPrefs().HasKey(login_prefs::kLoggedType)) {
    SetActive(splashCanvas, false);
    SetActive(loginCanvas, true);
  }
}

void FacebookManager::FBLogin() {
  if (LoggedIn) return;
  Debug::Log("User cancelled login");
  EnableLoginButtons();
}

void FacebookManager::FBLoginWithoutLink() {
  GameManager::Instance().LinkFbAccount = false;
  FBLogin();
}

void FacebookManager::FBLinkAccount() {
  GameManager::Instance().LinkFbAccount = true;
  FBLogin();
}

void FacebookManager::IDLogin() {
  if (!LoggedIn) FBLogin();
}

void FacebookManager::GuestLogin() {
  if (LoggedIn) return;
  SetLoginButtonsInteractable(false);
  // The splash shows the login's progress from the tap on; a failure brings the buttons back.
  showLoadingCanvas();
  if (PlayFabManager* manager = playFabManager.get()) manager->Login();
}

void FacebookManager::IDLoginButtonPressed() {
  SetActive(loginCanvas, false);
  SetActive(idLoginDialog, true);
}

void FacebookManager::showRegisterDialog() {
  SetActive(idLoginDialog, false);
  SetActive(idRegisterDialog, true);
}

void FacebookManager::showForgetPasswordDialog() {
  SetActive(forgetPasswordDialog, true);
  SetActive(idLoginDialog, false);
}

void FacebookManager::CloseLoginDialog() {
  SetActive(loginInvalidEmailorPassword, false);
  ClearField(loginEmail);
  ClearField(loginPassword);
  SetActive(loginCanvas, true);
  SetActive(idLoginDialog, false);
}

void FacebookManager::CloseRegisterDialog() {
  ClearField(regiterEmail);
  ClearField(registerPassword);
  ClearField(registerNickname);
  SetActive(registerInvalidInput, false);
  SetActive(loginCanvas, true);
  SetActive(idRegisterDialog, false);
}

void FacebookManager::CloseForgetPasswordDialog() {
  ClearField(resetPasswordEmail);
  SetActive(resetPasswordInformationText, false);
  SetActive(forgetPasswordDialog, false);
  SetActive(loginCanvas, true);
}

void FacebookManager::showLoadingCanvas() {
  SetActive(loginCanvas, false);
  SetActive(idLoginDialog, false);
  SetActive(idRegisterDialog, false);
  SetActive(splashCanvas, true);
}

void FacebookManager::destroy() { GameObject::Destroy(gameObject()); }

void StartScriptController::Start() {
  SetText(fbLoginCoinText, std::to_string(StaticStrings::initCoinsCountFacebook));
  SetText(guestLoginCoinText, std::to_string(StaticStrings::initCoinsCountGuest));
  const bool stored = PlayerPrefs().HasKey(login_prefs::kLoggedType);
  SetActive(splashCanvas, stored);
  SetActive(LoginCanvas, !stored);
}

void StartScriptController::HideAllElements() { SetActive(menuCanvas, true); }

}  // namespace vn
