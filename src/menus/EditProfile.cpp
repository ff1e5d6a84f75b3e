/*
 * Lets the player pick a name and an avatar and writes both to the profile. Showing the window
 * runs OnEnable, which loads the current values and rebuilds the avatar buttons; taps then change
 * only the editor's own choice. Save checks the name and the picture, sends them to
 * PlayerDataService, and copies them to the GameManager and the menu before hiding the window. The
 * avatar travels as a string: a table position such as "3", or the kSocialAvatar marker.
 */
#include "menus/EditProfile.h"

#include "accounts/PlayerDataService.h"
#include "accounts/PlayerNames.h"
#include "foundation/GameManager.h"
#include "foundation/StaticGameVariablesController.h"
#include "menus/MenuWindows.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ModalWindow.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

constexpr Color kInk = Color::FromRgb(70, 40, 90);
constexpr Color kChosen = Color::FromRgb(60, 190, 90);

void SetActive(const Handle<GameObject>& o, bool active) {
  if (GameObject* g = o.get()) g->SetActive(active);
}
void SetText(const Handle<GameObject>& o, const std::string& text) {
  if (GameObject* g = o.get())
    if (auto* t = g->GetComponent<Text>()) t->text = text;
}
// Gives an empty string for a missing object or label as well as for empty text, and Save treats
// these cases alike.
std::string TextOf(const Handle<GameObject>& o) {
  if (GameObject* g = o.get())
    if (auto* t = g->GetComponent<Text>()) return t->text;
  return {};
}
void Tint(const Handle<GameObject>& o, Color c) {
  if (GameObject* g = o.get())
    if (auto* image = g->GetComponent<Image>()) image->color = c;
}

}  // namespace

// Starts again from the stored profile at each showing, so a choice that was left unsaved is
// dropped.
void EditProfileController::OnEnable() {
  GameManager& gm = GameManager::Instance();
  if (!staticController)
    if (GameObject* o =
            GameObject::FindIncludingInactive(StaticGameVariablesController::kObjectName))
      staticController = o->GetComponent<StaticGameVariablesController>();
  // A profile without an avatar counts as "0", the first picture of the table.
  chosen_ = gm.myPlayerData.GetAvatarIndex().value_or("0");
  SetText(avatarIndex, chosen_);
  if (GameObject* o = changeName.get())
    if (auto* field = o->GetComponent<InputField>()) field->SetTextWithoutNotify(gm.nameMy);
  // Clears away the message that a refused save may have left from the last showing.
  SetActive(nameRuleText, false);
  BuildButtons();
}

// Replaces all the buttons, because the social picture may have appeared or changed since the last
// showing and the frames must mark the current choice.
void EditProfileController::BuildButtons() {
  // `buttons` holds the frames, not the buttons themselves. The frame's parent is the button, and
  // destroying that removes the picture and frame with it.
  for (const Handle<GameObject>& frame : buttons)
    if (GameObject* f = frame.get())
      if (GameObject* button = f->parent()) GameObject::Destroy(button);
  buttons.clear();
  GameObject* grid = gridView.get();
  if (!grid) return;
  GameManager& gm = GameManager::Instance();
  // Pairs the string to be saved with its picture. With a social picture and a table of two, the
  // grid offers kSocialAvatar, "0" and "1", in that order.
  std::vector<std::pair<std::string, Sprite>> choices;
  if (!gm.facebookAvatar.empty())
    choices.emplace_back(std::string(MyPlayerData::kSocialAvatar), gm.facebookAvatar);
  if (const StaticGameVariablesController* table = staticController.get())
    for (size_t i = 0; i < table->avatars.size(); ++i)
      choices.emplace_back(std::to_string(i), table->avatars[i]);
  Handle<EditProfileController> self = this;
  for (const auto& [value, sprite] : choices) {
    Button* button = ui::MakeButton(grid, "AvatarButton_" + value, {{0, 0}, {86, 86}}, "", "", 1,
                                    Color::White());
    auto* picture = button->gameObject()->AddComponent<ProfilePictureController>();
    Image* frame = ui::Picture(button->gameObject(), "frame", {{0, 0}, {86, 86}}, "avatar_frame",
                               value == chosen_ ? kChosen : Color::White());
    Image* image = ui::Picture(button->gameObject(), "picture", {{0, 0}, {72, 72}}, sprite);
    image->preserveAspect = true;
    image->raycastTarget = false;
    frame->raycastTarget = false;
    picture->picture = image->gameObject();
    picture->frame = frame->gameObject();
    Handle<GameObject> border = frame->gameObject();
    // `value` is copied into the listener because `choices` is gone once this method returns, long
    // before a tap.
    button->onClick.AddListener([self, value = value, border] {
      if (self) self->ClickButton(value, border);
    });
    buttons.emplace_back(border);
  }
}

void EditProfileController::ClickButton(const std::string& value, Handle<GameObject> border) {
  chosen_ = value;
  SetText(avatarIndex, value);
  // All frames turn white before the chosen one is tinted; the other way round, the mark would be
  // wiped out at once.
  for (const Handle<GameObject>& frame : buttons) Tint(frame, Color::White());
  Tint(border, kChosen);
}

// Both checks come before the first write, so a refused name or a missing picture leaves the
// profile, the menu and the GameManager untouched and the window open.
void EditProfileController::Save() {
  std::string typed;
  if (GameObject* o = changeName.get())
    if (auto* field = o->GetComponent<InputField>()) typed = field->text();
  // A name is shown to every opponent and travels inside invitations and friend requests,
  // whose fields ";" separates: only a name that keeps to the rule is saved.
  const std::optional<std::string> name = AcceptedPlayerName(typed);
  if (!name) {
    Debug::Log("Profile not saved: the name breaks the name rule");
    SetText(nameRuleText, kNameRule);
    SetActive(nameRuleText, true);
    return;
  }
  GameManager& gm = GameManager::Instance();
  // The hidden label takes precedence; `chosen_` stands in when the label is missing or empty.
  const std::string index = TextOf(avatarIndex).empty() ? chosen_ : TextOf(avatarIndex);
  Sprite picture;
  if (index == MyPlayerData::kSocialAvatar) {
    picture = gm.facebookAvatar;
  } else if (const StaticGameVariablesController* table = staticController.get()) {
    // An index that yields no slot leaves `picture` empty, and the check below then stops the
    // save.
    if (const auto slot = AvatarSlot(index, table->avatars.size())) picture = table->avatars[*slot];
  }
  // Also catches the social choice when no social picture is loaded. The log line keeps at most 8
  // characters of the index.
  if (picture.empty()) {
    Debug::LogError("Profile not saved: no avatar " + index.substr(0, 8));
    return;
  }
  // Name and avatar go in one update. The lines after it set the menu and the GameManager from the
  // same values, without reading the profile back.
  PlayerDataService::SignedIn().UpdateUserData({{std::string(MyPlayerData::AvatarIndexKey), index},
                                                {std::string(MyPlayerData::PlayerName), *name}});
  SetText(PlayerNameMain, *name);
  gm.nameMy = *name;
  if (GameObject* o = PlayerAvatarMain.get())
    if (auto* image = o->GetComponent<Image>()) image->sprite = picture;
  gm.avatarMy = picture;
  Debug::Log("Profile saved");
  Hide();
}

void EditProfileController::Hide() {
  // The window is hidden through the menu only if the menu knows this very object under its name;
  // otherwise it is simply switched off.
  if (menus::FindMenuWindow(gameObject()->name()) == gameObject()) {
    menus::HideMenuWindow(gameObject());
  } else {
    gameObject()->SetActive(false);
  }
}

GameObject* BuildEditProfileWindow(GameObject* canvas) {
  GameObject* window = ui::Fill(canvas, std::string(EditProfileController::kWindowName));
  window->AddComponent<Image>("", Color(0, 0, 0, 0.55f));
  GameObject* panel = ui::Picture(window, "Window", {{0, 0}, {500, 800}}, "window")->gameObject();
  Text* title = ui::Label(panel, "Title", {{0, 355}, {400, 50}}, "EDIT PROFILE", 32, kInk);
  title->bold = true;
  InputField* name =
      ui::MakeInputField(panel, "changeName", {{0, 285}, {420, 60}}, "input_field", "Your name");
  Text* rule =
      ui::Label(panel, "nameRuleText", {{0, 238}, {440, 30}}, "", 18, Color::FromRgb(210, 50, 50));
  rule->bestFit = true;
  GameObject* grid = ui::Node(panel, "gridView", {{0, -40}, {460, 540}});
  auto* layout = grid->AddComponent<LayoutGroup>();
  layout->kind = LayoutGroup::Kind::Grid;
  layout->columns = 5;
  layout->cellSize = {86, 86};
  layout->spacing = 6;
  // This label is never meant to be seen: it carries the chosen avatar's string between
  // ClickButton and Save.
  Text* index = ui::Label(panel, "avatarIndex", {{0, -320}, {100, 20}}, "", 1, kInk);
  index->gameObject()->SetActive(false);
  Button* save = ui::MakeButton(panel, "SaveProfileButton", {{-100, -355}, {180, 60}},
                                "button_green", "SAVE", 24);
  Button* cancel = ui::MakeButton(panel, "CloseProfileButton", {{100, -355}, {180, 60}},
                                  "button_red", "CLOSE", 24);
  // The script's object is the window itself: showing the window runs its set-up.
  window->SetActive(false);
  // The window is already inactive here, so OnEnable waits for the first showing, by which time
  // the handles below are filled in.
  auto* editor = window->AddComponent<EditProfileController>();
  editor->changeName = name->gameObject();
  editor->gridView = grid;
  editor->avatarIndex = index->gameObject();
  editor->nameRuleText = rule->gameObject();
  GameManager& gm = GameManager::Instance();
  // These handles are copied once, so the menu's name and avatar objects should be registered in
  // the GameManager before the editor is built. Save skips whichever of them is missing.
  editor->PlayerNameMain = gm.myNameGameObject;
  editor->PlayerAvatarMain = gm.myAvatarGameObject;
  Handle<EditProfileController> self = editor;
  save->onClick.AddListener([self] {
    if (self) self->Save();
  });
  cancel->onClick.AddListener([self] {
    if (self) self->Hide();
  });
  rule->gameObject()->SetActive(false);
  return window;
}

}  // namespace vn
