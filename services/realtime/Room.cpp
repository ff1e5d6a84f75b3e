/*
 * Runs a realtime room: its seats, its dice and the match its referee follows. Requests are handed
 * to home_, whose handlers change the shared state without a lock and so rely on running one at a
 * time. An event or a roll passes the duplicate check, then referee_, and goes out through
 * publish(), which logs and sends it. Once referee_ says the match is over, revealIfOver() reveals
 * the dice, keeps the record and settles the stake. A lost connection may keep its seat, which
 * doRejoin() gives to a new connection by replaying the log.
 */
#include "services/realtime/Room.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "board/rules/BoardEvents.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "services/realtime/Lobby.h"
#include "services/realtime/RealtimeLimits.h"

namespace vn::server::realtime {

namespace net = boost::asio;
namespace rt = protocol::realtime;

namespace {

std::shared_ptr<const std::string> encoded(const rt::Report& report) {
  return std::make_shared<const std::string>(rt::encodeReport(report));
}

// Lets a failed join be reported under the operation the player asked for.
rt::OperationKind operationOf(Room::JoinKind kind) {
  switch (kind) {
    case Room::JoinKind::Created:
      return rt::OperationKind::CreateRoom;
    case Room::JoinKind::ByName:
      return rt::OperationKind::JoinRoom;
    case Room::JoinKind::Random:
      return rt::OperationKind::JoinRandomRoom;
  }
  return rt::OperationKind::JoinRoom;
}

}  // namespace

// Applies all the changes or none: they are made on a copy, and the size is checked at the end. A
// full set can therefore drop one key with a null and add another in the same call, whatever the
// order of the keys. On false `target` is as it was.
bool applyChanges(rt::Properties& target, const rt::Properties& changes) {
  rt::Properties next = target;
  for (const auto& [key, value] : changes) {
    if (std::holds_alternative<std::nullptr_t>(value)) {
      next.erase(key);
    } else {
      next[key] = value;
    }
  }
  if (next.size() > rt::kPropertiesMax) return false;
  target = std::move(next);
  return true;
}

// A maxPlayers of 0 or less stands for the protocol's limit. `records` may be null: then nothing
// is recorded, charged or settled. The seed is drawn here, so the digest is among the properties
// before the first player joins.
Room::Room(net::any_io_executor home, std::weak_ptr<Lobby> lobby, std::string name,
           const rt::CreateRoom& options, std::shared_ptr<MatchRecords> records)
    : home_(std::move(home)),
      records_(std::move(records)),
      dice_(protocol::dice::drawSeed()),
      lobby_(std::move(lobby)),
      name_(std::move(name)),
      maxPlayers_(options.maxPlayers > 0 ? options.maxPlayers : rt::kMaxPlayersLimit),
      isOpen_(options.isOpen),
      isVisible_(options.isVisible),
      properties_(options.properties),
      lobbyProperties_(options.lobbyProperties) {
  // A closed room counts as one whose match has begun; setFlags keeps the log to the same rule.
  log_.setMatchBegun(!isOpen_);
  // Null values in a new room mean nothing.
  std::erase_if(properties_,
                [](const auto& kv) { return std::holds_alternative<std::nullptr_t>(kv.second); });
  // The seed is committed before anyone can contribute; a room that asks for a bot script
  // gets the one its seed gives, whatever the creator sent.
  properties_[rt::kDiceDigestKey] = dice_.digest();
  // Checked after the nulls are gone, so a null under this key does not ask for a script.
  if (properties_.contains(rt::kBotScriptKey)) {
    properties_[rt::kBotScriptKey] = dice_.botScript(kBotScriptTurnSeconds);
  }
}

RoomListing Room::initialListing() const {
  return RoomListing{0, maxPlayers_, isOpen_, isVisible_, properties_, lobbyProperties_};
}

// Posted, so the join never runs inside the caller's own call, while leave() may run at once when
// already on home_. In both, `self` keeps the room alive until the handler has run.
void Room::join(std::shared_ptr<Member> member, JoinKind kind) {
  net::post(home_, [self = shared_from_this(), member = std::move(member), kind] {
    self->doJoin(member, kind);
  });
}

void Room::leave(std::shared_ptr<Member> member) {
  net::dispatch(home_,
                [self = shared_from_this(), member = std::move(member)] { self->doLeave(member); });
}

// Answers a failed join as an operation that failed; refuse() is for requests made inside the room
// and sends an ErrorReport.
void Room::fail(const Member& member, JoinKind kind, std::string_view code, std::string message) {
  member.send(
      encoded(rt::OperationFailed{operationOf(kind), {std::string(code), std::move(message)}}));
}

void Room::doJoin(const std::shared_ptr<Member>& member, JoinKind kind) {
  // Seats whose time has run out are freed first, so they do not make the room look full. This can
  // end the room, which is why ended_ is read afterwards.
  expireSeats();
  auto refuse = [&](std::string_view code, std::string message) {
    member->backToMaster();
    // A random join picked this room from the lobby's listing, which can lag behind the room
    // closing or filling up; for the player that is simply no open room.
    if (kind == JoinKind::Random && code != rt::errors::kAlreadyInRoom) {
      code = rt::errors::kNoMatch;
      message = "No open room matches.";
    }
    fail(*member, kind, code, std::move(message));
    reportListing();  // the lobby may have counted this join in advance
  };
  if (ended_) return refuse(rt::errors::kRoomNotFound, "The room no longer exists.");
  // The creator may enter a room that was made closed.
  if (kind != JoinKind::Created && !isOpen_)
    return refuse(rt::errors::kRoomClosed, "The room is closed.");
  // Hidden rooms are joined by name only; the listing may not know yet that this one hid.
  if (kind == JoinKind::Random && !isVisible_) {
    return refuse(rt::errors::kNoMatch, "No open room matches.");
  }
  // Seats kept for players who are away count as taken.
  if (static_cast<int>(players_.size()) >= maxPlayers_) {
    return refuse(rt::errors::kRoomFull, "The room is full.");
  }
  // A player who is away is still in players_, so the same user cannot come back through a join;
  // that takes a rejoin.
  const bool sameUser = std::any_of(players_.begin(), players_.end(), [&](const Player& p) {
    return p.member->userId() == member->userId();
  });
  if (sameUser) return refuse(rt::errors::kAlreadyInRoom, "This user is already in the room.");

  // The number is used up only after enterRoom succeeds, so a join that fails here leaves no gap.
  const int actor = nextActor_;
  if (!member->enterRoom(shared_from_this(), actor)) {
    // The connection closed while its join was on the way.
    reportListing();
    // The first player never arrived, and no later departure would remove the empty room from the
    // lobby.
    if (players_.empty()) {
      ended_ = true;
      if (auto lobby = lobby_.lock()) lobby->removeRoom(name_, this);
    }
    return;
  }
  member->moveHere();
  ++nextActor_;
  players_.push_back(Player{actor, member, {}});
  if (masterActor_ == 0) masterActor_ = actor;

  if (kind == JoinKind::Created) member->send(encoded(rt::CreatedRoom{name_}));
  rt::JoinedRoom joined;
  joined.room = rt::RoomInfo{name_, maxPlayers_, isOpen_, isVisible_, masterActor_, properties_};
  joined.actor = actor;
  // The new player is already in players_, so it finds itself in this list; the PlayerEntered
  // below goes to the others.
  for (const Player& p : players_) {
    joined.players.push_back(rt::PlayerInfo{p.actor, p.member->userId(), p.properties});
  }
  // The snapshot stands for everything logged up to this number. A later rejoin names the last
  // number its device has and is sent what came after it.
  joined.seq = log_.lastSeq();
  member->send(encoded(joined));
  publish(rt::PlayerEntered{rt::PlayerInfo{actor, member->userId(), {}}}, Audience::allBut(actor));
  reportListing();
}

// Serves players and spectators alike. The leaver hears that it is out before the room is told,
// and removePlayer comes last because it invalidates `it`.
void Room::doLeave(const std::shared_ptr<Member>& member) {
  expireSeats();
  const bool spectator = dropSpectator(member);
  auto it = std::find_if(players_.begin(), players_.end(),
                         [&](const Player& p) { return p.member == member; });
  if (it == players_.end() && !spectator) return;  // a second leave, or a close after a leave
  member->backToMaster();
  member->send(encoded(rt::LeftRoom{}));
  member->send(encoded(rt::ConnectedToMaster{member->userId()}));
  if (it != players_.end()) removePlayer(it);
}

// Takes a seat away for good, whether its player left, ran out of time or did not pay. Iterators
// and pointers into players_ are invalid afterwards, and the room may have ended, so callers must
// look again before going on.
void Room::removePlayer(std::vector<Player>::iterator it) {
  const int actor = it->actor;
  // The referee needs the user id, which goes with the erased entry. In a running match this can
  // pass the turn or end the match.
  referee_.onLeft(it->member->userId());
  players_.erase(it);
  // Spectators alone do not keep a room: they are sent back to the master and the lobby drops the
  // room.
  if (players_.empty()) {
    ended_ = true;
    seatTimer_.reset();
    for (const auto& s : spectators_) {
      s->backToMaster();
      s->send(encoded(rt::LeftRoom{}));
      s->send(encoded(rt::ConnectedToMaster{s->userId()}));
    }
    spectators_.clear();
    if (auto lobby = lobby_.lock()) lobby->removeRoom(name_, this);
    return;
  }
  publish(rt::PlayerLeft{actor}, Audience::all());
  // Comes after PlayerLeft, so devices learn of the departure before the dice it may have
  // revealed.
  revealIfOver();
  if (actor == masterActor_) {
    // The longest-present player, the lowest actor number, takes over; a player who is
    // away only when no one is here.
    masterActor_ = presentMaster();
    if (masterActor_ == 0) {
      masterActor_ = players_.front().actor;
      for (const Player& p : players_) masterActor_ = std::min(masterActor_, p.actor);
    }
    publish(rt::MasterClientSwitched{masterActor_}, Audience::all());
  }
  reportListing();
}

// Compares the connection, not the user: once a rejoin has put a new connection in the seat,
// requests from the old one find no player and are dropped. The pointer is good until players_
// changes.
Room::Player* Room::find(const Member& member) {
  for (Player& p : players_) {
    if (p.member.get() == &member) return &p;
  }
  return nullptr;
}

// Drops requests sent again after a reconnect. Numbers must rise but may skip: after 7, another 7
// is dropped, 9 is taken, and 8 is then too late. 0 marks a request without a number, which is
// taken each time. Events and rolls share the one count.
bool Room::takeOnce(Player& player, std::int64_t n) {
  if (n == 0) return true;
  if (n <= player.lastTaken) return false;
  player.lastTaken = n;
  return true;
}

void Room::raiseEvent(std::shared_ptr<Member> member, rt::RaiseEvent event) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member),
                      event = std::move(event)]() mutable {
    // Has to come before find(): removing a seat would invalidate the pointer it returns.
    self->expireSeats();
    Player* sender = self->find(*member);
    if (!sender) return;  // left meanwhile: the event belongs to no room any more
    // The number is spent even if the event is refused below, so sending it again under the same
    // number has no effect.
    if (!takeOnce(*sender, event.n)) return;
    // Online rolls are drawn by the server: a device that told the others its own roll could
    // roll what it likes.
    if (event.code == static_cast<int>(rules::EnumGame::DiceRoll)) {
      return self->refuse(*member, rt::errors::kServerDice,
                          "Dice rolls are drawn by the server: ask for the roll.");
    }
    // The referee plays the event before anyone else sees it, so a refused one is neither logged
    // nor sent.
    const Referee::Verdict verdict = self->referee_.onEvent(
        member->userId(), event.code, event.content,
        Referee::startsMatch(event.code) ? self->refereeView() : Referee::RoomView{});
    if (verdict != Referee::Verdict::Relay) return self->refuse(*member, verdict);
    // The tape is started before the publish below, so the event that starts the match is on it as
    // well.
    if (!self->tape_ && self->records_ && self->referee_.isRefereeing() &&
        !self->dice_.isRevealed()) {
      self->tape_.emplace(self->records_->clock().nowMillis());  // the match starts here
    }
    // Called after each event the referee lets through, but it acts once, on the first one that
    // finds a staked match running.
    self->chargeStakes();
    // The sender is the server's record of who sent it, never a field of the request.
    const Audience audience = event.receivers == rt::Receivers::All ? Audience::all()
                              : event.receivers == rt::Receivers::MasterClient
                                  ? Audience::only(self->masterActor_)
                                  : Audience::allBut(sender->actor);
    self->publish(rt::EventReport{event.code, std::move(event.content), sender->actor}, audience);
    // After the publish, so the last move reaches the players before the reveal it causes.
    self->revealIfOver();
  });
}

void Room::setProperties(std::shared_ptr<Member> member, rt::Properties changes) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member),
                      changes = std::move(changes)] {
    if (!self->find(*member)) return;
    if (changes.contains(rt::kDiceDigestKey) || changes.contains(rt::kBotScriptKey)) {
      return self->refuse(*member, rt::errors::kReadOnly,
                          "The dice digest and the bot script are set by the server.");
    }
    // What the match is played for (its mode and stake, its currency) is what the players
    // joined: nobody changes it afterwards.
    if (changes.contains("m") || changes.contains(rt::kPlayWithKey)) {
      return self->refuse(*member, rt::errors::kReadOnly,
                          "The matchmaking key and the currency are set when the room is made.");
    }
    // A change set holding a refused key was turned away whole above; here too nothing is applied
    // unless all of it fits.
    if (!applyChanges(self->properties_, changes)) {
      member->send(encoded(rt::ErrorReport{
          {std::string(rt::errors::kBadRequest), "The room would hold too many properties."}}));
      return;
    }
    self->publish(rt::RoomPropertiesChanged{changes, self->isOpen_, self->isVisible_},
                  Audience::all());
    self->reportListing();
  });
}

void Room::setFlags(std::shared_ptr<Member> member, rt::SetRoomFlags flags) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member), flags] {
    if (!self->find(*member)) return;
    // A flag missing from the request keeps its value. Closing the room also decides what doDrop
    // does with a lost connection: its seat can be kept only while the room is closed.
    if (flags.isOpen) {
      self->isOpen_ = *flags.isOpen;
      self->log_.setMatchBegun(!self->isOpen_);
    }
    if (flags.isVisible) self->isVisible_ = *flags.isVisible;
    self->publish(rt::RoomPropertiesChanged{{}, self->isOpen_, self->isVisible_},
                  Audience::all());
    self->reportListing();
  });
}

void Room::setPlayerProperties(std::shared_ptr<Member> member, rt::Properties changes) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member),
                      changes = std::move(changes)] {
    // Only the sender's own player: the actor comes from the server's record.
    Player* p = self->find(*member);
    if (!p) return;
    // The contribution is registered before the properties change. takeContribution has already
    // tried the whole change on a copy, so the applyChanges below cannot fail once a contribution
    // is accepted.
    if (auto why = self->takeContribution(*p, changes)) {
      return self->refuse(*member, rt::errors::kBadRequest, std::move(*why));
    }
    if (!applyChanges(p->properties, changes)) {
      member->send(encoded(rt::ErrorReport{
          {std::string(rt::errors::kBadRequest), "The player would hold too many properties."}}));
      return;
    }
    self->publish(rt::PlayerPropertiesChanged{p->actor, changes}, Audience::all());
  });
}

void Room::refuse(const Member& member, std::string_view code, std::string message) {
  member.send(encoded(rt::ErrorReport{{std::string(code), std::move(message)}}));
}

// Returns the reason for a refusal, or nullopt when there is no objection, which includes changes
// without a contribution. A null under the key is not a string, so it is refused instead of
// deleting the contribution.
std::optional<std::string> Room::takeContribution(const Player& player,
                                                  const rt::Properties& changes) {
  auto it = changes.find(rt::kContributionKey);
  if (it == changes.end()) return std::nullopt;
  const auto* hex = std::get_if<std::string>(&it->second);
  if (!hex) return "A dice contribution is 64 lowercase hex digits and cannot be removed.";
  // The rest of the change must fit before the contribution counts: nothing half done.
  rt::Properties next = player.properties;
  if (!applyChanges(next, changes)) return "The player would hold too many properties.";
  switch (dice_.contribute(player.actor, *hex)) {
    case DiceCommitment::Contribution::Accepted:
      return std::nullopt;
    case DiceCommitment::Contribution::Malformed:
      return "A dice contribution is 64 lowercase hex digits.";
    case DiceCommitment::Contribution::AlreadyGiven:
      return "The dice contribution is already given.";
    case DiceCommitment::Contribution::TooLate:
      return "Dice contributions close with the first roll.";
  }
  return "The dice contribution is refused.";
}

void Room::requestRoll(std::shared_ptr<Member> member, rt::RequestRoll request) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member), request] {
    Player* sender = self->find(*member);
    if (!sender) return;
    if (!takeOnce(*sender, request.n)) return;
    const Referee::Verdict verdict = self->referee_.checkRoll(member->userId(), request.seat);
    if (verdict != Referee::Verdict::Relay) return self->refuse(*member, verdict);
    // checkRoll lets a roll through when the match is over. Revealing first makes sure the draw
    // below then gives nothing and the player is told that the dice are closed.
    self->revealIfOver();  // an idle seat's removal may have ended the match
    const auto roll = self->dice_.roll(request.seat);
    if (!roll) {
      return self->refuse(*member, rt::errors::kDiceClosed,
                          "This room's dice are revealed or spent.");
    }
    // The referee stores the value before it is published, so the move that answers it is checked
    // against this draw.
    self->referee_.onRolled(roll->value);
    const int actor = sender->actor;
    // The player who asked gets the roll from this report alone. The tape takes only EventReports,
    // so the board event below is the one that can put the roll in the match's record.
    self->publish(rt::DiceRolled{roll->counter, request.seat, roll->value, actor},
                  Audience::all());
    // Devices that read only the board events see the roll as they always have.
    self->publish(rt::EventReport{static_cast<int>(rules::EnumGame::DiceRoll),
                                  rules::encodeDiceRoll({roll->value, request.seat}), actor},
                  Audience::allBut(actor));
  });
}

// Holds the seed, so it must be sent only after dice_.reveal().
rt::DiceRevealed Room::revealed() const {
  return rt::DiceRevealed{dice_.digest(), dice_.seedHex(), dice_.contributions(),
                          dice_.rollCount(), matchIdOf(dice_.digest())};
}

// Carries the seed too: reveal() and revealIfOver() build it once the dice are revealed. Without a
// bot script among the properties, botScript and playerTime keep their defaults.
protocol::dice::MatchRecord Room::record() const {
  protocol::dice::MatchRecord r;
  r.room = name_;
  r.match = matchIdOf(dice_.digest());
  r.digest = dice_.digest();
  r.seed = dice_.seedHex();
  r.contributions = dice_.contributions();
  if (auto it = properties_.find(rt::kBotScriptKey); it != properties_.end()) {
    if (const auto* script = std::get_if<std::string>(&it->second)) {
      r.botScript = *script;
      r.playerTime = kBotScriptTurnSeconds;
    }
  }
  r.rolls = dice_.rolls();
  return r;
}

void Room::revealDice(std::shared_ptr<Member> member) {
  net::dispatch(home_, [self = shared_from_this(), member = std::move(member)] {
    if (!self->find(*member)) return;
    // Someone asking again gets the answer alone; the room was told at the reveal.
    if (self->dice_.isRevealed()) return member->send(encoded(self->revealed()));
    // A refereed match reveals itself when it is over; no player ends its dice early.
    if (self->referee_.isRefereeing()) {
      return self->refuse(*member, rt::errors::kMatchNotOver,
                          "The seed is revealed when the match is over.");
    }
    self->reveal();
  });
}

// Closes the dice before the seed goes into the records or out to the room. The check at the top
// keeps a second call from recording or publishing it again.
void Room::reveal() {
  if (dice_.isRevealed()) return;
  dice_.reveal();
  if (records_) records_->add(record());
  publish(revealed(), Audience::all());
}

void Room::chargeStakes() {
  if (stakesTaken_ || !records_ || !referee_.isRefereeing() || referee_.stake() <= 0) return;
  // Set before the charge, so later events do not take the stakes a second time.
  stakesTaken_ = true;
  const MatchStart start{name_, matchIdOf(dice_.digest()), referee_.stake(), referee_.currency(),
                         referee_.players()};
  // The answer comes on a storage thread; the room stays until it has heard it.
  stakesPending_ = records_->charge(
      start, [self = shared_from_this()](std::vector<std::string> unpaid) {
        // Posted, because the players may change only on home_, and so that onStakesTaken cannot
        // run inside raiseEvent, which still holds a pointer into players_.
        net::post(self->home_,
                  [self, unpaid = std::move(unpaid)] { self->onStakesTaken(unpaid); });
      });
}

void Room::onStakesTaken(const std::vector<std::string>& unpaid) {
  stakesPending_ = false;
  for (const std::string& id : unpaid) {
    // Looked up afresh for each id, since removePlayer changes players_. A player who has already
    // left is passed over.
    auto it = std::find_if(players_.begin(), players_.end(),
                           [&](const Player& p) { return p.member->userId() == id; });
    if (it == players_.end()) continue;
    const std::shared_ptr<Member> member = it->member;
    refuse(*member, rt::errors::kStakeUnpaid, "Not enough balance for the stake.");
    member->backToMaster();
    member->send(encoded(rt::LeftRoom{}));
    member->send(encoded(rt::ConnectedToMaster{member->userId()}));
    removePlayer(it);
  }
  revealIfOver();  // the players left may have ended the match
  // Covers a match that ended while the charge was open. If revealIfOver has just settled,
  // settlePending_ is false and nothing is paid twice.
  if (settlePending_) settle();
}

// Needs records_: revealIfOver checks it, and settlePending_ is set nowhere but here.
void Room::settle() {
  // Prizes are paid from stakes taken: they wait until the stakes are answered.
  if (stakesPending_) {
    settlePending_ = true;
    return;
  }
  settlePending_ = false;
  const rules::Match* m = referee_.match();
  records_->settle(MatchResult{name_, matchIdOf(dice_.digest()), referee_.stake(),
                               m ? m->seatCount() : 0, referee_.places(), referee_.currency()});
}

// Called wherever the match may have ended: after an event, a roll request, a departure or the
// stakes' answer. The dice being revealed marks the work as done, so repeated calls do nothing.
void Room::revealIfOver() {
  if (!referee_.isOver() || dice_.isRevealed()) return;
  reveal();
  // Runs after reveal(), as the record includes the seed. Dropping the tape keeps later events out
  // of the finished match.
  if (records_ && tape_) {
    records_->keep(tape_->finish(record(), referee_, records_->clock().nowMillis()));
    tape_.reset();
  }
  // The stake is settled by the referee's places, once: the reveal happens once.
  if (records_ && referee_.stake() > 0) settle();
}

// Lends a pointer to properties_, so the view is for the current call only. Erasing keeps the
// order of players_, so the ids stay in joining order.
Referee::RoomView Room::refereeView() const {
  Referee::RoomView view;
  for (const Player& p : players_) view.userIds.push_back(p.member->userId());
  view.maxPlayers = maxPlayers_;
  view.properties = &properties_;
  return view;
}

void Room::refuse(const Member& member, Referee::Verdict verdict) {
  switch (verdict) {
    case Referee::Verdict::NotInTurn:
      return refuse(member, rt::errors::kNotYourTurn, "It is not this player's turn.");
    case Referee::Verdict::RollPending:
      return refuse(member, rt::errors::kRollPending, "This turn's roll is not played out yet.");
    case Referee::Verdict::Illegal:
      return refuse(member, rt::errors::kIllegalMove, "The drawn value does not allow this move.");
    case Referee::Verdict::Relay:
      return;
  }
}

void Room::broadcast(const std::shared_ptr<const std::string>& text, const Member* except) {
  for (const Player& p : players_) {
    if (p.member.get() != except) p.member->send(text);
  }
  for (const auto& s : spectators_) s->send(text);
}

// Silent once the room has ended, so that a late report does not reach the lobby after removeRoom.
// The count includes seats kept for players who are away.
void Room::reportListing() {
  if (ended_) return;
  if (auto lobby = lobby_.lock()) {
    lobby->updateListing(name_, this,
                         RoomListing{static_cast<int>(players_.size()), maxPlayers_, isOpen_,
                                     isVisible_, properties_, lobbyProperties_});
  }
}

// --- the room's log, kept seats and spectators ------------------------------------------

void Room::publish(rt::Report report, Audience audience) {
  // The match's record holds the events every player and spectator saw.
  const auto* event =
      tape_ && audience.includes(0) ? std::get_if<rt::EventReport>(&report) : nullptr;
  // Copied first, because the append below moves the report into the log.
  std::optional<rt::EventReport> taped = event ? std::optional(*event) : std::nullopt;
  const auto text = log_.append(std::move(report), audience);
  // Read after the append, so the tape and the log give the event the same number.
  if (taped) tape_->add(log_.lastSeq(), records_->clock().nowMillis(), *taped);
  for (const Player& p : players_) {
    if (audience.includes(p.actor)) p.member->send(text);
  }
  // Spectators stand under actor number 0, so they miss what is meant for a single player, such as
  // an event for the master alone.
  if (audience.includes(0)) {
    for (const auto& s : spectators_) s->send(text);
  }
}

void Room::drop(std::shared_ptr<Member> member) {
  net::dispatch(home_,
                [self = shared_from_this(), member = std::move(member)] { self->doDrop(member); });
}

void Room::rejoin(std::shared_ptr<Member> member, int actor, std::int64_t seq) {
  net::post(home_, [self = shared_from_this(), member = std::move(member), actor, seq] {
    self->doRejoin(member, actor, seq);
  });
}

void Room::watch(std::shared_ptr<Member> member) {
  net::post(home_,
            [self = shared_from_this(), member = std::move(member)] { self->doWatch(member); });
}

// Tells the caller whether the member was a spectator; if not, it still has to look among the
// players.
bool Room::dropSpectator(const std::shared_ptr<Member>& member) {
  return std::erase(spectators_, member) > 0;
}

// With actor 2 away and 3 and 5 here, the result is 3. 0 means that everyone is away.
int Room::presentMaster() const {
  int best = 0;
  for (const Player& p : players_) {
    if (!p.awayUntil && (best == 0 || p.actor < best)) best = p.actor;
  }
  return best;
}

void Room::doDrop(const std::shared_ptr<Member>& member) {
  expireSeats();
  if (dropSpectator(member)) return;
  auto it = std::find_if(players_.begin(), players_.end(),
                         [&](const Player& p) { return p.member == member; });
  if (it == players_.end()) return;  // left before, or its seat was taken back meanwhile
  const Member::SeatKeep keep = member->seatKeep();
  // Only a match that has begun (the room is closed) keeps the seat: one still filling up
  // frees it at once for the next player or a bot.
  if (keep.seconds <= 0 || !keep.clock || isOpen_) return removePlayer(it);
  // Deadline and clock are stored together, and expireSeats reads the deadline by that same clock.
  // The old member stays in the seat, as its user id decides who may take it back. The referee is
  // not told, so the seat goes on playing and can miss turns.
  it->awayUntil = keep.clock->nowSeconds() + std::min(keep.seconds, kSeatKeepSecondsMax);
  it->awayClock = keep.clock;
  const int actor = it->actor;
  publish(rt::PlayerAway{actor}, Audience::allBut(actor));
  if (actor == masterActor_) {
    // With no one else present the master stays as it is.
    if (const int next = presentMaster()) {
      masterActor_ = next;
      publish(rt::MasterClientSwitched{masterActor_}, Audience::all());
    }
  }
  armSeatTimer();
}

// Takes back a kept seat, or moves one that is still in use to a new connection. The checks come
// before anything changes, so a refused rejoin leaves the seat as it was.
void Room::doRejoin(const std::shared_ptr<Member>& member, int actor, std::int64_t seq) {
  expireSeats();
  auto refuse = [&](std::string_view code, std::string message) {
    member->backToMaster();
    member->send(encoded(
        rt::OperationFailed{rt::OperationKind::RejoinRoom, {std::string(code), std::move(message)}}));
  };
  if (ended_) return refuse(rt::errors::kRoomNotFound, "The room no longer exists.");
  auto it = std::find_if(players_.begin(), players_.end(),
                         [&](const Player& p) { return p.actor == actor; });
  if (it == players_.end()) return refuse(rt::errors::kSeatGone, "The seat is no longer kept.");
  // The seat belongs to the user the token named when the seat was taken.
  if (it->member->userId() != member->userId()) {
    return refuse(rt::errors::kNotYourSeat, "This seat belongs to another player.");
  }
  if (!log_.covers(seq)) {
    return refuse(rt::errors::kLogTrimmed, "The room no longer keeps what this device missed.");
  }
  // After the last refusal, so that the member enters only a room it can stay in.
  if (!member->enterRoom(shared_from_this(), actor)) return;  // closed meanwhile: seat stays
  member->moveHere();
  const bool wasAway = it->awayUntil.has_value();
  // From here on find() knows the new connection, and a late drop of the old one matches no
  // player.
  std::shared_ptr<Member> previous = std::exchange(it->member, member);
  it->awayUntil.reset();
  it->awayClock.reset();
  if (!wasAway && previous != member) {
    // The old connection was not known to be gone yet: it no longer speaks for the seat.
    previous->backToMaster();
    previous->send(encoded(rt::LeftRoom{}));
  }
  // lastTaken tells the device which of its numbered requests the room already has. The missed
  // reports follow in log order: with `seq` 40 and a last number of 45, those from 41 to 45 that
  // were meant for this actor.
  member->send(encoded(rt::RejoinedRoom{actor, log_.lastSeq(), it->lastTaken}));
  log_.forEachAfter(seq, [&](const RoomLog::Entry& e) {
    if (e.audience.includes(actor)) member->send(e.text);
  });
  if (wasAway) publish(rt::PlayerBack{actor}, Audience::allBut(actor));
  armSeatTimer();
}

void Room::doWatch(const std::shared_ptr<Member>& member) {
  expireSeats();
  auto refuse = [&](std::string_view code, std::string message) {
    member->backToMaster();
    member->send(encoded(
        rt::OperationFailed{rt::OperationKind::WatchRoom, {std::string(code), std::move(message)}}));
  };
  if (ended_) return refuse(rt::errors::kRoomNotFound, "The room no longer exists.");
  if (spectators_.size() >= kSpectatorsPerRoomMax) {
    return refuse(rt::errors::kRoomFull, "The room takes no more spectators.");
  }
  // A spectator replays the match from its first report, so a log without its start is of no use.
  if (!log_.holdsStart()) {
    return refuse(rt::errors::kLogTrimmed, "The room no longer keeps its match from the start.");
  }
  // Number 0 belongs to no player: it makes the member a spectator, who is not counted in the
  // room's size.
  if (!member->enterRoom(shared_from_this(), 0)) return;
  member->moveHere();
  spectators_.push_back(member);
  rt::JoinedRoom joined;
  joined.room = rt::RoomInfo{name_, maxPlayers_, isOpen_, isVisible_, masterActor_, properties_};
  for (const Player& p : players_) {
    joined.players.push_back(rt::PlayerInfo{p.actor, p.member->userId(), p.properties});
  }
  joined.spectator = true;
  // The room as it is now; then the match's reports from the start, which a table replays.
  member->send(encoded(joined));
  // Reports outside the match are left out, as the snapshot above already shows their effect; so
  // are those a spectator may not see.
  log_.forEachAfter(0, [&](const RoomLog::Entry& e) {
    if (e.matchEvent && e.audience.includes(0)) member->send(e.text);
  });
}

// Searches from the beginning after each removal, which invalidates the iterator. A seat kept
// until 100 is gone when its clock reads 100. If the last player goes, removePlayer has already
// dropped the timer.
void Room::expireSeats() {
  bool removed = false;
  for (;;) {
    auto it = std::find_if(players_.begin(), players_.end(), [](const Player& p) {
      return p.awayUntil && p.awayClock->nowSeconds() >= *p.awayUntil;
    });
    if (it == players_.end()) break;
    removePlayer(it);
    removed = true;
    if (ended_) return;
  }
  if (removed) armSeatTimer();
}

// One timer serves all the kept seats and is set for the soonest. At 100, seats kept until 130 and
// 115 have 30 and 15 seconds left, so it fires after 16. With no seat kept, the timer is dropped.
void Room::armSeatTimer() {
  std::optional<std::int64_t> soonest;
  for (const Player& p : players_) {
    if (!p.awayUntil) continue;
    const std::int64_t left = std::max<std::int64_t>(0, *p.awayUntil - p.awayClock->nowSeconds());
    soonest = soonest ? std::min(*soonest, left) : left;
  }
  if (!soonest) {
    seatTimer_.reset();
    return;
  }
  if (!seatTimer_) seatTimer_ = std::make_unique<net::steady_timer>(home_);
  // The clock counts whole seconds: wake a second late rather than a moment early.
  seatTimer_->expires_after(std::chrono::seconds(*soonest + 1));
  // A weak pointer, since the room owns the timer and a strong one would keep the room alive while
  // it waits. Setting a new time or dropping the timer cancels the wait, which then ends here with
  // an error.
  seatTimer_->async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) {
      self->expireSeats();
      // Needed even if no seat was freed, because expireSeats sets the timer again only after a
      // removal.
      self->armSeatTimer();
    }
  });
}

}  // namespace vn::server::realtime
