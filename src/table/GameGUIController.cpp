/*
 * Runs the table of one match, from seating the players to paying the prizes and going back to the
 * menu. Start subscribes to room events and calls SetUp, which seats the players around the board
 * and waits until enough are ready; then SetTurn opens a turn and SendFinishTurn or PassTurn
 * closes it. The board's rules::Match decides whose turn it is, who still plays and who is ranked,
 * and the code here shows that state and reacts to it. Room events arrive in OnEvent: turn and
 * finish reports go through the board's queue and return in ApplyQueuedEvent, the rest go to
 * OnMatchEvent. The pass-and-play variant replaces SetUp and SetTurn and keeps the other steps.
 */
#include "table/GameGUIController.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "accounts/PlayerDataService.h"
#include "board/TableBanner.h"
#include "board/rules/Rules.h"
#include "foundation/StaticStrings.h"
#include "menus/AdsManager.h"
#include "menus/EmojiSprites.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/services/BackendClient.h"
#include "platform/store/Device.h"
#include "table/MissedTurns.h"
#include "table/SeatOrder.h"
#include "table/Seating.h"

namespace vn {
namespace {

// The values are filled in by position, so their order has to follow the order of ProfileTotals.
// ChargeStake and Settle take such a snapshot just before they work out a settlement.
ProfileTotals TotalsOf(const MyPlayerData& profile) {
  return {profile.GetCoins(),         profile.GetCash(),          profile.GetPlayedGamesCount(),
          profile.GetTotalEarnings(), profile.GetTwoPlayerWins(), profile.GetFourPlayerWins()};
}

}  // namespace

// ------------------------------------------------------------------ lifecycle

void GameGUIController::Start() {
  if (PlayerInfoController* info = PlayerInfoWindow.get()) info->matchState = &Match();
  // Zero stands for "not subscribed", so a second Start while subscribed does not add another
  // listener that would handle each event twice.
  if (realtime && subscription_ == 0) {
    // The callback captures a raw this, so the life token is tested first; an event delivered
    // after the controller is gone is ignored.
    subscription_ = realtime->Subscribe(
        [token = token(), this](std::uint8_t code, const EventContent& content, int sender) {
          if (!token.expired()) OnEvent(code, content, sender);
        });
    // OnDestroy takes back the event subscription but not this report, so the token test is what
    // keeps a late report away from a destroyed controller.
    realtime->SetDiceCheckReport([token = token(), this](const RealtimeEvents::DiceCheck& check) {
      if (!token.expired()) OnDiceChecked(check);
    });
  }
  // Comes after the subscription, because SetUp announces this player as ready and the answers of
  // the others must find a listener.
  SetUp();
}

// The id is set back to zero afterwards, so a repeated call does not unsubscribe twice and a later
// Start can subscribe again.
void GameGUIController::OnDestroy() {
  if (realtime && subscription_ != 0) realtime->Unsubscribe(subscription_);
  subscription_ = 0;
}

// Empty without a room connection. Online this name doubles as the local seat's id, which is how
// SetUp finds myIndex.
std::string GameGUIController::LocalPlayerName() const {
  return realtime ? realtime->LocalPlayerName() : std::string();
}

// Null for a seat out of range, for a panel object that is gone or for one without the component,
// so callers test the result. diceOf and timerOf follow the same rule.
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

// Turns the room's actor number into a seat by way of the player id. Bots are skipped since no
// actor stands behind them. The result is -1 for an unknown sender, and the event handlers compare
// it with the seat named in the payload.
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

// Does nothing without a room connection, so shared turn code can call it on a pass-and-play table
// too.
void GameGUIController::RaiseEvent(EnumPhoton code, EventContent content) {
  if (realtime) realtime->RaiseEvent(static_cast<std::uint8_t>(code), std::move(content));
}

// ------------------------------------------------------------------ set-up

void GameGUIController::ApplyColours(int r) {
  auto colourOf = [&](SeatColour c) {
    switch (c) {
      case SeatColour::Yellow:
        return colorYellow;
      case SeatColour::Green:
        return colorGreen;
      case SeatColour::Red:
        return colorRed;
      case SeatColour::Blue:
        return colorBlue;
    }
    // Reached just for a value outside the four enumerators; it gives the lambda a result on that
    // path as well.
    return colorYellow;
  };
  // q is a place on the screen, not a seat. The dice backgrounds, the pawns and the rotation of
  // the board picture below all come from the same r, so the colours stay matched to the board's
  // corners.
  for (int q = 0; q < kPositions; ++q) {
    const Color colour = colourOf(ColourAt(r, q));
    if (Image* bg = diceBackgrounds[q].get()) bg->color = colour;
    if (boardObjects.root) TintPawns(boardObjects, q, colour);
  }
  if (GameObject* b = ludoBoard.get()) b->rect().rotation = BoardRotation(r);
}

void GameGUIController::SeatPlayers(const std::vector<std::string>& ids,
                                    const std::vector<std::string>& names,
                                    const std::vector<Sprite>& avatars) {
  // The three lists are read by the same index and ids decides the number of seats. A name or
  // avatar missing at the end of its list becomes an empty one.
  PlayersIDs = ids;
  std::vector<std::unique_ptr<PlayerObject>> seats;
  for (size_t k = 0; k < ids.size(); ++k) {
    seats.push_back(std::make_unique<PlayerObject>(k < names.size() ? names[k] : std::string(),
                                                   ids[k],
                                                   k < avatars.size() ? avatars[k] : Sprite()));
  }
  // A new list object: the previous match's seats stay with whoever still holds them.
  playerObjects = std::make_shared<PlayerObjectList>();
  // Seat numbers travel between devices in room events, so seats follow SeatOrder and not the
  // incoming list, which SetUp starts with the local player on each device. The id is logged
  // before the move, which leaves seats[k] empty.
  for (int k : SeatOrder(ids)) {
    Debug::Log("Sorted id: " + seats[k]->id);
    playerObjects->push_back(std::move(seats[k]));
  }
  // Sized here with placeholders; SeatAroundBoard puts in the real positions.
  seatPositions.assign(playerObjects->size(), 0);
}

void GameGUIController::LayOutPanels(int n) {
  // ActivePlayers lists the panels in the order in which SeatAroundBoard hands them out, the local
  // player's first. On a two-seat table the opponent sits at position 2 when placed on the
  // diagonal and at position 1 otherwise, and the two positions left over lose their panel, dice
  // and pawns.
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

// Ties the seats to the screen objects, beginning with the local player. It needs the seats from
// SeatPlayers, the panels from LayOutPanels and a valid myIndex.
void GameGUIController::SeatAroundBoard() {
  const int n = seatCount();
  const std::vector<int> positions = DisplayPositions(n, myIndex, SecondPlayerOnDiagonal);
  seatPositions = positions;
  // s is the seat and p the number of steps from the local seat. With four seats and myIndex 2, s
  // runs 2, 3, 0, 1 while p runs 0, 1, 2, 3, so the local player gets ActivePlayers[0].
  int s = myIndex;
  int p = 0;
  // The test stands at the end because s starts at the very seat that ends the loop. At least one
  // seat must exist, or positions[s] and the modulo below would be invalid.
  do {
    const int q = positions[s];
    PlayerObject& seat = seatAt(s);
    if (UpdatePlayerTimer* t = PlayersTimers[q].get()) seat.timer = t->gameObject();
    if (GameDiceController* d = PlayersDices[q].get()) seat.dice = d->gameObject();
    if (boardObjects.root) {
      for (int k = 0; k < rules::kPawnsPerSeat; ++k) {
        if (LudoPawnController* pawn = boardObjects.pawns[q][k]) seat.pawns[k] = pawn->gameObject();
      }
    }
    seat.homeLockObjects = HomeLockObjects[q];
    seat.ChatBubble = chatBubbles[q].bubble;
    seat.ChatBubbleText = chatBubbles[q].text;
    seat.ChatbubbleImage = chatBubbles[q].image;
    // The local player's own avatar gets no listener here. Old listeners are removed first so that
    // one tap opens one window, and the id is captured instead of the seat because ButtonClick
    // looks the seat up again.
    if (p > 0) {
      if (Button* tap = PlayersAvatarsButton[q].get()) {
        tap->onClick.RemoveAllListeners();
        tap->onClick.AddListener([this, id = seat.id, token = token()] {
          if (!token.expired()) ButtonClick(id);
        });
      }
    }
    // Has to come before the panelOf call below, which reads the AvatarObject stored here.
    if (p < static_cast<int>(ActivePlayers.size())) {
      if (PlayerAvatarController* panel = ActivePlayers[p].get())
        seat.AvatarObject = panel->gameObject();
    }
    if (PlayerAvatarController* panel = panelOf(s)) {
      if (Text* t = panel->Name.get()) t->text = seat.name;
      // An empty avatar leaves the picture that the panel already shows.
      if (Image* img = panel->Avatar.get(); img && !seat.avatar.empty()) img->sprite = seat.avatar;
    }
    ++p;
    s = (s + 1) % n;
  } while (s != myIndex);
  if (LudoGameController* lc = ludo.get()) {
    // The first player is forced into the range of seats: a value of 3 on a two-seat table becomes
    // 1. The board is set up before the panels are bound to it.
    lc->SetUpBoard(positions, std::clamp(Match().firstPlayerInGame, 0, n - 1));
    // Each panel reads its seat's status from the board's match.
    for (int seat = 0; seat < n; ++seat) {
      if (PlayerAvatarController* panel = panelOf(seat)) panel->Bind(lc, seat);
    }
  }
}

// Called with the default prizes during SetUp and again when the wallet has sent its percentages,
// so it writes both texts from the current fields.
void GameGUIController::ShowPrizes() {
  if (Text* t = firstPrizeText.get()) t->text = std::to_string(firstPlacePrize);
  if (Text* t = secondPrizeText.get()) t->text = std::to_string(secondPlacePrize);
  if (GameObject* second = SecondPrizeObject.get()) {
    second->SetActive(secondPlacePrize != 0);
    // Without a second prize its box is hidden and the first prize box moves into its place.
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
  // Modes other than Classic shut a seat's home column until it has captured a pawn. The flag is
  // written for Classic too, so a value from an earlier match does not remain.
  gm.needToKillOpponentToEnterHome = gm.mode != MyGameMode::Classic;
  if (!gm.needToKillOpponentToEnterHome) return;
  for (int s = 0; s < seatCount(); ++s) {
    if (GameObject* lock = seatAt(s).homeLockObjects.get()) lock->SetActive(true);
  }
}

// The lock shows whether the seat's home column is still shut on the board.
void GameGUIController::HideHomeLock(int seat) {
  if (seat < 0 || seat >= seatCount()) return;
  // Without a board, or in a mode without the capture rule, shut is false and the lock is hidden.
  const rules::Match* m = match();
  const bool shut =
      m && Match().needToKillOpponentToEnterHome && !m->board().seat(seat).canEnterHome;
  if (GameObject* lock = seatAt(seat).homeLockObjects.get()) lock->SetActive(shut);
}

void GameGUIController::ChargeStake() {
  const GameManager& gm = Match();
  // The vn:: prefix is needed: inside this class the plain name finds the member function and
  // hides the free function that does the sum.
  const Settlement s = vn::ChargeStake(gm.playWith, gm.payoutCoins, TotalsOf(gm.myPlayerData));
  // An unreadable balance is logged, and the settlement is still handed to Apply with whatever it
  // contains.
  if (s.balanceUnread)
    Debug::LogError("Stake not charged locally: the balance record cannot be read");
  Apply(s);
}

void GameGUIController::Settle(int place) {
  // Uses the prizes known at this moment, the defaults if the wallet has not answered yet.
  // ShowPlaces guards the call with settled_, so a place is paid once per match.
  const GameManager& gm = Match();
  const Settlement s = SettlePlace(place, gm.playWith, gm.type, {firstPlacePrize, secondPlacePrize},
                                   TotalsOf(gm.myPlayerData));
  if (s.balanceUnread)
    Debug::LogError("Prize not credited locally: the balance record cannot be read");
  Apply(s);
}

// Carries out what the settlement functions worked out, for the stake as well as for a prize.
// Parts that the settlement leaves empty are skipped.
void GameGUIController::Apply(const Settlement& s) {
  if (s.winSound) PlaySound(WinSound);
  if (s.wallet && wallet) {
    if (s.wallet->kind == WalletCall::Kind::DeductBalance) {
      wallet->DeductBalance(myId, s.wallet->amount);
    } else {
      wallet->UpdateBalance(myId, s.wallet->amount);
    }
  }
  // The loaded records change before the update is sent, so the profile handed to the service
  // already holds the new balance.
  Match().myPlayerData.ApplyToLoadedRecords(s.balance);
  if (!s.updates.empty()) {
    PlayerDataService(Match().backendClient, Match().myPlayerData).UpdateUserData(s.updates);
  }
}

void GameGUIController::SetUp() {
  GameManager& gm = Match();
  // A private table can start with two players whatever size was asked for. The number goes down
  // again in setPlayerDisconnected.
  requiredToStart = gm.type == MyGameType::Private ? 2 : gm.requiredPlayers;
  RaiseEvent(EnumPhoton::ReadyToPlay, std::int32_t{0});
  ApplyColours(Random::Range(0, 4));
  // The local id is also the player's name in the room.
  myId = LocalPlayerName();
  ChargeStake();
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
    // An empty opponent slot adds no id and therefore no seat, so the table is as large as the
    // number of ids found.
    if (k < static_cast<int>(gm.opponentsIDs.size()) && gm.opponentsIDs[k] &&
        !gm.opponentsIDs[k]->empty()) {
      ids.push_back(*gm.opponentsIDs[k]);
    }
  }
  SeatPlayers(ids, names, avatars);
  const int n = seatCount();
  LayOutPanels(n);
  // The local player's place in the sorted seats is known only now. SeatAroundBoard starts from
  // it, so the search has to come first.
  myIndex = 0;
  for (int s = 0; s < n; ++s) {
    if (seatAt(s).id == myId) myIndex = s;
  }
  gm.myPlayerIndex = myIndex;
  SeatAroundBoard();
  // Read after SeatAroundBoard, which sets up the board; until a board exists currentPlayerIndex
  // answers 0.
  gm.currentPlayer = &seatAt(currentPlayerIndex());
  gm.playerObjects = playerObjects;
  // The default split is shown at once, so the table has prizes while the wallet is being asked
  // and keeps them if no answer comes.
  const Prizes defaults = DefaultPrizes(gm.payoutCoins, ActivePlayersInRoom());
  firstPlacePrize = defaults.first;
  secondPlacePrize = defaults.second;
  ShowPrizes();
  getPrizeListData();
  ApplyMode();
  const std::vector<std::string> present =
      realtime ? realtime->PlayerNames() : std::vector<std::string>{};
  for (int s = 0; s < n; ++s) {
    // A bot has no device that could send ReadyToPlay, so it is counted here.
    if (seatAt(s).isBot) {
      ++gm.readyPlayersCount;
    } else if (std::find(present.begin(), present.end(), seatAt(s).id) == present.end()) {
      ++gm.readyPlayersCount;
      Debug::Log("Ready players: " + std::to_string(gm.readyPlayersCount));
      setPlayerDisconnected(s);
    }
  }
  // The first turn is not started directly: the routine polls until enough players are ready.
  StartRoutine(waitForPlayersToStart());
}

Routine GameGUIController::waitForPlayersToStart() {
  // Both numbers are read afresh on each pass, ten times a second, because reports raise the one
  // and leaving players lower the other while this waits.
  while (true) {
    Debug::Log("Waiting for players " + std::to_string(Match().readyPlayersCount) + " - " +
               std::to_string(requiredToStart));
    co_await wait(0.1f);
    // The comparison is not an equality, since the ready count can pass a requirement that has
    // just dropped.
    if (Match().readyPlayersCount >= requiredToStart) {
      // Set before SetTurn. From now on setPlayerDisconnected may open a turn itself; earlier it
      // leaves that to this routine.
      AllPlayersReady = true;
      // The match can already have ended while waiting, when players left, and then no turn is
      // opened.
      if (!FinishWindowActive) SetTurn();
      co_return;
    }
  }
}

void GameGUIController::getPrizeListData() {
  if (!wallet) return;
  Debug::Log("Request: WinnerPercentage");
  wallet->getPrizeListData([this, token = token()](std::optional<MatchWallet::PrizeRows> rows) {
    // If the request fails or the controller is gone, the prizes shown so far stay as they are.
    if (token.expired() || !rows) return;
    WinnerPercentages w;
    for (const wallet::PrizeRow& row : *rows) {
      Debug::Log("Players : " + std::to_string(row.player));
      // A row for two players fills the two-player share; a row with another count fills both
      // four-player shares, and the last such row wins.
      if (row.player == 2) {
        w.winner1Two = row.winner1Percentage;
      } else {
        w.winner1Four = row.winner1Percentage;
        w.winner2Four = row.winner2Percentage;
      }
    }
    // The split is worked out with the number of seats still playing when the answer arrives,
    // which can be lower than when it was requested.
    const Prizes p =
        PrizesFromPercentages(Match().payoutCoins, ActivePlayersInRoom(), w, secondPlacePrize);
    firstPlacePrize = p.first;
    secondPlacePrize = p.second;
    ShowPrizes();
  });
}

// ------------------------------------------------------------------ the board's match

rules::Match* GameGUIController::match() const {
  // Null until the board exists. The methods below lean on this test, and their fallbacks are seat
  // 0 in turn, every seat active and nobody ranked.
  LudoGameController* lc = ludo.get();
  return lc && lc->hasBoard() ? &lc->match() : nullptr;
}

int GameGUIController::currentPlayerIndex() const {
  const rules::Match* m = match();
  return m ? m->seatInTurn() : 0;
}

int GameGUIController::ActivePlayersInRoom() const {
  const rules::Match* m = match();
  return m ? m->playingSeatCount() : seatCount();
}

std::vector<int> GameGUIController::playersFinished() const {
  const rules::Match* m = match();
  if (!m) return {};
  return {m->places().begin(), m->places().end()};
}

// True once the local player has a place in an online match, even while others play on. The range
// test protects placeOf from an index the match does not have.
bool GameGUIController::iFinished() const {
  const rules::Match* m = match();
  return policy.online && m && myIndex < m->seatCount() && m->placeOf(myIndex) > 0;
}

// ------------------------------------------------------------------ turn cycle

void GameGUIController::SetTurn() {
  // deductChances sets this flag for a missed turn; a new turn starts with it cleared.
  isChancesDeducted_ = false;
  Debug::Log("SET TURN CALLED");
  // Shadows go on for all seats first and come off for the seat in turn, so the result does not
  // depend on who played before.
  for (int s = 0; s < seatCount(); ++s) {
    if (GameDiceController* d = diceOf(s)) d->EnableDiceShadow();
  }
  const int current = currentPlayerIndex();
  if (GameDiceController* d = diceOf(current)) d->DisableDiceShadow();
  PlayerObject& seat = seatAt(current);
  Match().currentPlayer = &seat;
  // Two seats share one dice on screen: the one beside the seat in turn shows.
  if (seatCount() == 2) {
    for (int s = 0; s < 2; ++s) {
      if (GameDiceController* d = PlayersDices[seatPositions[s]].get())
        d->gameObject()->SetActive(s == current);
    }
  }
  // The local player is recognised by id, bots by their flag, and what remains is a person on
  // another device. All three ways start the timer; the local and bot turns also set the board
  // going.
  if (seat.id == myId) {
    SetMyTurn();
  } else if (seat.isBot) {
    BotTurn();
  } else {
    SetOpponentTurn();
  }
  // What the room sent for the new turn while this device still played the last one.
  if (LudoGameController* lc = ludo.get()) lc->DrainRoomEvents();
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
  PassTurn();
}

void GameGUIController::PassTurn() {
  // Moves the turn on in the rules match and then shows it through SetTurn. It sends nothing to
  // the room; SendFinishTurn does that.
  rules::Match* m = match();
  if (!m || FinishWindowActive) return;
  // Has to be read before passTurn changes the seat in turn; the pass-and-play SetTurn takes the
  // dice from this seat.
  previousPlayerIndex_ = m->seatInTurn();
  if (m->passTurn() == rules::TurnStep::MatchOver) {
    Debug::Log("No pawn can reach home any more: the match ends");
    // No new turn follows a finished match: ShowPlaces picks up the places added at the end and
    // opens the finish window.
    ShowPlaces();
    return;
  }
  Match().currentPlayer = &seatAt(m->seatInTurn());
  SetTurn();
}

void GameGUIController::StartTimer() {
  if (!policy.online) return;
  // Activates the timer of the seat in turn and switches off the others in the same pass, so two
  // clocks do not run side by side.
  for (int s = 0; s < seatCount(); ++s) {
    if (UpdatePlayerTimer* t = timerOf(s)) {
      t->gameObject()->SetActive(s == currentPlayerIndex());
    }
  }
}

void GameGUIController::StopTimers() {
  for (int s = 0; s < seatCount(); ++s) {
    if (UpdatePlayerTimer* t = timerOf(s)) t->gameObject()->SetActive(false);
  }
}

void GameGUIController::PauseTimers() {
  if (!policy.online) return;
  if (UpdatePlayerTimer* t = timerOf(currentPlayerIndex())) t->Pause();
}

void GameGUIController::restartTimer() {
  if (!policy.online) return;
  if (UpdatePlayerTimer* t = timerOf(currentPlayerIndex())) t->restartTimer();
}

// The turn of the local player or of a bot is over (the board's delay after the last move,
// or the local player's timer).
void GameGUIController::SendFinishTurn() {
  // After the finish window or without a board there is no turn to close, and a late call from a
  // timer or a delay ends here.
  if (FinishWindowActive || !match()) return;
  const int current = currentPlayerIndex();
  if (policy.online) {
    // With a single seat left playing there is nobody to pass the turn to.
    if (ActivePlayersInRoom() < 2) return;
    // Bot turns are passed without an event, because the other devices play the bot themselves and
    // pass its turn on their own.
    if (seatAt(current).isBot) {
      BotDelay();
      return;
    }
    // A person's turn is closed by that person's device; here it ends when their NextPlayerTurn
    // arrives. Passing it from this side as well would move the turn twice.
    if (current != myIndex) {
      Debug::LogError("Turn hand-back refused: seat " + std::to_string(current) + " is not ours");
      return;
    }
    // Raised before PassTurn, so the others hear of the end of this turn before anything the next
    // turn sends. They accept it only if it names the sender's seat and that seat is in turn.
    RaiseEvent(EnumPhoton::NextPlayerTurn, std::int32_t{myIndex});
  }
  Debug::Log("PLAYER BEFORE: " + std::to_string(current));
  PassTurn();
  Debug::Log("PLAYER AFTER: " + std::to_string(currentPlayerIndex()) +
             " isbot: " + (seatAt(currentPlayerIndex()).isBot ? "True" : "False"));
  // Asked again because PassTurn may just have ended the match.
  if (policy.online && !FinishWindowActive) {
    if (IMiniGame* board = miniGame()) board->setOpponentTurn();
  }
}

void GameGUIController::deductChances() {
  // Set ahead of the early returns, so the turn counts as handled on a pass-and-play table too.
  isChancesDeducted_ = true;
  if (!policy.online || FinishWindowActive || ActivePlayersInRoom() <= 1) return;
  // Kept in a variable because removing the seat below can pass the turn, after which
  // currentPlayerIndex would name someone else.
  const int c = currentPlayerIndex();
  Debug::Log("Real Current Player *****: " + std::to_string(c));
  const MissedTurn miss = RecordMissedTurn(chances, c);
  if (!miss.removesSeat) {
    Debug::Log("Left chances : ******" + std::to_string(miss.marked));
    if (TableBanner* b = TableBanner::Find()) b->Show(banner::kMissedTurn, banner::kTurnLostSound);
    const int q = seatPositions[c];
    // Repaints from the first marker up to the number of misses: with two marked, markers 0 and 1
    // turn red. The second test covers a position with fewer markers than misses.
    for (int i = 0; i < miss.marked && i < static_cast<int>(playersChances[q].size()); ++i) {
      if (Image* marker = playersChances[q][i].get()) marker->color = colorRed;
    }
    return;
  }
  // The sixth miss removes the seat on every device. On a two-seat table only the idle
  // player's own device leaves; the other player wins and is paid.
  const bool mine = c == myIndex;
  setPlayerDisconnected(c);
  if (!mine) return;
  if (TableBanner* b = TableBanner::Find()) {
    b->Show(banner::kRemovedForInactivity, banner::kRemovedSound);
  }
  // The player reads why before the table closes.
  if (seatCount() == 2) {
    // The argument true makes LeaveGame really leave, even for a ranked player, instead of opening
    // the finish window.
    Invoke("LeaveGame", TableBanner::kShowSeconds, [this] { LeaveGame(true); });
  }
}

void GameGUIController::ButtonClick(const std::string& id) {
  int seat = GetPlayerPosition(id);
  // An id that belongs to no seat falls back to seat 0.
  if (seat < 0) seat = 0;
  // Remembered even if no window opens; AddFriendButtonClick takes its target from here.
  CurrentPlayerID = id;
  PlayerInfoController* info = PlayerInfoWindow.get();
  PlayerAvatarController* panel = panelOf(seat);
  // The panel of a player who is no longer active opens nothing.
  if (!info || !panel || !panel->Active()) return;
  if (seat == myIndex) {
    info->ShowPlayerInfo(0);
    return;
  }
  const PlayerObject& s = seatAt(seat);
  info->ShowPlayerInfo(s.avatar, s.name, s.data);
}

void GameGUIController::TIPButton() {
  if (GameObject* tip = TIPObject.get()) tip->SetActive(!tip->activeSelf());
}

// ------------------------------------------------------------------ match end

int GameGUIController::GetPlayerPosition(const std::string& id) const {
  for (int s = 0; s < seatCount(); ++s) {
    if (seatAt(s).id == id) return s;
  }
  return -1;
}

void GameGUIController::FinishedGame() { SeatFinished(currentPlayerIndex(), true); }

void GameGUIController::SeatFinished(int seat, bool mine) {
  Debug::Log("SET FINISH");
  // Comes first because the new place can end the match and open the finish window, and then no
  // turn is handed on.
  ShowPlaces();
  if (FinishWindowActive || !mine) return;
  // This device played the finishing turn: the turn passes on from here.
  if (policy.online && seat == myIndex) Debug::Log("set finish call finish turn");
  SendFinishTurn();
}

void GameGUIController::ShowPlaces() {
  const rules::Match* m = match();
  if (!m) return;
  const std::span<const std::int8_t> places = m->places();
  // placesShown_ counts the places already handled, so repeated calls deal with new ones only. If
  // two were shown and a third seat ranks, the loop runs once, with place 3.
  for (; placesShown_ < static_cast<int>(places.size()); ++placesShown_) {
    const int seat = places[placesShown_];
    const int place = placesShown_ + 1;
    // A ranked seat keeps its name on the plate, with its crown or badge beside it.
    if (PlayerAvatarController* panel = panelOf(seat)) {
      if (place == 1) {
        if (GameObject* crown = panel->Crown.get()) crown->SetActive(true);
      }
      panel->setPositionSprite(place);
    }
    if (GameDiceController* d = diceOf(seat)) d->gameObject()->SetActive(false);
    if (!policy.online) {
      if (place == 1) PlaySound(WinSound);
    } else if (seat == myIndex && !settled_) {
      // Set before the event and the payment, so this branch cannot run again for the same match.
      settled_ = true;
      if (realtime) realtime->SetBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
      RaiseEvent(EnumPhoton::FinishedGame, LocalPlayerName());
      if (place == 1) {
        if (TableBanner* b = TableBanner::Find()) b->Show(banner::kYouWin, banner::kWinSound);
      }
      Settle(place);
    }
  }
  // Checked after the loop, so the last place is shown and paid before the window opens. If others
  // play on, a ranked local player gets the tip button instead.
  if (m->isOver()) {
    StopTimers();
    ShowGameFinishWindow();
  } else if (iFinished()) {
    if (GameObject* tip = TIPButtonObject.get()) tip->SetActive(true);
  }
}

void GameGUIController::ShowGameFinishWindow() {
  if (FinishWindowActive) return;
  // Besides preventing a second window, this flag stops turn passing, missed-turn counting and
  // seat removal elsewhere in the class.
  FinishWindowActive = true;
  auto rowOf = [&](int s) { return FinishRow{seatAt(s).id, seatAt(s).name, seatAt(s).avatar}; };
  std::vector<FinishRow> finished;
  const std::vector<int> order = resultOrder();
  for (int s : order) finished.push_back(rowOf(s));
  std::vector<FinishRow> others;
  const rules::Match* m = match();
  // Seats that still play but have no place in the result order form the second list. A seat that
  // has left appears only if the result order names it.
  for (int s = 0; s < seatCount(); ++s) {
    const bool listed = std::find(order.begin(), order.end(), s) != order.end();
    if (m && m->isPlaying(s) && !listed) others.push_back(rowOf(s));
  }
  if (GameFinishWindowController* w = GameFinishWindow.get()) {
    w->localPlayerId = LocalPlayerName();
    w->prizesAtStake = Match().payoutCoins != 0;
    w->showWindow(finished, others, firstPlacePrize, secondPlacePrize);
    // A dice check that came in before the window was kept by OnDiceChecked and is shown now; one
    // that comes later goes straight to the open window.
    if (diceCheck_) w->ShowDiceCheck(diceCheck_->summary, diceCheck_->proofUrl);
  }
  Debug::Log("Finish window shown");
}

void GameGUIController::OnDiceChecked(const RealtimeEvents::DiceCheck& check) {
  diceCheck_ = check;
  if (!FinishWindowActive) return;
  if (GameFinishWindowController* w = GameFinishWindow.get()) {
    w->ShowDiceCheck(check.summary, check.proofUrl);
  }
}

void GameGUIController::setPlayerDisconnected(int i) {
  if (i < 0 || i >= seatCount()) return;
  --requiredToStart;
  rules::Match* m = match();
  if (FinishWindowActive || !m || !m->isPlaying(i)) return;
  // The pawns on the board are noted before removeSeat changes the match, since afterwards their
  // positions may no longer tell which ones to send back.
  std::vector<LudoPawnController*> onBoard;
  for (int k = 0; k < rules::kPawnsPerSeat; ++k) {
    if (m->board().pawn(rules::pawnId(i, k)).isOnBoard()) {
      onBoard.push_back(ludo->pawnOf(rules::pawnId(i, k)));
    }
  }
  // The returned step tells what the removal did to the match: ended it, moved the turn on, or
  // neither.
  const rules::TurnStep step = m->removeSeat(i);
  Debug::Log("Active players: " + std::to_string(ActivePlayersInRoom()));
  if (PlayerAvatarController* panel = panelOf(i)) panel->PlayerLeftRoom();
  if (GameDiceController* d = diceOf(i)) d->gameObject()->SetActive(false);
  for (LudoPawnController* pawn : onBoard) {
    if (pawn) pawn->GoToInitPosition(false);
  }
  if (step == rules::TurnStep::MatchOver) {
    ShowPlaces();
  } else if (step == rules::TurnStep::PassTurn && AllPlayersReady) {
    // SetTurn is enough here, as the turn step comes from removeSeat itself; PassTurn would
    // advance the match once more. Before everyone is ready, waitForPlayersToStart opens the turn
    // instead.
    SetTurn();
  }
}

void GameGUIController::OnPlayerLeftRoom(const std::string& playerName) {
  Debug::Log("Player disconnected: " + playerName);
  // The room's player name is the seat id. A name without a seat is ignored.
  const int seat = GetPlayerPosition(playerName);
  if (seat >= 0) setPlayerDisconnected(seat);
}

void GameGUIController::LeaveGame(bool finishWindow) {
  AdsManager::Get().ShowInterstitial();
  // A player who has a place sees the results before leaving: this call opens or reopens the
  // window and returns, and a call with finishWindow true then leaves the table.
  if (iFinished() && !finishWindow) {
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
    // A missing entry reads as 1, so the first match left on a device stores 2.
    Device::prefs().SetInt(key, Device::prefs().GetInt(key, 1) + 1);
  }
  if (realtime) {
    realtime->SetBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    realtime->LeaveRoom();
  }
  GameManager& gm = Match();
  gm.roomOwner = false;
  // The next table waits for its own players again, with its own opponents.
  gm.resetAllData();
  // Falls back to the login scene if the menu scene is not in the build; if that is missing too,
  // the current scene stays.
  const std::string target = SceneManager::HasScene(menuScene) ? menuScene : "LoginSplash";
  if (SceneManager::HasScene(target)) SceneManager::LoadScene(target);
}

// ------------------------------------------------------------------ match events

void GameGUIController::OnEvent(std::uint8_t code, const EventContent& content, int sender) {
  // These wait in the board's queue among its own events, which hands them back in turn.
  if (LudoGameController* lc = ludo.get(); lc && QueuedWithBoardEvents(code)) {
    lc->OnEvent(code, content, sender);
    return;
  }
  Debug::Log("received event: " + std::to_string(code));
  // There are three results: empty when the code is not a match event, an error for a payload that
  // does not fit, and a value. Only the value is handed on.
  const std::optional<rules::Parsed<MatchEvent>> parsed =
      ParseMatchEvent(code, content, seatCount());
  if (!parsed) return;
  if (!*parsed) {
    Debug::LogError("Match event " + std::to_string(code) + " dropped: " + parsed->error);
    return;
  }
  OnMatchEvent(*parsed->value, code, content, sender);
}

// These two change whose turn it is or who is ranked, so they must keep their order relative to
// the moves and rolls in the board's queue.
bool GameGUIController::QueuedWithBoardEvents(std::uint8_t code) const {
  return code == static_cast<std::uint8_t>(EnumPhoton::NextPlayerTurn) ||
         code == static_cast<std::uint8_t>(EnumPhoton::FinishedGame);
}

RoomEventOutcome GameGUIController::ApplyQueuedEvent(std::uint8_t code, const EventContent& content,
                                                     int sender) {
  using enum RoomEventOutcome;
  // The board calls this for an event it had queued, and OnMatchEvent does so when there is no
  // board. Wait is returned before anything in the match has changed, so the same event can be
  // offered again later.
  Debug::Log("received event: " + std::to_string(code));
  const std::optional<rules::Parsed<MatchEvent>> parsed =
      ParseMatchEvent(code, content, seatCount());
  if (!parsed) return Dropped;
  if (!*parsed) {
    Debug::LogError("Match event " + std::to_string(code) + " dropped: " + parsed->error);
    return Dropped;
  }
  const int senderSeat = SeatOfActor(sender);
  LudoGameController* lc = ludo.get();
  rules::Match* m = match();
  if (const auto* turn = std::get_if<NextPlayerTurnEvent>(&*parsed->value)) {
    // A device may hand on its own seat only. SeatOfActor skips bots, so an event for a bot's seat
    // fails here as well.
    if (turn->seat != senderSeat) {
      Debug::LogError("NextPlayerTurn dropped: not the sender's seat");
      return Dropped;
    }
    // The sender's last move or roll may still play here, or a bot turn that the sender's
    // device played sooner: the turn passes once this board got there, so every device
    // hands on from the same board.
    if (lc && (lc->boardBusy() || lc->behindOnBotTurn(turn->seat))) return Wait;
    // A seat that has just finished still hands its turn on.
    if (!m || turn->seat != m->seatInTurn() || m->hasLeft(turn->seat) || FinishWindowActive) {
      Debug::LogError("NextPlayerTurn dropped: seat " + std::to_string(turn->seat) +
                      " is not in turn");
      return Dropped;
    }
    // PassTurn and not SendFinishTurn, which refuses a seat that is not ours and would raise the
    // event for our own.
    PassTurn();
    return Applied;
  }
  if (const auto* finished = std::get_if<FinishedGameEvent>(&*parsed->value)) {
    // The id in the payload must lead to the seat of the actor who sent it, so a player can report
    // no finish but their own.
    const int seat = GetPlayerPosition(finished->playerId);
    if (seat < 0 || seat != senderSeat) {
      Debug::LogError("FinishedGame dropped: not the sender's seat");
      return Dropped;
    }
    if (!m || m->placeOf(seat) > 0 || FinishWindowActive) return Applied;  // ranked here too
    // Every device plays the bots itself, a little apart in time: a report that overtakes
    // this device's bot turn or a landing waits for it, so the places come out alike.
    const bool botPlaying = IsBotSeat(m->seatInTurn()) && m->isPlaying(m->seatInTurn());
    if ((lc && lc->boardBusy()) || m->anyPawnTravelling() || botPlaying) return Wait;
    // The seat is ranked first because ShowPlaces reads the match's list of places.
    m->rankSeat(seat);
    ShowPlaces();
    return Applied;
  }
  return Dropped;
}

void GameGUIController::OnMatchEvent(const MatchEvent& event, std::uint8_t code,
                                     const EventContent& content, int sender) {
  // Comes from the actor number the room supplies, not from the payload, and is what the ids
  // inside the events are checked against.
  const int senderSeat = SeatOfActor(sender);
  if (std::holds_alternative<ReadyToPlayEvent>(event)) {
    // Counts a sender once; a repeated report must not bring the start forward while another
    // player is still missing.
    if (!Match().CountReady(sender)) {
      Debug::LogError("ReadyToPlay dropped: repeated");
      return;
    }
  } else if (std::holds_alternative<NextPlayerTurnEvent>(event) ||
             std::holds_alternative<FinishedGameEvent>(event)) {
    // A table without its board takes them at once.
    (void)ApplyQueuedEvent(code, content, sender);
  } else if (const auto* chat = std::get_if<ChatEvent>(&event)) {
    if (senderSeat < 0 || GetPlayerPosition(chat->senderId) != senderSeat) {
      Debug::LogError("Chat event dropped: not the sender's seat");
      return;
    }
    Debug::Log("Received message " + chat->message + " from " + chat->senderId);
    if (!ShowSeatChat(senderSeat, *chat)) {
      // At most the first 16 characters of the message are logged, whatever length was received.
      Debug::LogError(std::string(chat->emoji ? "Chat emoji dropped: no emoji "
                                              : "Chat phrase dropped: ") +
                      chat->message.substr(0, 16));
    }
  } else if (const auto* request = std::get_if<AddFriendEvent>(&event)) {
    if (senderSeat < 0 || GetPlayerPosition(request->requesterId) != senderSeat) {
      Debug::LogError("AddFriend dropped: not the sender's seat");
      return;
    }
    // The dialog shows a request meant for this player, unless friend requests are off.
    if (PhotonChatListener2* dialog = invitiationDialog.get()) {
      dialog->OnAddFriendEvent(std::get<std::string>(content), LocalPlayerName());
    }
  }
}

void GameGUIController::AddFriendButtonClick() {
  PhotonChatListener2* dialog = invitiationDialog.get();
  const Handle<GameObject> added = dialog ? dialog->addedFriendWindow : Handle<GameObject>();
  auto confirm = [added] {
    if (GameObject* w = added.get()) w->SetActive(true);
  };
  // Bots carry this mark in their id. They have no account to befriend, so the confirmation is
  // shown without a request.
  if (CurrentPlayerID.find("_BOT") != std::string::npos) {
    Debug::Log("Add Friend - It's bot!");
    confirm();
    return;
  }
  BackendClient* backend = Match().backendClient.get();
  if (!backend) return;
  LifeToken alive = lifeToken();
  // Copied because a tap on another avatar can change CurrentPlayerID before the backend answers.
  const std::string target = CurrentPlayerID;
  backend->AddFriend(
      target,
      [this, alive, target, confirm] {
        if (alive.expired()) return;
        // Sent after the backend has accepted the request, so the other player's dialog does not
        // appear for one that failed.
        RaiseEvent(EnumPhoton::AddFriend,
                   EncodeAddFriend({LocalPlayerName(), Match().nameMy, target}));
        confirm();
        Debug::Log("Added friend successfully");
      },
      [alive, confirm](const BackendError& error) {
        if (alive.expired()) return;
        confirm();
        Debug::LogError("Error adding friend: " + error.code);
      });
}

void GameGUIController::SendChat(bool emoji, const std::string& message) {
  if (!policy.online) return;
  const std::string text = EncodeChat({emoji, message, LocalPlayerName()});
  // The limit applies to the encoded text, sender id included, not to the message alone. A longer
  // text is not sent.
  if (text.size() > kMaxEventTextChars) return;
  RaiseEvent(emoji ? EnumPhoton::SendChatEmojiMessage : EnumPhoton::SendChatMessage, text);
}

bool GameGUIController::ShowSeatChat(int seat, const ChatEvent& chat) {
  // Returns false when nothing was shown, which the caller logs as a dropped message.
  if (seat < 0 || seat >= seatCount()) return false;
  const PlayerObject& p = seatAt(seat);
  const ChatBubbleParts parts{p.ChatBubble, p.ChatBubbleText, p.ChatbubbleImage};
  if (!chat.emoji) {
    // Seats send the game's phrases only, of the packs their profile owns.
    const std::optional<int> pack = PhrasePack(chat.message);
    if (!pack || !OwnsChatPack(p.data, MyPlayerData::ChatsKey, *pack)) return false;
    ShowChatBubble(parts, chat.message);
    return true;
  }
  // Validate, then show: an index that is negative, too large or no number is dropped.
  const EmojiTable table = ReadEmojiTable();
  const std::optional<int> k =
      ParseEmojiIndex(chat.message, static_cast<int>(table.emojiSprites.size()));
  // The pack number follows from the index by whole division, less one: with 10 emoji per pack,
  // index 23 gives 23 / 10 - 1 = 1, and indexes 0 to 9 give -1. The test of k stands first because
  // *k needs a value.
  if (!k || !OwnsChatPack(p.data, MyPlayerData::EmojiKey, *k / table.emojiPerPack - 1))
    return false;
  ShowChatBubble(parts, "", table.emojiSprites[static_cast<size_t>(*k)]);
  return true;
}

// ------------------------------------------------------------------ pass-and-play

void OfflineGameGUIController::SetUp() {
  // Seats everyone on this one device: no room, no stake and no waiting for players.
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
    // Each id is different, as GetPlayerPosition finds seats by id and returns the first match.
    ids.push_back("User " + std::to_string(k));
    names.push_back("User " + std::to_string(k));
    avatars.push_back(SeatAvatar(k - 1));
  }
  SeatPlayers(ids, names, avatars);
  LayOutPanels(n);
  myIndex = 0;
  gm.myPlayerIndex = 0;
  // Set before SeatAroundBoard, which passes it to the board as the seat that begins.
  gm.firstPlayerInGame = 0;
  myId = seatAt(0).id;
  SeatAroundBoard();
  // Pass-and-play has no turn clock. SeatAroundBoard has just assigned the timers, so they are
  // removed after it, and timerOf then returns null.
  for (int s = 0; s < seatCount(); ++s) seatAt(s).timer.reset();
  // Stands in for a previous turn: with four seats it is 3, so the first SetTurn hands the dice
  // from the last seat to seat 0.
  previousPlayerIndex_ = n - 1;
  gm.currentPlayer = &seatAt(0);
  gm.playerObjects = playerObjects;
  const Prizes prizes = OfflinePrizes(gm.payoutCoins, n);
  firstPlacePrize = prizes.first;
  secondPlacePrize = prizes.second;
  ShowPrizes();
  ApplyMode();
  // Everybody rolls on this device, so the dice of all seats count as its own.
  for (int s = 0; s < seatCount(); ++s) {
    if (GameDiceController* d = diceOf(s)) d->isMyDice = true;
  }
  if (GameDiceController* d = diceOf(0)) d->gameObject()->SetActive(true);
  AllPlayersReady = true;
  SetTurn();
}

// Gives the seats pictures that follow on from the player's own: with "avatar3", seat 2 gets
// number 5, and the modulo wraps round past the last picture.
Sprite OfflineGameGUIController::SeatAvatar(int seat) const {
  constexpr std::string_view kPrefix = "avatar";
  const Sprite& mine = Match().avatarMy;
  int base = 0;
  if (mine.starts_with(kPrefix)) {
    const char* first = mine.data() + kPrefix.size();
    const char* last = mine.data() + mine.size();
    int n = 0;
    const auto [ptr, ec] = std::from_chars(first, last, n);
    // The number counts only if it fills the rest of the name and lies in range. For "avatar3x"
    // the parse stops early, and base stays 0.
    if (ec == std::errc() && ptr == last && n >= 0 && n < kAvatarPictures) base = n;
  }
  // The first seat keeps the player's picture even when its name has no usable number.
  if (seat == 0 && !mine.empty()) return mine;
  return std::string(kPrefix) + std::to_string((base + seat) % kAvatarPictures);
}

// The right to roll moves from the previous seat's dice to the current seat's on this device.
void OfflineGameGUIController::SetTurn() {
  // Unlike the online version there is no timer, bot or remote branch: whoever's turn it is plays
  // here.
  isChancesDeducted_ = false;
  for (int s = 0; s < seatCount(); ++s) {
    if (GameDiceController* d = diceOf(s)) d->EnableDiceShadow();
  }
  const int current = currentPlayerIndex();
  if (GameDiceController* d = diceOf(current)) d->DisableDiceShadow();
  Match().currentPlayer = &seatAt(current);
  Debug::Log("Current Player Index  : " + std::to_string(current));
  if (IMiniGame* board = miniGame()) {
    // The board expects screen positions, not seat numbers; the two can differ, as on a two-seat
    // table with the second player on the diagonal.
    board->setOpponentTurnForOffline(seatPositions[current], seatPositions[previousPlayerIndex_]);
  }
}

}  // namespace vn
