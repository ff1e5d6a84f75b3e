// One room: its players with their actor numbers, the master client, the room and player
// properties and the events between them. All of its state lives on the executor of the
// connection that made it (one thread, no lock); connections and the lobby hand their
// requests to it.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/realtime/RealtimeMessages.h"
#include "services/realtime/DiceCommitment.h"
#include "services/realtime/MatchRecords.h"
#include "services/realtime/MatchTape.h"
#include "services/realtime/Member.h"
#include "services/realtime/Referee.h"
#include "services/realtime/RoomLog.h"

namespace vn::server::realtime {

class Lobby;

// What the lobby knows about a room: enough to list it and to match random joins.
struct RoomListing {
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  protocol::realtime::Properties properties;
  std::vector<std::string> lobbyProperties;
};

class Room : public std::enable_shared_from_this<Room> {
 public:
  // `home` runs the room's handlers one at a time: a single-threaded context or a strand.
  // `records` keeps the revealed matches for /verify; may be null.
  Room(boost::asio::any_io_executor home, std::weak_ptr<Lobby> lobby, std::string name,
       const protocol::realtime::CreateRoom& options, std::shared_ptr<MatchRecords> records);

  const std::string& name() const { return name_; }
  RoomListing initialListing() const;

  // Each runs on the room's executor: at once when called there (so one connection's
  // requests keep their order), else queued for it. A join from the lobby is queued.
  enum class JoinKind { Created, ByName, Random };
  void join(std::shared_ptr<Member> member, JoinKind kind);
  void leave(std::shared_ptr<Member> member);
  void raiseEvent(std::shared_ptr<Member> member, protocol::realtime::RaiseEvent event);
  void setProperties(std::shared_ptr<Member> member, protocol::realtime::Properties changes);
  void setFlags(std::shared_ptr<Member> member, protocol::realtime::SetRoomFlags flags);
  void setPlayerProperties(std::shared_ptr<Member> member, protocol::realtime::Properties changes);
  void requestRoll(std::shared_ptr<Member> member, protocol::realtime::RequestRoll request);
  void revealDice(std::shared_ptr<Member> member);
  // The member's connection ended: in a closed room (its match has begun) a player whose game
  // asked for a background timeout keeps the seat that long (the others see it away); any
  // other leaves at once.
  void drop(std::shared_ptr<Member> member);
  // Back into the seat `actor` after a dropped connection, with every report after `seq`.
  void rejoin(std::shared_ptr<Member> member, int actor, std::int64_t seq);
  // In as a spectator: the room as it is, then the match's reports from its start.
  void watch(std::shared_ptr<Member> member);

  // The digest of the room's seed, published as a room property from the start.
  const std::string& diceDigest() const { return dice_.digest(); }

 private:
  struct Player {
    int actor = 0;
    std::shared_ptr<Member> member;
    protocol::realtime::Properties properties;
    // Set while the connection is gone and the seat is kept: until then on that clock.
    std::optional<std::int64_t> awayUntil = std::nullopt;
    std::shared_ptr<const Clock> awayClock = nullptr;
    // The last numbered request the room took from this seat's device.
    std::int64_t lastTaken = 0;
  };

  void doJoin(const std::shared_ptr<Member>& member, JoinKind kind);
  void doLeave(const std::shared_ptr<Member>& member);
  // The player of `member` in this room, or nullptr: a stale request finds nothing.
  Player* find(const Member& member);
  // A numbered request is taken once: false for one the room took before (sent again
  // after a rejoin), which is then dropped unseen.
  static bool takeOnce(Player& player, std::int64_t n);
  void broadcast(const std::shared_ptr<const std::string>& text, const Member* except = nullptr);
  // Logs the report with its sequence number and sends it to its audience among the players
  // who are here and to the spectators.
  void publish(protocol::realtime::Report report, Audience audience);
  void doDrop(const std::shared_ptr<Member>& member);
  void doRejoin(const std::shared_ptr<Member>& member, int actor, std::int64_t seq);
  void doWatch(const std::shared_ptr<Member>& member);
  bool dropSpectator(const std::shared_ptr<Member>& member);
  // Takes the player out of the room and tells the others; ends an empty room.
  void removePlayer(std::vector<Player>::iterator it);
  // The players whose kept seats ran out leave; the timer wakes for the next one.
  void expireSeats();
  void armSeatTimer();
  // The lowest actor among the players who are here, or 0.
  int presentMaster() const;
  void reportListing();
  void fail(const Member& member, JoinKind kind, std::string_view code, std::string message);
  void refuse(const Member& member, std::string_view code, std::string message);
  // A contribution among `changes`, checked and taken, or the reason it is refused.
  std::optional<std::string> takeContribution(const Player& player,
                                              const protocol::realtime::Properties& changes);
  protocol::realtime::DiceRevealed revealed() const;
  protocol::dice::MatchRecord record() const;
  // The referee's answer to a request it refused, sent to the sender alone.
  void refuse(const Member& member, Referee::Verdict verdict);
  Referee::RoomView refereeView() const;
  // A staked match takes its players' stakes once, as it starts.
  void chargeStakes();
  // The stakes are taken: players who could not pay leave the room (none plays for a pot he
  // did not pay into), and a match that ended meanwhile is settled now.
  void onStakesTaken(const std::vector<std::string>& unpaid);
  void settle();
  // Ends the dice and tells every player the seed; once.
  void reveal();
  void revealIfOver();

  boost::asio::any_io_executor home_;
  std::shared_ptr<MatchRecords> records_;
  DiceCommitment dice_;
  Referee referee_;
  std::weak_ptr<Lobby> lobby_;
  const std::string name_;
  const int maxPlayers_;
  bool isOpen_;
  bool isVisible_;
  protocol::realtime::Properties properties_;
  const std::vector<std::string> lobbyProperties_;
  std::vector<Player> players_;  // in joining order
  int nextActor_ = 1;
  int masterActor_ = 0;
  // Set when the last player left: the room takes no one in any more.
  bool ended_ = false;
  bool stakesTaken_ = false;
  // The stakes were handed on and have not been answered yet; the prizes wait for them.
  bool stakesPending_ = false;
  bool settlePending_ = false;
  RoomLog log_;
  // From the start of a refereed match: what its record will hold.
  std::optional<MatchTape> tape_;
  std::vector<std::shared_ptr<Member>> spectators_;
  std::unique_ptr<boost::asio::steady_timer> seatTimer_;
};

// Applies changes to properties: null removes a key. False when the result would exceed
// the number of keys a room or player may hold; nothing changes then.
bool applyChanges(protocol::realtime::Properties& target,
                  const protocol::realtime::Properties& changes);

}  // namespace vn::server::realtime
