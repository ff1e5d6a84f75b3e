/*
 * Runs the menu's three match setup screens, for coin stakes, cash stakes and free games, and
 * builds their layouts. While a screen is open, its toggles and stake buttons write the mode, seat
 * count and stake into the GameManager singleton; its start button then hands over to
 * StartMatchmakingFromMenu, which reads the match type from there. Opening a screen subscribes its
 * toggles and sets defaults, and closing it unsubscribes them and resets the display, so these two
 * steps must stay paired. The coin and cash screens step through one shared pair of tables in
 * StaticStrings, which a betting list from the wallet service can replace at run time.
 */
#include "menus/GameConfiguration.h"

#include <charconv>
#include <utility>

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "menus/InitMenuScript.h"
#include "menus/MenuServices.h"
#include "menus/MenuWindows.h"
#include "menus/PrivateCodeDialog.h"
#include "menus/UsableButton.h"
#include "platform/engine/Debug.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/Toggle.h"
#include "wallet/WalletClient.h"

namespace vn {
namespace {

constexpr Color kDark = Color::FromRgb(40, 44, 70);
constexpr Color kDim = Color{0, 0, 0, 0.55f};

// Takes digits only, so a sign, a space or a decimal point gives nullopt. Ten characters is the
// length of the largest int32, 2147483647; a longer text is refused outright, while "3000000000"
// passes the length test and is refused by from_chars as out of range. "0" parses but fails the
// value test.
std::optional<std::int32_t> ParseStake(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.get()) o->SetActive(shown);
}

// The views point at string literals, so they stay valid for as long as a caller keeps them. Any
// other type gives an empty view, which the cash screen takes as "keep the present title".
std::string_view SeatTitle(MyGameType type) {
  switch (type) {
    case MyGameType::TwoPlayer:
      return "Two Players";
    case MyGameType::FourPlayer:
      return "Four Players";
    case MyGameType::Private:
      return "Private Room";
    default:
      return {};
  }
}

}  // namespace

// Values and labels are parallel: entry i of one belongs to entry i of the other, so a bad row is
// left out of both. Rows "100", "abc", "250" give the values 100 and 250 with the labels "100" and
// "250". Order and duplicates stay as received.
BidTables BidTablesFromBettingList(const std::vector<wallet::BettingRow>& rows) {
  BidTables tables;
  for (const wallet::BettingRow& row : rows) {
    // The limit counts accepted stakes, not rows read, so skipped rows do not use up places.
    if (tables.values.size() == StaticStrings::kMaxBids) break;
    const std::optional<std::int32_t> stake = ParseStake(row.bettingAmount);
    if (!stake) {
      Debug::Log("Betting list entry skipped: not a whole positive number");
      continue;
    }
    tables.values.push_back(*stake);
    tables.labels.push_back(row.bettingAmount);
  }
  return tables;
}

// ------------------------------------------------------------------ ConfigurationToggles

void ConfigurationToggles::ChangeGameMode(bool isActive, MyGameMode mode) {
  // Off events are ignored; otherwise the toggle losing the selection could overwrite the mode set
  // by the one gaining it.
  if (isActive) GameManager::Instance().mode = mode;
}

void ConfigurationToggles::ChangePlayers(bool isActive, MyGameType mode) {
  if (isActive) GameManager::Instance().type = mode;
}

// Makes StartMatchmakingFromMenu create a room for a private match instead of treating it as one
// joined by code.
void ConfigurationToggles::setCreatedProvateRoom() { GameManager::Instance().JoinedByID = false; }

void ConfigurationToggles::HideThisScreen() { menus::HideMenuWindow(gameObject()); }

// Pairs toggles with modes and types by index; a toggle beyond the end of its list gets no
// listener. Dropping the old listeners first keeps a repeated call from subscribing twice. The
// callbacks hold a bare `this`, so RemoveListeners has to run before the controller goes away; the
// screens do that when they are disabled.
void ConfigurationToggles::RegisterListeners() {
  RemoveListeners();
  for (std::size_t i = 0; i < Toggles.size() && i < modes.size(); ++i) {
    if (Toggle* t = Toggles[i].get()) {
      const MyGameMode mode = modes[i];
      listeners_.emplace_back(Toggles[i], t->onValueChanged.AddListener(
                                              [this, mode](bool on) { ChangeGameMode(on, mode); }));
    }
  }
  for (std::size_t i = 0; i < PlayersToggles.size() && i < types.size(); ++i) {
    if (Toggle* t = PlayersToggles[i].get()) {
      const MyGameType type = types[i];
      listeners_.emplace_back(
          PlayersToggles[i],
          t->onValueChanged.AddListener([this, type](bool on) { ChangePlayers(on, type); }));
    }
  }
}

// The stored handles let a toggle that no longer exists be passed over, and the list is emptied
// either way.
void ConfigurationToggles::RemoveListeners() {
  for (auto& [toggle, id] : listeners_)
    if (Toggle* t = toggle.get()) t->onValueChanged.RemoveListener(id);
  listeners_.clear();
}

// Selects the first toggle of both rows without raising events, so resetting the display leaves
// the mode and type in GameManager untouched.
void ConfigurationToggles::ResetToggles() {
  for (auto* list : {&Toggles, &PlayersToggles})
    for (std::size_t i = 0; i < list->size(); ++i)
      if (Toggle* t = (*list)[i].get()) t->SetIsOnWithoutNotify(i == 0);
}

void ConfigurationToggles::SetTitle(std::string_view title) {
  if (Text* t = TitleText.get()) t->text = std::string(title);
}

// ------------------------------------------------------------------ StakeConfiguration

void StakeConfiguration::IncreaseBid() {
  // Stops at the last stake: with five stakes the index goes no higher than 4.
  if (currentBidIndex + 1 < static_cast<int>(StaticStrings::bidValues().size())) {
    ++currentBidIndex;
    UpdateBid(true);
  }
}

void StakeConfiguration::DecreaseBid() {
  if (currentBidIndex > 0) {
    --currentBidIndex;
    UpdateBid(true);
  }
}

// Brings the index into range, then redraws the stake and its buttons. With changeBidInGM false,
// only the display changes and payoutCoins keeps its value. The tables must hold at least one
// stake, because the entry at the index is read without a further test.
void StakeConfiguration::UpdateBid(bool changeBidInGM) {
  const auto& values = StaticStrings::bidValues();
  const auto& labels = StaticStrings::bidValuesStrings();
  const int count = static_cast<int>(values.size());
  // The tables can be replaced under a shown screen (a betting list arrives): stay in them.
  if (currentBidIndex >= count) currentBidIndex = count - 1;
  // With four stakes, an index of 7 has become 3 by now; this line catches the other end.
  if (currentBidIndex < 0) currentBidIndex = 0;
  if (Text* t = bidText.get()) t->text = labels[currentBidIndex];
  if (changeBidInGM) GameManager::Instance().payoutCoins = values[currentBidIndex];
  // A button with nowhere to go is made unusable. With a single stake both are: the index is 0 and
  // 0 + 1 equals the count.
  menus::SetUsable(MinusButton.get(), currentBidIndex != 0);
  menus::SetUsable(PlusButton.get(), currentBidIndex + 1 != count);
}

// Starts a match only if the balance in this screen's currency covers the stake; a balance equal
// to the stake is enough.
void StakeConfiguration::startGame() {
  GameManager& gm = GameManager::Instance();
  const bool coin = currency() == MyGamePlayWith::Coin;
  const std::optional<std::int32_t> funds =
      coin ? gm.myPlayerData.GetCoins() : gm.myPlayerData.GetCash();
  // A balance that is not known counts as too small. The dialog is shown and the stake screen
  // stays open, so the player can pick a lower stake.
  if (!funds || *funds < gm.payoutCoins) {
    if (GameObject* d = gm.dialog.get()) {
      d->SetActive(true);
      d->SetAsLastSibling();
    }
    return;
  }
  // Written only after the balance test, so a refused start leaves the earlier currency in place.
  gm.playWith = currency();
  StartMatchmakingFromMenu();
  // The matchmaking screen takes over: the stake screen folds away instead of covering it.
  HideThisScreen();
}

// Listeners come first so that a toggle change made here already reaches GameManager. The index
// goes back to the first stake, and UpdateBid(true) makes that the stake to be played.
void StakeConfiguration::OpenStake() {
  RegisterListeners();
  currentBidIndex = 0;
  UpdateBid(true);
  if (!Toggles.empty())
    if (Toggle* t = Toggles[0].get()) t->SetIsOn(true);
  // Set directly as well, so the mode is Classic whether or not SetIsOn raised an event.
  GameManager::Instance().mode = MyGameMode::Classic;
}

// Unsubscribes before resetting. The stake display is rewound with false, since closing also
// follows a successful start and payoutCoins must keep the stake that was chosen.
void StakeConfiguration::CloseStake() {
  RemoveListeners();
  SetShown(privateRoomJoin, false);
  currentBidIndex = 0;
  UpdateBid(false);
  ResetToggles();
}

// ------------------------------------------------------------------ coin stakes

void GameConfigrationController::Start() { FetchBettingList(); }

void GameConfigrationController::OnEnable() {
  OpenStake();
  GameManager& gm = GameManager::Instance();
  // Remembered before any seat toggle is touched, because the toggles' listeners write to gm.type.
  const MyGameType openedWith = gm.type;
  switch (openedWith) {
    case MyGameType::Private:
      // A private room has no seat choice here, so the seat row gives way to the join-by-code
      // group.
      SetShown(playerToggleView, false);
      SetTitle(SeatTitle(openedWith));
      SetShown(privateRoomJoin, true);
      break;
    case MyGameType::TwoPlayer:
    case MyGameType::FourPlayer: {
      SetShown(playerToggleView, true);
      SetTitle(SeatTitle(openedWith));
      // The seat toggle that is shown on is the seat count the screen was opened for.
      const std::size_t seat = openedWith == MyGameType::FourPlayer ? 1 : 0;
      if (seat < PlayersToggles.size())
        if (Toggle* t = PlayersToggles[seat].get()) t->SetIsOn(true);
      // Switching the toggle can run ChangePlayers, so the type is put back to the one the screen
      // was opened with.
      gm.type = openedWith;
      break;
    }
    default:
      break;
  }
}

void GameConfigrationController::OnDisable() {
  CloseStake();
  // A code dialog left open (or its "no room" answer) does not greet the next opening.
  if (GameObject* dialog = gameObject()->Child("EnterPrivateCodeDialog")) dialog->SetActive(false);
}

// gameSceneStarted keeps a second press from loading the scene again; the flag is set here and not
// cleared.
void GameConfigrationController::startOfflineGame() {
  GameManager& gm = GameManager::Instance();
  gm.GameScene = "OfflineGameScene";
  if (!gm.gameSceneStarted) {
    SceneManager::LoadScene(gm.GameScene);
    gm.gameSceneStarted = true;
  }
}

// Without a wallet client no request is made and the present stakes remain. The callback holds a
// handle, not `this`, because the reply may come after the controller is gone.
void GameConfigrationController::FetchBettingList() {
  wallet::WalletClient* client = menus::menuWallet();
  if (!client) return;
  Handle<GameConfigrationController> self = this;
  client->GetBettingList(wallet::ExchangeOwner(token()),
                         [self](const wallet::BettingListReply& reply) {
                           if (GameConfigrationController* c = self.get()) c->OnBettingList(reply);
                         });
}

void GameConfigrationController::OnBettingList(const wallet::BettingListReply& reply) {
  if (!reply.ok()) return;
  // Keeps the rows as received, including those that BidTablesFromBettingList leaves out.
  data = reply.rows;
  BidTables tables = BidTablesFromBettingList(reply.rows);
  if (tables.values.empty()) {
    Debug::Log("Betting list without a usable stake: the stakes stay as they were");
    return;
  }
  // Counted before the move below, after which the size of the table can no longer be relied on.
  const std::size_t count = tables.values.size();
  // If the tables are refused, the index and the display stay as they are.
  if (!StaticStrings::SetBids(std::move(tables.values), std::move(tables.labels))) return;
  Debug::Log("Betting list: " + std::to_string(count) + " stakes");
  // The old index could now point at a quite different stake, so the choice restarts at the first.
  // payoutCoins follows only while this screen is open; a list arriving later must not change the
  // stake set by another screen.
  currentBidIndex = 0;
  UpdateBid(isActiveAndEnabled());
}

// ------------------------------------------------------------------ cash stakes

void GameCashConfigrationController::OnEnable() {
  // This screen has no seat toggles, so the type it was opened with stays in force and only the
  // title shows it.
  OpenStake();
  const MyGameType type = GameManager::Instance().type;
  if (const std::string_view title = SeatTitle(type); !title.empty()) SetTitle(title);
  if (type == MyGameType::Private) SetShown(privateRoomJoin, true);
}

void GameCashConfigrationController::OnDisable() { CloseStake(); }

// ------------------------------------------------------------------ free matches

void GameComputerConfigrationController::OnEnable() {
  // Unlike the coin screen, this one opens on two players whatever type was set before. Mode and
  // type are also written directly, so the defaults hold even if the toggles raise no event.
  RegisterListeners();
  GameManager& gm = GameManager::Instance();
  if (!Toggles.empty())
    if (Toggle* t = Toggles[0].get()) t->SetIsOn(true);
  gm.mode = MyGameMode::Classic;
  if (!PlayersToggles.empty())
    if (Toggle* t = PlayersToggles[0].get()) t->SetIsOn(true);
  gm.type = MyGameType::TwoPlayer;
  // A free match is a coin match at stake 0, whatever the screen before it chose.
  gm.playWith = MyGamePlayWith::Coin;
}

void GameComputerConfigrationController::OnDisable() {
  RemoveListeners();
  ResetToggles();
}

void GameComputerConfigrationController::startGame() {
  // Clears a stake left by a coin or cash screen. There is no balance test, as nothing is staked.
  GameManager::Instance().payoutCoins = 0;
  StartMatchmakingFromMenu();
  HideThisScreen();
}

// Two-player and four-player matches go to the quick game; a private one creates its room unless
// it was joined by code, then shows the match players. A menu or manager that is absent just has
// its step skipped.
void StartMatchmakingFromMenu() {
  GameManager& gm = GameManager::Instance();
  // Whoever opened the screen may have marked the match as played on this device; a match
  // that goes online runs the online timers.
  gm.offlineMode = false;
  InitMenuScript* menu = gm.initMenuScript.get();
  if (gm.type != MyGameType::Private) {
    if (menu) menu->startQuickGame();
    return;
  }
  PlayFabManager* manager = gm.playfabManager.get();
  auto MatchPlayer = [menu] {
    if (menu && menu->showMatchPlayers) menu->showMatchPlayers();
  };
  // The start buttons clear JoinedByID beforehand, so a private match started from them takes the
  // creating branch.
  if (gm.JoinedByID) {
    Debug::Log("Joined by id!");
  } else {
    Debug::Log("Joined and created");
    if (manager) manager->CreatePrivateRoom();
  }
  MatchPlayer();
}

// ------------------------------------------------------------------ layouts

namespace {

// A dimmed full-canvas root with the panel as its child. The builders look the panel up by the
// name "Window", so the name must not change alone.
GameObject* ScreenRoot(GameObject* canvas, const std::string& name, Vec2 panelSize) {
  GameObject* root = ui::Fill(canvas, name);
  root->AddComponent<Image>("", kDim);
  ui::Picture(root, "Window", {{0, 0}, panelSize}, "window");
  return root;
}

// A row of toggles of which one is on, under a holder object of that name.
std::vector<Handle<Toggle>> ToggleRow(GameObject* parent, const std::string& name, float y,
                                      const std::vector<std::string>& names,
                                      const std::vector<std::string>& labels) {
  GameObject* row = ui::Node(parent, name, {{0, y}, {440, 64}});
  auto* group = row->AddComponent<ToggleGroup>();
  // 438 splits in two and in three whole widths: a toggle's edges fall on whole pixels, where
  // its stretched picture shows no seam.
  const float width = 438.f / static_cast<float>(names.size());
  std::vector<Handle<Toggle>> toggles;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Centres the toggles around the middle of the row. Three names give a width of 146 and
    // centres at -146, 0 and 146, each toggle 134 wide with a gap of 12; two names give 219 and
    // centres at -109.5 and 109.5.
    const float x = -219 + width * (static_cast<float>(i) + 0.5f);
    // The first toggle starts on, the same state ResetToggles returns to.
    Toggle* t = ui::MakeToggle(row, names[i], {{x, 0}, {width - 12, 56}}, "button_grey",
                               "button_blue", i == 0);
    Text* text = ui::Label(t->gameObject(), "Text", {{0, 0}, {width - 24, 44}}, labels[i], 22);
    text->bold = true;
    text->bestFit = true;
    group->Register(t);
    toggles.emplace_back(t);
  }
  return toggles;
}

// The handle makes a click do nothing once the controller is gone. Both arguments must name the
// same class for the template to deduce it, so callers pass the controller as the class that
// declares the method.
template <class Controller>
void OnClick(Button* button, Controller* controller, void (Controller::*method)()) {
  Handle<Controller> c = controller;
  button->onClick.AddListener([c, method] {
    if (Controller* target = c.get()) (target->*method)();
  });
}

// The start button: the player makes any private room of their own (a join by code starts
// from the code dialog instead), then the screen's start.
template <class Controller>
void PlayOnClick(Button* button, Controller* controller) {
  Handle<Controller> c = controller;
  button->onClick.AddListener([c] {
    if (Controller* target = c.get()) {
      // Must come before startGame, which may go straight on to matchmaking, where the flag is
      // read.
      target->setCreatedProvateRoom();
      target->startGame();
    }
  });
}

Text* Title(GameObject* window, const std::string& text) {
  Text* title = ui::Label(window, "TitleText", {{0, 300}, {420, 56}}, text, 36, kDark);
  title->bold = true;
  return title;
}

void CloseButton(GameObject* window, ConfigurationToggles* controller) {
  Button* close = ui::MakeButton(window, "CloseButton", {{205, 315}, {56, 56}}, "close_button");
  OnClick(close, controller, &ConfigurationToggles::HideThisScreen);
}

// The order has to match the controller's modes, which are paired with these toggles by index, and
// Classic must be first because opening a screen selects toggle 0 and sets that mode.
template <class Controller>
void ModeToggles(GameObject* window, Controller* c) {
  c->Toggles = ToggleRow(window, "Toggles", 200, {"Classic", "Quick", "Master"},
                         {"Classic", "Quick", "Master"});
}

// The stake row: minus, the coin or cash picture with the stake, plus.
template <class Controller>
void StakeRow(GameObject* window, Controller* c, float y, const std::string& currencySprite) {
  GameObject* row = ui::Node(window, "Stake", {{0, y}, {440, 80}});
  Button* minus =
      ui::MakeButton(row, "MinusButton", {{-170, 0}, {80, 72}}, "button_orange", "-", 40);
  Button* plus = ui::MakeButton(row, "PlusButton", {{170, 0}, {80, 72}}, "button_green", "+", 40);
  ui::Picture(row, "Currency", {{-80, 0}, {48, 48}}, currencySprite);
  // Left empty here; UpdateBid fills it when the screen opens.
  Text* bid = ui::Label(row, "bidText", {{30, 0}, {160, 60}}, "", 36, kDark);
  bid->bold = true;
  c->MinusButton = minus;
  c->PlusButton = plus;
  c->bidText = bid;
  OnClick(minus, static_cast<StakeConfiguration*>(c), &StakeConfiguration::DecreaseBid);
  OnClick(plus, static_cast<StakeConfiguration*>(c), &StakeConfiguration::IncreaseBid);
}

// The private-room group: make a room of one's own (the start button) or join one by code.
GameObject* PrivateRoomJoin(GameObject* root, GameObject* window, StakeConfiguration* c,
                            GameObject* screen) {
  GameObject* group = ui::Node(window, "privateRoomJoin", {{0, -110}, {440, 80}});
  Button* enter = ui::MakeButton(group, "EnterCodeButton", {{0, 0}, {300, 66}}, "button_purple",
                                 "JOIN BY CODE", 24);
  EnterPrivateCodeDialogController* dialog = BuildPrivateCodeDialog(root, screen);
  Handle<GameObject> dialogObject = dialog->gameObject();
  enter->onClick.AddListener([dialogObject] {
    if (GameObject* d = dialogObject.get()) {
      d->SetActive(true);
      d->SetAsLastSibling();
    }
  });
  // Hidden until the screen is opened for a private match; CloseStake hides it again.
  group->SetActive(false);
  c->privateRoomJoin = group;
  return group;
}

}  // namespace

GameObject* BuildGameConfigurationScreen(GameObject* canvas) {
  GameObject* root = ScreenRoot(canvas, "GameConfigurationScreen", {500, 740});
  // Made inactive before the controller is added, so the screen does not open while its fields are
  // still unset.
  root->SetActive(false);
  GameObject* window = root->Child("Window");
  auto* c = root->AddComponent<GameConfigrationController>();
  c->TitleText = Title(window, "Two Players");
  CloseButton(window, c);
  ModeToggles(window, c);
  // The seat row sits inside this holder, so hiding the holder hides both toggles at once.
  GameObject* seats = ui::Node(window, "playerToggleView", {{0, 110}, {440, 64}});
  c->PlayersToggles = ToggleRow(seats, "PlayersToggles", 0, {"TwoPlayer", "FourPlayer"},
                                {"2 Players", "4 Players"});
  c->playerToggleView = seats;
  StakeRow(window, c, 0, "coin");
  PrivateRoomJoin(root, window, c, root);
  Button* play =
      ui::MakeButton(window, "PlayButton", {{0, -240}, {300, 84}}, "button_green", "PLAY", 34);
  PlayOnClick(play, static_cast<StakeConfiguration*>(c));
  return root;
}

GameObject* BuildGameCashConfigurationScreen(GameObject* canvas) {
  GameObject* root = ScreenRoot(canvas, "GameCashConfigurationScreen", {500, 740});
  root->SetActive(false);
  GameObject* window = root->Child("Window");
  auto* c = root->AddComponent<GameCashConfigrationController>();
  c->TitleText = Title(window, "Two Players");
  CloseButton(window, c);
  ModeToggles(window, c);
  // With no seat row, the stake row sits higher than on the coin screen, at 60 instead of 0.
  StakeRow(window, c, 60, "cash");
  // Shown for private matches like the coin screen's group, but it holds only a hint: no joining
  // by code from here.
  GameObject* group = ui::Node(window, "privateRoomJoin", {{0, -90}, {440, 80}});
  ui::Label(group, "Text", {{0, 0}, {420, 60}}, "Create the room, then share its code", 22, kDark)
      ->bestFit = true;
  group->SetActive(false);
  c->privateRoomJoin = group;
  Button* play =
      ui::MakeButton(window, "PlayButton", {{0, -240}, {300, 84}}, "button_green", "PLAY", 34);
  PlayOnClick(play, static_cast<StakeConfiguration*>(c));
  return root;
}

GameObject* BuildVsComputerScreen(GameObject* canvas) {
  GameObject* root = ScreenRoot(canvas, "vsComputerCanvas", {500, 620});
  root->SetActive(false);
  GameObject* window = root->Child("Window");
  auto* c = root->AddComponent<GameComputerConfigrationController>();
  c->TitleText = Title(window, "Vs Computer");
  // Title and CloseButton place their parts for a window 740 high. This one is 620, so its top
  // edge is 60 lower, and the title moves from 300 to 240 and the close button from 315 to 255,
  // keeping their distance from the top.
  c->TitleText.get()->gameObject()->rect().SetCentered({0, 240}, {420, 56});
  CloseButton(window, c);
  window->Child("CloseButton")->rect().SetCentered({205, 255}, {56, 56});
  c->Toggles = ToggleRow(window, "Toggles", 130, {"Classic", "Quick", "Master"},
                         {"Classic", "Quick", "Master"});
  c->PlayersToggles = ToggleRow(window, "PlayersToggles", 30, {"TwoPlayer", "FourPlayer"},
                                {"2 Players", "4 Players"});
  ui::Label(window, "FreeText", {{0, -60}, {420, 44}}, "Free match: no coins at stake", 22, kDark);
  Button* play =
      ui::MakeButton(window, "PlayButton", {{0, -180}, {300, 84}}, "button_green", "PLAY", 34);
  // Passed as its own class, so the button runs the free start without a balance test.
  PlayOnClick(play, c);
  return root;
}

}  // namespace vn
