// "MenuScene": where the signed-in player lands after login. For now it shows the player's
// name, avatar and coins, a pass-and-play match on this device, and the private-room
// invitation dialog; the full menu comes with its own screens.

#include "accounts/FacebookManager.h"
#include "accounts/LoginKeys.h"
#include "accounts/PhotonChatListener.h"
#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/store/Device.h"
#include "platform/ui/Build.h"
#include "scenes/PassAndPlayPicker.h"
#include "scenes/Scenes.h"
#include "scenes/SocialSignInPrefab.h"
#include "table/ControlAvatars.h"
#include "table/Matchmaking.h"
#include "platform/ui/InputField.h"
#include "menus/EditProfile.h"
#include "menus/FriendsMenu.h"
#include "menus/TournamentScreens.h"

namespace vn::scenes {
namespace {

constexpr Color kBackground = Color::FromRgb(28, 36, 74);
constexpr Color kDark = Color::FromRgb(40, 44, 70);
constexpr Color kWarn = Color::FromRgb(250, 200, 90);

// The invitation dialog: who invites, at what stake, accept or reject.
PhotonChatListener* BuildInvitationDialog(GameObject* canvas) {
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
  ok->gameObject()->SetActive(false);
  window->SetActive(false);
  listener->window = window;
  listener->text = text->gameObject();
  listener->payoutCoinsText = stake->gameObject();
  listener->acceptButton = accept->gameObject();
  listener->rejectButton = reject->gameObject();
  listener->okButton = ok->gameObject();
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
  return listener;
}

// Stakes of an online search: free (play against the computer when nobody comes), or coins.
constexpr std::int32_t kOnlineStakes[] = {0, 100, 1000};
std::int32_t& chosenStake() {
  static std::int32_t stake = kOnlineStakes[1];
  return stake;
}

// Sets the match up for an online search from the menu's choices, and opens the screen.
void PrepareOnlineSearch(MyGameType type, bool joinedByCode, const Handle<SetMyData>& screen) {
  GameManager& gm = GameManager::Instance();
  gm.mode = ModeOfName(devOptions().mode).value_or(MyGameMode::Classic);
  gm.type = type;
  if (type != MyGameType::Private)
    gm.type = devOptions().seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  gm.playWith = MyGamePlayWith::Coin;
  gm.payoutCoins = chosenStake();
  gm.JoinedByID = joinedByCode;
  gm.offlineMode = false;
  if (SetMyData* s = screen.get()) s->MatchPlayer();
}

// Online play: a public search with the picker's seats and mode, or a private room made or
// joined by its code.
void BuildOnlinePicker(GameObject* menu, SetMyData* screen) {
  ui::Label(menu, "OnlineHeading", {{0, 118}, {480, 36}}, "Online", 22,
            Color::FromRgb(180, 190, 230));
  int chosen = 0;
  for (size_t i = 0; i < std::size(kOnlineStakes); ++i)
    if (kOnlineStakes[i] == chosenStake()) chosen = static_cast<int>(i);
  ChoiceRow(menu, "Stake", 80, {"Stake0", "Stake100", "Stake1000"}, {"Free", "100", "1000"},
            chosen, [](int i) { chosenStake() = kOnlineStakes[i]; });
  Handle<SetMyData> s = screen;
  auto* play = ui::MakeButton(menu, "PlayOnlineButton", {{-125, 15}, {230, 60}}, "button_green",
                              "PLAY ONLINE", 24);
  play->onClick.AddListener([s] {
    PrepareOnlineSearch(MyGameType::FourPlayer, false, s);
    if (PlayFabManager* m = GameManager::Instance().playfabManager.get()) m->JoinRoomAndStartGame();
  });
  auto* create = ui::MakeButton(menu, "CreatePrivateButton", {{125, 15}, {230, 60}}, "button_blue",
                                "PRIVATE ROOM", 24);
  create->onClick.AddListener([s] {
    PrepareOnlineSearch(MyGameType::Private, false, s);
    if (PlayFabManager* m = GameManager::Instance().playfabManager.get()) m->CreatePrivateRoom();
  });
  InputField* code =
      ui::MakeInputField(menu, "privateCodeInput", {{-70, -47}, {320, 52}}, "input_field", "Room code");
  Handle<InputField> field = code;
  auto* join =
      ui::MakeButton(menu, "JoinPrivateButton", {{170, -47}, {140, 52}}, "button_blue", "JOIN", 24);
  join->onClick.AddListener([s, field] {
    const std::string text = field.get() ? field.get()->text() : std::string();
    PrepareOnlineSearch(MyGameType::Private, true, s);
    if (PlayFabManager* m = GameManager::Instance().playfabManager.get()) m->JoinRoomByName(text);
  });
}

// Friends, the profile editor and tournaments: a button each that opens its window.
void BuildSocialEntries(GameObject* canvas, GameObject* menu, SetMyData* screen) {
  Handle<SetMyData> s = screen;
  FacebookFriendsMenu* friends = BuildFriendsWindow(canvas);
  friends->openPrivateRoom = [s] {
    PrepareOnlineSearch(MyGameType::Private, false, s);
    if (PlayFabManager* m = GameManager::Instance().playfabManager.get()) m->CreatePrivateRoom();
  };
  EditProfileController* editor = BuildEditProfileWindow(canvas);
  TournamentWindows tournaments = BuildTournamentWindows(canvas, walletClient(), [s] {
    if (SetMyData* d = s.get()) d->MatchPlayer();
  });
  auto* open = ui::MakeButton(menu, "FriendsButton", {{-165, -318}, {150, 56}}, "button_blue",
                              "FRIENDS", 20);
  open->onClick.AddListener([] {
    if (PlayFabManager* m = GameManager::Instance().playfabManager.get()) m->GetPlayfabFriends();
  });
  GameManager::Instance().friendButtonMenu = open->gameObject();
  auto* profile = ui::MakeButton(menu, "ProfileButton", {{0, -318}, {150, 56}}, "button_orange",
                                 "PROFILE", 20);
  profile->onClick.AddListener([e = Handle<EditProfileController>(editor)] {
    OpenEditProfile(e.get());
  });
  auto* contests = ui::MakeButton(menu, "TournamentsMenuButton", {{165, -318}, {150, 56}},
                                  "button_green", "TOURNAMENTS", 18);
  contests->onClick.AddListener([c = Handle<ContestTournamentController>(tournaments.contests)] {
    if (ContestTournamentController* t = c.get()) t->ShowGameConfiguration(3);
  });
}

void BuildMenu() {
  GameManager& gm = GameManager::Instance();
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
  ui::Picture(canvas, "Background", {{0, 0}, World::kCanvasSize}, "menu_background", kBackground);

  GameObject* menu = ui::Fill(canvas, "menuCanvas");
  ui::Picture(menu, "ProfilePanel", {{0, 370}, {500, 150}}, "avatar_panel");
  Image* avatar = ui::Picture(menu, "playerAvatar", {{-170, 370}, {120, 120}},
                              gm.avatarMy.empty() ? "avatar_default" : gm.avatarMy);
  avatar->preserveAspect = true;
  Text* name = ui::Label(menu, "playerName", {{60, 395}, {300, 50}}, gm.nameMy, 32);
  name->bold = true;
  name->bestFit = true;
  name->align = Text::Align::Left;
  ui::Picture(menu, "Coin", {{-70, 340}, {40, 40}}, "coin");
  const std::optional<int32_t> coins = gm.myPlayerData.GetCoins();
  Text* coinsText = ui::Label(menu, "coinsText", {{50, 340}, {200, 44}},
                              coins ? std::to_string(*coins) : "-", 28);
  coinsText->align = Text::Align::Left;
  coinsText->bold = true;
  gm.myAvatarGameObject = avatar->gameObject();
  gm.myNameGameObject = name->gameObject();

  Text* inUse = ui::Label(menu, "inUseElsewhereText", {{0, 250}, {480, 40}},
                          std::string(PlayFabManager::kInUseElsewhere), 22, kWarn);
  inUse->bestFit = true;
  inUse->gameObject()->SetActive(gm.inUseElsewhere);

  // A guest or e-mail account can take its social-network profile along.
  Button* link = ui::MakeButton(menu, "FacebookLinkButton", {{0, 170}, {420, 70}}, "button_blue",
                                "LINK SOCIAL ACCOUNT", 24);
  link->gameObject()->SetActive(PlayerPrefs().GetString(login_prefs::kLoggedType) !=
                                logged_type::kFacebook);
  gm.FacebookLinkButton = link->gameObject();
  link->onClick.AddListener([] {
    if (FacebookManager* fb = GameManager::Instance().facebookManager.get()) fb->FBLinkAccount();
  });

  BuildPassAndPlayPicker(menu, -200);

  // Switching user logs out and forgets this device's login: the login screen comes next.
  Button* switchUser = ui::MakeButton(menu, "SwitchUserButton", {{0, -400}, {300, 64}},
                                      "button_grey", "SWITCH USER", 22);
  switchUser->onClick.AddListener([] {
    if (PlayFabManager* manager = GameManager::Instance().playfabManager.get()) manager->clear();
    SceneManager::LoadScene("LoginSplash");
  });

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
  dialog->SetActive(false);
  gm.dialog = dialog;

  BuildInvitationDialog(canvas);
  SocialSignInWindow* signIn = BuildSocialSignInWindow(canvas);
  if (FacebookManager* fb = gm.facebookManager.get()) fb->signInWindow = signIn;
  SetMyData* matchScreen = BuildMatchPlayersCanvas(canvas);
  BuildSocialEntries(canvas, menu, matchScreen);
  BuildOnlinePicker(menu, matchScreen);

  if (PlayFabManager* manager = gm.playfabManager.get()) {
    manager->menuCanvas = menu;
    manager->playerAvatar = avatar->gameObject();
    manager->playerName = name->gameObject();
  }
}

}  // namespace

void RegisterMenuScene() { SceneManager::RegisterScene("MenuScene", BuildMenu); }

}  // namespace vn::scenes
