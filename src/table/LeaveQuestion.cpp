/*
 * Builds a modal question with two buttons and shows or hides it. `Open` sets the text before it
 * activates the window; the stay button just hides it, while the leave button goes through
 * `Confirm`, which also runs `onLeave`. The component sits on a holder above the window, and only
 * the window is switched on and off.
 */
#include "table/LeaveQuestion.h"

#include "platform/ui/Build.h"
#include "platform/ui/ModalWindow.h"

namespace vn {
namespace {

const Color kInk = Color::FromRgb(70, 40, 90);

}  // namespace

// The table kind is tested first, so an offline table ignores the stake. A stake of 500 in Cash
// gives "You lose your stake of 500 cash."; 0 or less names no amount.
std::string LeaveQuestionText(TableKind kind, MyGamePlayWith currency, std::int64_t stake) {
  if (kind == TableKind::Offline) return "The game on this table ends for everyone.";
  if (stake <= 0) return "The others play on without you.";
  return "You lose your stake of " + std::to_string(stake) +
         (currency == MyGamePlayWith::Cash ? " cash." : " coins.");
}

LeaveQuestion* LeaveQuestion::Find() {
  GameObject* o = GameObject::FindIncludingInactive("LeaveQuestion");
  return o ? o->GetComponent<LeaveQuestion>() : nullptr;
}

void LeaveQuestion::Open(const std::string& text) {
  if (Text* m = message.get()) m->text = text;
  if (GameObject* w = window.get()) w->SetActive(true);
}

void LeaveQuestion::Close() {
  if (GameObject* w = window.get()) w->SetActive(false);
}

// False too when the window itself is active but a parent of it is not.
bool LeaveQuestion::open() const {
  const GameObject* w = window.get();
  return w && w->activeInHierarchy();
}

// Hides the window before `onLeave` runs, so the callback finds the question closed; with no
// callback set it only closes.
void LeaveQuestion::Confirm() {
  Close();
  if (onLeave) onLeave();
}

LeaveQuestion* BuildLeaveQuestion(GameObject* parent, std::function<void()> onLeave) {
  GameObject* holder = ui::Node(parent, "LeaveQuestion", {{0, 0}, {540, 960}});
  auto* question = holder->AddComponent<LeaveQuestion>();
  question->onLeave = std::move(onLeave);
  GameObject* window = ui::Node(holder, "Window", {{0, 0}, {540, 960}});
  ui::Picture(window, "Dim", {{0, 0}, {540, 960}}, "", Color(0, 0, 0, 0.55f));
  GameObject* panel = ui::Picture(window, "Panel", {{0, 0}, {420, 300}}, "window")->gameObject();
  Text* title = ui::Label(window, "Title", {{0, 88}, {380, 50}}, "LEAVE THE MATCH?", 30, kInk);
  title->bold = true;
  Text* message = ui::Label(window, "Message", {{0, 14}, {360, 90}}, "", 24, kInk);
  Button* leave = ui::MakeButton(window, "LeaveButton", {{-92, -90}, {170, 62}}, "button_red", "LEAVE", 24);
  // The handle is tested at the click, so a press after the question is gone does nothing.
  leave->onClick.AddListener([q = Handle<LeaveQuestion>(question)] {
    if (q) q->Confirm();
  });
  Button* stay = ui::MakeButton(window, "StayButton", {{92, -90}, {170, 62}}, "button_green", "STAY", 24);
  stay->onClick.AddListener([q = Handle<LeaveQuestion>(question)] {
    if (q) q->Close();
  });
  auto* modal = window->AddComponent<ModalWindow>();
  modal->panel = panel;
  question->window = window;
  question->message = message;
  window->SetActive(false);
  return question;
}

}  // namespace vn
