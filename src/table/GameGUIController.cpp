#include "table/GameGUIController.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "accounts/PlayerDataService.h"
#include "board/rules/Rules.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "foundation/StaticStrings.h"
#include "platform/store/Device.h"
#include "table/SeatOrder.h"

namespace vn {
namespace {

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
  if (seat < 0 || seat >= seatCount()) return nullptr;
  GameObject* o = seatAt(seat).AvatarObject.get();
  return o ? o->GetComponent<PlayerAvatarController>() : nullptr;
}

GameDiceController* GameGUIController::diceOf(int seat) const {
  if (seat < 0 || seat >= seatCount()) return nullptr;
  GameObject* o = seatAt(seat).dice.get();
  return o ? o->GetComponent<GameDiceController>() : nullptr;
}

UpdatePlayerTimer* GameGUIController::timerOf(int seat) const {
  if (seat < 0 || seat >= seatCount()) return nullptr;
  GameObject* o = seatAt(seat).timer.get();
  return o ? o->GetComponent<UpdatePlayerTimer>() : nullptr;
}

bool GameGUIController::IsBotSeat(int seat) const {
  return seat >= 0 && seat < seatCount() && seatAt(seat).isBot;
}

int GameGUIController::SeatOfActor(int actorNumber) const {
  if (!realtime) return -1;
  for (int s = 0; s < seatCount(); ++s) {
    if (!seatAt(s).isBot && realtime->ActorOf(seatAt(s).id) == actorNumber) {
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
                                    const std::vector<Sprite>& avatars) {
  PlayersIDs = ids;
  std::vector<std::unique_ptr<PlayerObject>> seats;
  for (size_t k = 0; k < ids.size(); ++k) {
    seats.push_back(std::make_unique<PlayerObject>(k < names.size() ? names[k] : std::string(),
                                                   ids[k],
                                                   k < avatars.size() ? avatars[k] : Sprite()));
  }
  // A new list object: the previous match's seats stay with whoever still holds them.
  playerObjects = std::make_shared<PlayerObjectList>();
  for (int k : SeatOrder(ids)) {
    Debug::Log("Sorted id: " + seats[k]->id);
    playerObjects->push_back(std::move(seats[k]));
  }
  seatPositions.assign(playerObjects->size(), 0);
  ActivePlayersInRoom = seatCount();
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
  const int n = seatCount();
  std::vector<int> positions(n, 0);
  int s = myIndex;
  int p = 0;
  do {
    const int q = (n == 2 && SecondPlayerOnDiagonal && p == 1) ? 2 : p;
    PlayerObject& seat = seatAt(s);
    seatPositions[s] = q;
    positions[s] = q;
    if (UpdatePlayerTimer* t = PlayersTimers[q].get()) seat.timer = t->gameObject();
    if (GameDiceController* d = PlayersDices[q].get()) seat.dice = d->gameObject();
    if (boardObjects.root) {
      for (int k = 0; k < rules::kPawnsPerSeat; ++k) {
        if (LudoPawnController* pawn = boardObjects.pawns[q][k]) seat.pawns[k] = pawn->gameObject();
      }
    }
    seat.homeLockObjects = HomeLockObjects[q];
    if (p > 0) {
      if (Button* tap = PlayersAvatarsButton[q].get()) {
        tap->onClick.RemoveAllListeners();
        tap->onClick.AddListener([this, id = seat.id, token = token()] {
          if (!token.expired()) ButtonClick(id);
        });
      }
    }
    if (p < static_cast<int>(ActivePlayers.size())) {
      if (PlayerAvatarController* panel = ActivePlayers[p].get()) seat.AvatarObject = panel->gameObject();
    }
    if (PlayerAvatarController* panel = panelOf(s)) {
      if (Text* t = panel->Name.get()) t->text = seat.name;
      if (Image* img = panel->Avatar.get(); img && !seat.avatar.empty()) img->sprite = seat.avatar;
    }
    ++p;
    s = (s + 1) % n;
  } while (s != myIndex);
  if (LudoGameController* lc = ludo.get()) lc->SetUpBoard(positions);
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
  // Nothing is at stake (pass-and-play, play against the computer): no prize box at all.
  if (Match().payoutCoins == 0) {
    if (GameObject* first = firstPrizeObject.get()) first->SetActive(false);
    if (GameObject* second = SecondPrizeObject.get()) second->SetActive(false);
  }
}

void GameGUIController::ApplyMode() {
  GameManager& gm = Match();
  gm.needToKillOpponentToEnterHome = gm.mode != MyGameMode::Classic;
  if (!gm.needToKillOpponentToEnterHome) return;
  for (int s = 0; s < seatCount(); ++s) {
    if (GameObject* lock = seatAt(s).homeLockObjects.get()) lock->SetActive(true);
  }
}

void GameGUIController::HideHomeLock(int seat) {
  if (seat < 0 || seat >= seatCount()) return;
  if (GameObject* lock = seatAt(seat).homeLockObjects.get()) lock->SetActive(false);
}

void GameGUIController::ChargeStake() {
  GameManager& gm = Match();
  MyPlayerData& profile = gm.myPlayerData;
  const bool coin = gm.playWith == MyGamePlayWith::Coin;
  const std::optional<int32_t> balance = coin ? profile.GetCoins() : profile.GetCash();
  const std::optional<int32_t> played = profile.GetPlayedGamesCount();
  if (coin && wallet) wallet->DeductBalance(myId, std::to_string(gm.payoutCoins));
  UserDataEntries updates;
  if (balance) {
    updates.emplace_back(coin ? MyPlayerData::CoinsKey : MyPlayerData::CashKey,
                         std::to_string(std::int64_t{*balance} - gm.payoutCoins));
  } else {
    Debug::LogError("Stake not charged locally: the balance record cannot be read");
  }
  updates.emplace_back(MyPlayerData::GamesPlayedKey,
                       std::to_string(std::int64_t{std::max(played.value_or(0), 0)} + 1));
  PlayerDataService(gm.backendClient, profile).UpdateUserData(updates);
}

void GameGUIController::SetUp() {
  GameManager& gm = Match();
  requiredToStart = gm.type == MyGameType::Private ? 2 : gm.requiredPlayers;
  RaiseEvent(EnumPhoton::ReadyToPlay, std::int32_t{0});
  ApplyColours(Random::Range(0, 4));
  // The local id is also the player's name in the room.
  myId = LocalPlayerName();
  ChargeStake();
  currentPlayerIndex = 0;
  std::vector<std::string> ids{myId};
  std::vector<std::string> names{gm.nameMy};
  std::vector<Sprite> avatars{gm.avatarMy};
  for (int k = 0; k < GameManager::kOpponentSlots; ++k) {
    names.push_back(k < static_cast<int>(gm.opponentsNames.size())
                        ? gm.opponentsNames[k].value_or(std::string())
                        : std::string());
    avatars.push_back(k < static_cast<int>(gm.opponentsAvatars.size())
                          ? gm.opponentsAvatars[k].value_or(Sprite())
                          : Sprite());
    if (k < static_cast<int>(gm.opponentsIDs.size()) && gm.opponentsIDs[k] &&
        !gm.opponentsIDs[k]->empty()) {
      ids.push_back(*gm.opponentsIDs[k]);
    }
  }
  SeatPlayers(ids, names, avatars);
  const int n = seatCount();
  LayOutPanels(n);
  myIndex = 0;
  for (int s = 0; s < n; ++s) {
    if (seatAt(s).id == myId) myIndex = s;
  }
  gm.myPlayerIndex = myIndex;
  SeatAroundBoard();
  currentPlayerIndex = std::clamp(gm.firstPlayerInGame, 0, n - 1);
  gm.currentPlayer = &seatAt(currentPlayerIndex);
  gm.playerObjects = playerObjects;
  const Prizes defaults = DefaultPrizes(gm.payoutCoins, ActivePlayersInRoom);
  firstPlacePrize = defaults.first;
  secondPlacePrize = defaults.second;
  ShowPrizes();
  getPrizeListData();
  ApplyMode();
  const std::vector<std::string> present =
      realtime ? realtime->PlayerNames() : std::vector<std::string>{};
  for (int s = 0; s < n; ++s) {
    if (seatAt(s).isBot) {
      ++gm.readyPlayersCount;
    } else if (std::find(present.begin(), present.end(), seatAt(s).id) == present.end()) {
      ++gm.readyPlayersCount;
      Debug::Log("Ready players: " + std::to_string(gm.readyPlayersCount));
      setPlayerDisconnected(s);
    }
  }
  CheckPlayersIfShouldFinishGame();
  StartRoutine(waitForPlayersToStart());
}

Routine GameGUIController::waitForPlayersToStart() {
  while (true) {
    Debug::Log("Waiting for players " + std::to_string(Match().readyPlayersCount) + " - " +
               std::to_string(requiredToStart));
    co_await wait(0.1f);
    if (Match().readyPlayersCount >= requiredToStart) {
      AllPlayersReady = true;
      if (!FinishWindowActive) SetTurn();
      co_return;
    }
  }
}

void GameGUIController::getPrizeListData() {
  if (!wallet) return;
  Debug::Log("Request: WinnerPercentage");
  wallet->getPrizeListData([this, token = token()](std::optional<MatchWallet::PrizeRows> rows) {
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
    const Prizes p =
        PrizesFromPercentages(Match().payoutCoins, ActivePlayersInRoom, w, secondPlacePrize);
    firstPlacePrize = p.first;
    secondPlacePrize = p.second;
    ShowPrizes();
  });
}

// ------------------------------------------------------------------ turn cycle

void GameGUIController::SetTurn() {
  isChancesDeducted_ = false;
  Debug::Log("SET TURN CALLED");
  for (int s = 0; s < seatCount(); ++s) {
    if (GameDiceController* d = diceOf(s)) d->EnableDiceShadow();
  }
  if (GameDiceController* d = diceOf(currentPlayerIndex)) d->DisableDiceShadow();
  PlayerObject& current = seatAt(currentPlayerIndex);
  Match().currentPlayer = &current;
  const bool twoSeats = seatCount() == 2;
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
  if (IMiniGame* board = miniGame()) board->setMyTurn();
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
  if (IMiniGame* board = miniGame()) board->BotTurn(true);
}

void GameGUIController::BotDelay() {
  if (FinishWindowActive) return;
  setCurrentPlayerIndex(currentPlayerIndex);
  if (EndIfBoardFrozen()) return;
  SetTurn();
}

void GameGUIController::StartTimer() {
  for (int s = 0; s < seatCount(); ++s) {
    if (UpdatePlayerTimer* t = timerOf(s)) {
      t->gameObject()->SetActive(static_cast<int>(s) == currentPlayerIndex);
    }
  }
}

void GameGUIController::StopTimers() {
  for (int s = 0; s < seatCount(); ++s) {
    if (UpdatePlayerTimer* t = timerOf(s)) t->gameObject()->SetActive(false);
  }
}

void GameGUIController::PauseTimers() {
  if (UpdatePlayerTimer* t = timerOf(currentPlayerIndex)) t->Pause();
}

void GameGUIController::restartTimer() {
  if (UpdatePlayerTimer* t = timerOf(currentPlayerIndex)) t->restartTimer();
}

void GameGUIController::SendFinishTurn() {
  if (FinishWindowActive || ActivePlayersInRoom < 2) return;
  if (seatAt(currentPlayerIndex).isBot) {
    BotDelay();
    return;
  }
  RaiseEvent(EnumPhoton::NextPlayerTurn, std::int32_t{myIndex});
  Debug::Log("PLAYER BEFORE: " + std::to_string(currentPlayerIndex));
  setCurrentPlayerIndex(myIndex);
  Debug::Log("PLAYER AFTER: " + std::to_string(currentPlayerIndex) +
             " isbot: " + (seatAt(currentPlayerIndex).isBot ? "True" : "False"));
  if (EndIfBoardFrozen()) return;
  SetTurn();
  if (IMiniGame* board = miniGame()) board->setOpponentTurn();
}

void GameGUIController::setCurrentPlayerIndex(int current) {
  const int n = seatCount();
  int k = current + 1;
  // Bounded: with no active seat left the turn stays where it is.
  for (int tries = 0; tries < n; ++tries, ++k) {
    const int candidate = k % n;
    PlayerAvatarController* panel = panelOf(candidate);
    if (panel && panel->Active) {
      currentPlayerIndex = candidate;
      Match().currentPlayer = &seatAt(candidate);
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
    const int q = seatPositions[c];
    for (int i = 0; i < m && i < static_cast<int>(playersChances[q].size()); ++i) {
      if (Image* marker = playersChances[q][i].get()) marker->color = colorRed;
    }
    chances[c] = m;
    return;
  }
  setPlayerDisconnected(currentPlayerIndex);
  if (seatCount() == 2) LeaveGame(true);
}

void GameGUIController::ButtonClick(const std::string& id) {
  int seat = GetPlayerPosition(id);
  if (seat < 0) seat = 0;
  CurrentPlayerID = id;
  PlayerAvatarController* panel = panelOf(seat);
  if (panel && panel->Active) {
    if (PlayerInfoController* info = PlayerInfoWindow.get()) {
      const PlayerObject& s = seatAt(seat);
      info->ShowPlayerInfo(s.avatar, s.name, s.data);
    }
  }
}

void GameGUIController::TIPButton() {
  if (GameObject* tip = TIPObject.get()) tip->SetActive(!tip->activeSelf());
}

// ------------------------------------------------------------------ match end

int GameGUIController::GetPlayerPosition(const std::string& id) const {
  for (int s = 0; s < seatCount(); ++s) {
    if (seatAt(s).id == id) return static_cast<int>(s);
  }
  return -1;
}

void GameGUIController::FinishedGame() {
  const std::string& id = seatAt(currentPlayerIndex).id;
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
  if (GameDiceController* d = diceOf(seat)) d->gameObject()->SetActive(false);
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
    if (seatAt(currentPlayerIndex).isBot) SendFinishTurn();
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
  if (place != 1 && place != 2) return;
  GameManager& gm = Match();
  MyPlayerData& profile = gm.myPlayerData;
  const bool coin = gm.playWith == MyGamePlayWith::Coin;
  const std::optional<int32_t> coins = profile.GetCoins();
  const std::optional<int32_t> balance = coin ? coins : profile.GetCash();
  const std::int64_t prize = place == 1 ? firstPlacePrize : secondPlacePrize;
  // Totals are taken in 64 bits and written as decimal text; a record that cannot be read
  // is left as it is rather than overwritten from a guess.
  auto plus = [](std::optional<int32_t> value, std::int64_t add) {
    return std::to_string(std::int64_t{*value} + add);
  };
  UserDataEntries updates;
  if (place == 1) PlaySound(WinSound);
  if (balance) {
    updates.emplace_back(coin ? MyPlayerData::CoinsKey : MyPlayerData::CashKey, plus(balance, prize));
  } else {
    Debug::LogError("Prize not credited locally: the balance record cannot be read");
  }
  // The wallet is told the coin count plus the prize, for cash matches too.
  if (place == 1 && wallet && coins) wallet->UpdateBalance(myId, plus(coins, prize));
  if (const std::optional<int32_t> earnings = profile.GetTotalEarnings()) {
    updates.emplace_back(MyPlayerData::TotalEarningsKey, plus(earnings, prize));
  }
  if (place == 1 && gm.type == MyGameType::TwoPlayer) {
    if (const std::optional<int32_t> wins = profile.GetTwoPlayerWins()) {
      updates.emplace_back(MyPlayerData::TwoPlayerWinsKey, plus(wins, 1));
    }
  } else if (place == 1 && gm.type == MyGameType::FourPlayer) {
    if (const std::optional<int32_t> wins = profile.GetFourPlayerWins()) {
      updates.emplace_back(MyPlayerData::FourPlayerWinsKey, plus(wins, 1));
    }
  }
  PlayerDataService(gm.backendClient, profile).UpdateUserData(updates);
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
  for (int s = 0; s < seatCount(); ++s) {
    PlayerAvatarController* panel = panelOf(static_cast<int>(s));
    if (seatAt(s).isBot && panel && panel->Active) {
      panel->finished = true;
      return true;
    }
  }
  return false;
}

void GameGUIController::AddBotToListOfWinners() {
  for (int s = 0; s < seatCount(); ++s) {
    PlayerAvatarController* panel = panelOf(static_cast<int>(s));
    if (seatAt(s).isBot && panel && panel->Active) {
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
    return FinishRow{seatAt(s).id, seatAt(s).name, seatAt(s).avatar};
  };
  std::vector<FinishRow> finished;
  for (int s : playersFinished) finished.push_back(rowOf(s));
  std::vector<FinishRow> others;
  for (int s = 0; s < seatCount(); ++s) {
    PlayerAvatarController* panel = panelOf(static_cast<int>(s));
    if (panel && panel->Active && !panel->finished) others.push_back(rowOf(static_cast<int>(s)));
  }
  // Names were cleared on the panels, not in the seat records the window reads.
  if (GameFinishWindowController* w = GameFinishWindow.get()) {
    w->localPlayerId = LocalPlayerName();
    w->prizesAtStake = Match().payoutCoins != 0;
    w->showWindow(finished, others, firstPlacePrize, secondPlacePrize);
  }
  Debug::Log("Finish window shown");
}

void GameGUIController::setPlayerDisconnected(int i) {
  if (i < 0 || i >= seatCount()) return;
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
  if (GameDiceController* d = diceOf(i)) d->gameObject()->SetActive(false);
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
    // The device counts matches left under the same name as the profile record.
    const std::string key(MyPlayerData::GamesPlayedKey);
    Device::prefs().SetInt(key, Device::prefs().GetInt(key, 1) + 1);
  }
  const std::string target = SceneManager::HasScene(menuScene) ? menuScene : "LoginSplash";
  if (SceneManager::HasScene(target)) SceneManager::LoadScene(target);
}

// ------------------------------------------------------------------ match events

void GameGUIController::OnEvent(std::uint8_t code, const EventContent& content, int sender) {
  Debug::Log("received event: " + std::to_string(code));
  const int n = seatCount();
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
      ++Match().readyPlayersCount;
      return;
    }
    case EnumPhoton::NextPlayerTurn: {
      const auto* seat = std::get_if<std::int32_t>(&content);
      if (!seat || *seat < 0 || *seat >= n || *seat != senderSeat) {
        Debug::LogError("NextPlayerTurn dropped: not the sender's seat");
        return;
      }
      // The sender's last move may still be travelling here: the turn passes once it landed,
      // so every device hands on from the same board.
      if (LudoGameController* lc = ludo.get(); lc && lc->anyPawnTravelling()) {
        Invoke("NextPlayerTurn", kLandingRecheckSeconds,
               [this, code, content, sender] { OnEvent(code, content, sender); });
        return;
      }
      // A seat that has just finished still hands its turn on.
      PlayerAvatarController* panel = panelOf(*seat);
      if (panel && (panel->Active || panel->finished) && *seat == currentPlayerIndex &&
          !FinishWindowActive) {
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
      // Every device plays the bots itself, a little apart in time: a report that overtakes
      // this device's bot turn or a landing waits for it, so the places come out alike.
      LudoGameController* lc = ludo.get();
      const PlayerAvatarController* current = panelOf(currentPlayerIndex);
      const bool botPlaying = IsBotSeat(currentPlayerIndex) && current && current->Active;
      if (!FinishWindowActive && lc && (lc->anyPawnTravelling() || botPlaying)) {
        Invoke("FinishedGame", kLandingRecheckSeconds,
               [this, code, content, sender] { OnEvent(code, content, sender); });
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
      if (Device::IsOpen() && Device::prefs().GetInt(std::string(StaticStrings::FriendsRequestesKey), 0) != 0) {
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
  GameManager& gm = Match();
  gm.offlineMode = false;
  const int n = gm.type == MyGameType::TwoPlayer    ? 2
                : gm.type == MyGameType::FourPlayer ? 4
                                                    : gm.requiredPlayers;
  requiredToStart = n;
  ApplyColours(Random::Range(0, 4));
  std::vector<std::string> ids, names;
  std::vector<Sprite> avatars;
  for (int k = 1; k <= n; ++k) {
    ids.push_back("User " + std::to_string(k));
    names.push_back("User " + std::to_string(k));
    avatars.push_back(SeatAvatar(k - 1));
  }
  SeatPlayers(ids, names, avatars);
  LayOutPanels(n);
  myIndex = 0;
  gm.myPlayerIndex = 0;
  myId = seatAt(0).id;
  SeatAroundBoard();
  for (int s = 0; s < seatCount(); ++s) seatAt(s).timer.reset();
  currentPlayerIndex = 0;
  previousPlayerIndex_ = n - 1;
  gm.currentPlayer = &seatAt(0);
  gm.playerObjects = playerObjects;
  const Prizes prizes = OfflinePrizes(gm.payoutCoins, n);
  firstPlacePrize = prizes.first;
  secondPlacePrize = prizes.second;
  ShowPrizes();
  ApplyMode();
  for (int s = 0; s < seatCount(); ++s) {
    if (GameDiceController* d = diceOf(s)) d->isMyDice = true;
  }
  if (GameDiceController* d = diceOf(0)) d->gameObject()->SetActive(true);
  AllPlayersReady = true;
  SetTurn();
}

Sprite OfflineGameGUIController::SeatAvatar(int seat) const {
  constexpr std::string_view kPrefix = "avatar";
  const Sprite& mine = Match().avatarMy;
  int base = 0;
  if (mine.starts_with(kPrefix)) {
    const char* first = mine.data() + kPrefix.size();
    const char* last = mine.data() + mine.size();
    int n = 0;
    const auto [ptr, ec] = std::from_chars(first, last, n);
    if (ec == std::errc() && ptr == last && n >= 0 && n < kAvatarPictures) base = n;
  }
  if (seat == 0 && !mine.empty()) return mine;
  return std::string(kPrefix) + std::to_string((base + seat) % kAvatarPictures);
}

void OfflineGameGUIController::SetTurn() {
  isChancesDeducted_ = false;
  for (int s = 0; s < seatCount(); ++s) {
    if (GameDiceController* d = diceOf(s)) d->EnableDiceShadow();
  }
  if (GameDiceController* d = diceOf(currentPlayerIndex)) d->DisableDiceShadow();
  Match().currentPlayer = &seatAt(currentPlayerIndex);
  Debug::Log("Current Player Index  : " + std::to_string(currentPlayerIndex));
  if (IMiniGame* board = miniGame()) {
    board->setOpponentTurnForOffline(seatPositions[currentPlayerIndex],
                                     seatPositions[previousPlayerIndex_]);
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
  for (int s = 0; s < seatCount(); ++s) {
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
