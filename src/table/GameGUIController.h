#pragma once
// The match table: seats the players around the board with their colours and objects, hands
// each turn to the local player, a bot or a remote player as the board's match decides,
// counts missed turns, shows the places the match gives, settles the local player's stake and
// prizes and shows the results. `OfflineGameGUIController` is the pass-and-play table: the
// same table under `kPassAndPlayTable`, seated with the device's players.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "accounts/PhotonChatListener2.h"
#include "board/BoardPrefab.h"
#include "board/BoardTable.h"
#include "board/LudoGameController.h"
#include "board/UpdatePlayerTimer.h"
#include "foundation/GameManager.h"
#include "menus/GameFinishWindowController.h"
#include "menus/PlayerInfoController.h"
#include "platform/services/realtime/RealtimeEvents.h"
#include "platform/ui/Button.h"
#include "table/ChatWindow.h"
#include "table/MatchEvents.h"
#include "table/MatchServices.h"
#include "table/PlayerAvatarController.h"
#include "table/Prizes.h"
#include "table/Settlement.h"

namespace vn {

inline constexpr int kPositions = 4;
// Avatar pictures "avatar0" to "avatar19".
inline constexpr int kAvatarPictures = 20;

// What sets the pass-and-play table apart from the online one, as data: it sends no events,
// charges and pays nothing, runs no turn timers and counts no missed turns, and every seat is
// played on this device.
struct TablePolicy {
  bool online = true;
  friend bool operator==(const TablePolicy&, const TablePolicy&) = default;
};
inline constexpr TablePolicy kOnlineTable{true};
inline constexpr TablePolicy kPassAndPlayTable{false};
// A replay sends, charges and times nothing either; its people's turns come from the record.
inline constexpr TablePolicy kReplayTable{false};

// The table's scene objects and layout values, as the scene layout sets them.
struct TableSceneData {
  std::array<Handle<PlayerAvatarController>, kPositions> Players{};
  std::array<Handle<UpdatePlayerTimer>, kPositions> PlayersTimers{};
  std::array<Handle<Button>, kPositions> PlayersAvatarsButton{};
  std::array<Handle<GameDiceController>, kPositions> PlayersDices{};
  std::array<Handle<GameObject>, kPositions> HomeLockObjects{};
  std::array<Handle<Image>, kPositions> diceBackgrounds{};
  std::array<std::vector<Handle<Image>>, kPositions> playersChances{};
  std::vector<std::int32_t> chances = std::vector<std::int32_t>(kPositions, 0);
  BoardObjects boardObjects;
  Handle<GameObject> ludoBoard;
  Handle<LudoGameController> ludo;
  Color colorRed = Color::FromRgb(192, 7, 13);
  Color colorBlue = Color::FromRgb(50, 189, 255);
  Color colorYellow = Color::FromRgb(254, 210, 27);
  Color colorGreen = Color::FromRgb(3, 164, 74);
  bool SecondPlayerOnDiagonal = true;
  std::string myTurnSource = "my_turn";
  std::string oppoTurnSource = "opponent_turn";
  std::string WinSound = "pawn_home";
  Handle<GameObject> firstPrizeObject, SecondPrizeObject;
  Handle<Text> firstPrizeText, secondPrizeText;
  Handle<GameObject> TIPButtonObject, TIPObject;
  Handle<GameFinishWindowController> GameFinishWindow;
  Handle<PlayerInfoController> PlayerInfoWindow;
  Handle<PhotonChatListener2> invitiationDialog;
  // The speech bubble beside each position's avatar.
  std::array<ChatBubbleParts, kPositions> chatBubbles{};
};

class GameGUIController : public BoardTable, public TableSceneData {
 public:
  // Outside the scene: the match state (set-up, seats, profile; the process-wide one unless
  // a test gives each "device" its own), the room and the wallet (both absent offline).
  GameManager* matchState = nullptr;
  RealtimeEvents* realtime = nullptr;
  // Keeps the room behind `realtime` alive while this controller is (an in-process room).
  std::shared_ptr<const void> realtimeOwner;
  MatchWallet* wallet = nullptr;
  // Where the leave control goes.
  std::string menuScene = "MenuScene";

  // --- run-time state ---
  int requiredToStart = 0;
  std::vector<std::string> PlayersIDs;
  // The seats in turn order: the same list object as the match state's.
  std::shared_ptr<PlayerObjectList> playerObjects = std::make_shared<PlayerObjectList>();
  // The display position of each seat.
  std::vector<int> seatPositions;
  int myIndex = 0;
  std::string myId;
  std::vector<Handle<PlayerAvatarController>> ActivePlayers;
  bool AllPlayersReady = false;
  bool isChancesDeducted_ = false;
  std::string CurrentPlayerID;
  bool FinishWindowActive = false;
  std::int64_t firstPlacePrize = 0;
  std::int64_t secondPlacePrize = 0;
  TablePolicy policy = kOnlineTable;

  // Read from the board's match: the seat in turn, the seats still playing, the seats in
  // finishing order (first place first), and whether the local seat has its place.
  int currentPlayerIndex() const;
  int ActivePlayersInRoom() const;
  std::vector<int> playersFinished() const;
  bool iFinished() const;

  void Start() override;
  void OnDestroy() override;

  // --- BoardTable ---
  int MyPlayerIndex() const override { return myIndex; }
  bool IsBotSeat(int seat) const override;
  int SeatOfActor(int actorNumber) const override;
  void SendFinishTurn() override;
  void SeatFinished(int seat, bool mine) override;
  // The seat in turn finished on this device's own turn.
  void FinishedGame();
  void PauseTimers() override;
  void restartTimer() override;
  void deductChances() override;
  bool isChancesDeducted() const override { return isChancesDeducted_; }
  void PlayMyTurnSound() override { PlaySound(myTurnSource); }
  void HideHomeLock(int seat) override;
  GameManager& Match() const override { return matchState ? *matchState : GameManager::Instance(); }
  // The turn hand-back and the finish report wait in the board's queue with its events.
  bool QueuedWithBoardEvents(std::uint8_t code) const override;
  RoomEventOutcome ApplyQueuedEvent(std::uint8_t code, const EventContent& content,
                                    int sender) override;

  // --- turn cycle ---
  virtual void SetTurn();
  void SetMyTurn();
  void SetOpponentTurn();
  void BotTurn();
  void BotDelay();
  // The turn goes from the seat in turn to the next seat still playing, which starts its
  // turn; a board that can no longer change ends the match instead.
  void PassTurn();
  void StartTimer();
  void StopTimers();
  void ButtonClick(const std::string& id);
  // The player information window's add-friend button for the seat last tapped: a bot only
  // gets the confirmation; a person is added to the backend friends and asked by "AddFriend".
  void AddFriendButtonClick();
  void TIPButton();

  // --- match end ---
  int GetPlayerPosition(const std::string& id) const;
  // Shows every place the match gave since the last call (crown, badge, dice hidden), settles
  // the local seat's place once, and opens the finish window when the match is over.
  void ShowPlaces();
  void ShowGameFinishWindow();
  // The seats in the order the results window lists them: the board's places.
  virtual std::vector<int> resultOrder() const { return playersFinished(); }
  // The room's dice as this device checked them at the match end, for the finish window.
  void OnDiceChecked(const RealtimeEvents::DiceCheck& check);
  void setPlayerDisconnected(int i);
  void OnPlayerLeftRoom(const std::string& playerName);
  virtual void LeaveGame(bool finishWindow);

  // --- match events ---
  void OnEvent(std::uint8_t code, const EventContent& content, int sender);
  // Sends the local player's phrase, or emoji index in decimal, to the other devices.
  void SendChat(bool emoji, const std::string& message);
  // Shows a seat's phrase or emoji in its bubble; a text that is none of the game's phrases,
  // an emoji index that names no picture, or a pack the seat's profile does not own shows
  // nothing (false).
  bool ShowSeatChat(int seat, const ChatEvent& chat);

  // The local realtime name (the local player's id in the room).
  std::string LocalPlayerName() const;
  int seatCount() const { return static_cast<int>(playerObjects->size()); }
  PlayerObject& seatAt(int s) const { return *(*playerObjects)[s]; }
  // A seat's scene objects (nullptr for a seat out of range or an object that is gone).
  PlayerAvatarController* panelOf(int seat) const;
  GameDiceController* diceOf(int seat) const;
  UpdatePlayerTimer* timerOf(int seat) const;
  IMiniGame* miniGame() const { return Match().miniGame.get(); }

 protected:
  // Set-up steps shared by both tables.
  void ApplyColours(int r);
  void SeatPlayers(const std::vector<std::string>& ids, const std::vector<std::string>& names,
                   const std::vector<std::string>& avatars);
  void LayOutPanels(int n);
  void SeatAroundBoard();
  void ShowPrizes();
  void ApplyMode();
  void PlaySound(const std::string& name);
  virtual void SetUp();
  // The stake and the match count of the local profile, written at set-up.
  void ChargeStake();
  void Settle(int place);
  void Apply(const Settlement& settlement);
  Routine waitForPlayersToStart();
  void getPrizeListData();
  void RaiseEvent(EnumPhoton code, EventContent content);
  void OnMatchEvent(const MatchEvent& event, std::uint8_t code, const EventContent& content,
                    int sender);
  rules::Match* match() const;

  int subscription_ = 0;
  int previousPlayerIndex_ = 0;
  int placesShown_ = 0;
  bool settled_ = false;
  std::optional<RealtimeEvents::DiceCheck> diceCheck_;
};

class OfflineGameGUIController : public GameGUIController {
 public:
  OfflineGameGUIController() { policy = kPassAndPlayTable; }
  void SetTurn() override;

 protected:
  void SetUp() override;
  // Pass-and-play seats share one profile; each gets its own picture so the players can
  // tell their panels apart: the local avatar for seat 0, then the next pictures in order.
  Sprite SeatAvatar(int seat) const;
};

}  // namespace vn
