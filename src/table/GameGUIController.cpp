#include "table/GameGUIController.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "board/rules/Rules.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/store/Device.h"
#include "table/SeatOrder.h"

namespace vn {
namespace {

bool IsBotId(const std::string& id) { return id.find(kBotIdMark) != std::string::npos; }

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(';', start);
    fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

}  // namespace

// ------------------------------------------------------------------ lifecycle

void GameGUIController::Start() {
  if (realtime && subscription_ == 0) {
    subscription_ = realtime->Subscribe(
        [token = token(), this](std::uint8_t code, const EventContent& content, int sender) {
          if (!token.expired()) OnEvent(code, content, sender);
        });
  }
  SetUp();
}

void GameGUIController::OnDestroy() {
  if (realtime && subscription_ != 0) realtime->Unsubscribe(subscription_);
  subscription_ = 0;
}

std::string GameGUIController::LocalPlayerName() const {
  return realtime ? realtime->LocalPlayerName() : std::string();
}

PlayerAvatarController* GameGUIController::panelOf(int seat) const {
  if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return nullptr;
  return playerObjects[seat].AvatarObject.get();
}

bool GameGUIController::IsBotSeat(int seat) const {
  return seat >= 0 && seat < static_cast<int>(playerObjects.size()) && playerObjects[seat].isBot;
}

int GameGUIController::SeatOfActor(int actorNumber) const {
  if (!realtime) return -1;
  for (size_t s = 0; s < playerObjects.size(); ++s) {
    if (!playerObjects[s].isBot && realtime->ActorOf(playerObjects[s].id) == actorNumber) {
      return static_cast<int>(s);
    }
  }
  return -1;
}

void GameGUIController::PlaySound(const std::string& name) {
  if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(name);
}

void GameGUIController::RaiseEvent(EnumPhoton code, EventContent content) {
  if (realtime) realtime->RaiseEvent(static_cast<std::uint8_t>(code), std::move(content));
}

// ------------------------------------------------------------------ set-up

void GameGUIController::ApplyColours(int r) {
  const std::array<std::array<Color, kPositions>, kPositions> colours{{
      {colorYellow, colorGreen, colorRed, colorBlue},
      {colorBlue, colorYellow, colorGreen, colorRed},
      {colorRed, colorBlue, colorYellow, colorGreen},
      {colorGreen, colorRed, colorBlue, colorYellow},
  }};
  for (int q = 0; q < kPositions; ++q) {
    if (Image* bg = diceBackgrounds[q].get()) bg->color = colours[r][q];
    if (boardObjects.root) TintPawns(boardObjects, q, colours[r][q]);
  }
  if (GameObject* b = ludoBoard.get()) b->rect().rotation = -90.0f * static_cast<float>(r);
}

void GameGUIController::SeatPlayers(const std::vector<std::string>& ids,
                                    const std::vector<std::string>& names,
                                    const std::vector<std::string>& avatars) {
  PlayersIDs = ids;
  std::vector<SeatRecord> seats;
  for (size_t k = 0; k < ids.size(); ++k) {
    SeatRecord seat;
    seat.id = ids[k];
    seat.name = k < names.size() ? names[k] : std::string();
    seat.avatar = k < avatars.size() ? avatars[k] : std::string();
    seat.isBot = IsBotId(seat.id);
    seats.push_back(std::move(seat));
  }
  playerObjects.clear();
  for (int k : SeatOrder(ids)) {
    Debug::Log("Sorted id: " + seats[k].id);
    playerObjects.push_back(seats[k]);
  }
  ActivePlayersInRoom = static_cast<int>(playerObjects.size());
}

void GameGUIController::LayOutPanels(int n) {
  ActivePlayers.clear();
  auto hidePosition = [&](int q) {
    if (PlayerAvatarController* p = Players[q].get()) p->gameObject()->SetActive(false);
    if (GameDiceController* d = PlayersDices[q].get()) d->gameObject()->SetActive(false);
    if (boardObjects.root) {
      for (LudoPawnController* pawn : boardObjects.pawns[q]) pawn->gameObject()->SetActive(false);
    }
  };
  if (n == 2) {
    const int a = SecondPlayerOnDiagonal ? 1 : 2;
    const int b = SecondPlayerOnDiagonal ? 3 : 3;
    hidePosition(a);
    hidePosition(b);
    ActivePlayers = {Players[0], Players[SecondPlayerOnDiagonal ? 2 : 1]};
  } else {
    for (int q = 0; q < kPositions; ++q) ActivePlayers.push_back(Players[q]);
  }
}

void GameGUIController::SeatAroundBoard() {
  const int n = static_cast<int>(playerObjects.size());
  std::vector<int> positions(n, 0);
  int s = myIndex;
  int p = 0;
  do {
    const int q = (n == 2 && SecondPlayerOnDiagonal && p == 1) ? 2 : p;
    SeatRecord& seat = playerObjects[s];
    seat.position = q;
    positions[s] = q;
    seat.timer = PlayersTimers[q];
    seat.dice = PlayersDices[q];
    seat.homeLockObjects = HomeLockObjects[q];
    if (p > 0) {
      if (Button* tap = PlayersAvatarsButton[q].get()) {
        tap->onClick.RemoveAllListeners();
        tap->onClick.AddListener([this, id = seat.id, token = token()] {
          if (!token.expired()) ButtonClick(id);
        });
      }
    }
    if (p < static_cast<int>(ActivePlayers.size())) seat.AvatarObject = ActivePlayers[p];
    if (PlayerAvatarController* panel = seat.AvatarObject.get()) {
      if (Text* t = panel->Name.get()) t->text = seat.name;
      if (Image* img = panel->Avatar.get(); img && !seat.avatar.empty()) img->sprite = seat.avatar;
    }
    ++p;
    s = (s + 1) % n;
  } while (s != myIndex);
  if (LudoGameController* lc = ludo.get()) {
    lc->SetUpBoard(setup.mode, positions);
    lc->SetBotScript(setup.botScript);
  }
}

void GameGUIController::ShowPrizes() {
  if (Text* t = firstPrizeText.get()) t->text = std::to_string(firstPlacePrize);
  if (Text* t = secondPrizeText.get()) t->text = std::to_string(secondPlacePrize);
  if (GameObject* second = SecondPrizeObject.get()) {
    second->SetActive(secondPlacePrize != 0);
    if (secondPlacePrize == 0) {
      if (GameObject* first = firstPrizeObject.get()) {
        first->rect().anchoredPosition = second->rect().anchoredPosition;
      }
    }
  }
}

void GameGUIController::ApplyMode() {
  if (!rules::needToKillOpponentToEnterHome(setup.mode)) return;
  for (SeatRecord& seat : playerObjects) {
    if (GameObject* lock = seat.homeLockObjects.get()) lock->SetActive(true);
  }
}

void GameGUIController::HideHomeLock(int seat) {
  if (seat < 0 || seat >= static_cast<int>(playerObjects.size())) return;
  if (GameObject* lock = playerObjects[seat].homeLockObjects.get()) lock->SetActive(false);
}

void GameGUIController::SetUp() {
  requiredToStart = setup.type == TableType::Private ? 2 : setup.requiredPlayers;
  RaiseEvent(EnumPhoton::ReadyToPlay, std::int32_t{0});
  ApplyColours(Random::Range(0, 4));
  myId = setup.myId;
  if (profile) {
    std::map<std::string, std::string> updates;
    const std::string stake = std::to_string(setup.payoutCoins);
    if (setup.playWith == PlayWith::Coin) {
      if (wallet) wallet->DeductBalance(myId, stake);
      updates["Coins"] = std::to_string(profile->GetInt("Coins") - setup.payoutCoins);
    } else {
      updates["Cash"] = std::to_string(profile->GetInt("Cash") - setup.payoutCoins);
    }
    updates["GamesPlayed"] = std::to_string(profile->GetInt("GamesPlayed") + 1);
    profile->UpdateUserData(updates);
  }
  currentPlayerIndex = 0;
  std::vector<std::string> ids{myId};
  std::vector<std::string> names{setup.nameMy};
  std::vector<std::string> avatars{setup.avatarMy};
  for (int k = 0; k < kOpponentSlots; ++k) {
    names.push_back(setup.opponentsNames[k]);
    avatars.push_back(setup.opponentsAvatars[k]);
    if (!setup.opponentsIDs[k].empty()) ids.push_back(setup.opponentsIDs[k]);
  }
  SeatPlayers(ids, names, avatars);
  const int n = static_cast<int>(playerObjects.size());
  LayOutPanels(n);
  myIndex = 0;
  for (int s = 0; s < n; ++s) {
    if (playerObjects[s].id == myId) myIndex = s;
  }
  SeatAroundBoard();
  currentPlayerIndex = std::clamp(setup.firstPlayerInGame, 0, n - 1);
  const Prizes defaults = DefaultPrizes(setup.payoutCoins, ActivePlayersInRoom);
  firstPlacePrize = defaults.first;
  secondPlacePrize = defaults.second;
  ShowPrizes();
  getPrizeListData();
  ApplyMode();
  const std::vector<std::string> present = realtime ? realtime->PlayerNames() : std::vector<std::string>{};
  for (int s = 0; s < n; ++s) {
    if (playerObjects[s].isBot) {
      ++readyPlayersCount;
    } else if (std::find(present.begin(), present.end(), playerObjects[s].id) == present.end()) {
      ++readyPlayersCount;
      Debug::Log("Ready players: " + std::to_string(readyPlayersCount));
      setPlayerDisconnected(s);
    }
  }
  CheckPlayersIfShouldFinishGame();
  StartRoutine(waitForPlayersToStart());
}

Routine GameGUIController::waitForPlayersToStart() {
  while (true) {
    Debug::Log("Waiting for players " + std::to_string(readyPlayersCount) + " - " +
               std::to_string(requiredToStart));
    co_await wait(0.1f);
    if (readyPlayersCount >= requiredToStart) {
      AllPlayersReady = true;
      if (!FinishWindowActive) SetTurn();
      co_return;
    }
  }
}

void GameGUIController::getPrizeListData() {
  if (!wallet) return;
  Debug::Log("Request: WinnerPercentage");
  wallet->WinnerPercentage([this, token = token()](std::optional<MatchWallet::PrizeRows> rows) {
    if (token.expired() || !rows) return;
    WinnerPercentages w;
    for (const wallet::PrizeRow& row : *rows) {
      Debug::Log("Players : " + std::to_string(row.player));
      if (row.player == 2) {
        w.winner1Two = row.winner1Percentage;
      } else {
        w.winner1Four = row.winner1Percentage;
        w.winner2Four = row.winner2Percentage;
      }
    }
    const Prizes p = PrizesFromPercentages(setup.payoutCoins, ActivePlayersInRoom, w, secondPlacePrize);
    firstPlacePrize = p.first;
    secondPlacePrize = p.second;
    ShowPrizes();
  });
}

// ------------------------------------------------------------------ turn cycle

void GameGUIController::SetTurn() {
  isChancesDeducted_ = false;
  Debug::Log("SET TURN CALLED");
  for (SeatRecord& seat : playerObjects) {
    if (GameDiceController* d = seat.dice.get()) d->EnableDiceShadow();
  }
  SeatRecord& current = playerObjects[currentPlayerIndex];
  if (GameDiceController* d = current.dice.get()) d->DisableDiceShadow();
  const bool twoSeats = playerObjects.size() == 2;
  auto showDice = [&](int shown, int hidden) {
    if (!twoSeats) return;
    if (GameDiceController* d = PlayersDices[shown].get()) d->gameObject()->SetActive(true);
    if (GameDiceController* d = PlayersDices[hidden].get()) d->gameObject()->SetActive(false);
  };
  if (current.id == myId) {
    showDice(0, 2);
    SetMyTurn();
  } else if (current.isBot) {
    showDice(2, 0);
    BotTurn();
  } else {
    showDice(2, 0);
    SetOpponentTurn();
  }
}

void GameGUIController::SetMyTurn() {
  if (LudoGameController* lc = ludo.get()) lc->setMyTurn();
  StartTimer();
}

void GameGUIController::SetOpponentTurn() {
  Debug::Log("Opponent turn");
  PlaySound(oppoTurnSource);
  StartTimer();
}

void GameGUIController::BotTurn() {
  PlaySound(oppoTurnSource);
  Debug::Log("Bot Turn");
  StartTimer();
  if (LudoGameController* lc = ludo.get()) lc->BotTurn(true);
}

void GameGUIController::BotDelay() {
  if (FinishWindowActive) return;
  setCurrentPlayerIndex(currentPlayerIndex);
  if (EndIfBoardFrozen()) return;
  SetTurn();
}

void GameGUIController::StartTimer() {
  for (size_t s = 0; s < playerObjects.size(); ++s) {
    if (UpdatePlayerTimer* t = playerObjects[s].timer.get()) {
      t->gameObject()->SetActive(static_cast<int>(s) == currentPlayerIndex);
    }
  }
}

void GameGUIController::StopTimers() {
  for (SeatRecord& seat : playerObjects) {
    if (UpdatePlayerTimer* t = seat.timer.get()) t->gameObject()->SetActive(false);
  }
}

void GameGUIController::PauseTimers() {
  if (UpdatePlayerTimer* t = playerObjects[currentPlayerIndex].timer.get()) t->Pause();
}

void GameGUIController::restartTimer() {
  if (UpdatePlayerTimer* t = playerObjects[currentPlayerIndex].timer.get()) t->restartTimer();
}

void GameGUIController::SendFinishTurn() {
  if (FinishWindowActive || ActivePlayersInRoom < 2) return;
  if (playerObjects[currentPlayerIndex].isBot) {
    BotDelay();
    return;
  }
  RaiseEvent(EnumPhoton::NextPlayerTurn, std::int32_t{myIndex});
  Debug::Log("PLAYER BEFORE: " + std::to_string(currentPlayerIndex));
  setCurrentPlayerIndex(myIndex);
  Debug::Log("PLAYER AFTER: " + std::to_string(currentPlayerIndex) +
             " isbot: " + (playerObjects[currentPlayerIndex].isBot ? "True" : "False"));
  if (EndIfBoardFrozen()) return;
  SetTurn();
  if (LudoGameController* lc = ludo.get()) lc->setOpponentTurn();
}

void GameGUIController::setCurrentPlayerIndex(int current) {
  const int n = static_cast<int>(playerObjects.size());
  int k = current + 1;
  // Bounded: with no active seat left the turn stays where it is.
  for (int tries = 0; tries < n; ++tries, ++k) {
    const int candidate = k % n;
    PlayerAvatarController* panel = panelOf(candidate);
    if (panel && panel->Active) {
      currentPlayerIndex = candidate;
      return;
    }
  }
}

void GameGUIController::deductChances() {
  isChancesDeducted_ = true;
  if (FinishWindowActive || ActivePlayersInRoom <= 1) return;
  Debug::Log("Real Current Player *****: " + std::to_string(currentPlayerIndex));
  // Every seat counts its own missed turns, two-seat tables included.
  const int c = currentPlayerIndex;
  if (static_cast<int>(chances.size()) <= c) chances.resize(c + 1, 0);
  Debug::Log("Chances Current Player *****: " + std::to_string(chances[c]));
  if (chances[c] < kMaxChances) {
    const int m = chances[c] + 1;
    Debug::Log("Left chances : ******" + std::to_string(m));
    const int q = playerObjects[c].position;
    for (int i = 0; i < m && i < static_cast<int>(playersChances[q].size()); ++i) {
      if (Image* marker = playersChances[q][i].get()) marker->color = colorRed;
    }
    chances[c] = m;
    return;
  }
  setPlayerDisconnected(currentPlayerIndex);
  if (playerObjects.size() == 2) LeaveGame(true);
}

void GameGUIController::ButtonClick(const std::string& id) {
  int seat = GetPlayerPosition(id);
  if (seat < 0) seat = 0;
  CurrentPlayerID = id;
  PlayerAvatarController* panel = panelOf(seat);
  if (panel && panel->Active) {
    if (PlayerInfoController* info = PlayerInfoWindow.get()) {
      const SeatRecord& s = playerObjects[seat];
      info->ShowPlayerInfo(s.avatar, s.name, s.data);
    }
  }
}

void GameGUIController::TIPButton() {
  if (GameObject* tip = TIPObject.get()) tip->SetActive(!tip->activeSelf());
}

// ------------------------------------------------------------------ match end

int GameGUIController::GetPlayerPosition(const std::string& id) const {
  for (size_t s = 0; s < playerObjects.size(); ++s) {
    if (playerObjects[s].id == id) return static_cast<int>(s);
  }
  return -1;
}

void GameGUIController::FinishedGame() {
  const std::string& id = playerObjects[currentPlayerIndex].id;
  SetFinishGame(id, !LocalPlayerName().empty() && id == LocalPlayerName());
}

void GameGUIController::RankSeat(int seat) {
  playersFinished.push_back(seat);
  const int place = static_cast<int>(playersFinished.size());
  if (LudoGameController* lc = ludo.get(); lc && lc->hasBoard()) {
    lc->board().seat(seat).state = rules::SeatState::Finished;
  }
  if (PlayerAvatarController* panel = panelOf(seat)) {
    if (Text* t = panel->Name.get()) t->text.clear();
    panel->Active = false;
    panel->finished = true;
    if (place == 1) {
      if (GameObject* crown = panel->Crown.get()) crown->SetActive(true);
    }
  }
  if (GameDiceController* d = playerObjects[seat].dice.get()) d->gameObject()->SetActive(false);
}

void GameGUIController::SetFinishGame(const std::string& id, bool me) {
  if (me && iFinished) return;
  const int i = GetPlayerPosition(id);
  if (i < 0) {
    Debug::LogError("Finish report for an unknown seat ignored");
    return;
  }
  if (PlayerAvatarController* panel = panelOf(i); panel && panel->finished) return;
  Debug::Log("SET FINISH");
  --ActivePlayersInRoom;
  RankSeat(i);
  const int place = static_cast<int>(playersFinished.size());
  OnSeatFinished(i, me);
  if (me) Settle(place);
  if (PlayerAvatarController* panel = panelOf(i)) panel->setPositionSprite(place);
  CheckPlayersIfShouldFinishGame();
  AfterRanking(place);
}

void GameGUIController::OnSeatFinished(int /*seat*/, bool me) {
  if (!me) {
    if (playerObjects[currentPlayerIndex].isBot) SendFinishTurn();
    return;
  }
  iFinished = true;
  if (ActivePlayersInRoom >= 0) {
    RaiseEvent(EnumPhoton::FinishedGame, LocalPlayerName());
    Debug::Log("set finish call finish turn");
    SendFinishTurn();
  }
}

void GameGUIController::Settle(int place) {
  if (!profile) return;
  std::map<std::string, std::string> updates;
  const std::int64_t coins = profile->GetInt("Coins");
  const std::int64_t cash = profile->GetInt("Cash");
  const std::int64_t earnings = profile->GetInt("TotalEarnings");
  if (place == 1) {
    PlaySound(WinSound);
    if (setup.playWith == PlayWith::Coin) {
      updates["Coins"] = std::to_string(coins + firstPlacePrize);
    } else {
      updates["Cash"] = std::to_string(cash + firstPlacePrize);
    }
    // The wallet is told the coin count plus the prize, for cash matches too.
    if (wallet) wallet->UpdateBalance(myId, std::to_string(coins + firstPlacePrize));
    updates["TotalEarnings"] = std::to_string(earnings + firstPlacePrize);
    if (setup.type == TableType::TwoPlayer) {
      updates["TwoPlayerWins"] = std::to_string(profile->GetInt("TwoPlayerWins") + 1);
    } else if (setup.type == TableType::FourPlayer) {
      updates["FourPlayerWins"] = std::to_string(profile->GetInt("FourPlayerWins") + 1);
    }
    profile->UpdateUserData(updates);
  } else if (place == 2) {
    if (setup.playWith == PlayWith::Coin) {
      updates["Coins"] = std::to_string(coins + secondPlacePrize);
    } else {
      updates["Cash"] = std::to_string(cash + secondPlacePrize);
    }
    updates["TotalEarnings"] = std::to_string(earnings + secondPlacePrize);
    profile->UpdateUserData(updates);
  }
}

void GameGUIController::CheckPlayersIfShouldFinishGame() {
  if (FinishWindowActive) return;
  const int n = ActivePlayersInRoom;
  if (n == 1 && !iFinished) {
    StopAndFinishGame();
  } else if (n == 1 && iFinished) {
    if (CheckIfOtherPlayerIsBot()) {
      AddBotToListOfWinners();
      StopAndFinishGame();
    }
  } else if (n <= 0) {
    StopAndFinishGame();
  } else if (iFinished) {
    if (GameObject* tip = TIPButtonObject.get()) tip->SetActive(true);
  }
}

bool GameGUIController::CheckIfOtherPlayerIsBot() {
  for (size_t s = 0; s < playerObjects.size(); ++s) {
    PlayerAvatarController* panel = panelOf(static_cast<int>(s));
    if (playerObjects[s].isBot && panel && panel->Active) {
      panel->finished = true;
      return true;
    }
  }
  return false;
}

void GameGUIController::AddBotToListOfWinners() {
  for (size_t s = 0; s < playerObjects.size(); ++s) {
    PlayerAvatarController* panel = panelOf(static_cast<int>(s));
    if (playerObjects[s].isBot && panel && panel->Active) {
      playersFinished.push_back(static_cast<int>(s));
      panel->Active = false;
      panel->finished = true;
      panel->setPositionSprite(static_cast<int>(playersFinished.size()));
    }
  }
}

void GameGUIController::StopAndFinishGame() {
  StopTimers();
  SetFinishGame(LocalPlayerName(), true);
  ShowGameFinishWindow();
}

bool GameGUIController::EndIfBoardFrozen() {
  LudoGameController* lc = ludo.get();
  if (FinishWindowActive || !lc || !lc->hasBoard() || !rules::isBoardFrozen(lc->board())) {
    return false;
  }
  Debug::Log("Board frozen: no pawn can move any more, the match ends");
  frozenEnd = true;
  for (int seat : rules::placeSeatsStillPlaying(lc->board())) {
    PlayerAvatarController* panel = panelOf(seat);
    if (!panel || !panel->Active) continue;
    --ActivePlayersInRoom;
    RankSeat(seat);
    const int place = static_cast<int>(playersFinished.size());
    if (seat == myIndex && !isPassAndPlay()) {
      iFinished = true;
      Settle(place);
    }
    panel->setPositionSprite(place);
  }
  StopTimers();
  ShowGameFinishWindow();
  return true;
}

void GameGUIController::ShowGameFinishWindow() {
  if (FinishWindowActive) return;
  FinishWindowActive = true;
  auto rowOf = [&](int s) {
    return FinishRow{playerObjects[s].id, playerObjects[s].name, playerObjects[s].avatar};
  };
  std::vector<FinishRow> finished;
  for (int s : playersFinished) finished.push_back(rowOf(s));
  std::vector<FinishRow> others;
  for (size_t s = 0; s < playerObjects.size(); ++s) {
    PlayerAvatarController* panel = panelOf(static_cast<int>(s));
    if (panel && panel->Active && !panel->finished) others.push_back(rowOf(static_cast<int>(s)));
  }
  // Names were cleared on the panels, not in the seat records the window reads.
  if (GameFinishWindowController* w = GameFinishWindow.get()) {
    w->localPlayerId = LocalPlayerName();
    w->showWindow(finished, others, firstPlacePrize, secondPlacePrize);
  }
  Debug::Log("Finish window shown");
}

void GameGUIController::setPlayerDisconnected(int i) {
  if (i < 0 || i >= static_cast<int>(playerObjects.size())) return;
  --requiredToStart;
  if (FinishWindowActive) return;
  PlayerAvatarController* panel = panelOf(i);
  const bool hadFinished = panel && panel->finished;
  if (panel && !panel->Active && !panel->finished) return;  // already removed
  if (!hadFinished) {
    --ActivePlayersInRoom;
    Debug::Log("Active players: " + std::to_string(ActivePlayersInRoom));
  }
  if (panel) panel->PlayerLeftRoom();
  if (i == currentPlayerIndex && ActivePlayersInRoom > 1) {
    setCurrentPlayerIndex(i);
    if (AllPlayersReady) SetTurn();
  }
  if (GameDiceController* d = playerObjects[i].dice.get()) d->gameObject()->SetActive(false);
  LudoGameController* lc = ludo.get();
  if (!hadFinished && lc && lc->hasBoard()) {
    std::vector<LudoPawnController*> onBoard;
    for (int k = 0; k < rules::kPawnsPerSeat; ++k) {
      if (lc->board().pawn(rules::pawnId(i, k)).isOnBoard()) {
        onBoard.push_back(lc->pawnOf(rules::pawnId(i, k)));
      }
    }
    rules::removeSeatFromPlay(lc->board(), i);
    for (LudoPawnController* pawn : onBoard) {
      if (pawn) pawn->GoToInitPosition(false);
    }
  }
}

void GameGUIController::OnPlayerLeftRoom(const std::string& playerName) {
  Debug::Log("Player disconnected: " + playerName);
  const int seat = GetPlayerPosition(playerName);
  if (seat >= 0) setPlayerDisconnected(seat);
  CheckPlayersIfShouldFinishGame();
}

void GameGUIController::LeaveGame(bool finishWindow) {
  if (iFinished && !finishWindow) {
    if (FinishWindowActive) {
      if (GameFinishWindowController* w = GameFinishWindow.get()) {
        if (GameObject* window = w->Window.get()) window->SetActive(true);
      }
    } else {
      ShowGameFinishWindow();
    }
    return;
  }
  if (Device::IsOpen()) {
    Device::prefs().SetInt("GamesPlayed", Device::prefs().GetInt("GamesPlayed", 1) + 1);
  }
  const std::string target = SceneManager::HasScene(menuScene) ? menuScene : "LoginSplash";
  if (SceneManager::HasScene(target)) SceneManager::LoadScene(target);
}

// ------------------------------------------------------------------ match events

void GameGUIController::OnEvent(std::uint8_t code, const EventContent& content, int sender) {
  Debug::Log("received event: " + std::to_string(code));
  const int n = static_cast<int>(playerObjects.size());
  const int senderSeat = SeatOfActor(sender);
  const auto* text = std::get_if<std::string>(&content);
  if (text && text->size() > kMaxEventTextChars) {
    Debug::LogError("Match event dropped: text too long");
    return;
  }
  switch (static_cast<EnumPhoton>(code)) {
    case EnumPhoton::ReadyToPlay: {
      static_assert(sizeof(int) >= 4);
      if (!std::holds_alternative<std::int32_t>(content) || !countedReady_.insert(sender).second) {
        Debug::LogError("ReadyToPlay dropped: malformed or repeated");
        return;
      }
      ++readyPlayersCount;
      return;
    }
    case EnumPhoton::NextPlayerTurn: {
      const auto* seat = std::get_if<std::int32_t>(&content);
      if (!seat || *seat < 0 || *seat >= n || *seat != senderSeat) {
        Debug::LogError("NextPlayerTurn dropped: not the sender's seat");
        return;
      }
      PlayerAvatarController* panel = panelOf(*seat);
      if (panel && panel->Active && *seat == currentPlayerIndex && !FinishWindowActive) {
        setCurrentPlayerIndex(*seat);
        if (EndIfBoardFrozen()) return;
        SetTurn();
      }
      return;
    }
    case EnumPhoton::FinishedGame: {
      if (!text || GetPlayerPosition(*text) < 0 || GetPlayerPosition(*text) != senderSeat) {
        Debug::LogError("FinishedGame dropped: not the sender's seat");
        return;
      }
      SetFinishGame(*text, false);
      return;
    }
    case EnumPhoton::SendChatMessage:
    case EnumPhoton::SendChatEmojiMessage: {
      if (!text) return;
      const std::vector<std::string> fields = SplitFields(*text);
      if (fields.size() != 2 || GetPlayerPosition(fields[1]) != senderSeat || senderSeat < 0) {
        Debug::LogError("Chat event dropped: not the sender's seat");
        return;
      }
      Debug::Log("Received message " + fields[0] + " from " + fields[1]);
      return;
    }
    case EnumPhoton::AddFriend: {
      if (!text) return;
      const std::vector<std::string> fields = SplitFields(*text);
      if (fields.size() != 3 || GetPlayerPosition(fields[0]) != senderSeat || senderSeat < 0) {
        Debug::LogError("AddFriend dropped: not the sender's seat");
        return;
      }
      if (Device::IsOpen() && Device::prefs().GetInt("FriendsRequests", 0) != 0) {
        Debug::Log("Invitations OFF");
      }
      return;
    }
    default:
      return;
  }
}

// ------------------------------------------------------------------ pass-and-play

void OfflineGameGUIController::SetUp() {
  const int n = setup.type == TableType::TwoPlayer    ? 2
                : setup.type == TableType::FourPlayer ? 4
                                                      : setup.requiredPlayers;
  requiredToStart = n;
  ApplyColours(Random::Range(0, 4));
  std::vector<std::string> ids, names, avatars;
  for (int k = 1; k <= n; ++k) {
    ids.push_back("User " + std::to_string(k));
    names.push_back("User " + std::to_string(k));
    avatars.push_back(setup.avatarMy);
  }
  SeatPlayers(ids, names, avatars);
  LayOutPanels(n);
  myIndex = 0;
  myId = playerObjects[0].id;
  SeatAroundBoard();
  for (SeatRecord& seat : playerObjects) seat.timer.reset();
  currentPlayerIndex = 0;
  previousPlayerIndex_ = n - 1;
  const Prizes prizes = OfflinePrizes(setup.payoutCoins, n);
  firstPlacePrize = prizes.first;
  secondPlacePrize = prizes.second;
  ShowPrizes();
  ApplyMode();
  for (SeatRecord& seat : playerObjects) {
    if (GameDiceController* d = seat.dice.get()) d->isMyDice = true;
  }
  if (GameDiceController* d = playerObjects[0].dice.get()) d->gameObject()->SetActive(true);
  AllPlayersReady = true;
  SetTurn();
}

void OfflineGameGUIController::SetTurn() {
  isChancesDeducted_ = false;
  for (SeatRecord& seat : playerObjects) {
    if (GameDiceController* d = seat.dice.get()) d->EnableDiceShadow();
  }
  if (GameDiceController* d = playerObjects[currentPlayerIndex].dice.get()) d->DisableDiceShadow();
  Debug::Log("Current Player Index  : " + std::to_string(currentPlayerIndex));
  if (LudoGameController* lc = ludo.get()) {
    lc->setOpponentTurnForOffline(playerObjects[currentPlayerIndex].position,
                                  playerObjects[previousPlayerIndex_].position);
  }
}

void OfflineGameGUIController::SendFinishTurn() {
  if (FinishWindowActive) return;
  Debug::Log("PLAYER BEFORE: " + std::to_string(currentPlayerIndex));
  previousPlayerIndex_ = currentPlayerIndex;
  setCurrentPlayerIndex(currentPlayerIndex);
  Debug::Log("PLAYER AFTER: " + std::to_string(currentPlayerIndex) + " isbot: False");
  if (EndIfBoardFrozen()) return;
  SetTurn();
}

void OfflineGameGUIController::OnSeatFinished(int, bool) {}

// Every seat of this table finishes with `me` false, so nothing else hands the turn on
// after a seat's race ends: the table does it once the seat is ranked.
void OfflineGameGUIController::AfterRanking(int place) {
  if (place == 1) PlaySound(WinSound);
  if (!FinishWindowActive) SendFinishTurn();
}

void OfflineGameGUIController::CheckPlayersIfShouldFinishGame() {
  if (FinishWindowActive) return;
  if (ActivePlayersInRoom <= 1) StopAndFinishGame();
}

void OfflineGameGUIController::StopAndFinishGame() {
  // The one seat still playing takes the last place.
  for (size_t s = 0; s < playerObjects.size(); ++s) {
    PlayerAvatarController* panel = panelOf(static_cast<int>(s));
    if (panel && panel->Active && !panel->finished) {
      --ActivePlayersInRoom;
      RankSeat(static_cast<int>(s));
      panel->setPositionSprite(static_cast<int>(playersFinished.size()));
    }
  }
  ShowGameFinishWindow();
}

void OfflineGameGUIController::LeaveGame(bool finishWindow) { GameGUIController::LeaveGame(finishWindow); }

}  // namespace vn
