/*
 * Leads the player from a stored or newly chosen login kind to a backend login, which
 * PlayFabManager carries out. Awake resumes the stored kind through initSession unless the game
 * manager is already marked as logged; the buttons enter through GuestLogin or FBLogin. The social
 * path goes from the sign-in window to an access token, then to two Graph requests whose answers
 * meet in ContinueWhenNameAndPictureAreIn. The game manager's LinkFbAccount flag decides there
 * between login and link. Callbacks test a life token first, since an answer can arrive after this
 * component is gone.
 */
#include "accounts/FacebookManager.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "accounts/AccountLimits.h"
#include "accounts/FriendsView.h"
#include "accounts/LoginKeys.h"
#include "accounts/PlayFabManager.h"
#include "accounts/SocialSignInWindow.h"
#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/services/http/SocialClient.h"
#include "platform/store/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

// Does nothing when the handle yields no object, so callers need not check which dialogs exist at
// the moment.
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
  // Looked up before initSession can run, which returns without logging in when this handle is
  // empty.
  if (GameObject* o = GameObject::FindIncludingInactive(PlayFabManager::kObjectName))
    playFabManager = o->GetComponent<PlayFabManager>();
  if (gm.logged) return;  // back on this scene after a switch of user: nothing starts by itself
  // Set before the wait as well as before the login, so another Awake during the delay does not
  // begin a second login.
  gm.logged = true;
  // A start that follows a lost connection waits before it logs in again, longer each time.
  if (gm.failedStarts > 0) {
    // The wait doubles with each failed start: 1 second after the first, 2 after the second, 16
    // after the fifth; the sixth would give 32 and is cut to 30. The exponent stops at 10, so the
    // power stays small however far the count climbs.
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

// A stored kind that matches none of the three branches starts nothing and leaves the canvases as
// they are.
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

// The handles are copied into a temporary list; a missing object or one without a Button is
// skipped.
void FacebookManager::SetLoginButtonsInteractable(bool interactable) {
  for (const auto& h : {facebookLoginButton, guestLoginButton})
    if (GameObject* o = h.get())
      if (auto* b = o->GetComponent<Button>()) b->interactable = interactable;
}

// With a stored login kind the canvases keep their state and only the buttons and LoggedIn are
// reset. Without one the login screen also replaces the splash.
void FacebookManager::EnableLoginButtons() {
  SetLoginButtonsInteractable(true);
  LoggedIn = false;
  if (!PlayerPrefs().HasKey(login_prefs::kLoggedType)) {
    SetActive(splashCanvas, false);
    SetActive(loginCanvas, true);
  }
}

void FacebookManager::ShowLoginMessage(const std::string& message) {
  SetActive(loginStatusText, !message.empty());
  SetText(loginStatusText, message);
}

void FacebookManager::FBLogin() {
  if (LoggedIn) {
    Debug::Log("Quick game from the social button is not available yet");
    return;
  }
  SocialSignInWindow* window = signInWindow.get();
  SocialClient* social = GameManager::Instance().socialClient.get();
  if (!window || !social) {
    // A missing window or client is handled like a cancelled login, so the buttons become usable
    // again.
    Debug::Log("User cancelled login");
    EnableLoginButtons();
    return;
  }
  // Blocks a second tap while the window is open. Cancelling and a refused login both undo this
  // through EnableLoginButtons.
  SetLoginButtonsInteractable(false);
  LifeToken alive = lifeToken();
  window->Open(
      [this, alive](const std::string& personId, const std::string& password) {
        if (alive.expired()) return;
        // Fetched again because the player may take a long time to submit, and the client found
        // when the window opened need not be the current one any more.
        SocialClient* social = GameManager::Instance().socialClient.get();
        if (!social) return;
        social->LogInWithReadPermissions(
            personId, password, SocialClient::DefaultReadPermissions(),
            [this, alive](const SocialAccessToken&) {
              if (!alive.expired()) OnSocialLogin();
            },
            [this, alive](const BackendError& error) {
              if (alive.expired()) return;
              Debug::LogError("Social login failed: " + error.message);
              Debug::Log("User cancelled login");
              EnableLoginButtons();
            });
      },
      [this, alive] {
        if (alive.expired()) return;
        Debug::Log("User cancelled login");
        EnableLoginButtons();
      });
}

void FacebookManager::OnSocialLogin() {
  GameManager& gm = GameManager::Instance();
  SocialClient* social = gm.socialClient.get();
  if (!social || !social->CurrentAccessToken()) return;
  const SocialAccessToken& token = *social->CurrentAccessToken();
  gm.facebookIDMy = token.userId;
  for (const auto& permission : token.permissions) Debug::Log("Permission: " + permission);
  // "LoggedType" is stored only once the backend login or the link has succeeded: a failed
  // link must not send the next start into another account.
  if (!gm.LinkFbAccount) {
    // Only a login swaps the login screen for the splash; when linking, the canvases are left
    // alone.
    SetActive(loginCanvas, false);
    SetActive(splashCanvas, true);
  }
  LoggedIn = true;
  // Both flags are cleared before either request goes out. One left over from an earlier attempt
  // would let the first answer start the backend login without waiting for the other.
  nameIn_ = pictureIn_ = false;
  LifeToken alive = lifeToken();
  social->GraphGet(
      "me?fields=name",
      [this, alive](const std::string& body) {
        if (alive.expired()) return;
        // The last argument turns parse exceptions off: a malformed body gives a discarded value,
        // for which is_object() is false, and nameMy then keeps its former value.
        const auto json = nlohmann::json::parse(body, nullptr, false);
        if (json.is_object() && json.contains("name") && json["name"].is_string())
          GameManager::Instance().nameMy = json["name"].get<std::string>();
        nameIn_ = true;
        ContinueWhenNameAndPictureAreIn();
      },
      [this, alive](const BackendError& error) {
        if (alive.expired()) return;
        Debug::LogError("Name request failed: " + error.message);
        // A failed request counts as answered too; otherwise the login would wait for this flag
        // without end.
        nameIn_ = true;
        ContinueWhenNameAndPictureAreIn();
      });
  social->GraphGet(
      "/me?fields=picture.width(200).height(200)",
      [this, alive](const std::string& body) {
        if (alive.expired()) return;
        const auto json = nlohmann::json::parse(body, nullptr, false);
        const nlohmann::json* url = nullptr;
        // The parsed value is const, and operator[] on a const object is undefined for a missing
        // key, so each level is tested before the next one is read.
        if (json.is_object() && json.contains("picture") && json["picture"].is_object() &&
            json["picture"].contains("data") && json["picture"]["data"].is_object() &&
            json["picture"]["data"].contains("url") && json["picture"]["data"]["url"].is_string())
          url = &json["picture"]["data"]["url"];
        if (url) {
          GameManager::Instance().avatarMyUrl = url->get<std::string>();
          // Nothing waits for the picture: it shows when it has arrived.
          if (PlayFabManager* manager = playFabManager.get())
            manager->DownloadProfilePicture(GameManager::Instance().avatarMyUrl);
        } else {
          Debug::LogError("Error retreiving image: no picture address in the answer");
        }
        // Set with or without a picture address, since the picture is optional for the login.
        pictureIn_ = true;
        ContinueWhenNameAndPictureAreIn();
      },
      [this, alive](const BackendError& error) {
        if (alive.expired()) return;
        // The login goes on with the default avatar.
        Debug::LogError("Error retreiving image: " + error.message);
        pictureIn_ = true;
        ContinueWhenNameAndPictureAreIn();
      });
}

// Both requests call this on success and on failure. The first answer finds the other flag still
// false and returns; the second one goes on, whichever order they come in.
void FacebookManager::ContinueWhenNameAndPictureAreIn() {
  if (!nameIn_ || !pictureIn_) return;
  // Cleared at once, so a further call cannot start the backend login twice.
  nameIn_ = pictureIn_ = false;
  PlayFabManager* manager = playFabManager.get();
  if (!manager) return;
  // Read only now, so the flag must keep the value set at the tap until both answers are in.
  if (GameManager::Instance().LinkFbAccount) {
    manager->LinkFacebookAccount();
  } else {
    manager->LoginWithFacebook();
  }
}

// LinkFbAccount outlasts a single attempt, so this and FBLinkAccount each set it before FBLogin.
// IDLogin does not, and runs with whatever value was set last.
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
  // This method does not set LoggedIn itself, so the disabled buttons are what keeps a second tap
  // from starting another login.
  SetLoginButtonsInteractable(false);
  ShowLoginMessage("");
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

// The typed address and password are emptied along with the error line, so the next opening starts
// blank.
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

void FacebookManager::getFacebookInvitableFriends() {
  SocialClient* social = GameManager::Instance().socialClient.get();
  if (!social) return;
  LifeToken alive = lifeToken();
  social->GraphGet(
      "/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)",
      [alive](const std::string& body) {
        if (alive.expired()) return;
        const auto json = nlohmann::json::parse(body, nullptr, false);
        if (!json.is_object() || !json.contains("data") || !json["data"].is_array()) {
          Debug::LogError("Something went wrong. no friends in the answer  " +
                          body.substr(0, 200));
          return;
        }
        const nlohmann::json& data = json["data"];
        Debug::Log("Friends Count: " + std::to_string(data.size()));
        // FriendsView is not a Component, so the cast crosses from one base of the menu object to
        // another. It gives null when there is no menu or the menu does not implement FriendsView.
        auto* view = dynamic_cast<FriendsView*>(GameManager::Instance().facebookFriendsMenu.get());
        if (!view) return;
        // A missing or non-string field becomes an empty string, so one incomplete entry does not
        // stop the rest of the list.
        const auto text = [](const nlohmann::json& o, const char* key) {
          return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>()
                                                                        : std::string();
        };
        size_t shown = 0;
        for (const nlohmann::json& friendJson : data) {
          // The count rises before the test: entries 1 to 200 are handed over and the 201st ends
          // the loop, although the request allows up to 5000. Entries without a name count as
          // well.
          if (++shown > account_limits::kFriendsShownMax) break;
          std::string url;
          if (friendJson.is_object() && friendJson.contains("picture") &&
              friendJson["picture"].is_object() && friendJson["picture"].contains("data"))
            url = text(friendJson["picture"]["data"], "url");
          view->AddFacebookFriend(text(friendJson, "name"), text(friendJson, "id"), url);
        }
      },
      [alive](const BackendError& error) {
        if (alive.expired()) return;
        Debug::LogError("Something went wrong. " + error.code + "  " + error.message);
      });
}

void StartScriptController::Start() {
  SetText(fbLoginCoinText, std::to_string(StaticStrings::initCoinsCountFacebook));
  SetText(guestLoginCoinText, std::to_string(StaticStrings::initCoinsCountGuest));
  // Only the presence of the key matters here, not its value, and exactly one of the two canvases
  // is switched on.
  const bool stored = PlayerPrefs().HasKey(login_prefs::kLoggedType);
  SetActive(splashCanvas, stored);
  SetActive(LoginCanvas, !stored);
}

// Switches the menu canvas on and leaves the splash and login canvases as they are.
void StartScriptController::HideAllElements() { SetActive(menuCanvas, true); }

}  // namespace vn
