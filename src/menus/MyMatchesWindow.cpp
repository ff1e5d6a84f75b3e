/*
 * Shows the player's stored matches as a list of tappable items and starts the replay of the one
 * tapped. OnEnable calls Refresh, which empties the list, asks the records client and fills the
 * list from its answer; a tap goes to OpenMatch, which fetches one record and passes it to
 * openReplay. Both requests share the request_ counter, so only the answer to the latest one is
 * acted on, and failedMatch_ tells TryAgain which of the two to repeat.
 */
#include "menus/MyMatchesWindow.h"

#include <ctime>

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "menus/MenuServices.h"
#include "menus/MenuWindows.h"
#include "platform/engine/Debug.h"
#include "platform/ui/Build.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"

namespace vn {
namespace {

constexpr Color kInk = Color::FromRgb(70, 40, 90);
constexpr Color kGoldInk = Color::FromRgb(200, 140, 20);
constexpr Vec2 kItemSize{440, 96};
constexpr Color kItemColour = Color::FromRgb(232, 222, 246);

std::string ViewerId() {
  const PlayFabManager* m = GameManager::Instance().playfabManager.get();
  return m ? m->PlayFabId : std::string();
}

std::string PlaceText(int place) {
  switch (place) {
    case 1:
      return "1st";
    case 2:
      return "2nd";
    case 3:
      return "3rd";
    case 4:
      return "4th";
    default:
      return "-";
  }
}

// The texts start empty and ShowList fills them by looking up these child names, so a name changed
// here has to change there too.
GameObject* BuildMatchItem(GameObject* list, int k) {
  GameObject* item = ui::Node(list, "MatchItem" + std::to_string(k), {{0, 0}, kItemSize});
  Image* back = ui::Picture(item, "Background", {{0, 0}, kItemSize}, "", kItemColour);
  back->cornerRadius = 16;
  item->AddComponent<Button>();
  auto label = [&](const char* name, ui::Box box, float size, Text::Align align, bool bold) {
    Text* t = ui::Label(item, name, box, "", size, kInk);
    t->align = align;
    t->bold = bold;
    t->bestFit = true;
    return t;
  };
  label("Date", {{-70, 24}, {280, 28}}, 18, Text::Align::Left, false);
  label("Mode", {{-70, -2}, {280, 26}}, 18, Text::Align::Left, false);
  label("Opponents", {{-50, -28}, {320, 28}}, 20, Text::Align::Left, true);
  label("Place", {{170, 0}, {80, 50}}, 30, Text::Align::Center, true);
  return item;
}

}  // namespace

MatchItemTexts DescribeMatch(const MatchSummary& match, const std::string& viewerId) {
  MatchItemTexts t;
  // endedAt is in milliseconds and time_t takes whole seconds, so 61500 becomes 61.
  const std::time_t seconds = static_cast<std::time_t>(match.endedAt / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
  t.date = date;
  t.mode =
      match.mode + " \u00b7 " + std::to_string(match.seats.size()) + " players \u00b7 " +
      (match.stake == 0 ? std::string("free") : std::to_string(match.stake) + " " + match.currency);
  t.place = PlaceText(match.place);
  std::string names;
  // The viewer's own seat is left out, and a seat without a name shows its id: seats a "Ann", b
  // "Bob" and c with no name, seen by a, give "vs Bob, c".
  for (const MatchSeatSummary& s : match.seats) {
    if (s.id == viewerId) continue;
    if (!names.empty()) names += ", ";
    names += s.name.empty() ? s.id : s.name;
  }
  t.opponents = "vs " + names;
  return t;
}

// A client set on the component wins over the installed one. The result can still be null, which
// both callers check.
MatchRecordsClient* MyMatchesController::records() const {
  return client ? client : menus::menuMatchRecords();
}

void MyMatchesController::OnEnable() { Refresh(); }

// The placement depends on matches_, so ShowList has to run before this whenever the list changes.
// An empty text hides the line, while the button follows tryAgain alone.
void MyMatchesController::ShowStatus(std::string_view text, bool tryAgain) {
  // Over an empty list the line stands in the middle; under a list, below it.
  const bool alone = matches_.empty();
  if (Text* t = statusText.get()) {
    t->text = std::string(text);
    t->gameObject()->SetActive(!text.empty());
    t->rectTransform().anchoredPosition = alone ? Vec2{0, 60} : Vec2{0, -338};
  }
  if (GameObject* b = tryAgainButton.get()) {
    b->SetActive(tryAgain);
    b->rect().anchoredPosition = alone ? Vec2{0, -40} : Vec2{150, -338};
  }
}

void MyMatchesController::Refresh() {
  // With failedMatch_ cleared, a later TryAgain repeats the list and not an older match. Emptying
  // the list next puts the loading line in the middle.
  failedMatch_.clear();
  ShowList({});
  MatchRecordsClient* c = records();
  if (!c) {
    ShowStatus(kListFailed, true);
    return;
  }
  ShowStatus(kLoading, false);
  // Each request takes a new number and its callbacks keep a copy. If OpenMatch took 4 and the
  // window was then reopened, Refresh takes 5, and the late record for 4 no longer starts a
  // replay.
  const int request = ++request_;
  c->ListMyMatches(
      kMyMatchesDefault,
      [this, alive = token(), request](const std::vector<MatchSummary>& matches) {
        // The token is tested first because request_ is read through this, which may be gone by
        // the time the answer comes.
        if (alive.expired() || request != request_) return;
        Debug::Log("My matches: " + std::to_string(matches.size()));
        ShowList(matches);
        ShowStatus(matches.empty() ? kNoMatches : std::string_view(), false);
      },
      [this, alive = token(), request](const BackendError& error) {
        if (alive.expired() || request != request_) return;
        Debug::LogError("My matches not loaded: " + error.code);
        ShowStatus(kListFailed, true);
      });
}

void MyMatchesController::ShowList(const std::vector<MatchSummary>& matches) {
  // Stored before the check for a missing list, so matches() and the placement in ShowStatus are
  // right even without one.
  matches_ = matches;
  GameObject* l = list.get();
  if (!l) return;
  // The children are gathered in a separate vector first, so that destroying them cannot disturb
  // the loop over children().
  std::vector<GameObject*> old;
  for (const auto& child : l->children()) old.push_back(child.get());
  for (GameObject* child : old) GameObject::Destroy(child);
  const std::string viewer = ViewerId();
  for (size_t k = 0; k < matches_.size(); ++k) {
    GameObject* item = BuildMatchItem(l, static_cast<int>(k));
    const MatchItemTexts texts = DescribeMatch(matches_[k], viewer);
    auto set = [&](const char* name, const std::string& text) {
      if (GameObject* o = item->Child(name))
        if (auto* t = o->GetComponent<Text>()) t->text = text;
    };
    set("Date", texts.date);
    set("Mode", texts.mode);
    set("Opponents", texts.opponents);
    set("Place", texts.place);
    if (matches_[k].place == 1)
      if (auto* t = item->Child("Place")->GetComponent<Text>()) t->color = kGoldInk;
    // The listener keeps the match id and not the index or a reference, since the next ShowList
    // replaces matches_.
    item->GetComponent<Button>()->onClick.AddListener(
        [self = Handle<MyMatchesController>(this), id = matches_[k].match] {
          if (MyMatchesController* c = self.get()) c->OpenMatch(id);
        });
  }
}

void MyMatchesController::OpenMatch(const std::string& matchId) {
  MatchRecordsClient* c = records();
  if (!c) return;
  failedMatch_.clear();
  ShowStatus(kOpening, false);
  const int request = ++request_;
  c->FetchRecord(
      matchId,
      [this, alive = token(), request](const std::string& record) {
        if (alive.expired() || request != request_) return;
        // With no opener set, the record counts as refused with kRecordFailed. A refusal leaves
        // failedMatch_ empty and TRY AGAIN hidden; only a failed fetch offers the same match
        // again.
        std::optional<std::string> refused =
            openReplay ? openReplay(record) : std::optional<std::string>(kRecordFailed);
        if (refused) ShowStatus(*refused, false);
      },
      [this, alive = token(), request, matchId](const BackendError& error) {
        if (alive.expired() || request != request_) return;
        Debug::LogError("Match record not loaded: " + error.code);
        failedMatch_ = matchId;
        ShowStatus(kRecordFailed, true);
      });
}

void MyMatchesController::TryAgain() {
  if (!failedMatch_.empty()) {
    // OpenMatch takes a reference and clears failedMatch_ before it uses the id, so a copy is
    // passed; the member itself would arrive empty at FetchRecord.
    OpenMatch(std::string(failedMatch_));
  } else {
    Refresh();
  }
}

GameObject* BuildMyMatchesWindow(GameObject* canvas, ReplayOpener openReplay) {
  GameObject* root = menus::BuildWindowFrame(canvas, std::string(menus::window::kMyMatches),
                                             "My matches", {500, 820});
  GameObject* panel = root->Child("Window");
  // The controller sits on the root, the object that opens and closes, so that showing the window
  // is what reaches its OnEnable.
  auto* controller = root->AddComponent<MyMatchesController>();
  controller->openReplay = std::move(openReplay);
  GameObject* view = ui::Node(panel, "Scroll", {{0, 0}, {460, 620}});
  auto* scroll = view->AddComponent<ScrollView>();
  GameObject* list = ui::Node(view, "List", {{0, 0}, {460, 620}});
  // The layout group arranges the items, which is why BuildMatchItem gives each of them the
  // position {0, 0}.
  auto* layout = list->AddComponent<LayoutGroup>();
  layout->cellSize = kItemSize;
  layout->spacing = 8;
  scroll->content = list;
  Text* status = ui::Label(panel, "StatusText", {{0, 60}, {420, 60}}, "", 24, kInk);
  status->bestFit = true;
  status->align = Text::Align::Center;
  Button* again = ui::MakeButton(panel, "TryAgainButton", {{0, -40}, {220, 64}}, "button_green",
                                 "TRY AGAIN", 24);
  again->onClick.AddListener([self = Handle<MyMatchesController>(controller)] {
    if (MyMatchesController* c = self.get()) c->TryAgain();
  });
  again->gameObject()->SetActive(false);
  controller->list = list;
  controller->statusText = status;
  controller->tryAgainButton = again->gameObject();
  return root;
}

}  // namespace vn
