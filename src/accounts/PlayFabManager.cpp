/*
 * Signs the player in and keeps the realtime and chat connections for the whole session. Each
 * login path stores the player id, queues its profile writes as login steps and calls
 * ContinueToRealtime, which fetches a token, connects realtime and chat, and reads the profile
 * once the steps are done. The menu then opens when the master connection and lobby are ready.
 * Later the same object carries invitations, friend presence and the friends list. Backend replies
 * may come late, so their callbacks test a life token, and many also test `leaving_`, before
 * touching the object.
 */
#include "accounts/PlayFabManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "accounts/AccountLimits.h"
#include "accounts/ConnectionLostController.h"
#include "accounts/EmailAddress.h"
#include "accounts/FacebookManager.h"
#include "accounts/FriendsView.h"
#include "accounts/Invitation.h"
#include "accounts/LoginKeys.h"
#include "accounts/PhotonChatListener.h"
#include "accounts/PlayerDataService.h"
#include "foundation/GameManager.h"
#include "foundation/StaticGameVariablesController.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/services/notifications/LocalNotifications.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/render/Pictures.h"
#include "platform/services/Endpoints.h"
#include "platform/services/http/SocialClient.h"
#include "platform/store/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "wallet/WalletClient.h"

namespace vn {
namespace {

constexpr int kProgressSteps = 4;

// Handles can be unset or outlive their object; get() then gives null and the call does nothing,
// so callers need no check of their own.
void SetActive(const Handle<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}

void SetText(const Handle<GameObject>& object, const std::string& text) {
  if (GameObject* o = object.get())
    if (auto* t = o->GetComponent<Text>()) t->text = text;
}

// The reset dialog's answer reads green when the mail went out and red when it did not.
constexpr Color kAnswerSent = Color::FromRgb(60, 160, 90);
constexpr Color kAnswerRefused = Color::FromRgb(230, 70, 70);

void SetAnswer(const Handle<GameObject>& object, const std::string& text, Color color) {
  SetText(object, text);
  if (GameObject* o = object.get())
    if (auto* t = o->GetComponent<Text>()) t->color = color;
}

// A missing field reads as empty text, which the login and registration checks refuse just like an
// empty entry.
std::string FieldText(const Handle<GameObject>& object) {
  if (GameObject* o = object.get())
    if (auto* f = o->GetComponent<InputField>()) return f->text();
  return {};
}

// Inner blanks stay: for " a b \n" first is 1 and last is 3, so three characters, "a b", remain.
// Text of blanks alone gives an empty string.
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Characters of UTF-8 text (continuation bytes are not counted).
size_t CharacterCount(std::string_view text) {
  // A continuation byte has the bits 10xxxxxx, so masking with 0xC0 gives 0x80. "é" is C3 A9: C3
  // masks to C0 and counts, A9 masks to 80 and does not, which makes one character.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

GameManager& Gm() { return GameManager::Instance(); }

}  // namespace

// The same time source that Awake gives the realtime client for its rejoin waits.
double GameTimeClock::Now() const { return Time::unscaledTime(); }

BackendClient* PlayFabManager::backend() const { return Gm().backendClient.get(); }

void PlayFabManager::Awake() {
  // The realtime settings are those of the game's own server (Endpoints); the backend title is
  // the game's.
  if (BackendClient* b = backend()) b->SetTitleId(StaticStrings::PlayFabTitleID);
  realtime_->AddCallbackTarget(this);
  // A rejoin's waits and the seat's time follow game time, as every other wait does.
  realtime_->SetRejoinClock([] { return Time::unscaledTime(); });
  // The connections must outlast the change from the login scene to the menu and the table, so the
  // object is kept across scene loads.
  GameObject::DontDestroyOnLoad(gameObject());
}

void PlayFabManager::Start() {
  realtime_->SetBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
  GameManager& gm = Gm();
  gm.playfabManager = this;
  if (GameObject* o = GameObject::FindIncludingInactive(FacebookManager::kObjectName))
    fbManager = o->GetComponent<FacebookManager>();
  facebookFriendsMenu = gm.facebookFriendsMenu;
  if (GameObject* o = GameObject::FindIncludingInactive(StaticGameVariablesController::kObjectName))
    if (auto* table = o->GetComponent<StaticGameVariablesController>())
      avatarSprites = table->avatars;
}

// Both clients are driven from the frame update. The chat client does not exist until
// connectToChat has run.
void PlayFabManager::Update() {
  realtime_->Service();
  if (chatClient) chatClient->Service();
}

// The callback target is removed before Disconnect, so that the disconnect is not reported to an
// object being destroyed, where OnDisconnected could start switchUser.
void PlayFabManager::OnDestroy() {
  realtime_->RemoveCallbackTarget(this);
  if (chatClient) chatClient->Disconnect();
  realtime_->Disconnect();
  GameManager& gm = Gm();
  // The shared pointer is cleared only if it is still this object's client; one set by a newer
  // manager stays.
  if (gm.chatClient == chatClient) gm.chatClient.reset();
}

// The bar never moves back: after step 2 of 4 it is filled to 0.5, and a later call with step 0
// changes the status text alone. The cast to float avoids an integer division that would give 0
// until the last step.
void PlayFabManager::ShowProgress(int step, std::string_view status) {
  progress_ = std::max(progress_, step);
  if (GameObject* o = splashProgress.get())
    if (auto* image = o->GetComponent<Image>())
      image->SetFillAmount(static_cast<float>(progress_) / kProgressSteps);
  SetText(splashStatus, std::string(status));
}

std::string PlayFabManager::NewGuestName() {
  std::string name = "Guest";
  for (int i = 0; i < account_limits::kGuestNameDigits; ++i)
    name += static_cast<char>('0' + Random::Range(0, 9));
  return name;
}

void PlayFabManager::ShowConnectionLost() {
  if (ConnectionLostController* lost = Gm().connectionLost.get()) lost->showDialog();
}

// The wait doubles with each failed start: with three failures counted it is 8 times the first
// delay, up to the maximum. The exponent stops at 10, which keeps the power bounded however long
// the service is away. loadSceneMenu sets the count back to 0 once the menu can open.
void PlayFabManager::RetryStoredLoginLater(const BackendError& error) {
  GameManager& gm = Gm();
  const double delay = std::min(
      account_limits::kLoginRetryMaxSeconds,
      account_limits::kLoginRetryFirstSeconds * std::pow(2.0, std::min(gm.failedStarts, 10)));
  ++gm.failedStarts;
  Debug::LogError("Login failed: " + error.message + "; trying again in " +
                  std::to_string(static_cast<int>(delay)) + " s");
  SetText(splashStatus, std::string(kSplashNoService));
  LifeToken alive = lifeToken();
  Invoke("RetryLogin", static_cast<float>(delay), [this, alive] {
    // The account may have been left during the wait. The retry goes through
    // FacebookManager::initSession instead of repeating one particular login call.
    if (alive.expired() || leaving_) return;
    if (FacebookManager* fb = fbManager.get()) fb->initSession();
  });
}

// --- D. guest login ---

void PlayFabManager::Login() {
  BackendClient* b = backend();
  if (!b) {
    Debug::LogError("Guest login: no backend service");
    return;
  }
  store::PlayerPrefs& prefs = PlayerPrefs();
  std::string customId = prefs.GetString(login_prefs::kUniqueIdentifier);
  // The id is created once and saved before the request goes out, so a failed or interrupted login
  // tries again with the same id and does not end up creating a second account.
  if (customId.empty()) {
    customId = NewUniqueIdentifier();
    prefs.SetString(login_prefs::kUniqueIdentifier, customId);
    prefs.Save();
  }
  ShowProgress(0, kSplashAccount);
  LifeToken alive = lifeToken();
  b->LoginWithCustomId(
      customId, CreateAccount::Yes,
      [this, alive](const LoginResult& result) {
        if (alive.expired() || leaving_) return;
        PlayFabId = result.playerId;
        UserDataEntries records;
        // Only a new account gets starting data and a generated guest name. An existing one keeps
        // its name, and CheckIfFirstTitleLogin adds starting data if the title's first-login
        // record is missing.
        if (result.newlyCreated) {
          setInitNewAccountData(false);
          records.emplace_back(std::string(MyPlayerData::PlayerName), NewGuestName());
        } else {
          CheckIfFirstTitleLogin(PlayFabId, false);
        }
        records.emplace_back(std::string(user_data_keys::kLoggedType),
                             std::string(logged_type::kGuest));
        if (BackendClient* b = backend()) {
          b->SetDisplayName(
              PlayFabId, [](const std::string&) { Debug::Log("Title display name updated"); },
              [](const BackendError& e) {
                Debug::LogError("Title Display name updated error: " + e.code);
              });
        }
        WriteDuringLogin(records);
        RememberLoginKind(logged_type::kGuest);
        ContinueToRealtime();
      },
      [this, alive](const BackendError& error) {
        if (alive.expired() || leaving_) return;
        Debug::LogError("Guest login failed: " + error.message);
        ShowConnectionLost();
        if (FacebookManager* fb = fbManager.get()) {
          fb->EnableLoginButtons();
          fb->ShowLoginMessage(error.code == kTransportError
                                   ? "Cannot reach the game service. Try again."
                                   : error.message);
        }
        // A stored login kind means this device has logged in before, so the login repeats by
        // itself. Without one, the player uses the login buttons enabled above.
        if (PlayerPrefs().HasKey(login_prefs::kLoggedType)) RetryStoredLoginLater(error);
      });
}

// --- E. e-mail login ---

void PlayFabManager::LoginWithEmailAccount() {
  BackendClient* b = backend();
  if (!b) return;
  SetActive(loginInvalidEmailorPassword, false);
  store::PlayerPrefs& prefs = PlayerPrefs();
  // The stored address decides the source of both values: a stored address goes with the password
  // from the credential store, and what is typed in the fields is then ignored. A missing stored
  // password becomes empty and is refused below.
  const bool stored = prefs.HasKey(login_prefs::kEmailAccount);
  std::string email, password;
  if (stored) {
    email = prefs.GetString(login_prefs::kEmailAccount);
    password = Device::credentials().Get(login_prefs::kPassword).value_or("");
  } else {
    email = Trimmed(FieldText(loginEmail));
    password = FieldText(loginPassword);
  }
  if (email.size() > account_limits::kEmailMaxBytes ||
      password.size() > account_limits::kPasswordMaxBytes || email.empty() || password.empty()) {
    SetActive(loginInvalidEmailorPassword, true);
    Debug::LogError("E-mail login refused: the address or password is empty or too long");
    return;
  }
  ShowProgress(0, kSplashAccount);
  LifeToken alive = lifeToken();
  b->LoginWithEmail(
      email, password,
      [this, alive, email, password](const LoginResult& result) {
        if (alive.expired() || leaving_) return;
        AfterEmailLogin(result, email, password);
      },
      [this, alive, stored](const BackendError& error) {
        if (alive.expired() || leaving_) return;
        Debug::LogError("E-mail login failed: " + error.message);
        // An unreachable service says nothing about the credentials, so they are kept and the
        // login is repeated later. Any other error on a stored login forgets them.
        if (stored && error.code == kTransportError) {
          RetryStoredLoginLater(error);
          return;
        }
        if (stored) {
          // The stored credentials no longer open the account (changed elsewhere): the e-mail
          // dialog comes back with the message and the address, and the device forgets them.
          const std::string address = PlayerPrefs().GetString(login_prefs::kEmailAccount);
          PlayerPrefs().DeleteKey(login_prefs::kEmailAccount);
          PlayerPrefs().DeleteKey(login_prefs::kLoggedType);
          PlayerPrefs().Save();
          Device::credentials().Delete(login_prefs::kPassword);
          if (GameObject* o = loginEmail.get())
            if (auto* f = o->GetComponent<InputField>()) f->SetTextWithoutNotify(address);
          if (FacebookManager* fb = fbManager.get()) {
            SetActive(fb->splashCanvas, false);
            fb->IDLoginButtonPressed();
          }
        }
        SetActive(loginInvalidEmailorPassword, true);
      });
}

// Runs only after the backend accepted the login, so the address and password kept for the next
// start are known to work. The profile name is then read or created as a login step while the
// realtime connection already starts.
void PlayFabManager::AfterEmailLogin(const LoginResult& result, const std::string& email,
                                     const std::string& password) {
  PlayFabId = result.playerId;
  SetActive(loginCanvas, false);
  PlayerPrefs().SetString(login_prefs::kEmailAccount, email);
  Device::credentials().Set(login_prefs::kPassword, password);
  RememberLoginKind(logged_type::kEmailAccount);
  if (result.newlyCreated) {
    setInitNewAccountData(false);
  } else {
    CheckIfFirstTitleLogin(PlayFabId, false);
  }
  if (BackendClient* b = backend()) {
    // Counted as a step so that the final profile read waits for this reply; each of the two
    // callbacks must end it.
    BeginLoginStep();
    LifeToken alive = lifeToken();
    b->GetUserData(
        PlayFabId,
        [this, alive](const UserDataRecords& records) {
          if (alive.expired()) return;
          if (auto it = records.find(MyPlayerData::PlayerName); it != records.end()) {
            Gm().nameMy = it->second.value;
          } else {
            // The account has no name yet, so the current one is written. This opens its own step
            // before the outer one ends below, so the count cannot touch zero in between and start
            // the profile read early.
            WriteDuringLogin({{std::string(MyPlayerData::PlayerName), Gm().nameMy}});
          }
          EndLoginStep();
        },
        [this, alive](const BackendError& e) {
          if (alive.expired()) return;
          Debug::LogError("Data updated error " + e.message);
          EndLoginStep();
        });
  }
  ContinueToRealtime();
}

// --- F. registration ---

void PlayFabManager::RegisterNewAccountWithID() {
  const std::string email = FieldText(regiterEmail);
  const std::string password = FieldText(registerPassword);
  const std::string nickname = FieldText(registerNickname);
  SetActive(registerInvalidInput, false);
  // A nickname travels inside ";"-separated invitations: one with ";" cannot be chosen.
  const bool valid =
      IsValidEmailAddress(email) && CharacterCount(password) >= account_limits::kPasswordMinChars &&
      password.size() <= account_limits::kPasswordMaxBytes &&
      CharacterCount(nickname) >= account_limits::kNicknameMinChars &&
      nickname.size() <= account_limits::kNicknameMaxBytes && IsInvitationSafeName(nickname);
  if (!valid) {
    SetActive(registerInvalidInput, true);
    SetText(registerInvalidInput, "Invalid input specified");
    return;
  }
  BackendClient* b = backend();
  if (!b) return;
  ShowProgress(0, kSplashAccount);
  LifeToken alive = lifeToken();
  b->Register(
      email, password,
      [this, alive, email, password, nickname](const LoginResult& result) {
        if (alive.expired() || leaving_) return;
        PlayFabId = result.playerId;
        SetActive(registerCanvas, false);
        PlayerPrefs().SetString(login_prefs::kEmailAccount, email);
        Device::credentials().Set(login_prefs::kPassword, password);
        RememberLoginKind(logged_type::kEmailAccount);
        // The name is set in memory right away and written to the profile below, since the account
        // was just created and holds none to read.
        Gm().nameMy = nickname;
        setInitNewAccountData(false);
        if (BackendClient* b = backend()) {
          b->SetDisplayName(
              PlayFabId, [](const std::string&) { Debug::Log("Title display name updated"); },
              [](const BackendError& e) {
                Debug::LogError("Title Display name updated error: " + e.code);
              });
        }
        WriteDuringLogin(
            {{std::string(user_data_keys::kLoggedType), std::string(logged_type::kEmailAccount)},
             {std::string(MyPlayerData::PlayerName), nickname}});
        ContinueToRealtime();
      },
      [this, alive](const BackendError& error) {
        if (alive.expired() || leaving_) return;
        Debug::LogError("Registration failed: " + error.message + " " + error.details);
        SetActive(registerInvalidInput, true);
        SetText(registerInvalidInput, error.message);
      });
}

// --- C. social login, J. linking ---

namespace {
// Null without a social client or a signed-in token. The pointer leads into the client's own
// token, so callers use it at once and copy what a later reply needs.
const SocialAccessToken* CurrentSocialToken() {
  SocialClient* social = GameManager::Instance().socialClient.get();
  return social && social->CurrentAccessToken() ? &*social->CurrentAccessToken() : nullptr;
}
}  // namespace

void PlayFabManager::LoginWithFacebook() {
  BackendClient* b = backend();
  const SocialAccessToken* token = CurrentSocialToken();
  if (!b || !token) return;
  ShowProgress(0, kSplashAccount);
  // Copied because the reply comes later, when the token behind the pointer may have changed or
  // gone.
  const std::string socialId = token->userId;
  LifeToken alive = lifeToken();
  b->LoginWithSocialToken(
      token->tokenString, CreateAccount::Yes,
      [this, alive, socialId](const LoginResult& result) {
        if (alive.expired() || leaving_) return;
        GameManager& gm = Gm();
        PlayFabId = result.playerId;
        if (result.newlyCreated) {
          // The social variant of the starting data, followed by a write that selects the social
          // avatar. An existing account keeps its avatar choice unless the name lookup below finds
          // no player name.
          setInitNewAccountData(true);
          WriteDuringLogin({{std::string(MyPlayerData::AvatarIndexKey),
                             std::string(MyPlayerData::kSocialAvatar)}});
        } else {
          CheckIfFirstTitleLogin(PlayFabId, true);
        }
        if (BackendClient* b = backend()) {
          b->SetDisplayName(
              PlayFabId, [](const std::string&) { Debug::Log("Title display name updated"); },
              [](const BackendError& e) {
                Debug::LogError("Title Display name updated error: " + e.code);
              });
        }
        UserDataEntries records{
            {std::string(user_data_keys::kLoggedType), std::string(logged_type::kFacebook)},
            {std::string(user_data_keys::kFacebookID), socialId}};
        // A new account takes the name held in GameManager and is also entered in the wallet's
        // database. For an existing one the stored name wins over GameManager's, so it must be
        // read first and is left out of `records`.
        if (result.newlyCreated) {
          records.emplace_back(std::string(MyPlayerData::PlayerName), gm.nameMy);
          SaveUserToDatabase(PlayFabId, gm.nameMy, "true", socialId);
        } else if (BackendClient* b = backend()) {
          // A nickname chosen in the game survives later social logins.
          BeginLoginStep();
          b->GetUserData(
              PlayFabId,
              [this, alive](const UserDataRecords& stored) {
                if (alive.expired()) return;
                if (auto it = stored.find(MyPlayerData::PlayerName); it != stored.end()) {
                  Gm().nameMy = it->second.value;
                } else {
                  WriteDuringLogin({{std::string(MyPlayerData::PlayerName), Gm().nameMy},
                                    {std::string(MyPlayerData::AvatarIndexKey),
                                     std::string(MyPlayerData::kSocialAvatar)}});
                }
                EndLoginStep();
              },
              [this, alive](const BackendError& e) {
                if (alive.expired()) return;
                Debug::LogError("Data updated error " + e.message);
                EndLoginStep();
              });
        }
        records.emplace_back(std::string(user_data_keys::kPlayerAvatarUrl), gm.avatarMyUrl);
        WriteDuringLogin(records);
        RememberLoginKind(logged_type::kFacebook);
        ContinueToRealtime();
      },
      [this, alive](const BackendError& error) {
        if (alive.expired() || leaving_) return;
        Debug::LogError("Social backend login failed: " + error.message + " " + error.details);
        ShowConnectionLost();
        if (FacebookManager* fb = fbManager.get()) {
          fb->EnableLoginButtons();
          fb->ShowLoginMessage(error.message);
        }
      });
}

// Attaches the social identity to the account already signed in, so `PlayFabId` and the
// connections stay as they are. The profile, the stored login kind and the menu's avatar, name and
// link button change only after the backend confirms.
void PlayFabManager::LinkFacebookAccount() {
  BackendClient* b = backend();
  const SocialAccessToken* token = CurrentSocialToken();
  if (!b || !token) return;
  const std::string socialId = token->userId;
  LifeToken alive = lifeToken();
  b->LinkSocialAccount(
      token->tokenString, ForceLink::Yes,
      [this, alive, socialId] {
        if (alive.expired() || leaving_) return;
        GameManager& gm = Gm();
        PlayerDataService profile = PlayerDataService::SignedIn();
        UserDataEntries records{
            {std::string(user_data_keys::kLoggedType), std::string(logged_type::kFacebook)},
            {std::string(user_data_keys::kFacebookID), socialId},
            {std::string(user_data_keys::kPlayerAvatarUrl), gm.avatarMyUrl},
            {std::string(MyPlayerData::PlayerName), gm.nameMy},
            {std::string(MyPlayerData::AvatarIndexKey), std::string(MyPlayerData::kSocialAvatar)}};
        // The reward is added to the known balance and sent in the same update as the link data.
        // If no new total can be worked out, the coins record is left out and the rest is still
        // written.
        if (std::optional<std::string> coins =
                gm.myPlayerData.CoinsAfterAdding(StaticStrings::CoinsForLinkToFacebook))
          records.emplace_back(std::string(MyPlayerData::CoinsKey), *coins);
        profile.UpdateUserData(records);
        // Only now does this device log in through the social network next time.
        RememberLoginKind(logged_type::kFacebook);
        if (GameObject* avatar = gm.myAvatarGameObject.get())
          if (auto* image = avatar->GetComponent<Image>())
            if (!gm.facebookAvatar.empty()) image->sprite = gm.facebookAvatar;
        SetText(gm.myNameGameObject, gm.nameMy);
        if (GameObject* link = gm.FacebookLinkButton.get()) link->SetActive(false);
        Debug::Log("Social account linked");
      },
      [this, alive](const BackendError& error) {
        if (alive.expired()) return;
        Debug::LogError("Link failed: " + error.message + " " + error.details);
        ShowConnectionLost();
        if (FacebookManager* fb = fbManager.get()) fb->EnableLoginButtons();
      });
}

void PlayFabManager::DownloadProfilePicture(const std::string& url) {
  constexpr std::size_t kMaxUrlBytes = 2000;
  // Only http and https addresses of at most 2000 bytes are requested; the rest, including an
  // empty one, is logged and the current avatar stays.
  if (url.size() > kMaxUrlBytes || !(url.starts_with("http://") || url.starts_with("https://"))) {
    Debug::LogError("Profile picture not used: not a web address");
    return;
  }
  if (!pictures_) pictures_ = std::make_unique<ServiceConnection>("", "Picture", World::Current());
  LifeToken alive = lifeToken();
  // Each download gets its own name, profile_picture_1, then profile_picture_2, so a new picture
  // is not registered over one that images still show.
  const std::string name = "profile_picture_" + std::to_string(++pictureCount_);
  pictures_->Get(
      url, {},
      [alive, name](const std::string& body) {
        // The callback does not use the manager, but a reply arriving after it has gone would put
        // the former account's picture into GameManager, so it is dropped.
        if (alive.expired()) return;
        std::string why;
        std::optional<art::SpriteImage> picture = pictures::Decode(body, &why);
        if (!picture) {
          Debug::LogError("Profile picture not used: " + why);
          return;
        }
        pictures::Add(name, std::move(*picture));
        GameManager& gm = Gm();
        gm.facebookAvatar = name;
        gm.avatarMy = name;
        if (GameObject* avatar = gm.myAvatarGameObject.get())
          if (auto* image = avatar->GetComponent<Image>()) image->sprite = name;
        Debug::Log("Profile picture loaded");
      },
      [alive](const BackendError& error) {
        if (!alive.expired()) Debug::LogError("Profile picture not loaded: " + error.message);
      });
}

// --- G. password reset ---

void PlayFabManager::resetPassword() {
  SetActive(resetPasswordInformationText, false);
  BackendClient* b = backend();
  if (!b) return;
  const std::string email = Trimmed(FieldText(resetPasswordEmail));
  // Shared by the local address check and the backend's refusal. It uses `this` without a check of
  // its own, so the delayed path below tests the life token before calling it. The player sees one
  // fixed text; the actual reason goes to the log.
  auto failed = [this](const BackendError& error) {
    Debug::LogError("Password reset failed: " + error.message);
    SetActive(resetPasswordInformationText, true);
    SetAnswer(resetPasswordInformationText, "Account with specified email doesn't exist",
              kAnswerRefused);
  };
  if (email.empty() || email.size() > account_limits::kEmailMaxBytes) {
    failed({"InvalidParams", "no address", {}});
    return;
  }
  LifeToken alive = lifeToken();
  b->SendRecoveryEmail(
      email,
      [this, alive] {
        if (alive.expired()) return;
        SetActive(resetPasswordInformationText, true);
        SetAnswer(resetPasswordInformationText, "Email sent to your address. Check your inbox",
                  kAnswerSent);
      },
      [alive, failed](const BackendError& error) {
        if (!alive.expired()) failed(error);
      });
}

// --- H. first-login data ---

namespace {
// Not owned here: whoever sets it must keep the client alive or set null again. With null,
// SaveUserToDatabase does nothing.
wallet::WalletClient* gAccountsWallet = nullptr;
}  // namespace

void SetAccountsWallet(wallet::WalletClient* client) { gAccountsWallet = client; }

void PlayFabManager::SaveUserToDatabase(const std::string& id, const std::string& name,
                                        const std::string& isSocial,
                                        const std::string& facebookId) {
  if (!gAccountsWallet) return;
  // The services manager lives across scenes: the exchange is never abandoned.
  gAccountsWallet->SaveUserToDatabase(
      id, name, isSocial, facebookId, wallet::ExchangeOwner::Forever(),
      [](const wallet::WalletReply& reply) {
        Debug::Log("Response : status " + std::to_string(reply.status) + " " + reply.message);
      });
}

// Makes two writes, each its own login step, so the profile read waits for both the general
// starting data and the starting cash.
void PlayFabManager::setInitNewAccountData(bool fb) {
  WriteDuringLogin(MyPlayerData::InitialUserData(fb));
  WriteDuringLogin(
      {{std::string(MyPlayerData::CashKey), std::to_string(StaticStrings::initCashCount)}});
}

// Wraps a profile write in a login step, so that the profile loaded for the menu already contains
// it. The step ends in the completion callback; if that never ran, the count would stay above zero
// and the menu would not open.
void PlayFabManager::WriteDuringLogin(const UserDataEntries& entries) {
  BeginLoginStep();
  LifeToken alive = lifeToken();
  PlayerDataService::SignedIn().UpdateUserData(entries, [this, alive] {
    if (!alive.expired()) EndLoginStep();
  });
}

// The last step to end starts the profile read, but only if OnPhotonAuthenticationSuccess has
// already asked for it. Clearing `profileWanted_` first makes one request lead to one read.
void PlayFabManager::EndLoginStep() {
  if (pendingLoginSteps_ > 0) --pendingLoginSteps_;
  if (pendingLoginSteps_ == 0 && profileWanted_) {
    profileWanted_ = false;
    getPlayerDataRequest();
  }
}

// An account can exist on the backend without this title's data, so `newlyCreated` alone does not
// decide. A missing first-login record brings the starting data; a failed read writes nothing, so
// existing data is not overwritten on a guess.
void PlayFabManager::CheckIfFirstTitleLogin(const std::string& id, bool fb) {
  BackendClient* b = backend();
  if (!b) return;
  BeginLoginStep();
  LifeToken alive = lifeToken();
  b->GetUserData(
      id,
      [this, alive, fb](const UserDataRecords& records) {
        if (alive.expired()) return;
        if (!records.contains(MyPlayerData::TitleFirstLoginKey)) {
          Debug::Log("First login for this title. Set initial data");
          // Its writes open their steps before this one ends, which keeps the profile read waiting
          // for them.
          setInitNewAccountData(fb);
        }
        EndLoginStep();
      },
      [this, alive](const BackendError& e) {
        if (alive.expired()) return;
        Debug::LogError("First login check failed: " + e.message);
        EndLoginStep();
      });
}

// --- realtime token, realtime and chat ---

// Stored only once the backend login or link succeeded: a failed one leaves the device as it
// was, so the next start does not land in another account.
void PlayFabManager::RememberLoginKind(std::string_view kind) {
  PlayerPrefs().SetString(login_prefs::kLoggedType, kind);
  PlayerPrefs().Save();
}

// The account is in: the splash moves on to the realtime token.
void PlayFabManager::ContinueToRealtime() {
  if (FacebookManager* fb = fbManager.get()) fb->showLoadingCanvas();
  ShowProgress(1, kSplashToken);
  GetPhotonToken();
}

// The token is needed by both connections: realtime uses it at once, and chat takes it from
// `authToken`.
void PlayFabManager::GetPhotonToken() {
  BackendClient* b = backend();
  if (!b) return;
  LifeToken alive = lifeToken();
  b->GetRealtimeToken(
      Trimmed(StaticStrings::PhotonAppID),
      [this, alive](const std::string& token) {
        if (!alive.expired() && !leaving_) OnPhotonAuthenticationSuccess(token);
      },
      [this, alive](const BackendError& error) {
        if (!alive.expired()) OnPlayFabError(error);
      });
}

void PlayFabManager::OnPlayFabError(const BackendError& error) { Debug::LogError(error.message); }

void PlayFabManager::OnPhotonAuthenticationSuccess(const std::string& token) {
  ShowProgress(2, kSplashLobby);
  // Kept for connectToChat, which signs in with the same player id and token and so must run after
  // this line.
  authToken = token;
  if (!realtime_->ConnectUsingSettings(Endpoints::ws(), Trimmed(StaticStrings::PhotonAppID),
                                       std::string(kAppVersion), {PlayFabId, token})) {
    Debug::LogError("Realtime: already connected");
  }
  // The profile is read once the login's own writes are in, so it shows what they wrote.
  if (pendingLoginSteps_ == 0) {
    getPlayerDataRequest();
  } else {
    profileWanted_ = true;
  }
  connectToChat();
}

// Also matters after a room was left: the lobby is joined again, and the invitation dialog gets
// its chance to join the room it was waiting for.
void PlayFabManager::OnConnectedToMaster() {
  isInMaster = true;
  Debug::Log("Connected to master");
  if (!realtime_->InRoom() && !realtime_->InLobby()) realtime_->JoinLobby();
  if (GameObject* dialog = Gm().invitationDialog.get())
    if (auto* listener = dialog->GetComponent<PhotonChatListener>())
      listener->OnConnectedToMaster();
}

void PlayFabManager::OnJoinedLobby() {
  Debug::Log("Joined lobby");
  isInLobby = true;
  ShowProgress(3, kSplashChat);
}

// Clears both flags, so loadSceneMenu keeps waiting until master and lobby have each been reported
// again.
void PlayFabManager::OnLeftLobby() { isInMaster = isInLobby = false; }

// This and the next four methods pass the call on to `matchmaking` and do nothing while none is
// set.
void PlayFabManager::JoinRoomAndStartGame() {
  if (matchmaking) matchmaking->JoinRoomAndStartGame();
}
void PlayFabManager::CreatePrivateRoom() {
  if (matchmaking) matchmaking->CreatePrivateRoom({});
}
void PlayFabManager::CreatePrivateRoom(const std::string& roomName) {
  if (matchmaking) matchmaking->CreatePrivateRoom(roomName);
}
void PlayFabManager::JoinRoomByName(const std::string& roomName) {
  if (matchmaking) matchmaking->JoinRoomByName(roomName);
}
void PlayFabManager::StartGame() {
  if (matchmaking) matchmaking->StartGame();
}

void PlayFabManager::OnCreatedRoom() {
  if (const services::Room* room = realtime_->CurrentRoom())
    Debug::Log("Created room: " + room->name);
}

// A room is no lobby: the lobby is joined again when the room is left.
void PlayFabManager::OnJoinedRoom() {
  isInLobby = false;
  const services::Room* room = realtime_->CurrentRoom();
  if (!room) return;
  Debug::Log("Joined room: " + room->name);
  // A challenge from the friends list waited for the room made for it.
  if (!pendingChallenge.empty()) {
    // Taken and emptied in one move, so the next room joined does not send the invitation again.
    // With a stake of 500 in room "abc" the message is "500;abc", which challengeFriend turns into
    // the full invitation text.
    const std::string id = std::exchange(pendingChallenge, {});
    Gm().privateRoomID = room->name;
    challengeFriend(id, std::to_string(Gm().payoutCoins) + ";" + room->name);
  }
}

void PlayFabManager::OnJoinRoomFailed(const std::string& code, const std::string& message) {
  Debug::LogError("Joining the room failed: " + code + " " + message);
}

void PlayFabManager::OnPlayerEnteredRoom(const services::Player& newPlayer) {
  Debug::Log("Player entered room: " + newPlayer.nickName);
}

// True means the invitation was sent or is waiting for its room; false means that realtime or chat
// is not ready, or that the player sits in a room that is not their own private one. In the
// player's own room the stake already set there is used, not `stake`.
bool PlayFabManager::InviteToPrivateRoom(const std::string& id, int32_t stake) {
  if (!realtime_->IsConnected() || !chatClient || !chatClient->CanChat()) return false;
  GameManager& gm = Gm();
  // The player's own private room takes the friend in; otherwise one is made under a fresh
  // code, as from the menu, and the invitation follows once it exists.
  if (realtime_->InRoom() && roomOwner && !gm.privateRoomID.empty()) {
    challengeFriend(id, std::to_string(gm.payoutCoins) + ";" + gm.privateRoomID);
    return true;
  }
  if (realtime_->InRoom()) return false;
  gm.type = MyGameType::Private;
  gm.playWith = MyGamePlayWith::Coin;
  gm.payoutCoins = stake;
  gm.JoinedByID = false;
  gm.offlineMode = false;
  // Must be set before the room is requested, because OnJoinedRoom looks for it to know whom to
  // invite.
  pendingChallenge = id;
  CreatePrivateRoom();
  return true;
}

// The realtime connection's callback; the overload with a retry time belongs to chat. A loss while
// the account is being left is expected and ends here. Any other counts as a failed start, the
// number the login retry delay is computed from, and leads back to the login scene.
void PlayFabManager::OnDisconnected(const std::string& cause) {
  Debug::LogError("Realtime disconnected: " + cause);
  isInMaster = isInLobby = false;
  SetPlayingRoom({});
  if (leaving_) return;
  ++Gm().failedStarts;
  switchUser();
}

// Replaces any earlier client, which is disconnected first so that two do not run for one player.
// Once another device has taken the account over, `replacedElsewhere` blocks a new connection.
void PlayFabManager::connectToChat() {
  if (replacedElsewhere) return;
  if (chatClient) chatClient->Disconnect();
  chatClient = std::make_shared<services::ChatClient>(*this, clock_);
  Gm().chatClient = chatClient;
  chatClient->Connect(Endpoints::ws(), Trimmed(StaticStrings::PhotonChatID),
                      std::string(kAppVersion), PlayFabId, authToken);
}

// Chat is up, not realtime, which reports through OnConnectedToMaster. The channel subscription
// leads to OnSubscribed, which finishes the splash progress.
void PlayFabManager::OnConnected() {
  if (!chatClient) return;
  chatClient->Subscribe({std::string(kInvitationsChannel)});
  // The backend friends are followed, so their presence is reported (the friends window,
  // when it is built, replaces this list with its own).
  BackendClient* b = backend();
  if (!b) return;
  LifeToken alive = lifeToken();
  b->GetFriends(
      IncludeSocialFriends::No,
      [this, alive](const std::vector<FriendInfo>& friends) {
        // The friends reply can arrive after chat was replaced or closed, so the client is tested
        // again, not just the manager.
        if (alive.expired() || !chatClient) return;
        std::vector<std::string> ids;
        for (const auto& f : friends) ids.push_back(f.friendPlayerId);
        Gm().friendsIDForStatus = ids;
        if (!ids.empty()) chatClient->AddFriends(ids);
      },
      [this, alive](const BackendError& error) {
        if (!alive.expired()) OnPlayFabError(error);
      });
}

void PlayFabManager::OnSubscribed(const std::vector<std::string>&) {
  // Sends the remembered room too, so a room set while chat was down is published as soon as the
  // subscription succeeds.
  if (chatClient) chatClient->SetOnlineStatus(kStatusOnline, playingRoom_);
  Debug::Log("Chat subscribed");
  ShowProgress(4, kSplashChat);
}

void PlayFabManager::OnDisconnected(const std::string& cause, double retryInSeconds) {
  // The chat client itself comes back after a growing wait; never in a tight loop.
  Debug::Log("Chat disconnected - Reconnect (" + cause + ", in " + std::to_string(retryInSeconds) +
             " s)");
}

void PlayFabManager::OnServerError(const std::string& code, const std::string& message) {
  // Realtime and chat both report refusals here; only the chat says "replaced".
  Debug::LogError("Service error " + code + ": " + message);
  // Other codes are only logged; the connection stays as it is.
  if (code != protocol::chat::errors::kReplaced) return;
  // Another device signed in to this account: this one gives way and stays off, instead of
  // taking the account back and being replaced again, forever.
  replacedElsewhere = true;
  if (chatClient) chatClient->Disconnect();
  Gm().inUseElsewhere = true;
  SetText(splashStatus, std::string(kInUseElsewhere));
  if (GameObject* note = GameObject::FindIncludingInactive("inUseElsewhereText")) {
    note->SetActive(true);
    if (auto* t = note->GetComponent<Text>()) t->text = std::string(kInUseElsewhere);
  }
}

namespace {

// Null when no friends window is registered or the registered menu is of another kind; presence
// updates and friend lists are then dropped.
FriendsView* OpenFriendsView() {
  return dynamic_cast<FriendsView*>(Gm().facebookFriendsMenu.get());
}

}  // namespace

void PlayFabManager::OnStatusUpdate(const std::string& user, int status) {
  Debug::Log("Status change for: " + user + " to: " + std::to_string(status));
  if (FriendsView* view = OpenFriendsView()) view->updateFriendStatus(status, user);
}

void PlayFabManager::OnFriendRoom(const std::string& user, const std::string& room) {
  if (FriendsView* view = OpenFriendsView()) view->updateFriendRoom(room, user);
}

// The room is remembered even when chat cannot send it, and OnSubscribed publishes it later. An
// unchanged room sends nothing; an empty one says the player is no longer in a game.
void PlayFabManager::SetPlayingRoom(const std::string& room) {
  if (room == playingRoom_) return;
  playingRoom_ = room;
  if (chatClient && chatClient->CanChat()) chatClient->SetOnlineStatus(kStatusOnline, room);
}

// `message` is "stake;room". InvitationText puts the marker and the player's name in front, giving
// for example "INVITE_TO_PLAY_PRIVATE;Ann;500;abc", which the receiver's OnPrivateMessage parses
// back.
void PlayFabManager::challengeFriend(const std::string& id, const std::string& message) {
  if (!chatClient) return;
  const std::optional<std::string> text = InvitationText(Gm().nameMy, message);
  if (!text) {
    Debug::LogError("Invitation not sent: no private room");
    return;
  }
  chatClient->SendPrivateMessage(id, *text);
  Debug::Log("Send invitation to: " + id);
}

void PlayFabManager::GetPlayfabFriends() {
  BackendClient* b = backend();
  if (!b) return;
  LifeToken alive = lifeToken();
  b->GetFriends(
      IncludeSocialFriends::Yes,
      [this, alive](const std::vector<FriendInfo>& friends) {
        if (!alive.expired()) OnFriendsList(friends);
      },
      [](const BackendError& error) { Debug::LogError(error.message); });
}

// Rebuilds the friends window from a backend list, cut to the display maximum. Presence of the
// former list is given up first and then followed for the new one, so `friendsIDForStatus` always
// matches what chat was last told to follow.
void PlayFabManager::OnFriendsList(const std::vector<FriendInfo>& all) {
  FriendsView* view = OpenFriendsView();
  if (!view) return;
  const size_t count = std::min(all.size(), account_limits::kFriendsShownMax);
  Debug::Log("Friends count: " + std::to_string(all.size()));
  GameManager& gm = Gm();
  if (chatClient && !gm.friendsIDForStatus.empty()) chatClient->RemoveFriends(gm.friendsIDForStatus);
  // Numbers this build. Name replies carry their row index, which fits only the list they were
  // asked for, so a reply from build 1 is ignored once build 2 has begun.
  const int build = ++friendsBuild_;
  std::vector<std::string> ids, names, followed;
  LifeToken alive = lifeToken();
  for (size_t i = 0; i < count; ++i) {
    const FriendInfo& f = all[i];
    ids.push_back(f.friendPlayerId);
    // An empty placeholder keeps `names` in step with `ids`; the name reply for row `i` fills it
    // in through updateName.
    names.emplace_back();
    followed.push_back(f.friendPlayerId);
    const std::string displayName =
        f.titleDisplayName.empty() ? f.friendPlayerId : f.titleDisplayName;
    if (BackendClient* b = backend()) {
      b->GetUserData(
          displayName,
          [this, alive, build, i, displayName](const UserDataRecords& records) {
            if (alive.expired() || build != friendsBuild_) return;
            const auto name = records.find(MyPlayerData::PlayerName);
            if (name == records.end() || name->second.value.empty()) return;
            Debug::Log("Added " + name->second.value);
            if (FriendsView* v = OpenFriendsView())
              v->updateName(static_cast<int>(i), name->second.value, displayName);
          },
          [](const BackendError& e) { Debug::LogError("Data updated error " + e.message); });
    }
  }
  gm.friendsIDForStatus = followed;
  if (chatClient && !followed.empty()) chatClient->AddFriends(followed);
  view->addPlayFabFriends(ids, names);
  if (PlayerPrefs().GetString(login_prefs::kLoggedType) == logged_type::kFacebook) {
    if (FacebookManager* fb = fbManager.get()) fb->getFacebookInvitableFriends();
  } else {
    view->showFriends();
  }
}

// The receiving end of challengeFriend. Text that is no well-formed invitation is ignored without
// an answer. The dialog gets the stake as text and parses it itself; the two zeros fill parameters
// it does not use.
void PlayFabManager::OnPrivateMessage(const std::string& sender, const std::string& message,
                                      const std::string&) {
  if (sender == PlayFabId) return;  // the service's copy of the own message
  const std::optional<Invitation> invitation = ParseInvitation(message);
  if (!invitation) return;
  GameObject* dialog = Gm().invitationDialog.get();
  auto* listener = dialog ? dialog->GetComponent<PhotonChatListener>() : nullptr;
  if (!listener) return;  // during a match the registered dialog is the friend request's
  listener->showInvitationDialog(0, invitation->name, invitation->stakeText, invitation->room, 0);
}

void PlayFabManager::DisconnecteFromPhoton() { realtime_->Disconnect(); }

// --- I. profile and menu ---

void PlayFabManager::getPlayerDataRequest() {
  // The last read of the login: it fills GameManager from the stored records and then waits for
  // the lobby. It must follow the login's writes, or the menu would start from older values.
  BackendClient* b = backend();
  if (!b) return;
  LifeToken alive = lifeToken();
  b->GetUserData(
      PlayFabId,
      [this, alive](const UserDataRecords& records) {
        if (alive.expired() || leaving_) return;
        PlayerDataService::LoadOwnProfile(Gm(), records);
        loadSceneMenu();
      },
      [](const BackendError& e) { Debug::LogError("Data updated error " + e.message); });
}

void PlayFabManager::loadSceneMenu() {
  // Realtime and the profile read finish in either order, so this checks every 0.1 seconds and
  // schedules itself again until both master and lobby are ready. Leaving the account ends the
  // loop.
  Invoke("loadSceneMenu", 0.1f, [this] {
    if (leaving_) return;
    if (isInMaster && isInLobby) {
      Gm().failedStarts = 0;
      // A login that went through after a failure needs the window no more.
      if (ConnectionLostController* lost = Gm().connectionLost.get()) lost->hideDialog();
      SceneManager::LoadScene("MenuScene");
    } else {
      loadSceneMenu();
    }
  });
}

void PlayFabManager::showMenu() {
  SetActive(menuCanvas, true);
  SetText(playerName, Gm().nameMy);
  if (!Gm().avatarMy.empty())
    if (GameObject* o = playerAvatar.get())
      if (auto* image = o->GetComponent<Image>()) image->sprite = Gm().avatarMy;
  SetActive(splashCanvas, false);
}

// --- K. leaving the account ---

void PlayFabManager::destroy() {
  // Set before the destruction is requested, so replies and timers that still run in the meantime
  // see that the account is being left and stop.
  leaving_ = true;
  GameObject::Destroy(gameObject());
}

// Restarts the login flow but keeps the preferences and credentials, so the stored login can be
// used again. The helper objects of this session go first, because the login scene is loaded after
// them. Compare clear, which also forgets the account on this device.
void PlayFabManager::switchUser() {
  GameManager& gm = Gm();
  if (FacebookManager* fb = fbManager.get()) fb->destroy();
  if (GameObject* lost = GameObject::FindIncludingInactive("ConnectionLost"))
    GameObject::Destroy(lost);
  destroy();
  gm.avatarMy.clear();
  gm.logged = false;
  gm.resetAllData();
  SceneManager::LoadScene("LoginSplash");
}

// Leaves the account and erases what the device remembers of it: preferences, credentials and
// pending reminders. The guest's device id goes too, so the next guest login creates a new one.
// Unlike switchUser, it loads no scene itself.
void PlayFabManager::clear() {
  GameManager& gm = Gm();
  if (FacebookManager* fb = fbManager.get()) fb->destroy();
  if (GameObject* lost = GameObject::FindIncludingInactive("ConnectionLost"))
    GameObject::Destroy(lost);
  // Has to come before Disconnect: the disconnect callback would otherwise take this for a lost
  // connection and run switchUser in the middle of the clean-up.
  leaving_ = true;
  realtime_->Disconnect();
  destroy();
  gm.avatarMy.clear();
  PlayerPrefs().DeleteAll();
  PlayerPrefs().Save();
  Device::credentials().DeleteAll();
  gm.resetAllData();
  // The next account starts with no reminders of this one's.
  LocalNotifications::Instance().CancelAll();
}

}  // namespace vn
