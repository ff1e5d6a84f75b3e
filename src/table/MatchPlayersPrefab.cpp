// The matchmaking screen's objects, and the connection-lost and reconnect windows. Objects
// carry the names of the fields that reference them; slot arrays number their entries.
#include <string>

#include "foundation/GameManager.h"
#include "menus/InitMenuScript.h"
#include "platform/engine/World.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Build.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "table/ControlAvatars.h"
#include "table/Rejoin.h"

namespace vn {
namespace {

constexpr Color kDark = Color::FromRgb(40, 44, 70);
constexpr Color kPanel = Color::FromRgb(22, 28, 60);
constexpr Color kDim = Color::FromRgb(180, 190, 230);

// Wires a button to a member function through a handle copied into the listener. The target is
// looked up again at each click, so a click that comes after the target was destroyed does
// nothing, where a captured raw pointer would dangle.
template <class C>
void OnClick(Button* button, Handle<C> target, void (C::*op)()) {
  button->onClick.AddListener([target, op] {
    if (C* c = target.get()) (c->*op)();
  });
}

}  // namespace

// Builds the whole object tree first, then fills the references of the two components that drive
// it, then wires the clicks, and last hides the screen and publishes it through GameManager. A new
// widget that a component needs must be both created here and assigned in the block of references
// further down, since creating it alone leaves the field unset.
SetMyData* BuildMatchPlayersCanvas(GameObject* canvas) {
  GameObject* screen = ui::Fill(canvas, "matchPlayersCanvas");
  screen->AddComponent<Image>("", kPanel);
  auto* my = screen->AddComponent<SetMyData>();
  auto* control = screen->AddComponent<ControlAvatars>();
  ui::Label(screen, "Title", {{0, 400}, {480, 50}}, "Finding players", 34)->bold = true;

  Image* myAvatar = ui::Picture(screen, "avatar", {{0, 250}, {140, 140}}, "avatar_default");
  myAvatar->preserveAspect = true;
  Text* myName = ui::Label(screen, "name", {{0, 160}, {360, 40}}, "", 26);
  myName->bestFit = true;

  for (int i = 0; i < kMatchSlots; ++i) {
    // Centres the slots 170 apart from the left: slot 0 lies at -170, slot 1 at 0 and slot 2 at
    // 170. A slot is 150 wide, which leaves a gap of 20 between neighbours.
    const float x = -170.f + 170.f * static_cast<float>(i);
    const std::string n = std::to_string(i);
    GameObject* slot = ui::Node(screen, "Slot" + n, {{x, -20}, {150, 200}});
    ui::Picture(slot, "Frame", {{0, 20}, {130, 130}}, "avatar_panel");
    GameObject* bar = ui::Node(slot, "OppoProgressBar" + n, {{0, 20}, {110, 18}});
    bar->AddComponent<Image>("slider_fill", kDim);
    GameObject* panel = ui::Node(slot, "OppoAvatar" + n, {{0, 0}, {150, 200}});
    Image* picture = ui::Picture(panel, "OppoAvatarImage" + n, {{0, 20}, {120, 120}}, "");
    picture->preserveAspect = true;
    Text* name = ui::Label(panel, "OppoName" + n, {{0, -70}, {150, 34}}, "", 20);
    name->bestFit = true;
    // The panel starts hidden while the progress bar beside it stays active, so a fresh slot reads
    // as still searching.
    panel->SetActive(false);
    Button* invite = ui::MakeButton(slot, "InviteToJoinButtons" + n, {{0, -70}, {130, 44}},
                                    "button_blue", "INVITE", 20);
    invite->gameObject()->SetActive(false);
    // The creator of a private room invites friends into it from the friends window.
    invite->onClick.AddListener([] {
      // The menu is fetched from GameManager at click time instead of being captured, so this
      // screen can be built before the menu exists, and a click without a menu is ignored.
      if (InitMenuScript* menu = GameManager::Instance().initMenuScript.get())
        menu->showFacebookFriends();
    });
    // The same index goes into each of the five arrays, so entry i of them all belongs to one
    // slot. Matchmaking passes that index on as the opponent's slot number.
    control->OppoProgressBar[i] = bar;
    control->OppoAvatar[i] = panel;
    control->OppoAvatarImage[i] = picture->gameObject();
    control->OppoName[i] = name->gameObject();
    control->InviteToJoinButtons[i] = invite->gameObject();
  }

  GameObject* roomId = ui::Node(screen, "RoomIDObject", {{0, -190}, {440, 110}});
  ui::Label(roomId, "Caption", {{0, 30}, {400, 30}}, "Room code", 22, kDim);
  Text* roomText = ui::Label(roomId, "RoomIDText", {{-60, -20}, {260, 50}}, "Fetching...", 34);
  roomText->bold = true;
  Button* share =
      ui::MakeButton(roomId, "ShareButton", {{140, -20}, {140, 50}}, "button_blue", "SHARE", 22);
  Text* note = ui::Label(screen, "shareNote", {{0, -250}, {440, 24}},
                         "Invitation copied to the clipboard", 20, kDim);
  note->gameObject()->SetActive(false);
  roomId->SetActive(false);

  Button* start = ui::MakeButton(screen, "startButtonPrivate", {{0, -300}, {260, 64}},
                                 "button_green", "START", 30);
  // START cannot be pressed at first, because the creator is alone in the room. Matchmaking turns
  // it on through setPrivateStartUsable when a player enters, and works it out again when one
  // leaves.
  start->interactable = false;
  Button* cancelPrivate = ui::MakeButton(screen, "CancelButton", {{0, -365}, {260, 50}},
                                         "button_red", "LEAVE", 26);
  cancelPrivate->gameObject()->SetActive(false);
  // Takes exactly the place of the private LEAVE button, which starts hidden. Only one of the two
  // may be active at a time, or they overlap.
  Button* cancelPublic = ui::MakeButton(screen, "cancelGameButton", {{0, -365}, {260, 50}},
                                        "button_red", "CANCEL", 26);
  Button* back =
      ui::MakeButton(screen, "backButton", {{-220, 420}, {80, 60}}, "button_grey", "<", 30);

  Text* longTime = ui::Label(screen, "longTimeMessage", {{0, 90}, {440, 40}},
                             "Finding players can take a moment", 20, kDim);
  longTime->gameObject()->SetActive(false);
  GameObject* bubble = ui::Node(screen, "messageBubble", {{0, 120}, {300, 40}});
  bubble->AddComponent<Animator>();
  bubble->SetActive(false);

  // A dimmed full-screen layer inside the matchmaking screen, so hiding the screen hides it too.
  // It starts inactive and its text is empty until a failed join supplies the message.
  GameObject* failed = ui::Fill(screen, "FailedToJoinRoomWindow");
  failed->AddComponent<Image>("", Color{0, 0, 0, 0.6f});
  ui::Picture(failed, "Window", {{0, 0}, {440, 260}}, "window");
  Text* failedText = ui::Label(failed, "FailedToJoinRoomText", {{0, 40}, {380, 90}}, "", 26, kDark);
  failedText->bestFit = true;
  Button* failedOk =
      ui::MakeButton(failed, "OkButton", {{0, -70}, {180, 64}}, "button_blue", "OK", 26);
  failed->SetActive(false);

  // Most of these fields take the object that holds a widget, not the widget component itself,
  // hence the gameObject() calls.
  control->FailedToJoinRoomWindow = failed;
  control->FailedToJoinRoomText = failedText->gameObject();
  control->CancelButton = cancelPrivate->gameObject();
  control->startButtonPrivate = start->gameObject();
  control->RoomIDObject = roomId;
  control->RoomIDText = roomText->gameObject();
  control->matchPlayersCanvas = screen;
  control->cancelGameButton = cancelPublic->gameObject();
  control->longTimeMessage = longTime->gameObject();
  control->messageBubble = bubble;
  control->setMyData = my;
  control->shareNote = note->gameObject();
  my->avatar = myAvatar->gameObject();
  my->name = myName->gameObject();
  my->matchCanvas = screen;
  // SetMyData and ControlAvatars sit on the same object, so the screen itself serves as the
  // reference to the other component's object.
  my->controlAvatars = screen;
  my->backButton = back->gameObject();

  Handle<ControlAvatars> c = control;
  OnClick(start, c, &ControlAvatars::StartGamePrivate);
  OnClick(share, c, &ControlAvatars::ShareCode);
  OnClick(cancelPrivate, c, &ControlAvatars::CancelWaitingForPlayer);
  OnClick(cancelPublic, c, &ControlAvatars::cancelMatching);
  OnClick(back, c, &ControlAvatars::cancelMatching);
  // Leaving the failed message leaves the screen: the room is gone or was never reached.
  OnClick(failedOk, c, &ControlAvatars::CancelWaitingForPlayer);
  // OK has two listeners: the one above leaves the search, and this one closes the message. The
  // window is reached through a handle because it may be destroyed before the click.
  Handle<GameObject> failedHandle = failed;
  failedOk->onClick.AddListener([failedHandle] {
    if (GameObject* f = failedHandle.get()) f->SetActive(false);
  });
  // Hidden only after everything is wired, and the references to the screen and its back button
  // are stored even though it is inactive.
  screen->SetActive(false);
  GameManager::Instance().matchPlayerObject = screen;
  GameManager::Instance().backButtonMatchPlayers = back->gameObject();
  return my;
}

// Can be called again without harm: each window is built only when no object of its name exists
// yet. The two checks are separate, so one missing window is rebuilt without doubling the other.
void BuildKeptWindows() {
  // The search has to include inactive objects. A holder that was switched off would otherwise be
  // missed and a second one created.
  if (!GameObject::FindIncludingInactive("ConnectionLost")) {
    GameObject* holder = GameObject::Create("ConnectionLost");
    holder->rect().SetCentered({0, 0}, World::kCanvasSize);
    auto* lost = holder->AddComponent<ConnectionLostController>();
    GameObject* window = ui::Fill(holder, "canvas");
    window->AddComponent<Image>("", Color{0, 0, 0, 0.7f});
    ui::Picture(window, "Window", {{0, 0}, {440, 320}}, "window");
    ui::Label(window, "Text", {{0, 80}, {380, 90}}, "No connection to the game service.", 26,
              kDark)
        ->bestFit = true;
    Button* quit =
        ui::MakeButton(window, "QuitButton", {{0, -100}, {220, 60}}, "button_red", "QUIT", 26);
    OnClick(quit, Handle<ConnectionLostController>(lost), &ConnectionLostController::closeApp);
    Button* again = ui::MakeButton(window, "TryAgainButton", {{0, -28}, {220, 60}},
                                   "button_green", "TRY AGAIN", 24);
    OnClick(again, Handle<ConnectionLostController>(lost), &ConnectionLostController::hideDialog);
    // Only the inner window is switched off. The holder with the controller stays active, so the
    // controller is still there to show the window later.
    window->SetActive(false);
    lost->canvas = window;
    lost->tryAgainButton = again->gameObject();
  }
  if (!GameObject::FindIncludingInactive("ReconnectWindow")) {
    GameObject* holder = GameObject::Create("ReconnectWindow");
    holder->rect().SetCentered({0, 0}, World::kCanvasSize);
    auto* reconnect = holder->AddComponent<ReconnectWindowController>();
    GameObject* window = ui::Fill(holder, "window");
    window->AddComponent<Image>("", Color{0, 0, 0, 0.7f});
    ui::Label(window, "Text", {{0, 0}, {380, 60}}, "Reconnecting...", 28);
    window->SetActive(false);
    reconnect->window = window;
    // Two components on this holder point at the same window, so either may show or hide it. A
    // change to when one hides it also affects the other.
    holder->AddComponent<RejoinWindow>()->window = window;
  }
}

}  // namespace vn
