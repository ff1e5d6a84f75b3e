// "MenuScene": where the signed-in player lands after login and returns after every match.
// The main menu (profile, game modes, the windows' buttons), the menu's windows (added by name
// through MenuWindows), the not-enough-coins dialog, the invitation dialog, the social
// sign-in window and the matchmaking screen.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/AccountLimits.h"
#include "accounts/FacebookManager.h"
#include "accounts/LoginKeys.h"
#include "accounts/PhotonChatListener.h"
#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "menus/AdsManager.h"
#include "menus/DialogGUIController.h"
#include "menus/BalanceLabels.h"
#include "menus/EditProfile.h"
#include "menus/InitMenuScript.h"
#include "menus/InviteRewardTextScript.h"
#include "menus/MenuWindows.h"
#include "menus/QuitOnEscapeOrBack.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/store/Device.h"
#include "platform/ui/Build.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ModalWindow.h"
#include "scenes/MenuWindowList.h"
#include "scenes/PassAndPlayPicker.h"
#include "scenes/Scenes.h"
#include "scenes/SocialSignInPrefab.h"
#include "table/ControlAvatars.h"

namespace vn::scenes {
namespace {

constexpr Color kBackground = Color::FromRgb(28, 36, 74);
constexpr Color kDark = Color::FromRgb(40, 44, 70);
constexpr Color kWarn = Color::FromRgb(250, 200, 90);
constexpr Color kGold = Color::FromRgb(255, 214, 90);

// The invitation dialog: who invites, at what stake, accept or reject.
PhotonChatListener* BuildInvitationDialog(GameObject* canvas) {
  // The listener sits on the holder and the visible part is the child "window". Hiding the dialog
  // switches off that child alone, so the holder stays active together with the component that has
  // to show the dialog again.
  GameObject* holder = ui::Node(canvas, "InvitationDialog", {{0, 0}, World::kCanvasSize});
  auto* listener = holder->AddComponent<PhotonChatListener>();
  GameObject* window = ui::Fill(holder, "window");
  window->AddComponent<Image>("", Color{0, 0, 0, 0.55f});
  ui::Picture(window, "Window", {{0, 0}, {460, 360}}, "window");
  Text* text = ui::Label(window, "text", {{0, 90}, {400, 80}}, "", 26, kDark);
  text->bestFit = true;
  ui::Picture(window, "Coin", {{-40, 10}, {44, 44}}, "coin");
  Text* stake = ui::Label(window, "payoutCoinsText", {{40, 10}, {140, 44}}, "", 28, kDark);
  stake->bold = true;
  Button* accept = ui::MakeButton(window, "acceptButton", {{-105, -100}, {190, 70}}, "button_green",
                                  "ACCEPT", 26);
  Button* reject =
      ui::MakeButton(window, "rejectButton", {{105, -100}, {190, 70}}, "button_red", "REJECT", 26);
  Button* ok = ui::MakeButton(window, "okButton", {{0, -100}, {190, 70}}, "button_blue", "OK", 26);
  // The dialog starts in its question form, with accept and reject showing and OK hidden. The back
  // key handler below tells the two forms apart by the accept button's active flag, so code that
  // switches forms has to toggle that button too.
  ok->gameObject()->SetActive(false);
  window->SetActive(false);
  // The listener gets the nodes it drives as plain references. The texts stay blank here because
  // who invites and at what stake is known only when an invitation arrives.
  listener->window = window;
  listener->text = text->gameObject();
  listener->payoutCoinsText = stake->gameObject();
  listener->acceptButton = accept->gameObject();
  listener->rejectButton = reject->gameObject();
  listener->okButton = ok->gameObject();
  // The callbacks hold a Handle and not the raw pointer, and test it on every press. A press that
  // comes after the listener is gone then does nothing instead of touching a destroyed object.
  Handle<PhotonChatListener> self = listener;
  accept->onClick.AddListener([self] {
    if (PhotonChatListener* l = self.get())
      l->hideDialog(std::string(PhotonChatListener::kAccepted));
  });
  reject->onClick.AddListener([self] {
    if (PhotonChatListener* l = self.get()) l->hideDialog("rejected");
  });
  ok->onClick.AddListener([self] {
    if (PhotonChatListener* l = self.get()) l->hideDialog("ok");
  });
  // The back key answers an invitation as its reject button does (or its OK, when only
  // that shows); a tap beside it does nothing, so no invitation is lost by accident.
  auto* modal = window->AddComponent<ModalWindow>();
  modal->closesOnOutsideTap = false;
  // The accept button has its own handle, so the form can be read without going through the
  // listener's fields.
  modal->onClose = [self, acceptButton = Handle<GameObject>(accept->gameObject())] {
    PhotonChatListener* l = self.get();
    if (!l) return;
    // With the accept button showing, back sends "rejected". With it hidden or already gone, back
    // sends "ok", the same answer the OK button gives.
    const bool asked = acceptButton && acceptButton->activeSelf();
    l->hideDialog(asked ? "rejected" : "ok");
  };
  return listener;
}

// Looks the menu up again at each call, so a button callback reaches the menu that is current at
// the moment of the press. The result can be null, which is why the callers here test it first.
InitMenuScript* Menu() { return GameManager::Instance().initMenuScript.get(); }

// Pass-and-play: seats and mode, then a match on this device.
GameObject* BuildOfflineConfiguration(GameObject* canvas) {
  // The window builders here share one pattern: the frame returns the root, the content goes into
  // its child "Window", and the root is what the builder hands back. Hiding the window later works
  // on that root, so content and frame disappear together.
  GameObject* root = menus::BuildWindowFrame(
      canvas, std::string(menus::window::kOfflineConfiguration), "Pass and play", {520, 460});
  BuildPassAndPlayPicker(root->Child("Window"), -50);
  return root;
}

// The nickname dialog: the new name, and a note while it is empty.
GameObject* BuildChangeNameDialog(GameObject* canvas) {
  GameObject* root = menus::BuildWindowFrame(canvas, std::string(menus::window::kChangeName),
                                             "Your nickname", {480, 360});
  GameObject* panel = root->Child("Window");
  // BuildMenu finds this field again by the path "Window/inputNewName" and gives it to the menu
  // script. Renaming the node here without changing that path would leave the script without its
  // input field.
  InputField* field = ui::MakeInputField(panel, "inputNewName", {{0, 40}, {400, 64}}, "input_field",
                                         "New nickname");
  field->characterLimit = static_cast<int>(account_limits::kNicknameMaxBytes);
  Text* tooShort =
      ui::Label(panel, "tooShortText", {{0, -16}, {400, 30}},
                std::string(InitMenuScript::kTooShortMessage), 20, Color::FromRgb(230, 70, 70));
  // Built hidden. BuildMenu looks this note up as "Window/tooShortText" and passes it to the menu
  // script, which can then show it, so this name has to match that path as well.
  tooShort->gameObject()->SetActive(false);
  auto* ok =
      ui::MakeButton(panel, "changeUserName", {{0, -100}, {240, 66}}, "button_green", "CHANGE", 26);
  ok->onClick.AddListener([] {
    if (InitMenuScript* m = Menu()) m->changeUserName();
  });
  return root;
}

// Asked every eighth match until the player rates the game.
GameObject* BuildRateWindow(GameObject* canvas) {
  GameObject* root = menus::BuildWindowFrame(canvas, std::string(menus::window::kRate),
                                             "Enjoying Vornelle?", {480, 380});
  GameObject* panel = root->Child("Window");
  // Five stars in a row, centred on the panel: x runs -120, -60, 0, 60, 120. At 52 wide and 60
  // apart they keep a gap of 8.
  for (int i = 0; i < 5; ++i)
    ui::Picture(panel, "Star" + std::to_string(i), {{-120.f + 60.f * i, 60}, {52, 52}}, "icon_star")
        ->preserveAspect = true;
  ui::Label(panel, "Text", {{0, -10}, {400, 40}}, "Tell others what you think of it.", 22, kDark)
      ->bestFit = true;
  auto* rate =
      ui::MakeButton(panel, "QuitApp", {{-100, -110}, {180, 66}}, "button_green", "RATE", 26);
  rate->onClick.AddListener([] {
    if (InitMenuScript* m = Menu()) m->QuitApp();
  });
  auto* later =
      ui::MakeButton(panel, "LaterButton", {{100, -110}, {180, 66}}, "button_grey", "LATER", 26);
  // LATER just hides the window and records nothing here. The root is captured through a handle,
  // since the callback lives on a button inside that same root.
  later->onClick.AddListener(
      [self = Handle<GameObject>(root)] { menus::HideMenuWindow(self.get()); });
  return root;
}

// A video for coins.
GameObject* BuildRewardDialog(GameObject* canvas) {
  GameObject* root = menus::BuildWindowFrame(canvas, std::string(menus::window::kRewardedVideo),
                                             "Free coins", {460, 360});
  GameObject* panel = root->Child("Window");
  ui::Picture(panel, "Coins", {{0, 60}, {90, 90}}, "coin_stack")->preserveAspect = true;
  // Left blank here. BuildMenu fetches this label by its path and hands it to the menu script,
  // which has the reward amount to put in.
  Text* text = ui::Label(panel, "rewardDialogText", {{0, -20}, {400, 40}}, "", 26, kDark);
  text->bold = true;
  auto* watch = ui::MakeButton(panel, "ShowRewardedAd", {{0, -110}, {260, 66}}, "button_green",
                               "WATCH VIDEO", 24);
  // The window is hidden before the ad is asked for, so the player does not come back from the
  // video to an offer that is still open. Hiding needs only the root, so it happens even when
  // there is no menu script.
  watch->onClick.AddListener([self = Handle<GameObject>(root)] {
    menus::HideMenuWindow(self.get());
    if (InitMenuScript* m = Menu()) m->ShowRewardedAd();
  });
  return root;
}

// --- The main menu.

struct Tile {
  // The name becomes the node's name and is also the key BuildMenu compares to give some buttons
  // extra parts, so a rename has to be made in both places. These fields do not own their text:
  // they must point at strings that outlive the tile, as the literals below do.
  const char* name;
  const char* label;
  const char* sprite;
  const char* icon;
  // The window the tile opens; the tile is left out while the menu has no such window.
  std::string_view window;
  // Takes the menu by reference because TileButton calls it only after finding a live menu, so the
  // actions need no null test of their own.
  std::function<void(InitMenuScript&)> press;
};

// The game modes, two to a row, in the order a player looks for them.
std::vector<Tile> GameModeTiles() {
  using namespace menus::window;
  // The window in each entry decides only whether the tile appears; what opens is up to the press
  // action. The two-player, four-player and private-room tiles share the coin window, so they come
  // and go together. List order is screen order, left to right and then down.
  return {
      {"TwoPlayerMenuButton", "2 PLAYERS", "button_green", "coin", kCoinConfiguration,
       [](InitMenuScript& m) { m.ShowGameConfiguration(0); }},
      {"FourPlayerMenuButton", "4 PLAYERS", "button_blue", "coin_stack", kCoinConfiguration,
       [](InitMenuScript&) {
         // The type is set before the window opens, so the configuration screen never shows with
         // the mode of an earlier choice.
         GameManager::Instance().type = MyGameType::FourPlayer;
         menus::OpenMenuWindow(kCoinConfiguration);
       }},
      {"CashMenuButton", "CASH GAMES", "button_purple", "cash", kCashConfiguration,
       [](InitMenuScript&) { menus::OpenMenuWindow(kCashConfiguration); }},
      {"VsComputerMenuButton", "VS COMPUTER", "button_orange", "icon_user", kVsComputer,
       [](InitMenuScript& m) { m.playVsComputer(); }},
      {"PrivateRoomMenuButton", "PRIVATE ROOM", "button_blue", "icon_friends", kCoinConfiguration,
       [](InitMenuScript& m) { m.ShowGameConfiguration(2); }},
      {"TournamentMenuButton", "TOURNAMENTS", "button_purple", "icon_trophy", kTournaments,
       [](InitMenuScript& m) { m.ShowTournamentScreen(); }},
      {"OfflineMenuButton", "PASS & PLAY", "button_green", "dice6", kOfflineConfiguration,
       [](InitMenuScript& m) { m.ShowGameConfiguration(1); }},
  };
}

// The round buttons along the bottom: the windows of friends, rewards and matches.
std::vector<Tile> BottomButtons() {
  using namespace menus::window;
  // List order is the order from left to right along the bar. Entries without a window are dropped
  // before the spacing is worked out.
  return {
      {"FriendsButton", "FRIENDS", "button_blue", "icon_friends", kFriends,
       [](InitMenuScript& m) { m.showFacebookFriends(); }},
      {"FortuneWheelButton", "WHEEL", "button_orange", "icon_wheel", kFortuneWheel,
       [](InitMenuScript&) { menus::OpenMenuWindow(kFortuneWheel); }},
      {"ShopButton", "SHOP", "button_purple", "icon_shop", kShop,
       [](InitMenuScript&) { menus::OpenMenuWindow(kShop); }},
      {"MyMatchesButton", "MATCHES", "button_green", "icon_star", kMyMatches,
       [](InitMenuScript&) { menus::OpenMenuWindow(kMyMatches); }},
      {"VideoButton", "FREE COINS", "button_red", "icon_video", kRewardedVideo,
       [](InitMenuScript&) { menus::OpenMenuWindow(kRewardedVideo); }},
  };
}

// Builds both kinds of tile from one description. The shape of the box picks the layout, so
// callers pass a size and no layout flag.
Button* TileButton(GameObject* parent, const Tile& tile, ui::Box box, float fontSize) {
  Button* b = ui::MakeButton(parent, tile.name, box, tile.sprite);
  // Wide means more than one and a half times as wide as high. A 244 by 100 mode tile passes,
  // since 244 is above 150, and gets its icon to the left of the label. A 96 by 90 bottom button
  // does not, since 96 is below 135, and gets its icon above the label.
  const bool wide = box.size.x > box.size.y * 1.5f;
  // Half the height, capped at 56: 50 for a mode tile and 45 for a bottom button. The cap takes
  // effect from a height of 112.
  const float icon = std::min(box.size.y * 0.5f, 56.f);
  // In the wide layout the icon keeps 18 units from the left edge. For a 244 by 100 tile its
  // centre is at -122 + 25 + 18 = -79, so it ends at -54. The label is 154 wide around x = 31 and
  // starts at -46, which leaves 8 between them.
  Image* pic = ui::Picture(b->gameObject(), "Icon",
                           wide ? ui::Box{{-box.size.x / 2 + icon / 2 + 18, 0}, {icon, icon}}
                                : ui::Box{{0, box.size.y * 0.12f}, {icon, icon}},
                           tile.icon);
  pic->preserveAspect = true;
  // The icon lies on top of the button, so it must not catch touches, or a tap on the picture
  // would miss the button below.
  pic->raycastTarget = false;
  Text* text = ui::Label(b->gameObject(), "Text",
                         wide ? ui::Box{{icon / 2 + 6, 0}, {box.size.x - icon - 40, 40}}
                              : ui::Box{{0, -box.size.y * 0.32f}, {box.size.x - 8, 22}},
                         tile.label, fontSize);
  text->bold = true;
  text->bestFit = true;
  // The action is copied into the listener because the tile lives in a list that is gone once the
  // menu is built, while the button stays. Capturing the tile by reference would leave the
  // callback dangling.
  b->onClick.AddListener([press = tile.press] {
    if (InitMenuScript* m = Menu()) press(*m);
  });
  return b;
}

// Builds the whole scene from top to bottom under one canvas. Later siblings draw above earlier
// ones, so the order of creation is also the order of layers: menu, windows, dialogs, matchmaking.
// The menu script is created first and filled in with references as the parts appear.
void BuildMenu() {
  GameManager& gm = GameManager::Instance();
  EnsureStaticGameVariables();
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "menu_background", kBackground);
  auto* menuScript = canvas->AddComponent<InitMenuScript>();
  // Published before the buttons and windows are built, because their callbacks find the menu
  // through this handle.
  gm.initMenuScript = Handle<InitMenuScript>(menuScript);

  Image* title = ui::Picture(canvas, "gameTitle", {{0, 272}, {300, 160}}, "logo");
  title->preserveAspect = true;
  menuScript->gameTitle = title->gameObject();

  GameObject* menu = ui::Fill(canvas, "menuCanvas");
  menuScript->menuCanvas = menu;
  // The profile bar: picture, name, coins and cash.
  ui::Picture(menu, "ProfilePanel", {{0, 414}, {520, 108}}, "avatar_panel");
  // An empty avatar name falls back to the default picture, so the profile bar has an image even
  // for a player who has not chosen one.
  Image* avatar = ui::Picture(menu, "playerAvatar", {{-200, 414}, {88, 88}},
                              gm.avatarMy.empty() ? "avatar_default" : gm.avatarMy);
  avatar->preserveAspect = true;
  Text* name = ui::Label(menu, "playerName", {{-30, 436}, {230, 40}}, gm.nameMy, 28);
  name->bold = true;
  name->bestFit = true;
  name->align = Text::Align::Left;
  Button* rename = ui::MakeButton(menu, "showChangeDialog", {{110, 436}, {40, 40}}, "button_grey");
  ui::Picture(rename->gameObject(), "Icon", {{0, 0}, {26, 26}}, "icon_edit")->raycastTarget = false;
  rename->onClick.AddListener([] {
    if (InitMenuScript* m = Menu()) m->showChangeDialog();
  });
  ui::Picture(menu, "Coin", {{-130, 392}, {30, 30}}, "coin");
  // The balance is optional, and the test is for its presence, not its amount. An unknown balance
  // shows "-", while a known balance of 0 is formatted like any other number.
  const std::optional<int32_t> coins = gm.myPlayerData.GetCoins();
  Text* coinsText = ui::Label(menu, "coinsText", {{-60, 392}, {104, 32}},
                              coins ? FormatBalance(*coins) : "-", 22, kGold);
  coinsText->align = Text::Align::Left;
  coinsText->bold = true;
  coinsText->bestFit = true;
  ui::Picture(menu, "Cash", {{20, 392}, {30, 30}}, "cash");
  const std::optional<int32_t> cash = gm.myPlayerData.GetCash();
  Text* cashText =
      ui::Label(menu, "cashText", {{90, 392}, {104, 32}}, cash ? FormatBalance(*cash) : "-", 22, kGold);
  cashText->align = Text::Align::Left;
  cashText->bold = true;
  cashText->bestFit = true;
  // The balance labels follow the profile; the wallet holds the coins where it knows the player.
  auto* coinsLabel = coinsText->gameObject()->AddComponent<UpdateCoinsFrameValue>();
  cashText->gameObject()->AddComponent<UpdateCashFrameValue>();
  // Without a manager there is no player id to ask with, and the label keeps the profile's value.
  // Only the coin label makes this request; the cash label goes by its component alone.
  if (PlayFabManager* manager = gm.playfabManager.get())
    coinsLabel->GetWalletBalance(manager->PlayFabId);
  // This asks about registered windows, as the windows themselves are not built until further
  // down. Registration therefore has to be finished before the scene is built, or the button would
  // be missing.
  if (menus::HasMenuWindow(menus::window::kTopUp)) {
    Button* topUp = ui::MakeButton(menu, "TopUpButton", {{-180, 346}, {150, 40}}, "button_green",
                                   "+ TOP UP", 18);
    topUp->onClick.AddListener([] { menus::OpenMenuWindow(menus::window::kTopUp); });
  }
  if (menus::HasMenuWindow(menus::window::kWithdrawal)) {
    Button* withdraw = ui::MakeButton(menu, "WithdrawButton", {{180, 346}, {150, 40}},
                                      "button_grey", "WITHDRAW", 18);
    withdraw->onClick.AddListener([] { menus::OpenMenuWindow(menus::window::kWithdrawal); });
  }
  if (menus::HasMenuWindow(menus::window::kSettings)) {
    Button* settings =
        ui::MakeButton(menu, "SettingsButton", {{222, 414}, {60, 60}}, "button_grey");
    ui::Picture(settings->gameObject(), "Icon", {{0, 0}, {40, 40}}, "icon_settings")
        ->raycastTarget = false;
    settings->onClick.AddListener([] { menus::OpenMenuWindow(menus::window::kSettings); });
  }
  // A tap on the own avatar opens the profile editor.
  if (menus::HasMenuWindow(EditProfileController::kWindowName)) {
    // The picture itself becomes the button, so the avatar must go on receiving touches, unlike
    // the icons laid over other buttons.
    avatar->gameObject()->AddComponent<Button>()->onClick.AddListener(
        [] { menus::OpenMenuWindow(EditProfileController::kWindowName); });
  }
  menuScript->playerAvatar = avatar->gameObject();
  menuScript->playerName = name->gameObject();
  menuScript->coinsText = coinsText->gameObject();
  menuScript->cashText = cashText->gameObject();
  // The same avatar and name nodes are shared by the menu script, the game manager and, at the
  // end, the account manager. Replacing one of them means updating all three.
  gm.myAvatarGameObject = avatar->gameObject();
  gm.myNameGameObject = name->gameObject();

  Text* inUse = ui::Label(menu, "inUseElsewhereText", {{0, 178}, {480, 30}},
                          std::string(PlayFabManager::kInUseElsewhere), 20, kWarn);
  inUse->bestFit = true;
  // The flag is read once, while the menu is being built.
  inUse->gameObject()->SetActive(gm.inUseElsewhere);

  // The game modes that have their windows, two to a row.
  GameObject* modes = ui::Node(menu, "GameModes", {{0, -60}, {520, 440}});
  // Counts the tiles actually placed, not the entries visited, so a tile that is left out leaves
  // no hole and the next one moves up into its place.
  int placed = 0;
  for (const Tile& tile : GameModeTiles()) {
    if (!menus::HasMenuWindow(tile.window)) continue;
    // An even count goes left and an odd one right, and the whole-number division moves down 110
    // after every second tile. Tile 0 is at (-128, 165), tile 1 at (128, 165) and tile 2 at (-128,
    // 55). With all seven, the last stands alone at (-128, -165), and the four rows just fit the
    // 440 high area.
    const float x = placed % 2 == 0 ? -128.f : 128.f;
    const float y = 165.f - 110.f * static_cast<float>(placed / 2);
    Button* b = TileButton(modes, tile, {{x, y}, {244, 100}}, 24);
    // The name is a plain character pointer, so it is wrapped in a string_view to compare the
    // text. Comparing the pointers would not be reliable.
    if (std::string_view(tile.name) == "FourPlayerMenuButton")
      menuScript->FourPlayerMenuButton = b->gameObject();
    ++placed;
  }

  // A guest or e-mail account can take its social-network profile along.
  Button* link = ui::MakeButton(menu, "FacebookLinkButton", {{-70, -334}, {350, 56}}, "button_blue",
                                "LINK SOCIAL ACCOUNT", 20);
  // The button's own label is narrowed and moved left to make room for the reward. It now ends at
  // x = 85, the coin covers 91 to 119, and the amount runs from 119 to 171, inside the button's
  // edge at 175.
  if (GameObject* label = link->gameObject()->Child("Text")) {
    label->rect().SetCentered({-40, 0}, {250, 36});
    if (auto* t = label->GetComponent<Text>()) t->bestFit = true;
  }
  ui::Picture(link->gameObject(), "Coin", {{105, 0}, {28, 28}}, "coin")->raycastTarget = false;
  Text* linkReward =
      ui::Label(link->gameObject(), "FacebookLinkReward", {{145, 0}, {52, 30}}, "", 20, kGold);
  linkReward->bold = true;
  linkReward->bestFit = true;
  // A player already signed in through Facebook has nothing to link, so the button is hidden. It
  // is still created, so that the menu script's references to it and to its reward label are
  // filled in either way.
  link->gameObject()->SetActive(PlayerPrefs().GetString(login_prefs::kLoggedType) !=
                                logged_type::kFacebook);
  menuScript->FacebookLinkButton = link->gameObject();
  menuScript->FacebookLinkReward = linkReward->gameObject();
  link->onClick.AddListener([] {
    if (InitMenuScript* m = Menu()) m->LinkToFacebook();
  });
  // Switching user logs out and forgets this device's login: the login screen comes next.
  Button* switchUser = ui::MakeButton(menu, "SwitchUserButton", {{180, -334}, {140, 56}},
                                      "button_grey", "SWITCH USER", 18);
  if (GameObject* label = switchUser->gameObject()->Child("Text")) {
    label->rect().SetCentered({0, 0}, {124, 36});
    if (auto* t = label->GetComponent<Text>()) t->bestFit = true;
  }
  switchUser->onClick.AddListener([] {
    if (InitMenuScript* m = Menu()) m->switchUser();
  });

  // The windows of friends, rewards and matches along the bottom.
  std::vector<Tile> bottom;
  // The available buttons are collected first because the spacing depends on how many there are.
  // Moving the entries out is fine, as the list they come from is a temporary that ends with this
  // loop.
  for (Tile& t : BottomButtons())
    if (menus::HasMenuWindow(t.window)) bottom.push_back(std::move(t));
  GameObject* bar = ui::Node(menu, "BottomBar", {{0, -420}, {540, 100}});
  // Splits 520 units evenly and puts each button in the middle of its share. Five buttons give a
  // step of 104 and centres at -208, -104, 0, 104 and 208. The buttons are 96 wide, so a sixth
  // would cut the step to about 87 and make them overlap. The empty case is set apart to avoid
  // dividing by zero.
  const float step = bottom.empty() ? 0 : 520.f / static_cast<float>(bottom.size());
  for (size_t i = 0; i < bottom.size(); ++i) {
    Button* b = TileButton(bar, bottom[i],
                           {{-260 + step * (static_cast<float>(i) + 0.5f), 0}, {96, 90}}, 16);
    const std::string_view n = bottom[i].name;
    // The reward labels sit on dark badges: gold on the buttons' own colours does not read.
    if (n == "VideoButton") {
      ui::Picture(b->gameObject(), "videoRewardBadge", {{24, 31}, {52, 24}}, "panel_dark")
          ->raycastTarget = false;
      Text* reward =
          ui::Label(b->gameObject(), "videoRewardText", {{24, 31}, {48, 22}}, "", 16, kGold);
      reward->bestFit = true;
      reward->bold = true;
      // Set only when the video button exists; otherwise the menu script's reference stays empty.
      menuScript->videoRewardText = reward->gameObject();
    } else if (n == "FriendsButton") {
      ui::Picture(b->gameObject(), "InviteRewardBadge", {{0, 44}, {124, 20}}, "panel_dark")
          ->raycastTarget = false;
      Text* invite =
          ui::Label(b->gameObject(), "InviteRewardText", {{0, 44}, {118, 18}}, "", 13, kGold);
      invite->bestFit = true;
      // This label is run by its own component, so the menu script gets no reference to it.
      invite->gameObject()->AddComponent<InviteRewardTextScript>();
    }
  }

  // The windows, hidden until their buttons open them; the dialogs and the matchmaking
  // screen come after them so that they show above an open window.
  menus::BuildMenuWindows(canvas);
  auto window = [](std::string_view name) {
    return Handle<GameObject>(menus::FindMenuWindow(name));
  };
  menuScript->GameConfigurationScreen = window(menus::window::kCoinConfiguration);
  // Two names for one window: the coin configuration is both the configuration screen and the
  // tables canvas, so hiding either hides both.
  menuScript->tablesCanvas = menuScript->GameConfigurationScreen;
  menuScript->vsComputerCanvas = window(menus::window::kVsComputer);
  menuScript->GameOfflineConfigurationScreen = window(menus::window::kOfflineConfiguration);
  menuScript->TournamentScreen = window(menus::window::kTournaments);
  menuScript->fbFriendsMenu = window(menus::window::kFriends);
  menuScript->rateWindow = window(menus::window::kRate);
  // The shop's coin tab and coin label, when the shop window has them.
  menuScript->coinsTab = GameObject::FindIncludingInactive("coinsTab");
  menuScript->coinsTextShop = GameObject::FindIncludingInactive("coinsTextShop");
  menuScript->changeDialog = window(menus::window::kChangeName);
  // The change-name window may be absent, so its parts are looked up only when it was found. The
  // paths repeat the node names given in BuildChangeNameDialog.
  if (GameObject* d = menuScript->changeDialog.get()) {
    menuScript->inputNewName = d->FindPath("Window/inputNewName");
    menuScript->tooShortText = d->FindPath("Window/tooShortText");
  }
  if (GameObject* d = window(menus::window::kRewardedVideo).get())
    menuScript->rewardDialogText = d->FindPath("Window/rewardDialogText");
  auto* back = canvas->AddComponent<QuitOnEscapeOrBack>();
  back->quitQuestion = window(menus::window::kQuitQuestion);

  // The not-enough-coins message.
  GameObject* dialog = ui::Fill(canvas, "dialog");
  dialog->AddComponent<Image>("", Color{0, 0, 0, 0.55f});
  ui::Picture(dialog, "Window", {{0, 0}, {440, 260}}, "window");
  ui::Label(dialog, "Text", {{0, 40}, {380, 80}}, "Not enough coins for this table.", 26, kDark)
      ->bestFit = true;
  Button* close = ui::MakeButton(dialog, "OkButton", {{0, -70}, {180, 64}}, "button_blue", "OK");
  Handle<GameObject> dialogHandle = dialog;
  close->onClick.AddListener([dialogHandle] {
    if (GameObject* d = dialogHandle.get()) d->SetActive(false);
  });
  // The dialog node covers the whole canvas to dim what is behind it, so the modal is told which
  // inner part is the actual panel.
  dialog->AddComponent<ModalWindow>()->panel = dialog->Child("Window");
  dialog->SetActive(false);
  menuScript->dialog = dialog;

  BuildInvitationDialog(canvas);
  SocialSignInWindow* signIn = BuildSocialSignInWindow(canvas);
  // The window is built in any case, but it is of use to the manager only once it is handed over
  // here.
  if (FacebookManager* fb = gm.facebookManager.get()) fb->signInWindow = signIn;
  SetMyData* screen = BuildMatchPlayersCanvas(canvas);
  menuScript->matchPlayer = screen->gameObject();
  menuScript->MatchPlayersCanvas = screen->matchCanvas;
  menuScript->backButtonMatchPlayers = screen->backButton;
  // The back key handler also needs to know the matchmaking screen and its back button, because
  // that screen lies above the menu. They can be set only now, after the screen has been built.
  back->blockingScreen = screen->matchCanvas;
  back->blockingBackButton = screen->backButton;
  // The menu script gets a callback and not the screen's type. It holds a handle, so a call after
  // the screen is gone does nothing.
  menuScript->showMatchPlayers = [s = Handle<SetMyData>(screen)] {
    if (SetMyData* d = s.get()) d->MatchPlayer();
  };

  DialogGUIController::Ensure();
  AdsManager::Get();

  // The manager is reached through the game manager and is not part of this canvas. Its references
  // are renewed each time the menu is built, so that they point at the current nodes and not at
  // those of an earlier menu.
  if (PlayFabManager* manager = gm.playfabManager.get()) {
    manager->menuCanvas = menu;
    manager->playerAvatar = avatar->gameObject();
    manager->playerName = name->gameObject();
  }
}

// The menu's own windows.
void AddOwnWindows() {
  using menus::AddMenuWindow;
  using menus::WindowKind;
  // Only names and builder functions are registered here. The builders need a canvas, which does
  // not exist until BuildMenu creates one.
  AddMenuWindow(menus::window::kOfflineConfiguration, BuildOfflineConfiguration);
  AddMenuWindow(menus::window::kChangeName, BuildChangeNameDialog);
  AddMenuWindow(menus::window::kRate, BuildRateWindow);
  AddMenuWindow(menus::window::kRewardedVideo, BuildRewardDialog);
  AddMenuWindow(menus::window::kQuitQuestion, BuildQuitQuestion);
}

}  // namespace

// Registers the windows first and the scene last, so that BuildMenu cannot run before the window
// list is complete. It creates no nodes itself; that happens when the scene is loaded by its name.
void RegisterMenuScene() {
  AddOwnWindows();
  AddMenuWindows();
  SceneManager::RegisterScene("MenuScene", BuildMenu);
}

}  // namespace vn::scenes
