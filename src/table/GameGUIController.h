#pragma once
// The match table: seats the players around the board with their colours and objects, runs
// the turn cycle (local player, bots, remote players), counts missed turns, ranks the seats
// as they finish, settles the local player's stake and prizes and shows the results.
// `OfflineGameGUIController` is the pass-and-play twin: one device, no stake, no events.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/BoardPrefab.h"
#include "board/BoardTable.h"
#include "board/LudoGameController.h"
#include "board/UpdatePlayerTimer.h"
#include "foundation/GameManager.h"
#include "menus/GameFinishWindowController.h"
#include "menus/PlayerInfoController.h"
#include "platform/ui/Button.h"
#include "table/MatchServices.h"
#include "table/PlayerAvatarController.h"
#include "table/Prizes.h"
#include "platform/services/realtime/RealtimeEvents.h"

namespace vn {

enum class EnumPhoton : std::uint8_t {
  BeginPrivateGame = 171,
  NextPlayerTurn = 172,
  StartWithBots = 173,
  StartGame = 174,
  SendChatMessage = 175,
  SendChatEmojiMessage = 176,
  AddFriend = 177,
  FinishedGame = 178,
  ReadyToPlay = 179,
};

inline constexpr int kPositions = 4;
// Avatar pictures "avatar0" to "avatar19".
inline constexpr int kAvatarPictures = 20;
inline constexpr int kMaxChances = 5;
inline constexpr size_t kMaxEventTextChars = 256;
// How often a turn hand-back that arrived before the mirrored move landed looks again.
inline constexpr float kLandingRecheckSeconds = 0.05f;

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
};

class GameGUIController : public Component, public BoardTable, public TableSceneData {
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
  int ActivePlayersInRoom = 0;
  int currentPlayerIndex = 0;
  bool AllPlayersReady = false;
  bool isChancesDeducted_ = false;
  std::string CurrentPlayerID;
  std::vector<int> playersFinished;  // seat indices, first place first
  bool iFinished = false;
  bool FinishWindowActive = false;
  std::int64_t firstPlacePrize = 0;
  std::int64_t secondPlacePrize = 0;
  bool frozenEnd = false;

  void Start() override;
  void OnDestroy() override;

  // --- BoardTable ---
  int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
  int MyPlayerIndex() const override { return myIndex; }
  bool IsBotSeat(int seat) const override;
  int SeatOfActor(int actorNumber) const override;
  void SendFinishTurn() override;
  void FinishedGame() override;
  void PauseTimers() override;
  void restartTimer() override;
  void deductChances() override;
  bool isChancesDeducted() const override { return isChancesDeducted_; }
  void PlayMyTurnSound() override { PlaySound(myTurnSource); }
  void HideHomeLock(int seat) override;
  GameManager& Match() const override {
    return matchState ? *matchState : GameManager::Instance();
  }

  // --- turn cycle ---
  virtual void SetTurn();
  void SetMyTurn();
  void SetOpponentTurn();
  void BotTurn();
  void BotDelay();
  void setCurrentPlayerIndex(int current);
  void StartTimer();
  void StopTimers();
  void ButtonClick(const std::string& id);
  void TIPButton();

  // --- match end ---
  void SetFinishGame(const std::string& id, bool me);
  int GetPlayerPosition(const std::string& id) const;
  virtual void CheckPlayersIfShouldFinishGame();
  bool CheckIfOtherPlayerIsBot();
  void AddBotToListOfWinners();
  virtual void StopAndFinishGame();
  void ShowGameFinishWindow();
  void setPlayerDisconnected(int i);
  void OnPlayerLeftRoom(const std::string& playerName);
  virtual void LeaveGame(bool finishWindow);

  // --- match events ---
  void OnEvent(std::uint8_t code, const EventContent& content, int sender);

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
  // After a turn passes: a board on which no pawn can ever move again ends the match.
  bool EndIfBoardFrozen();
  void RankSeat(int seat);
  void PlaySound(const std::string& name);
  virtual void SetUp();
  // The stake and the match count of the local profile, written at set-up.
  void ChargeStake();
  virtual void Settle(int place);
  virtual void OnSeatFinished(int seat, bool me);
  virtual void AfterRanking(int /*place*/) {}
  virtual bool isPassAndPlay() const { return false; }
  Routine waitForPlayersToStart();
  void getPrizeListData();
  void RaiseEvent(EnumPhoton code, EventContent content);

  int subscription_ = 0;
  int previousPlayerIndex_ = 0;
  std::set<int> countedReady_;
};

class OfflineGameGUIController : public GameGUIController {
 public:
  void SetTurn() override;
  void SendFinishTurn() override;
  void PauseTimers() override {}
  void restartTimer() override {}
  void deductChances() override {}
  void CheckPlayersIfShouldFinishGame() override;
  void StopAndFinishGame() override;
  void LeaveGame(bool finishWindow) override;

 protected:
  void SetUp() override;
  // Pass-and-play seats share one profile; each gets its own picture so the players can
  // tell their panels apart: the local avatar for seat 0, then the next pictures in order.
  Sprite SeatAvatar(int seat) const;
  void Settle(int) override {}
  void OnSeatFinished(int seat, bool me) override;
  void AfterRanking(int place) override;
  bool isPassAndPlay() const override { return true; }
};

}  // namespace vn
