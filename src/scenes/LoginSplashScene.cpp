// "LoginSplash": the start-up scene. The login screen (guest, social and e-mail buttons, and
// a pass-and-play match on this device), the e-mail login, registration and password-reset
// dialogs, and the splash that shows the progress of a login. The online managers are made
// here once and kept for the whole process.

#include "accounts/FacebookManager.h"
#include "accounts/PlayFabManager.h"
#include "table/ControlAvatars.h"
#include "table/Matchmaking.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "menus/QuitOnEscapeOrBack.h"
#include "platform/ui/Build.h"
#include "platform/ui/ModalWindow.h"
#include "scenes/PassAndPlayPicker.h"
#include "scenes/Scenes.h"
#include "scenes/SocialSignInPrefab.h"

namespace vn::scenes {
namespace {

constexpr Color kBackground = Color::FromRgb(28, 36, 74);
constexpr Color kDim = Color::FromRgb(180, 190, 230);
constexpr Color kDark = Color::FromRgb(40, 44, 70);
constexpr Color kError = Color::FromRgb(230, 70, 70);
constexpr Color kGood = Color::FromRgb(60, 160, 90);

// A login button with its starting coins: label on the left, coin and amount on the right.
GameObject* CoinButton(GameObject* parent, const std::string& name, float y,
                       const std::string& sprite, const std::string& label,
                       const std::string& coinTextName, Button** out) {
  // No label is passed, so MakeButton adds no "Text" child. The one made below sits 60 units left
  // of centre to leave room for the coin and the amount.
  Button* button = ui::MakeButton(parent, name, {{0, y}, {420, 84}}, sprite);
  auto* text = ui::Label(button->gameObject(), "Text", {{-60, 0}, {260, 60}}, label, 28);
  text->bold = true;
  text->bestFit = true;
  // The coin covers part of the button, so it must not catch taps.
  ui::Picture(button->gameObject(), "Coin", {{100, 0}, {40, 40}}, "coin")->raycastTarget = false;
  // The amount starts empty. Its object is the return value, which the scene hands to
  // StartScriptController, while the button itself goes out through the last parameter.
  auto* coins = ui::Label(button->gameObject(), coinTextName, {{168, 0}, {84, 40}}, "", 24);
  coins->bold = true;
  coins->bestFit = true;
  coins->align = Text::Align::Left;
  *out = button;
  return coins->gameObject();
}

// A dialog window over the login screen, hidden until its button opens it.
GameObject* Dialog(GameObject* canvas, const std::string& name, const std::string& title,
                   float height) {
  // The dimming picture stretches over the whole canvas and keeps the default raycastTarget, so
  // while the dialog is open it catches taps that miss the window instead of letting them through
  // to the login buttons.
  GameObject* dim = ui::Fill(canvas, name);
  dim->AddComponent<Image>("", Color{0, 0, 0, 0.55f});
  ui::Picture(dim, "Window", {{0, 0}, {480, height}}, "window");
  // The title's centre is 44 units below the window's top edge: a height of 560 puts it at 280 -
  // 44 = 236.
  ui::Label(dim, "Title", {{0, height / 2 - 44}, {400, 48}}, title, 30, kDark)->bold = true;
  // Hidden at once; the caller goes on adding fields and buttons to the inactive object.
  dim->SetActive(false);
  return dim;
}

InputField* Field(GameObject* dialog, const std::string& name, float y,
                  const std::string& placeholder, InputField::ContentType type) {
  InputField* field =
      ui::MakeInputField(dialog, name, {{0, y}, {400, 64}}, "input_field", placeholder, 24);
  // Password makes the field show stars. Email is filtered just like Standard, so the field itself
  // does not check the form of an address.
  field->contentType = type;
  return field;
}

Text* Message(GameObject* dialog, const std::string& name, float y, const std::string& text,
              Color color) {
  Text* message = ui::Label(dialog, name, {{0, y}, {420, 40}}, text, 20, color);
  message->bestFit = true;
  // Only the object is hidden, the text is already in place, so showing the message takes no more
  // than activating it.
  message->gameObject()->SetActive(false);
  return message;
}

// The order matters: the screens and dialogs come first, because the managers are then given
// references to them, and the click listeners come last, because they need both the buttons and
// the managers.
void BuildLoginSplash() {
  EnsureStaticGameVariables();

  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "splash_background", kBackground);

  // --- the login screen ---
  GameObject* login = ui::Fill(canvas, "loginCanvas");
  auto* logo = ui::Picture(login, "Logo", {{0, 300}, {380, 260}}, "logo");
  logo->preserveAspect = true;
  // Filled in by CoinButton, whose return value is the coin label; both are needed further down.
  Button* guest = nullptr;
  Button* social = nullptr;
  GameObject* guestCoins = CoinButton(login, "guestLoginButton", 110, "button_green",
                                      "PLAY AS GUEST", "guestLoginCoinText", &guest);
  GameObject* socialCoins = CoinButton(login, "facebookLoginButton", 0, "button_blue",
                                       "SOCIAL LOGIN", "fbLoginCoinText", &social);
  Button* email = ui::MakeButton(login, "IDLoginButtonPressed", {{0, -96}, {420, 72}},
                                 "button_orange", "E-MAIL LOGIN", 26);
  Text* loginStatus = ui::Label(login, "loginStatusText", {{0, -160}, {480, 30}}, "", 20, kError);
  loginStatus->bestFit = true;
  loginStatus->gameObject()->SetActive(false);
  BuildPassAndPlayPicker(login, -300);

  // --- the e-mail login dialog ---
  GameObject* loginDialog = Dialog(canvas, "idLoginDialog", "E-mail login", 560);
  InputField* loginEmail =
      Field(loginDialog, "loginEmail", 140, "E-mail address", InputField::ContentType::Email);
  InputField* loginPassword =
      Field(loginDialog, "loginPassword", 60, "Password", InputField::ContentType::Password);
  Text* loginInvalid =
      Message(loginDialog, "loginInvalidEmailorPassword", 4, "Wrong e-mail or password", kError);
  Button* loginButton = ui::MakeButton(loginDialog, "LoginWithEmailAccount", {{0, -60}, {300, 70}},
                                       "button_green", "LOG IN", 28);
  Button* toRegister = ui::MakeButton(loginDialog, "showRegisterDialog", {{-100, -150}, {190, 56}},
                                      "button_blue", "REGISTER", 22);
  Button* toReset = ui::MakeButton(loginDialog, "showForgetPasswordDialog",
                                   {{100, -150}, {190, 56}}, "button_grey", "FORGOT PASSWORD", 22);
  // The window's corner is at (240, 280) and this button reaches (233, 273), so it sits 7 units
  // inside. The other two dialogs keep the same margin, with y at 275 for a height of 620 and 185
  // for 440. Changing a dialog's height means moving its close button too.
  Button* closeLogin =
      ui::MakeButton(loginDialog, "CloseLoginDialog", {{205, 245}, {56, 56}}, "close_button");

  // --- the registration dialog ---
  GameObject* registerDialog = Dialog(canvas, "idRegisterDialog", "New account", 620);
  InputField* regEmail =
      Field(registerDialog, "regiterEmail", 170, "E-mail address", InputField::ContentType::Email);
  InputField* regPassword =
      Field(registerDialog, "registerPassword", 90, "Password (6 characters or more)",
            InputField::ContentType::Password);
  InputField* regNickname =
      Field(registerDialog, "registerNickname", 10, "Nickname", InputField::ContentType::Standard);
  // Counted in characters, not bytes, so accented letters cost no more than plain ones. Anything
  // typed past the twentieth is dropped.
  regNickname->characterLimit = 20;
  Text* regInvalid =
      Message(registerDialog, "registerInvalidInput", -50, "Invalid input specified", kError);
  Button* registerButton = ui::MakeButton(registerDialog, "RegisterNewAccountWithID",
                                          {{0, -130}, {300, 70}}, "button_green", "REGISTER", 28);
  Button* closeRegister =
      ui::MakeButton(registerDialog, "CloseRegisterDialog", {{205, 275}, {56, 56}}, "close_button");

  // --- the password-reset dialog ---
  GameObject* resetDialog = Dialog(canvas, "forgetPasswordDialog", "Reset password", 440);
  InputField* resetEmail = Field(resetDialog, "resetPasswordEmail", 60, "E-mail address",
                                 InputField::ContentType::Email);
  // Built without text and in the colour for good news, unlike the error messages of the other two
  // dialogs.
  Text* resetInfo = Message(resetDialog, "resetPasswordInformationText", 0, "", kGood);
  Button* resetButton = ui::MakeButton(resetDialog, "resetPassword", {{0, -80}, {300, 70}},
                                       "button_green", "SEND MAIL", 28);
  Button* closeReset = ui::MakeButton(resetDialog, "CloseForgetPasswordDialog",
                                      {{205, 185}, {56, 56}}, "close_button");

  SocialSignInWindow* signIn = BuildSocialSignInWindow(canvas);

  // --- the splash ---
  GameObject* splash = ui::Fill(canvas, "splashCanvas");
  auto* splashLogo = ui::Picture(splash, "Logo", {{0, 200}, {420, 300}}, "logo");
  splashLogo->preserveAspect = true;
  ui::Picture(splash, "ProgressBack", {{0, -120}, {400, 28}}, "slider_bar");
  // Same position and size as the bar behind it, so the fill covers that bar as it grows.
  Image* progress = ui::Picture(splash, "splashProgress", {{0, -120}, {400, 28}}, "slider_fill");
  progress->fillMethod = Image::FillMethod::Horizontal;
  // An Image starts with a fill amount of 1, which would show a finished bar before any progress.
  progress->SetFillAmount(0);
  Text* status = ui::Label(splash, "splashStatus", {{0, -170}, {480, 40}}, "", 22, kDim);
  status->bestFit = true;
  splash->SetActive(false);

  // --- the managers: made once, kept across scenes ---
  PlayFabManager* manager = nullptr;
  // The search includes inactive objects, so a kept manager that happens to be hidden is found and
  // not made a second time.
  if (GameObject* kept = GameObject::FindIncludingInactive(PlayFabManager::kObjectName))
    manager = kept->GetComponent<PlayFabManager>();
  FacebookManager* facebook = nullptr;
  if (GameObject* kept = GameObject::FindIncludingInactive(FacebookManager::kObjectName))
    facebook = kept->GetComponent<FacebookManager>();
  // Matchmaking shares the manager's object and is added only along with it, so a later build of
  // this scene does not add another.
  if (!manager) {
    manager = GameObject::Create(PlayFabManager::kObjectName)->AddComponent<PlayFabManager>();
    manager->gameObject()->AddComponent<Matchmaking>();
  }
  BuildKeptWindows();
  // These references are set on every build, not just when the manager is new, because a kept
  // manager would otherwise still refer to the objects of an earlier build. Note that loginCanvas
  // is the e-mail dialog here, while the field of the same name in FacebookManager takes the login
  // screen.
  manager->loginCanvas = loginDialog;
  manager->loginEmail = loginEmail->gameObject();
  manager->loginPassword = loginPassword->gameObject();
  manager->loginInvalidEmailorPassword = loginInvalid->gameObject();
  manager->registerCanvas = registerDialog;
  manager->regiterEmail = regEmail->gameObject();
  manager->registerPassword = regPassword->gameObject();
  manager->registerNickname = regNickname->gameObject();
  manager->registerInvalidInput = regInvalid->gameObject();
  manager->resetPasswordEmail = resetEmail->gameObject();
  manager->resetPasswordInformationText = resetInfo->gameObject();
  manager->splashCanvas = splash;
  manager->splashProgress = progress->gameObject();
  manager->splashStatus = status->gameObject();

  // The builder's fields are set before any component wakes, as a scene file has them.
  if (!facebook)
    facebook = GameObject::Create(FacebookManager::kObjectName)->AddComponent<FacebookManager>();
  {
    // As with the other manager, the references are renewed on every build, whether the object was
    // just created or found.
    FacebookManager* f = facebook;
    f->facebookLoginButton = social->gameObject();
    f->guestLoginButton = guest->gameObject();
    // The same button as facebookLoginButton above; both fields must follow if the button is
    // replaced.
    f->FbLoginButton = social->gameObject();
    f->splashCanvas = splash;
    f->loginCanvas = login;
    f->idLoginDialog = loginDialog;
    f->idRegisterDialog = registerDialog;
    f->forgetPasswordDialog = resetDialog;
    f->loginEmail = loginEmail->gameObject();
    f->loginPassword = loginPassword->gameObject();
    f->regiterEmail = regEmail->gameObject();
    f->registerPassword = regPassword->gameObject();
    f->registerNickname = regNickname->gameObject();
    f->resetPasswordEmail = resetEmail->gameObject();
    f->loginInvalidEmailorPassword = loginInvalid->gameObject();
    f->registerInvalidInput = regInvalid->gameObject();
    f->resetPasswordInformationText = resetInfo->gameObject();
    // The sign-in window goes to this manager alone; PlayFabManager gets no reference to it.
    f->signInWindow = signIn;
    f->loginStatusText = loginStatus->gameObject();
  }

  // Lives on this scene's canvas, unlike the managers, so it is made anew with each build and
  // needs no search for an earlier one.
  auto* start = canvas->AddComponent<StartScriptController>();
  start->splashCanvas = splash;
  start->LoginCanvas = login;
  start->fbLoginCoinText = socialCoins;
  start->guestLoginCoinText = guestCoins;

  // The buttons call the managers through handles: a button outliving a manager does nothing.
  Handle<FacebookManager> fb = facebook;
  Handle<PlayFabManager> pf = manager;
  // Turns a member function into a click listener. The handle and the member pointer are copied
  // into the inner lambda, because it runs long after this function's locals are gone, and the
  // manager is looked up at each click.
  auto onFb = [fb](void (FacebookManager::*op)()) {
    return [fb, op] {
      if (FacebookManager* f = fb.get()) (f->*op)();
    };
  };
  // The same helper for the other manager; a separate one is needed because a member pointer's
  // type includes its class.
  auto onPf = [pf](void (PlayFabManager::*op)()) {
    return [pf, op] {
      if (PlayFabManager* p = pf.get()) (p->*op)();
    };
  };
  // Opening and closing dialogs goes to FacebookManager, while the buttons that submit a form go
  // to PlayFabManager. The buttons are new in each build, so returning to this scene does not
  // stack a second listener on them.
  guest->onClick.AddListener(onFb(&FacebookManager::GuestLogin));
  social->onClick.AddListener(onFb(&FacebookManager::FBLoginWithoutLink));
  email->onClick.AddListener(onFb(&FacebookManager::IDLoginButtonPressed));
  loginButton->onClick.AddListener(onPf(&PlayFabManager::LoginWithEmailAccount));
  toRegister->onClick.AddListener(onFb(&FacebookManager::showRegisterDialog));
  toReset->onClick.AddListener(onFb(&FacebookManager::showForgetPasswordDialog));
  closeLogin->onClick.AddListener(onFb(&FacebookManager::CloseLoginDialog));
  registerButton->onClick.AddListener(onPf(&PlayFabManager::RegisterNewAccountWithID));
  closeRegister->onClick.AddListener(onFb(&FacebookManager::CloseRegisterDialog));
  resetButton->onClick.AddListener(onPf(&PlayFabManager::resetPassword));
  closeReset->onClick.AddListener(onFb(&FacebookManager::CloseForgetPasswordDialog));

  // The back key closes an open dialog as its close button does (a tap beside it does not:
  // what was typed stays); on the login screen itself it asks before the game quits.
  for (auto [dialog, closer] : {std::pair{loginDialog, closeLogin},
                                std::pair{registerDialog, closeRegister},
                                std::pair{resetDialog, closeReset}}) {
    // Added to a dialog that is still hidden. It counts as open only while the dialog is active,
    // since ModalWindow::Top passes over inactive windows.
    auto* modal = dialog->AddComponent<ModalWindow>();
    modal->closesOnOutsideTap = false;
    // Replaces the default of simply hiding the object. Going through Tap plays the click sound
    // and runs the close button's own listeners, so both ways of closing stay the same, and a
    // button that is not interactable refuses the back key as well.
    modal->onClose = [b = Handle<Button>(closer)] {
      if (Button* c = b.get()) c->Tap();
    };
  }
  // The right side of an assignment is evaluated first, so the question window is built before the
  // component that refers to it is added. The component sits on the canvas, not on a dialog, so
  // hiding a dialog does not disable it.
  canvas->AddComponent<QuitOnEscapeOrBack>()->quitQuestion = BuildQuitQuestion(canvas);
}

}  // namespace

// Passes the builder itself without calling it, so registering creates no objects.
void RegisterLoginSplash() { SceneManager::RegisterScene("LoginSplash", BuildLoginSplash); }

}  // namespace vn::scenes
