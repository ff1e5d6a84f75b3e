/*
 * Builds the table's scene under one canvas and wires its parts together. BuildTable makes the
 * board, then a panel, chat bubble, dice and turn cue for each position, then the windows, and
 * collects the references in a local TableSceneData. The table controller is added near the end
 * and receives that data in one assignment. Callbacks created before it exists hold a handle to
 * its game object and look the controller up when they run. The table kind selects the controller
 * classes and decides whether timers, chance dots, chat and seat rejoining are present.
 */
#include "table/TablePrefab.h"

#include "board/TableBanner.h"
#include "board/TurnCue.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Build.h"
#include "platform/ui/ModalWindow.h"
#include "table/LeaveQuestion.h"
#include "table/MissedTurns.h"
#include "table/Rejoin.h"
#include "table/ReplayTable.h"

namespace vn {
namespace {

// Position 0 is the lower left, then clockwise: 1 upper left, 2 upper right, 3 lower right. The
// `left` and `top` tests in the functions below rely on this order and must change with it.
constexpr Vec2 kPanelCentres[kPositions] = {{-140, -372}, {-140, 372}, {140, 372}, {140, -372}};
constexpr float kAvatarSize = 92;
const Color kPlate = Color::FromRgb(40, 24, 70, 220);
constexpr float kSpotlightSize = 128;
constexpr const char* kPassAndPlayScene = "OfflineGameScene";

// What BuildTable still needs from a finished panel. Outside online tables `timer` stays null and
// `chances` stays empty.
struct PanelParts {
  PlayerAvatarController* panel;
  Button* tap;
  UpdatePlayerTimer* timer;
  std::vector<Handle<Image>> chances;
  Image* spotlight;
};

// The bubble sits beside the avatar, towards the board, its tail pointing at the avatar.
ChatBubbleParts BuildPanelBubble(GameObject* panelRoot, int q) {
  const bool left = q == 0 || q == 1;
  const bool top = q == 1 || q == 2;
  // Offsets point inwards from the panel's centre: position 0 gets {40, 118}, above and to the
  // right, and position 2 gets {-40, -110}, below and to the left.
  const Vec2 at{left ? 40.f : -40.f, top ? -110.f : 118.f};
  return BuildChatBubble(panelRoot, at, !left);
}

// Builds the panel of position `q`. The avatar sits 55 units towards the outer edge, which leaves
// the inner side to the dice that BuildTable places there. References the panel component uses are
// stored in it, and the rest go back in PanelParts.
PanelParts BuildPanel(GameObject* canvas, int q, TableKind kind) {
  const Vec2 centre = kPanelCentres[q];
  const bool left = q == 0 || q == 1;
  const bool top = q == 1 || q == 2;
  const float avatarX = left ? -55.f : 55.f;
  GameObject* root = ui::Node(canvas, "Player" + std::to_string(q), {centre, {250, 150}});
  auto* panel = root->AddComponent<PlayerAvatarController>();
  root->AddComponent<AudioSource>();
  // The turn spotlight: a warm disc behind the avatar of the seat in turn.
  Image* spot = ui::Picture(root, "Spotlight", {{avatarX, 0}, {kSpotlightSize, kSpotlightSize}},
                            "turn_spotlight");
  // The disc is wider than the avatar, 128 against 92, so it is kept out of pointer hits and
  // cannot take taps meant for what lies around it.
  spot->raycastTarget = false;
  // Starts hidden; the TurnCue that BuildTable adds decides when it shows.
  spot->gameObject()->SetActive(false);
  GameObject* main =
      ui::Node(root, "MainObject", {{avatarX, 0}, {kAvatarSize + 16, kAvatarSize + 16}});
  PanelParts parts{panel, nullptr, nullptr, {}, spot};
  if (kind == TableKind::Online) {
    ui::Picture(main, "TimerBack", {{0, 0}, {kAvatarSize + 16, kAvatarSize + 16}},
                "timer_ring_back")
        ->raycastTarget = false;
    Image* ring = ui::Picture(main, "Timer", {{0, 0}, {kAvatarSize + 16, kAvatarSize + 16}},
                              "timer_ring", Color::FromRgb(120, 230, 120));
    ring->raycastTarget = false;
    ring->fillMethod = Image::FillMethod::Radial360;
    auto* timer = ring->gameObject()->AddComponent<UpdatePlayerTimer>();
    auto* warning = ring->gameObject()->AddComponent<AudioSource>("timer_warning");
    timer->warningSource = warning;
    // Position 0 is the local player's panel, so only its timer is marked as the player's own.
    timer->myTimer = q == 0;
    // The ring is hidden until a turn needs it. The panel keeps the ring's object in `Timer`, so
    // the whole ring can be switched on and off through it.
    ring->gameObject()->SetActive(false);
    parts.timer = timer;
    panel->Timer = ring->gameObject();
  }
  Image* avatar =
      ui::Picture(main, "Avatar", {{0, 0}, {kAvatarSize - 8, kAvatarSize - 8}}, "avatar0");
  ui::Picture(main, "Frame", {{0, 0}, {kAvatarSize, kAvatarSize}}, "avatar_frame")->raycastTarget =
      false;
  parts.tap = main->AddComponent<Button>();
  GameObject* crown = ui::Picture(main, "Crown", {{0, 52}, {46, 36}}, "crown")->gameObject();
  crown->SetActive(false);
  Image* badge = ui::Picture(main, "Position", {{left ? 40.f : -40.f, -34}, {34, 40}}, "place1");
  badge->gameObject()->SetActive(false);
  GameObject* leftRoom =
      ui::Picture(main, "LeftRoom", {{0, 0}, {40, 40}}, "left_room")->gameObject();
  leftRoom->SetActive(false);
  // The plate goes on the panel's outer side and the chance dots on the side facing the board: for
  // position 1 the plate is at y 66 and the dots are at y -52.
  const float plateY = top ? 66.f : -66.f;
  ui::Picture(root, "NamePlate", {{avatarX, plateY}, {140, 30}}, "", kPlate)->cornerRadius = 12;
  Text* name = ui::Label(root, "Name", {{avatarX, plateY}, {132, 28}}, "", 18);
  name->bold = true;
  name->bestFit = true;
  if (kind == TableKind::Online) {
    for (int i = 0; i < kMaxChances; ++i) {
      // Dots start 32 units left of the avatar's centre and step by 16: -87, -71, -55 and so on
      // for a left panel. That offset centres a row of five, so a different kMaxChances needs a
      // different start.
      Image* dot = ui::Picture(root, "Chance" + std::to_string(i),
                               {{avatarX - 32 + 16.f * i, top ? -52.f : 52.f}, {12, 12}},
                               "chance_marker", Color::FromRgb(200, 200, 200));
      dot->raycastTarget = false;
      parts.chances.push_back(dot);
    }
  }
  panel->Name = name;
  panel->Avatar = avatar;
  panel->MainObject = main;
  panel->Crown = crown;
  panel->Position = badge;
  panel->leftRoomObject = leftRoom;
  return parts;
}

// Answers null when the GUI object is gone or has no controller yet, so every callback tests the
// result before using it.
GameGUIController* TableOf(const Handle<GameObject>& gui) {
  GameObject* g = gui.get();
  return g ? g->GetComponent<GameGUIController>() : nullptr;
}

}  // namespace

GameGUIController* BuildTable(GameObject* canvas, TableKind kind) {
  ui::Picture(canvas, "Background", {{0, 0}, {540, 960}}, "table_background")->raycastTarget =
      false;
  // The table's component is added last: its set-up runs when the scene starts, after every
  // pawn and dice has started.
  GameObject* gui = GameObject::Create("GameGUI", canvas);
  gui->AddComponent<AudioSource>();
  GameObject* specific = GameObject::Create("GameSpecific", canvas);
  // A replay shares the online rules controller. What sets it apart is its own table controller,
  // chosen at the end, and dice that take no taps.
  LudoGameController* ludo = kind == TableKind::Offline
                                 ? specific->AddComponent<OfflineLudoGameController>()
                                 : specific->AddComponent<LudoGameController>();
  std::vector<UpdatePlayerTimer*> timers;
  // Stands in for the controller's scene fields until the controller exists. It is copied across
  // once near the end, so a field set here after that copy would never reach the controller.
  TableSceneData table;

  BoardObjects board = BuildBoard(canvas, {0, 0}, kind);
  table.boardObjects = board;
  table.ludoBoard = board.boardImage;
  for (int c = 0; c < rules::kCellCount; ++c) ludo->cells[c] = board.cells[c];
  for (int q = 0; q < kPositions; ++q) {
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) ludo->pawnsByPosition[q][i] = board.pawns[q][i];
    table.HomeLockObjects[q] = board.homeLocks[q];
  }

  for (int q = 0; q < kPositions; ++q) {
    PanelParts parts = BuildPanel(canvas, q, kind);
    table.chatBubbles[q] = BuildPanelBubble(parts.panel->gameObject(), q);
    // The timers need the controller, which does not exist yet, so they are remembered here and
    // linked at the end. PlayersTimers is null for tables without timers.
    if (parts.timer) timers.push_back(parts.timer);
    table.Players[q] = parts.panel;
    table.PlayersAvatarsButton[q] = parts.tap;
    table.PlayersTimers[q] = parts.timer;
    table.playersChances[q] = parts.chances;
    const bool left = q == 0 || q == 1;
    // The dice sit 70 units from the panel's centre towards the middle of the board: x is -70 for
    // the left panels and 70 for the right ones.
    const Vec2 at = kPanelCentres[q] + Vec2{left ? 70.f : -70.f, 0};
    GameDiceController* dice = BuildDice(canvas, "Dice" + std::to_string(q), at);
    // The arrows of the top dice point up from below them, clear of the prize box.
    if (GameObject* arrow = dice->arrowObject.get(); arrow && (q == 1 || q == 2)) {
      arrow->rect().anchoredPosition.y = -arrow->rect().anchoredPosition.y;
      arrow->rect().rotation = 180;
    }
    dice->LudoController = ludo;
    // Dice number their players from 1, while positions count from 0.
    dice->player = q + 1;
    // A replay's dice take no taps: every roll comes from the record or a bot.
    dice->isMyDice = kind == TableKind::Offline || (kind == TableKind::Online && q == 0);
    ludo->dice[q] = dice;
    // The spotlight follows the dice's turn shadow: lit while it is this seat's turn.
    auto* cue = parts.panel->gameObject()->AddComponent<TurnCue>();
    cue->watch = TurnCue::Watch::ShownWhileInactive;
    cue->watched = dice->notInteractable;
    // The cue lives on the panel's root and not on the spotlight, so it is not switched off
    // together with the object it controls.
    cue->target = parts.spotlight->gameObject();
    cue->glow = parts.spotlight;
    cue->scaleAmplitude = 0.08f;
    table.PlayersDices[q] = dice;
    table.diceBackgrounds[q] = dice->gameObject()->Child("Background")->GetComponent<Image>();
  }
  // The local player's avatar opens the player information window too.
  table.PlayersAvatarsButton[0]->onClick.AddListener([g = Handle<GameObject>(gui)] {
    GameGUIController* t = TableOf(g);
    // The range check makes a tap do nothing while there is no seat for myIndex; with an empty
    // table, 0 < 0 already fails.
    if (t && t->myIndex < t->seatCount()) t->ButtonClick(t->seatAt(t->myIndex).id);
  });

  GameObject* prizes = ui::Node(canvas, "Prizes", {{0, 440}, {180, 70}});
  GameObject* first = ui::Node(prizes, "FirstPrize", {{-45, 0}, {86, 60}});
  ui::Picture(first, "Back", {{0, 0}, {86, 60}}, "", kPlate)->cornerRadius = 14;
  ui::Picture(first, "Coin", {{0, 12}, {26, 26}}, "coin");
  table.firstPrizeText = ui::Label(first, "Amount", {{0, -14}, {80, 24}}, "0", 18);
  GameObject* second = ui::Node(prizes, "SecondPrize", {{45, 0}, {86, 60}});
  ui::Picture(second, "Back", {{0, 0}, {86, 60}}, "", kPlate)->cornerRadius = 14;
  ui::Picture(second, "Coin", {{0, 12}, {26, 26}}, "coin");
  table.secondPrizeText = ui::Label(second, "Amount", {{0, -14}, {80, 24}}, "0", 18);
  table.firstPrizeObject = first;
  table.SecondPrizeObject = second;

  // Leaving a match that still runs asks first; after the player finished, and from a replay,
  // it leaves at once.
  Button* leave = ui::MakeButton(canvas, "LeaveButton", {{0, -436}, {64, 64}}, "close_button");
  // Shared by the leave button and the back button, so both follow the same rules. The order of
  // the tests matters: an open finish window or a replay leaves with true, a finished player whose
  // match goes on leaves with false, and only a player still in the match gets the question.
  // Without a LeaveQuestion in the scene that last case does nothing.
  auto askToLeave = [g = Handle<GameObject>(gui), kind] {
    GameGUIController* t = TableOf(g);
    if (!t) return;
    if (t->FinishWindowActive || kind == TableKind::Replay) {
      t->LeaveGame(true);
    } else if (t->iFinished()) {
      t->LeaveGame(false);
    } else if (LeaveQuestion* q = LeaveQuestion::Find()) {
      // The match is read at the moment of the tap, so the question names the stake data that
      // holds then, not what was known when the scene was built.
      const GameManager& m = t->Match();
      q->Open(LeaveQuestionText(kind, m.playWith, m.payoutCoins));
    }
  };
  leave->onClick.AddListener(askToLeave);
  canvas->AddComponent<BackButton>()->onBack.AddListener(askToLeave);
  GameObject* tipButton =
      ui::MakeButton(canvas, "TIPButton", {{0, -366}, {64, 44}}, "button_orange", "TIP", 18)
          ->gameObject();
  tipButton->GetComponent<Button>()->onClick.AddListener([g = Handle<GameObject>(gui)] {
    if (GameGUIController* t = TableOf(g)) t->TIPButton();
  });
  // Both the button and its message start hidden, and their objects are handed to the controller,
  // which can show them later.
  tipButton->SetActive(false);
  table.TIPButtonObject = tipButton;
  GameObject* tip = ui::Label(canvas, "TIP", {{0, 300}, {420, 40}},
                              "You have finished: watch the others play on", 20)
                        ->gameObject();
  tip->SetActive(false);
  table.TIPObject = tip;

  PlayerInfoController* info = BuildPlayerInfoWindow(canvas, [g = Handle<GameObject>(gui)] {
    if (GameGUIController* t = TableOf(g)) t->AddFriendButtonClick();
  });
  table.PlayerInfoWindow = info;
  if (GameObject* w = info->window.get()) {
    auto* modal = w->AddComponent<ModalWindow>();
    modal->panel = w->Child("Panel");
    // Closing the modal goes through the controller's own Hide, so the window has one way of
    // closing. The handle turns the call into nothing if the controller is already gone.
    modal->onClose = [c = Handle<PlayerInfoController>(info)] {
      if (c) c->Hide();
    };
  }
  std::function<void()> playAgain;
  // For the other kinds the function stays empty, which tells the finish window there is no scene
  // to start again.
  if (kind == TableKind::Offline) playAgain = [] { SceneManager::LoadScene(kPassAndPlayScene); };
  GameFinishWindowController* finish = BuildGameFinishWindow(
      canvas,
      [g = Handle<GameObject>(gui)] {
        if (GameGUIController* t = TableOf(g)) t->LeaveGame(true);
      },
      std::move(playAgain));
  finish->passAndPlay = kind == TableKind::Offline;
  table.GameFinishWindow = finish;
  // Online tables carry the chat: phrases and emoji to the other seats.
  ChatWindowController* chat =
      kind == TableKind::Online ? BuildChatWindow(canvas, table.chatBubbles[0]) : nullptr;
  BuildTableBanner(canvas, {0, 0});
  table.invitiationDialog = BuildFriendRequestDialog(canvas);
  // Built after the leave button without harm, because askToLeave searches for the question only
  // when it runs. Confirming it leaves with false, as for a player who has finished.
  BuildLeaveQuestion(canvas, [g = Handle<GameObject>(gui)] {
    if (GameGUIController* t = TableOf(g)) t->LeaveGame(false);
  });

  // Anything that is neither offline nor a replay gets the plain controller, the online one.
  GameGUIController* controller =
      kind == TableKind::Offline  ? gui->AddComponent<OfflineGameGUIController>()
      : kind == TableKind::Replay ? gui->AddComponent<ReplayGameGUIController>()
                                  : gui->AddComponent<GameGUIController>();
  // The cast limits the assignment to the TableSceneData part of the controller, so its other
  // fields keep the values they were constructed with.
  static_cast<TableSceneData&>(*controller) = table;
  controller->ludo = ludo;
  // The two controllers refer to each other, and both links have to be in place before the scene
  // starts and their set-up runs.
  ludo->GameGui = controller;
  // Only online tables have a chat window; for the others the pointer is null.
  if (chat) chat->table = controller;
  for (UpdatePlayerTimer* t : timers) t->GUIController = controller;
  if (kind == TableKind::Online) gui->AddComponent<RejoinSeats>()->table = controller;
  return controller;
}

}  // namespace vn
