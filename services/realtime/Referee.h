// A room's referee: it replays the match on the rules core the tables play, from the server's
// dice, the bot script and the relayed moves, so that it knows whose turn it is, refuses a roll
// or a move that is not the seat in turn's or not legal, and knows the places at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/rules/BotScript.h"
#include "board/rules/Match.h"
#include "protocol/realtime/RealtimeMessages.h"

namespace vn::server::realtime {

// What a staked room plays for: coins (the wallet and the "Coins" record) or cash.
enum class StakeCurrency : std::uint8_t { Coin, Cash };

class Referee {
 public:
  // What the room knows when its match starts: its players' user ids (in joining order),
  // its size and its properties ("m" names the mode, "fp" the first seat, "bt" the bots).
  struct RoomView {
    std::vector<std::string> userIds;
    int maxPlayers = 0;
    const protocol::realtime::Properties* properties = nullptr;
  };

  enum class Verdict : std::uint8_t {
    Relay,        // not the referee's business, or a good one: pass it on
    NotInTurn,    // a roll or a move for a seat that is not the sender's seat in turn
    RollPending,  // a second roll before the first was played out
    Illegal,      // a move the drawn value does not allow
  };

  // Whether an event of `code` starts the match: only then does the referee read the room.
  static bool startsMatch(int code);
  // The referee reads a relayed event before it goes out: the start of the match sets it up,
  // a move is checked and played, a turn hand-back moves the turn on (bots play at once).
  Verdict onEvent(const std::string& userId, int code,
                  const protocol::realtime::EventContent& content, const RoomView& room);
  // A roll asked by `userId` for `seat`: Relay when it may be drawn.
  Verdict checkRoll(const std::string& userId, int seat);
  // The drawn value, for the seat `checkRoll` admitted.
  void onRolled(int value);
  // A player left the room: its seat leaves the match.
  void onLeft(const std::string& userId);

  bool isRefereeing() const { return match_.has_value(); }
  bool isOver() const { return match_ && match_->isOver(); }
  // The seats' ids in finishing order (bots by their seat ids); empty until the match is over.
  std::vector<std::string> places() const;
  // The stake the room's matchmaking key ends with (0 when it names none).
  std::int64_t stake() const { return stake_; }
  // What the stake is in: the room's "pw" ("Cash"), coins when it names nothing else.
  StakeCurrency currency() const { return currency_; }
  // The players' ids among the seats, in seat order (bots left out).
  std::vector<std::string> players() const;
  // The seats' ids in turn order, bots included.
  const std::vector<std::string>& seatIds() const { return seatIds_; }
  bool isBotSeat(int seat) const { return isBot(seat); }
  // The seat that rolled first.
  int firstSeat() const { return firstSeat_; }
  const rules::Match* match() const { return match_ ? &*match_ : nullptr; }

 private:
  // What the seat in turn owes next.
  enum class Awaiting : std::uint8_t { Roll, Move, HandBack };

  void start(const RoomView& room);
  int seatOf(const std::string& userId) const;
  bool isBot(int seat) const;
  // The turn goes on from a seat that is done; bot turns play out here at once.
  void passTurn();
  void playBots();
  void countMissedTurn(int seat);
  void removeIdleSeat(int actingSeat);

  std::optional<rules::Match> match_;
  rules::BotScript script_{};
  int botCounter_ = 0;
  std::vector<std::string> seatIds_;
  std::vector<bool> bots_;
  std::vector<int> missedTurns_;
  Awaiting awaiting_ = Awaiting::Roll;
  int value_ = 0;
  bool botsCalled_ = false;
  std::int64_t stake_ = 0;
  int firstSeat_ = 0;
  StakeCurrency currency_ = StakeCurrency::Coin;
};

}  // namespace vn::server::realtime
