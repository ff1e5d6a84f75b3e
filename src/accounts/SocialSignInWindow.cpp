/*
 * Lets the player pick a social-network account and hands the result to one of two callbacks. Open
 * stores the callbacks, resets the choice and requests the people; the reply fills the list, a
 * click on a row leads to Choose, and only then does ALLOW become usable. Allow and Cancel both
 * hide the window before they call back.
 */
#include "accounts/SocialSignInWindow.h"

#include "foundation/GameManager.h"
#include "platform/engine/Debug.h"
#include "platform/services/http/SocialClient.h"
#include "platform/ui/Build.h"

namespace vn {
namespace {

// Does nothing when the object is gone or has no Text.
void SetText(const Handle<GameObject>& object, const std::string& value) {
  if (GameObject* o = object.get())
    if (auto* t = o->GetComponent<Text>()) t->text = value;
}

}  // namespace

void SocialSignInWindow::Open(std::function<void(const std::string&, const std::string&)> onAllow,
                              std::function<void()> onCancel) {
  onAllow_ = std::move(onAllow);
  onCancel_ = std::move(onCancel);
  chosen_.clear();
  if (GameObject* w = window.get()) w->SetActive(true);
  if (GameObject* a = allowButton.get())
    if (auto* b = a->GetComponent<Button>()) b->interactable = false;
  SetText(statusText, "Choose who signs in");
  SocialClient* social = GameManager::Instance().socialClient.get();
  if (!social) {
    // Without a client nobody can be listed, so onCancel runs before Open returns.
    Cancel();
    return;
  }
  LifeToken alive = lifeToken();
  social->GetPeople(
      [this, alive](const std::vector<SocialPerson>& people) {
        // The reply may come after this component is gone, so the token is tested before any
        // member is touched.
        if (alive.expired()) return;
        std::vector<std::pair<std::string, std::string>> listed;
        for (const auto& p : people) {
          if (listed.size() == kMaxPeople) break;
          listed.emplace_back(p.id, p.name);
        }
        ShowPeople(listed);
      },
      [this, alive](const BackendError& error) {
        if (alive.expired()) return;
        Debug::LogError("Social people not read: " + error.message);
        // The window stays open with this message; onCancel_ waits until the player closes it.
        SetText(statusText, "The social network cannot be reached");
      });
}

void SocialSignInWindow::ShowPeople(
    const std::vector<std::pair<std::string, std::string>>& people) {
  GameObject* list = peopleList.get();
  if (!list) return;
  for (const auto& child : list->children()) GameObject::Destroy(child.get());
  // Cleared together with the destroyed rows, so Choose recolours only buttons of the current
  // list.
  buttons_.clear();
  float y = 110;
  int i = 0;
  for (const auto& [id, name] : people) {
    // Rows are 52 high and 60 apart, leaving gaps of 8; six people run from y = 110 down to -190.
    Button* b = ui::MakeButton(list, "SocialPerson" + std::to_string(i++), {{0, y}, {380, 52}},
                               "button_grey", name, 22);
    LifeToken alive = lifeToken();
    // The id is captured by value because the list passed in ends with the reply, long before a
    // click.
    b->onClick.AddListener([this, alive, id] {
      if (!alive.expired()) Choose(id);
    });
    buttons_.emplace_back(id, b->gameObject());
    y -= 60;
  }
}

void SocialSignInWindow::Choose(const std::string& id) {
  chosen_ = id;
  // Repaints every row, so the previously chosen one turns grey again.
  for (const auto& [personId, button] : buttons_)
    if (GameObject* o = button.get())
      if (auto* image = o->GetComponent<Image>())
        image->sprite = personId == id ? "button_blue" : "button_grey";
  if (GameObject* a = allowButton.get())
    if (auto* b = a->GetComponent<Button>()) b->interactable = true;
  SetText(statusText, "Vornelle will read your public profile and e-mail address");
}

void SocialSignInWindow::Allow() {
  // Guards against a call made before anyone is chosen, whatever state the button is in.
  if (chosen_.empty()) return;
  std::string password;
  if (GameObject* o = passwordField.get())
    if (auto* f = o->GetComponent<InputField>()) {
      password = f->text();
      f->SetTextWithoutNotify("");  // not kept once it has been used
    }
  if (GameObject* w = window.get()) w->SetActive(false);
  // The password is empty when the field is missing or nothing was typed; judging it is left to
  // the callback.
  if (onAllow_) onAllow_(chosen_, password);
}

void SocialSignInWindow::Cancel() {
  if (GameObject* w = window.get()) w->SetActive(false);
  if (onCancel_) onCancel_();
}

}  // namespace vn
