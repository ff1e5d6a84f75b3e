/*
 * Runs the tournament part of the menu, from the list of open tournaments to a round's room.
 * TournamentDynamicList fetches the rows and a tapped row hands its texts to
 * TournamentRoundDynamicList, which shows the round screen and fetches the rounds. Playing a round
 * asks the wallet for a room id, and JoinByRoomID joins the listed room of that name or creates
 * it. Wallet replies come through callbacks, which check a handle to their screen before using it.
 * The build functions at the end name the child objects that the filling code looks up, so both
 * sides must keep the same names.
 */
#include "menus/TournamentScreens.h"

#include <charconv>
#include <limits>

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "menus/InitMenuScript.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ModalWindow.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "wallet/WalletClient.h"

namespace vn {
namespace {

constexpr Color kInk = Color::FromRgb(70, 40, 90);

void SetActive(const Handle<GameObject>& o, bool active) {
  if (GameObject* g = o.get()) g->SetActive(active);
}
void SetText(GameObject* o, const std::string& text) {
  if (o)
    if (auto* t = o->GetComponent<Text>()) t->text = text;
}
void SetText(const Handle<GameObject>& o, const std::string& text) { SetText(o.get(), text); }

// A decimal whole number of the wallet's texts, 0 when it is none.
float NumberOf(const std::string& text) {
  long long value = 0;
  // from_chars leaves value alone when it finds no number or one too large, so the starting 0 is
  // the answer then. It stops at the first character that is no digit: "12 players" gives 12, but
  // a leading space gives 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return static_cast<float>(value);
}

// Does nothing for an object without a slider. The "Fill" image is set by hand here: 3 joined of
// 12 fills 0.25, and a maximum of 0 gives an empty bar instead of a division by zero.
void SetBar(GameObject* o, const std::string& maximum, const std::string& joined) {
  auto* slider = o ? o->GetComponent<Slider>() : nullptr;
  if (!slider) return;
  slider->minValue = 0;
  slider->maxValue = NumberOf(maximum);
  slider->SetValueWithoutNotify(NumberOf(joined));
  if (GameObject* fill = o->Child("Fill"))
    if (auto* image = fill->GetComponent<Image>())
      image->SetFillAmount(slider->maxValue > 0 ? slider->value() / slider->maxValue : 0);
}

// The header labels of the list's rows and of the round screen, filled alike.
void FillHeader(GameObject* firstPrize, GameObject* maxJoin, GameObject* start, GameObject* joined,
                GameObject* bar, const std::string& prize, const std::string& maximum,
                const std::string& startText, const std::string& joinedCount) {
  SetText(firstPrize, prize);
  SetText(maxJoin, maximum);
  SetText(start, startText);
  SetText(joined, joinedCount + "/" + maximum);
  SetBar(bar, maximum, joinedCount);
}

PlayFabManager* Manager() { return GameManager::Instance().playfabManager.get(); }

// Both the menu and its callback may be unset; then nothing is shown.
void ShowMatchmaking() {
  if (InitMenuScript* menu = GameManager::Instance().initMenuScript.get();
      menu && menu->showMatchPlayers)
    menu->showMatchPlayers();
}
// Empty when there is no account manager; the callers here pass it on to the wallet as it is.
std::string PlayerId() {
  PlayFabManager* m = Manager();
  return m ? m->PlayFabId : std::string();
}

}  // namespace

std::string TournamentStartText(const wallet::TournamentRow& row) {
  return "Game Start Time " + row.matchStartDate + " " + row.matchStartTime;
}

// An empty count becomes "0", so the label reads "0/12" and not "/12".
std::string JoinedCount(const wallet::TournamentRow& row) {
  return row.tJoinuser.empty() ? "0" : row.tJoinuser;
}

// Indices 0 to 2 share the cash screen and differ only in the game type, while 3 opens the
// tournaments. The type is set before the screen is activated, so code that runs on activation
// already finds it. Other indices change nothing.
void ContestTournamentController::ShowGameConfiguration(int index) {
  GameManager& gm = GameManager::Instance();
  switch (index) {
    case 0:
    case 1:
    case 2:
      gm.type = index == 0   ? MyGameType::TwoPlayer
                : index == 1 ? MyGameType::FourPlayer
                             : MyGameType::Private;
      SetActive(GameCashConfigurationScreen, true);
      return;
    case 3:
      gm.type = MyGameType::Tournament;
      SetActive(TournamentScreen, true);
      return;
    default:
      return;
  }
}

void TournamentSelectButton::Button_Click() {
  if (TournamentDynamicList* list = ScrollView.get()) list->selectTournament(pos);
}

// Asks for the list once; later openings keep the rows already built. The wallet is checked before
// the flag is set, so an enable that comes before walletClient is assigned does not use up the one
// request.
void TournamentDynamicList::OnEnable() {
  if (fetched_ || !walletClient) return;
  fetched_ = true;
  Handle<TournamentDynamicList> self = this;
  walletClient->GetTournamentList(PlayerId(), wallet::ExchangeOwner(lifeToken()),
                                  [self](const wallet::TournamentDetailsReply& reply) {
                                    if (self && reply.ok()) self->ShowRows(reply);
                                  });
}

// Keeps a copy of the rows, because selectTournament looks them up by position long after the
// reply is gone. New rows are added without removing old ones, which relies on OnEnable asking
// once.
void TournamentDynamicList::ShowRows(const wallet::TournamentDetailsReply& reply) {
  data = reply.rows;
  // Set before the check below, so the notice follows the reply even where no rows can be built.
  SetActive(emptyText, data.empty());
  GameObject* parent = content.get();
  if (!parent || !itemPrefab) return;
  for (size_t i = 0; i < data.size(); ++i) {
    const wallet::TournamentRow& row = data[i];
    GameObject* item = itemPrefab(parent, static_cast<int>(i));
    FillHeader(item->Child("firstPrizeText"), item->Child("maxJoinText"),
               item->Child("tournamentStartText"), item->Child("joinedText"), item->Child("slider"),
               row.firstPrize, row.tMaxjoin, TournamentStartText(row), JoinedCount(row));
    // The buttons' components are found by child name and given the wallet's texts unchanged; a
    // row without one of these children is still shown.
    if (GameObject* prize = item->Child("TournamentDynamicPrizeButton"))
      if (auto* b = prize->GetComponent<TournamentDynamicPrizeButton>()) {
        b->entryFee = row.tBet;
        b->firstPrize = row.firstPrize;
        b->secondPrize = row.secondPrize;
        b->id = row.tId;
        b->currentRound = row.roundNo;
      }
    if (GameObject* join = item->Child("TournamentJoinButton"))
      if (auto* b = join->GetComponent<TournamentJoinButton>()) {
        b->entryFee = row.tBet;
        b->firstPrize = row.firstPrize;
        b->secondPrize = row.secondPrize;
        b->id = row.tId;
      }
    if (GameObject* select = item->Child("TournamentSelectButton"))
      if (auto* b = select->GetComponent<TournamentSelectButton>()) {
        b->ScrollView = this;
        // The position is the index into data, so the order of data must not change while the rows
        // exist.
        b->pos = static_cast<int>(i);
      }
  }
}

// Positions outside data are ignored. The joined count is passed on raw, since
// saveInitialDataOfRound turns an empty one into "0" itself.
void TournamentDynamicList::selectTournament(int position) {
  if (position < 0 || static_cast<size_t>(position) >= data.size()) return;
  const wallet::TournamentRow& row = data[static_cast<size_t>(position)];
  if (TournamentRoundDynamicList* rounds = tournamentRoundScreen.get())
    rounds->saveInitialDataOfRound(row.tId, row.tBet, row.firstPrize, row.secondPrize, row.tMaxjoin,
                                   TournamentStartText(row), row.tJoinuser, row.roundNo);
}

void RoundJoinButton::Button_Click() {
  if (TournamentRoundDynamicList* rounds = ScrollView.get()) rounds->ButtonClicked(tID, roundId);
}

// Opens the round screen for one tournament: stores its texts, fills the header from them, shows
// the screen and then fetches the rounds. The id has to be stored before FetchRounds, which sends
// it and later compares the reply with it.
void TournamentRoundDynamicList::saveInitialDataOfRound(
    const std::string& tournamentId, const std::string& fee, const std::string& first,
    const std::string& second, const std::string& maximum, const std::string& start,
    const std::string& joinedCount, const std::string& round) {
  id = tournamentId;
  entryFee = fee;
  firstPrize = first;
  secondPrize = second;
  maxJoin = maximum;
  startTime = start;
  joined = joinedCount.empty() ? "0" : joinedCount;
  currentRound = round;
  FillHeader(firstPrizeText.get(), maxJoinText.get(), tournamentStartText.get(), joinedText.get(),
             slider.get(), firstPrize, maxJoin, startTime, joined);
  if (GameObject* screen = tournamentRoundScreen.get()) {
    screen->SetActive(true);
    screen->SetAsLastSibling();  // above the tournament list it was opened from
  }
  FetchRounds();
}

// Empties the list first, so the rounds of the tournament shown before are gone even if the new
// request fails or there is no wallet.
void TournamentRoundDynamicList::FetchRounds() {
  if (GameObject* parent = content.get()) {
    std::vector<GameObject*> rows;
    // The rows are gathered before the first Destroy, so the list of children is not walked while
    // destroying may change it.
    for (const auto& row : parent->children()) rows.push_back(row.get());
    for (GameObject* row : rows) GameObject::Destroy(row);
  }
  data.clear();
  if (!walletClient) return;
  Handle<TournamentRoundDynamicList> self = this;
  // The request keeps its own copy of the id, because `id` changes when another tournament is
  // opened before the reply arrives.
  const std::string tournament = id;
  walletClient->GetRounds(tournament, wallet::ExchangeOwner(lifeToken()),
                          [self, tournament](const wallet::TournamentRoundsReply& reply) {
                            TournamentRoundDynamicList* screen = self.get();
                            // Drops a late reply: if A was asked for and B opened meanwhile, `id`
                            // is B and A's rounds must not appear under B's header.
                            if (!screen || !reply.ok() || screen->id != tournament) return;
                            GameObject* parent = screen->content.get();
                            if (!parent || !screen->itemPrefab) return;
                            screen->data = reply.roundNumbers;
                            for (size_t i = 0; i < reply.roundNumbers.size(); ++i) {
                              GameObject* row = screen->itemPrefab(parent, static_cast<int>(i));
                              SetText(row->Child("roundText"), "Round " + reply.roundNumbers[i]);
                              if (GameObject* join = row->Child("joinButton"))
                                if (auto* b = join->GetComponent<RoundJoinButton>()) {
                                  // The button carries the tournament and round it belongs to, so
                                  // a tap needs no lookup in data.
                                  b->ScrollView = screen;
                                  b->tID = tournament;
                                  b->roundId = reply.roundNumbers[i];
                                }
                            }
                          });
}

void TournamentRoundDynamicList::ShowMessage(const std::string& message) {
  SetText(messageText, message);
  SetActive(messageDialog, true);
}

// The wallet's message is shown whether the join was accepted or refused; nothing else on the
// screen changes.
void TournamentRoundDynamicList::JoinTournamentClick() {
  Debug::Log("Join Tournament");
  if (!walletClient) return;
  Handle<TournamentRoundDynamicList> self = this;
  walletClient->JoinTournament(id, PlayerId(), wallet::ExchangeOwner(lifeToken()),
                               [self](const wallet::WalletReply& reply) {
                                 if (self) self->ShowMessage(reply.message);
                               });
}

// Takes the same path as a round row's PLAY button with the round fixed to "1", so it works
// without the round list having loaded.
void TournamentRoundDynamicList::PlayRoundOne() {
  Debug::Log("Tournament ID " + id + " Round ID 1");
  TouramentRoomCreate(id, "1");
}

void TournamentRoundDynamicList::ButtonClicked(const std::string& tournamentId,
                                               const std::string& roundId) {
  Debug::Log("Tournament ID " + tournamentId + " Round ID " + roundId);
  TouramentRoomCreate(tournamentId, roundId);
}

// Asks the wallet for the room of this player's round. A refusal shows the wallet's message and
// leaves the screen open; success passes the room id to JoinByRoomID, which closes it.
void TournamentRoundDynamicList::TouramentRoomCreate(const std::string& tournamentId,
                                                     const std::string& roundId) {
  if (!walletClient) return;
  Handle<TournamentRoundDynamicList> self = this;
  walletClient->TouramentRoomCreate(tournamentId, PlayerId(), roundId,
                                    wallet::ExchangeOwner(lifeToken()),
                                    [self](const wallet::RoomCreateReply& reply) {
                                      TournamentRoundDynamicList* screen = self.get();
                                      if (!screen) return;
                                      if (!reply.ok()) {
                                        screen->ShowMessage(reply.message);
                                        return;
                                      }
                                      screen->JoinByRoomID(reply.roomId);
                                    });
}

// Enters the room the wallet named. A listed room is joined if its stake can be read and the
// player's coins cover it; if no such room is listed, a private one is created under that name.
// Without an account manager or a name it returns before touching any shared state. The
// GameManager fields are set before the join or create call, so they are in place for whatever
// follows it.
void TournamentRoundDynamicList::JoinByRoomID(const std::string& roomName) {
  GameManager& gm = GameManager::Instance();
  PlayFabManager* manager = Manager();
  if (!manager || roomName.empty()) return;
  gm.JoinedByID = true;
  gm.payoutCoins = 0;
  gm.type = MyGameType::Private;
  const auto& rooms = manager->realtime().RoomList();
  Debug::Log("Rooms count: " + std::to_string(rooms.size()));
  bool found = false;
  for (const auto& [name, room] : rooms) {
    // A room marked as removed counts as not listed, so a new one can be created under its name.
    if (name != roomName || room.removed) continue;
    found = true;
    const auto pc = room.properties.find("pc");
    // The stake is read only if the property exists and holds a 64-bit integer; a missing one or
    // one of another type gives null.
    const std::int64_t* stake =
        pc == room.properties.end() ? nullptr : std::get_if<std::int64_t>(&pc->second);
    // The range is checked before narrowing to 32 bits, so the cast below cannot change the value.
    if (stake && *stake >= 0 && *stake <= std::numeric_limits<std::int32_t>::max()) {
      gm.payoutCoins = static_cast<std::int32_t>(*stake);
      const std::optional<std::int32_t> coins = gm.myPlayerData.GetCoins();
      // An unknown balance counts as not enough. With a stake of 500 and 300 coins payoutCoins
      // becomes 500 but no join is requested; with exactly 500 coins it is.
      if (coins && *coins >= gm.payoutCoins) manager->JoinRoomByName(roomName);
    } else {
      // A room of that name without a readable stake is no round room to trust.
      gm.payoutCoins = std::numeric_limits<std::int32_t>::max();
    }
    ShowMatchmaking();
  }
  if (!found) {
    // Takes back the mark set above: the player is now creating the room, not joining one by its
    // id, and no stake applies.
    gm.JoinedByID = false;
    gm.payoutCoins = 0;
    manager->CreatePrivateRoom(roomName);
    ShowMatchmaking();
  }
  SetActive(tournamentRoundScreen, false);
}

void TournamentRoundDynamicList::HideThisScreen() { SetActive(tournamentRoundScreen, false); }

// ------------------------------------------------------------------ the windows' objects

namespace {

// A bar for display: it cannot be dragged and starts empty. SetBar finds the image by the name
// "Fill" and sets its amount, which the horizontal fill shows as a width.
Slider* Bar(GameObject* parent, Vec2 at) {
  GameObject* bar = ui::Node(parent, "slider", {at, {300, 16}});
  ui::Picture(bar, "Background", {{0, 0}, {300, 16}}, "", Color::FromRgb(210, 200, 225));
  Image* fill = ui::Picture(bar, "Fill", {{0, 0}, {300, 16}}, "", Color::FromRgb(120, 80, 200));
  fill->fillMethod = Image::FillMethod::Horizontal;
  fill->SetFillAmount(0);
  auto* slider = bar->AddComponent<Slider>();
  slider->interactable = false;
  return slider;
}

// Returns the full-screen object, not the panel; callers reach the panel as the child "Window".
// The screen is still active, so the caller has to hide it once it is furnished.
GameObject* Panel(GameObject* parent, const std::string& name, const std::string& title,
                  Vec2 size) {
  GameObject* screen = ui::Fill(parent, name);
  screen->AddComponent<Image>("", Color(0, 0, 0, 0.55f));
  GameObject* panel = ui::Picture(screen, "Window", {{0, 0}, size}, "window")->gameObject();
  Text* t = ui::Label(panel, "Title", {{0, size.y / 2 - 45}, {400, 50}}, title, 32, kInk);
  t->bold = true;
  auto* modal = screen->AddComponent<ModalWindow>();
  modal->panel = panel;
  // Closes as the back key does: the menu's fold-away animation where the menu furnished one.
  Button* close = ui::MakeButton(panel, "CloseButton", {{size.x / 2 - 36, size.y / 2 - 36}, {56, 56}},
                                 "close_button");
  close->onClick.AddListener([m = Handle<ModalWindow>(modal)] {
    if (ModalWindow* w = m.get()) w->Close();
  });
  return screen;
}

// Builds an empty row; ShowRows fills it. The child names are the link between the two, so
// renaming one here leaves its text blank or its button without data.
GameObject* BuildTournamentRow(GameObject* list, int number) {
  GameObject* row = ui::Node(list, "Tournament" + std::to_string(number), {{0, 0}, {440, 150}});
  // The row's background is itself the select button, so a tap anywhere on it that no other child
  // takes opens the tournament.
  Image* grad = ui::Picture(row, "TournamentSelectButton", {{0, 0}, {440, 150}}, "list_item",
                            Color::FromRgb(245, 240, 250));
  auto* select = grad->gameObject()->AddComponent<Button>();
  grad->gameObject()->AddComponent<TournamentSelectButton>();
  Handle<TournamentSelectButton> selectHandle =
      grad->gameObject()->GetComponent<TournamentSelectButton>();
  select->onClick.AddListener([selectHandle] {
    if (TournamentSelectButton* s = selectHandle.get()) s->Button_Click();
  });
  GameObject* prize = ui::Node(row, "TournamentDynamicPrizeButton", {{-150, 30}, {120, 70}});
  prize->AddComponent<TournamentDynamicPrizeButton>();
  // The coin takes no taps, so it does not block the select button lying behind it.
  ui::Picture(prize, "Coin", {{-40, 0}, {36, 36}}, "coin")->raycastTarget = false;
  Text* first = ui::Label(row, "firstPrizeText", {{-110, 30}, {120, 40}}, "", 26, kInk);
  first->bold = true;
  ui::Label(row, "maxJoinCaption", {{60, 45}, {140, 26}}, "Players", 18, kInk);
  ui::Label(row, "maxJoinText", {{160, 45}, {80, 26}}, "", 20, kInk);
  ui::Label(row, "tournamentStartText", {{0, -8}, {420, 28}}, "", 18, kInk)->bestFit = true;
  Bar(row, {-50, -45});
  ui::Label(row, "joinedText", {{150, -45}, {90, 26}}, "", 20, kInk);
  GameObject* join = ui::Node(row, "TournamentJoinButton", {{160, 10}, {1, 1}});
  join->AddComponent<TournamentJoinButton>();
  return row;
}

// The label and the button's ids stay empty until FetchRounds sets them, finding both by child
// name.
GameObject* BuildRoundRow(GameObject* list, int number) {
  GameObject* row = ui::Node(list, "Round" + std::to_string(number), {{0, 0}, {420, 70}});
  ui::Picture(row, "Background", {{0, 0}, {420, 70}}, "list_item", Color::FromRgb(245, 240, 250));
  Text* label = ui::Label(row, "roundText", {{-80, 0}, {220, 40}}, "", 24, kInk);
  label->align = Text::Align::Left;
  Button* play =
      ui::MakeButton(row, "joinButton", {{140, 0}, {120, 50}}, "button_green", "PLAY", 20);
  auto* join = play->gameObject()->AddComponent<RoundJoinButton>();
  play->onClick.AddListener([h = Handle<RoundJoinButton>(join)] {
    if (RoundJoinButton* b = h.get()) b->Button_Click();
  });
  return row;
}

// Returns the inner content object, since rows must be added there for the layout to place them;
// their own position of 0, 0 does not matter. Four tournament rows of 150 with gaps of 8 take 624
// of the 700 visible, and a fifth has to be scrolled to.
GameObject* List(GameObject* parent, Vec2 at, Vec2 size, Vec2 cell) {
  GameObject* view = ui::Node(parent, "Scroll", {at, size});
  auto* scroll = view->AddComponent<ScrollView>();
  GameObject* content = ui::Node(view, "content", {{0, 0}, size});
  auto* layout = content->AddComponent<LayoutGroup>();
  layout->cellSize = cell;
  layout->spacing = 8;
  scroll->content = content;
  return content;
}

}  // namespace

// Builds both screens, connects them and hides them last. It returns the tournament screen; the
// round screen is reached through the list's handle to it. A null wallet is allowed: the windows
// are built, but their requests are skipped.
GameObject* BuildTournamentWindow(GameObject* canvas, wallet::WalletClient* wallet) {
  // The tournament screen and its list.
  GameObject* screen = Panel(canvas, "TournamentScreen", "TOURNAMENTS", {500, 820});
  screen->AddComponent<TournamentScreen>();
  GameObject* screenPanel = screen->Child("Window");
  GameObject* listObject = ui::Node(screenPanel, "TournamentDynamicList", {{0, -20}, {460, 700}});
  auto* list = listObject->AddComponent<TournamentDynamicList>();
  list->content = List(listObject, {0, 0}, {460, 700}, {440, 150});
  Text* none = ui::Label(screenPanel, "noTournamentsText", {{0, 100}, {420, 80}},
                         "No tournaments are open right now.", 24, kInk);
  none->gameObject()->SetActive(false);
  list->emptyText = none->gameObject();
  list->itemPrefab = BuildTournamentRow;
  list->walletClient = wallet;

  // The round screen of one tournament, with its message dialog.
  GameObject* roundScreen = Panel(canvas, "TournamentRoundScreen", "TOURNAMENT", {500, 820});
  GameObject* roundPanel = roundScreen->Child("Window");
  auto* r = roundScreen->AddComponent<TournamentRoundDynamicList>();
  // The component sits on the very screen it shows and hides, so closing the screen also
  // deactivates its own object.
  r->tournamentRoundScreen = roundScreen;
  r->walletClient = wallet;
  ui::Picture(roundPanel, "Coin", {{-150, 300}, {40, 40}}, "coin");
  Text* prize = ui::Label(roundPanel, "firstPrizeText", {{-90, 300}, {120, 40}}, "", 28, kInk);
  prize->bold = true;
  ui::Label(roundPanel, "maxJoinCaption", {{70, 300}, {140, 30}}, "Players", 20, kInk);
  r->firstPrizeText = prize->gameObject();
  r->maxJoinText =
      ui::Label(roundPanel, "maxJoinText", {{170, 300}, {80, 30}}, "", 22, kInk)->gameObject();
  r->tournamentStartText =
      ui::Label(roundPanel, "tournamentStartText", {{0, 255}, {440, 30}}, "", 20, kInk)
          ->gameObject();
  r->slider = Bar(roundPanel, {-50, 215})->gameObject();
  r->joinedText =
      ui::Label(roundPanel, "joinedText", {{150, 215}, {90, 30}}, "", 22, kInk)->gameObject();
  r->content = List(roundPanel, {0, -30}, {440, 420}, {420, 70});
  r->itemPrefab = BuildRoundRow;
  Handle<TournamentRoundDynamicList> roundsHandle = r;
  Button* join = ui::MakeButton(roundPanel, "JoinTournamentButton", {{-110, -310}, {200, 64}},
                                "button_green", "JOIN", 24);
  join->onClick.AddListener([roundsHandle] {
    if (TournamentRoundDynamicList* s = roundsHandle.get()) s->JoinTournamentClick();
  });
  Button* playOne = ui::MakeButton(roundPanel, "PlayRoundOneButton", {{110, -310}, {200, 64}},
                                   "button_orange", "PLAY ROUND 1", 22);
  playOne->onClick.AddListener([roundsHandle] {
    if (TournamentRoundDynamicList* s = roundsHandle.get()) s->PlayRoundOne();
  });
  // A child of the whole screen and not of the panel, and added after it, so its dimming covers
  // the panel and the buttons below the message.
  GameObject* dialog = ui::Node(roundScreen, "messageDialog", {{0, 0}, World::kCanvasSize});
  ui::Picture(dialog, "Dim", {{0, 0}, World::kCanvasSize}, "", Color(0, 0, 0, 0.4f));
  ui::Picture(dialog, "Panel", {{0, 0}, {420, 240}}, "window");
  Text* message = ui::Label(dialog, "messageText", {{0, 35}, {370, 100}}, "", 24, kInk);
  message->bestFit = true;
  Button* ok =
      ui::MakeButton(dialog, "messageOkButton", {{0, -70}, {160, 60}}, "button_blue", "OK", 24);
  ok->onClick.AddListener([d = Handle<GameObject>(dialog)] { SetActive(d, false); });
  r->messageDialog = dialog;
  r->messageText = message->gameObject();
  dialog->SetActive(false);

  // Without this link a tap on a tournament row does nothing, because selectTournament passes the
  // row to this component.
  list->tournamentRoundScreen = r;
  list->roundList = roundScreen;
  screen->SetActive(false);
  roundScreen->SetActive(false);
  return screen;
}

}  // namespace vn
