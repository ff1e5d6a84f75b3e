/*
 * Follows a board match step by step and judges rolls and moves against it. Until start() has set
 * up match_, the checks let everything through. From then on awaiting_ holds what the seat in turn
 * owes: checkRoll admits a roll, onRolled turns it into a move or a hand-back, and onEvent takes
 * the move and then the hand-back that passes the turn. Bot turns are played inside the call that
 * hands them the turn. seatIds_ and bots_ are filled together by start() and indexed by seat.
 */
#include "services/realtime/Referee.h"

#include <algorithm>

#include "board/rules/BoardEvents.h"
#include "board/rules/BotMatch.h"
#include "board/rules/MissedTurns.h"
#include "protocol/realtime/MatchEventCodes.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "protocol/realtime/SeatOrder.h"
#include "services/realtime/RealtimeLimits.h"

namespace vn::server::realtime {

namespace rt = protocol::realtime;

namespace {

const std::string* textOf(const rt::Properties& props, const char* key) {
  auto it = props.find(key);
  return it == props.end() ? nullptr : std::get_if<std::string>(&it->second);
}

std::optional<std::int64_t> numberOf(const rt::Properties& props, const char* key) {
  auto it = props.find(key);
  if (it == props.end()) return std::nullopt;
  if (const auto* n = std::get_if<std::int64_t>(&it->second)) return *n;
  return std::nullopt;
}

// The mode leads the room's matchmaking key ("Classic", "Master" or "Quick", then the kind).
std::optional<rules::GameMode> modeOf(const rt::Properties& props) {
  const std::string* key = textOf(props, "m");
  if (!key) return std::nullopt;
  for (std::string_view name : {"Classic", "Master", "Quick"}) {
    if (key->starts_with(name)) return rules::gameModeFromName(name);
  }
  return std::nullopt;
}

// The stake closes the key: "ClassicTwoPlayer100" plays for 100.
std::int64_t stakeOf(const rt::Properties& props) {
  const std::string* key = textOf(props, "m");
  if (!key) return 0;
  // For "ClassicTwoPlayer100" the size is 19 and the last non-digit is at index 15, so 19 - 15 - 1
  // = 3 digits are read. For a key of digits alone the search gives npos, and the unsigned
  // arithmetic wraps round to the full size.
  const std::size_t digits = key->size() - key->find_last_not_of("0123456789") - 1;
  if (digits == 0 || digits > kStakeDigitsMax) return 0;
  std::int64_t stake = 0;
  for (char c : key->substr(key->size() - digits)) stake = stake * 10 + (c - '0');
  return stake;
}

}  // namespace

// Bot seats are skipped, so a user id equal to a bot's seat id does not match that seat. -1 means
// the user has no seat, as for someone who joined after the start.
int Referee::seatOf(const std::string& userId) const {
  for (size_t s = 0; s < seatIds_.size(); ++s) {
    if (!bots_[s] && seatIds_[s] == userId) return static_cast<int>(s);
  }
  return -1;
}

bool Referee::isBot(int seat) const {
  return seat >= 0 && seat < static_cast<int>(bots_.size()) && bots_[seat];
}

// The tables seat the players in the room and, when the master called them, bots in the
// opponent slots the players left free; every device sorts the seats by the same order.
void Referee::start(const RoomView& room) {
  // A second start event changes nothing once a match is set up. A view without properties is what
  // Room passes for events that do not start a match.
  if (match_ || !room.properties) return;
  const std::optional<rules::GameMode> mode = modeOf(*room.properties);
  if (!mode) return;  // a room the tables do not play by a named mode is not refereed
  const int humans = static_cast<int>(room.userIds.size());
  // A room for 4 with 2 players has 2 seats without bots and 4 with them; the loop below then adds
  // bots for slots 1 and 2.
  const int seats = botsCalled_ ? std::max(humans, room.maxPlayers) : humans;
  if (humans < 1 || seats < rules::kMinSeats || seats > rules::kMaxSeats) return;
  std::vector<std::string> ids = room.userIds;
  for (int slot = humans - 1; static_cast<int>(ids.size()) < seats; ++slot) {
    ids.push_back(BotSeatId(slot));
  }
  if (seats > humans) {
    const std::string* bt = textOf(*room.properties, rt::kBotScriptKey);
    auto script = bt ? rules::extractBotMoves(*bt) : rules::Parsed<rules::BotScript>{};
    if (!script) return;  // the tables refuse such a board too
    script_ = *script.value;
  }
  seatIds_.clear();
  bots_.clear();
  // SeatOrder gives indexes into `ids`, where the players come first, so an index of `humans` or
  // more is a bot.
  for (int k : SeatOrder(ids)) {
    seatIds_.push_back(ids[k]);
    bots_.push_back(k >= humans);
  }
  missedTurns_.assign(seats, 0);
  const std::optional<std::int64_t> fp = numberOf(*room.properties, "fp");
  // A first seat outside the room's size falls back to 0; one inside it but past the seats taken
  // is clamped. With maxPlayers 4 and 2 seats, "fp" 3 gives seat 1 and "fp" 7 gives seat 0.
  const int first = fp && *fp >= 0 && *fp < std::max(1, room.maxPlayers)
                        ? std::clamp(static_cast<int>(*fp), 0, seats - 1)
                        : 0;
  match_.emplace(*mode, seats, first);
  firstSeat_ = first;
  stake_ = stakeOf(*room.properties);
  const std::string* playWith = textOf(*room.properties, rt::kPlayWithKey);
  currency_ = playWith && *playWith == "Cash" ? StakeCurrency::Cash : StakeCurrency::Coin;
  awaiting_ = Awaiting::Roll;
  playBots();
}

// Has to name the same codes as the cases of onEvent that call start(): Room fills in the view for
// these alone.
bool Referee::startsMatch(int code) {
  return code == static_cast<int>(EnumPhoton::StartGame) ||
         code == static_cast<int>(EnumPhoton::BeginPrivateGame);
}

Referee::Verdict Referee::onEvent(const std::string& userId, int code,
                                  const rt::EventContent& content, const RoomView& room) {
  switch (code) {
    case static_cast<int>(EnumPhoton::StartWithBots):
      // Counts only before the match is set up, since start() fixes the number of seats.
      if (!match_) botsCalled_ = true;
      return Verdict::Relay;
    case static_cast<int>(EnumPhoton::StartGame):
    case static_cast<int>(EnumPhoton::BeginPrivateGame):
      start(room);
      return Verdict::Relay;
    default:
      break;
  }
  if (!match_) return Verdict::Relay;
  const int seat = seatOf(userId);
  if (code == static_cast<int>(rules::EnumGame::PawnMove) ||
      code == static_cast<int>(EnumPhoton::NextPlayerTurn)) {
    // Comes before the checks below, because removing the idle seat can make the sender's seat the
    // one in turn.
    removeIdleSeat(seat);
  }
  switch (code) {
    case static_cast<int>(rules::EnumGame::PawnMove): {
      if (match_->isOver()) return Verdict::Illegal;
      const auto* text = std::get_if<std::string>(&content);
      const auto e = text ? rules::parsePawnMove(*text, match_->seatCount())
                          : rules::Parsed<rules::PawnMoveEvent>{};
      if (!e) return Verdict::Illegal;
      if (e.value->seat != seat || seat != match_->seatInTurn()) return Verdict::NotInTurn;
      const rules::PawnId pawn = rules::pawnId(seat, e.value->pawn);
      // Asking for Awaiting::Move lets a drawn value be played once; the value must also be the
      // one onRolled stored, not one the device picked.
      if (awaiting_ != Awaiting::Move || e.value->value != value_ ||
          !rules::canMove(match_->board(), pawn, value_)) {
        return Verdict::Illegal;
      }
      const rules::MoveOutcome m = match_->move(pawn, value_);
      switch (m.step) {
        case rules::TurnStep::RollAgain:
          awaiting_ = Awaiting::Roll;
          break;
        case rules::TurnStep::MatchOver:
          break;
        default:
          // The turn stays with this seat until its NextPlayerTurn arrives; the move itself does
          // not pass it.
          awaiting_ = Awaiting::HandBack;
          break;
      }
      return Verdict::Relay;
    }
    case static_cast<int>(rules::EnumGame::PawnRemove):
      // No table sends a pawn home by itself any more: the landings decide.
      return Verdict::Illegal;
    case static_cast<int>(EnumPhoton::NextPlayerTurn): {
      const auto* turn = std::get_if<std::int32_t>(&content);
      if (!turn || *turn != seat) return Verdict::NotInTurn;
      if (match_->isOver() || seat != match_->seatInTurn()) return Verdict::Relay;  // stale
      // A hand-back before the turn was played out is the seat's timer running out.
      if (awaiting_ != Awaiting::HandBack) countMissedTurn(seat);
      passTurn();
      return Verdict::Relay;
    }
    default:
      return Verdict::Relay;
  }
}

void Referee::countMissedTurn(int seat) { rules::RecordMissedTurn(missedTurns_, seat); }

// A seat forgiven all its misses is removed by every table when its timer runs out once more,
// and that table sends no hand-back: the next player to act shows the referee it happened.
void Referee::removeIdleSeat(int actingSeat) {
  if (!match_ || match_->isOver()) return;
  const int idle = match_->seatInTurn();
  if (idle == actingSeat || isBot(idle) || awaiting_ == Awaiting::HandBack) return;
  if (missedTurns_[idle] < rules::kMaxChances) return;
  // playBots also sets awaiting_ back to Roll, so it is called even when the next seat is a
  // player's.
  if (match_->removeSeat(idle) == rules::TurnStep::PassTurn) playBots();
}

Referee::Verdict Referee::checkRoll(const std::string& userId, int seat) {
  if (!match_) return Verdict::Relay;
  removeIdleSeat(seatOf(userId));
  if (match_->isOver()) return Verdict::Relay;  // the dice themselves are closed by now
  if (seat != seatOf(userId) || seat != match_->seatInTurn()) return Verdict::NotInTurn;
  if (awaiting_ != Awaiting::Roll) return Verdict::RollPending;
  return Verdict::Relay;
}

void Referee::onRolled(int value) {
  if (!match_ || match_->isOver()) return;
  value_ = value;
  const rules::DiceReaction reaction = match_->onDice(value);
  const bool moves = reaction.choice == rules::DiceChoice::Automatic ||
                     reaction.choice == rules::DiceChoice::Choose;
  // With nothing to move the seat owes just the hand-back, which onEvent then does not count as a
  // missed turn.
  awaiting_ = moves ? Awaiting::Move : Awaiting::HandBack;
}

void Referee::onLeft(const std::string& userId) {
  if (!match_ || match_->isOver()) return;
  const int seat = seatOf(userId);
  if (seat < 0 || !match_->isPlaying(seat)) return;
  // Read before the removal, which can move the turn on. A player leaving out of turn does not
  // touch awaiting_, which then describes another seat.
  const bool inTurn = seat == match_->seatInTurn();
  const rules::TurnStep step = match_->removeSeat(seat);
  if (inTurn && step == rules::TurnStep::PassTurn) {
    awaiting_ = Awaiting::Roll;
    playBots();
  }
}

void Referee::passTurn() {
  if (match_->passTurn() == rules::TurnStep::MatchOver) return;
  awaiting_ = Awaiting::Roll;
  playBots();
}

// Every device plays the bots from the room's script; so does the referee, at once.
void Referee::playBots() {
  int rolls = 0;
  while (match_ && !match_->isOver() && isBot(match_->seatInTurn()) &&
         rolls < rules::kMaxRollsPerMatch) {
    ++rolls;
    const rules::BotRoll roll = rules::playBotRoll(*match_, script_, botCounter_);
    // Calls the match's passTurn, not the referee's own, which would call playBots again. After a
    // roll-again step the bot is still in turn and the loop rolls for it once more.
    if (roll.step == rules::TurnStep::PassTurn) match_->passTurn();
  }
  awaiting_ = Awaiting::Roll;
}

// Players who left the match are still listed, as seatIds_ is not changed after start().
std::vector<std::string> Referee::players() const {
  std::vector<std::string> out;
  for (size_t s = 0; s < seatIds_.size(); ++s) {
    if (!bots_[s]) out.push_back(seatIds_[s]);
  }
  return out;
}

std::vector<std::string> Referee::places() const {
  std::vector<std::string> out;
  if (!match_ || !match_->isOver()) return out;
  for (std::int8_t s : match_->places()) out.push_back(seatIds_[s]);
  return out;
}

}  // namespace vn::server::realtime
