/*
 * Lets the player type a room code and tries to join the listed room of that name. Opening the
 * dialog resets it, each edit goes through onValueChanged, which decides whether the join button
 * is usable, and a press runs JoinByRoomID. That method searches the realtime client's room list,
 * puts the room's stake into the shared GameManager and compares it with the player's coins, then
 * starts the game screen, or shows the failed dialog when no listed room matches.
 */
#include "menus/PrivateCodeDialog.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <variant>

#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "menus/GameConfiguration.h"
#include "menus/MenuLimits.h"
#include "menus/UsableButton.h"
#include "platform/engine/Debug.h"
#include "platform/ui/Build.h"
#include "platform/ui/ModalWindow.h"

namespace vn {
namespace {

constexpr Color kDark = Color::FromRgb(40, 44, 70);

// Counts UTF-8 code points by skipping continuation bytes, whose top two bits are 10. An "é"
// stored as C3 A9 counts once, so accented letters do not make a code seem longer than it is.
std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// A room's "pc" as a stake: an integer property, or a decimal text. Anything else, or none,
// is a stake nobody can cover.
std::int32_t StakeOfRoom(const services::RoomInfo& room) {
  constexpr std::int32_t kUncoverable = std::numeric_limits<std::int32_t>::max();
  const auto it = room.properties.find("pc");
  if (it == room.properties.end()) return kUncoverable;
  if (const auto* n = std::get_if<std::int64_t>(&it->second)) {
    // Tested at 64 bits before the cast, since narrowing could turn 4294967296 into 0, a stake
    // that anyone covers.
    if (*n < 0 || *n > kUncoverable) return kUncoverable;
    return static_cast<std::int32_t>(*n);
  }
  if (const auto* s = std::get_if<std::string>(&it->second)) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(s->data(), s->data() + s->size(), value);
    // The whole text has to be one number in range: "500" gives 500, while "500x" stops before its
    // end, "99999999999" sets the error and "-5" fails the last test.
    if (error == std::errc() && end == s->data() + s->size() && value >= 0) return value;
  }
  return kUncoverable;
}

}  // namespace

void EnterPrivateCodeDialogController::Awake() {
  if (GameObject* o = inputField.get()) field = o->GetComponent<InputField>();
  if (GameObject* o = joinButton.get()) join = o->GetComponent<Button>();
  menus::SetUsable(join.get(), false);
}

void EnterPrivateCodeDialogController::OnEnable() {
  // Cleared without notifying, because onValueChanged would take the empty text for a code that is
  // too short and show the hint at once.
  if (InputField* f = field.get()) f->SetTextWithoutNotify("");
  if (GameObject* hint = confirmationText.get()) hint->SetActive(false);
  if (GameObject* failed = failedDialog.get()) failed->SetActive(false);
  menus::SetUsable(join.get(), false);
}

void EnterPrivateCodeDialogController::onValueChanged(const std::string& code) {
  // The hint and the button are opposites: 7 characters show the hint and lock the button, 8 hide
  // it and unlock the button.
  const bool longEnough = CharacterCount(code) >= menus::kPrivateCodeLength;
  if (GameObject* hint = confirmationText.get()) hint->SetActive(!longEnough);
  menus::SetUsable(join.get(), longEnough);
}

void EnterPrivateCodeDialogController::JoinByRoomID() {
  GameManager& gm = GameManager::Instance();
  // Without a field the code is empty, and the length check below ends the attempt before any
  // shared state changes.
  const std::string code = field.get() ? field.get()->text() : std::string();
  // The button's state is not trusted alone: a code too short never goes out.
  if (CharacterCount(code) < menus::kPrivateCodeLength) return;
  gm.JoinedByID = true;
  gm.payoutCoins = 0;
  PlayFabManager* manager = gm.playfabManager.get();
  if (!manager) return;
  const auto& rooms = manager->realtime().RoomList();
  Debug::Log("Rooms count: " + std::to_string(rooms.size()));
  if (rooms.empty()) Debug::Log("no rooms!");
  bool found = false;
  for (const auto& [name, room] : rooms) {
    if (name != code || room.removed) continue;
    // Asked separately because StakeOfRoom answers a missing "pc" with the largest int32, which a
    // balance of that same size would still cover.
    const bool hasStake = room.properties.count("pc") != 0;
    gm.payoutCoins = StakeOfRoom(room);
    const std::optional<std::int32_t> coins = gm.myPlayerData.GetCoins();
    // Joining needs a stated stake and a known balance that covers it: for a stake of 500, 500
    // coins are enough and 499 are not.
    if (hasStake && coins && *coins >= gm.payoutCoins) manager->JoinRoomByName(name);
    if (GameObject* screen = GameConfiguration.get())
      if (auto* c = screen->GetComponent<GameConfigrationController>()) c->startGame();
    // Set whether or not the join went out, so the failed dialog only ever means that no listed
    // room has this code.
    found = true;
  }
  if (!found)
    if (GameObject* failed = failedDialog.get()) failed->SetActive(true);
}

EnterPrivateCodeDialogController* BuildPrivateCodeDialog(GameObject* parent, GameObject* screen) {
  GameObject* root = ui::Fill(parent, "EnterPrivateCodeDialog");
  // Switched off before the controller is added, since Awake reads inputField and joinButton,
  // which are assigned only after that.
  root->SetActive(false);
  root->AddComponent<Image>("", Color{0, 0, 0, 0.55f});
  GameObject* window = ui::Picture(root, "Window", {{0, 0}, {460, 380}}, "window")->gameObject();
  ui::Label(window, "Title", {{0, 130}, {400, 50}}, "Enter the room code", 30, kDark)->bold = true;
  InputField* input = ui::MakeInputField(window, "inputField", {{0, 40}, {380, 64}}, "input_field",
                                         "Room code", 28);
  input->characterLimit = menus::kPrivateCodeMaxCharacters;
  Text* hint = ui::Label(window, "confirmationText", {{0, -25}, {400, 40}},
                         "The code has 8 characters", 20, Color::FromRgb(200, 60, 60));
  hint->gameObject()->SetActive(false);
  Button* join =
      ui::MakeButton(window, "joinButton", {{-100, -120}, {180, 70}}, "button_green", "JOIN", 28);
  Button* cancel =
      ui::MakeButton(window, "cancelButton", {{100, -120}, {180, 70}}, "button_red", "CANCEL", 26);
  GameObject* failed = ui::Fill(root, "failedDialog");
  failed->AddComponent<Image>("", Color{0, 0, 0, 0.4f});
  GameObject* failedWindow =
      ui::Picture(failed, "Window", {{0, 0}, {420, 240}}, "window")->gameObject();
  ui::Label(failedWindow, "Text", {{0, 40}, {360, 80}}, "No room has this code.", 26, kDark);
  Button* failedOk =
      ui::MakeButton(failedWindow, "OkButton", {{0, -60}, {160, 64}}, "button_blue", "OK", 26);
  failed->SetActive(false);
  // The back key closes the answer first, then the dialog, then the screen under them.
  root->AddComponent<ModalWindow>()->panel = window;
  failed->AddComponent<ModalWindow>()->panel = failedWindow;

  auto* c = root->AddComponent<EnterPrivateCodeDialogController>();
  c->inputField = input->gameObject();
  c->confirmationText = hint->gameObject();
  c->joinButton = join->gameObject();
  c->GameConfiguration = screen;
  c->failedDialog = failed;
  // The listeners hold handles and not raw pointers, so one that fires after its object is
  // destroyed does nothing.
  Handle<EnterPrivateCodeDialogController> self = c;
  input->onValueChanged.AddListener([self](const std::string& code) {
    if (EnterPrivateCodeDialogController* d = self.get()) d->onValueChanged(code);
  });
  join->onClick.AddListener([self] {
    if (EnterPrivateCodeDialogController* d = self.get()) d->JoinByRoomID();
  });
  Handle<GameObject> rootHandle = root, failedHandle = failed;
  cancel->onClick.AddListener([rootHandle] {
    if (GameObject* r = rootHandle.get()) r->SetActive(false);
  });
  // Hides only the answer; the dialog under it stays active, so OnEnable does not clear the typed
  // code and the player can correct it.
  failedOk->onClick.AddListener([failedHandle] {
    if (GameObject* f = failedHandle.get()) f->SetActive(false);
  });
  return c;
}

}  // namespace vn
