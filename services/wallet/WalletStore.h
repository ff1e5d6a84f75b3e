// What the wallet keeps: balances that change only together with a row of the append-only
// ledger, withdrawal requests, payments of the stand-in payment page, tournaments with their
// players and round pairings. The rules live in the handlers; a store only reads and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/common/Result.h"

namespace vn::server::wallet {

struct NewAccount {
  std::string playerId;
  std::string name;
  bool isSocial = false;
  std::string socialId;
  std::int64_t balance = 0;
};

struct PaymentRow {
  std::string playerId;
  std::int64_t amount = 0;
  bool confirmed = false;
};

// What a match is staked in: coins live in the wallet (and the profile's "Coins" record the
// game shows beside it), cash in the profile's "Cash" record.
enum class Currency : std::uint8_t { kCoin, kCash };
std::string_view nameOf(Currency currency);

// A prize the server pays by the referee's places.
struct MatchPrize {
  std::string match;
  std::string player;
  std::string room;
  int place = 0;
  std::int64_t prize = 0;
  Currency currency = Currency::kCoin;
};

// A stake the server took when a refereed match started.
struct MatchStake {
  std::string match;
  std::string player;
  std::string room;
  Currency currency = Currency::kCoin;
  std::int64_t stake = 0;
};

struct NewTournament {
  std::int64_t fee = 0;
  std::int64_t firstPrize = 0;
  std::int64_t secondPrize = 0;
  int maxPlayers = 2;
  std::string startDate;  // "YYYY-MM-DD", UTC
  std::string startTime;  // "HH:MM", UTC
};

struct StoredTournament {
  std::int64_t id = 0;
  NewTournament settings;
  std::int64_t startsAt = 0;  // seconds since the epoch
};

struct TournamentInfo {
  std::int64_t id = 0;
  NewTournament settings;
  int joined = 0;
  int currentRound = 0;
};

struct WithdrawalInfo {
  std::int64_t id = 0;
  std::string playerId;
  std::int64_t amount = 0;
  std::string status;
  std::int64_t createdAt = 0;
};

// The reads and writes of one open transaction. Every write is stamped with the
// transaction's time; every balance change writes its ledger row.
class WalletTransaction {
 public:
  virtual ~WalletTransaction() = default;

  virtual std::optional<std::int64_t> balanceOf(const std::string& player) = 0;
  // The sum of the player's withdrawal requests not yet paid out.
  virtual std::int64_t pendingWithdrawals(const std::string& player) = 0;
  // A new account and its first ledger row (0 to its balance), labelled `what`.
  virtual void openAccount(const NewAccount& account, std::string_view what) = 0;
  virtual void setBalance(const std::string& player, std::int64_t oldValue, std::int64_t newValue,
                          std::string_view what) = 0;
  virtual void addWithdrawal(const std::string& player, std::int64_t amount) = 0;

  virtual void addPayment(const std::string& id, const std::string& player,
                          std::int64_t amount) = 0;
  virtual std::optional<PaymentRow> payment(const std::string& id) = 0;
  // Marks a pending payment confirmed; false when it was not pending.
  virtual bool confirmPayment(const std::string& id) = 0;

  virtual std::int64_t addTournament(const NewTournament& tournament, std::int64_t startsAt) = 0;
  virtual std::optional<StoredTournament> tournament(std::int64_t id) = 0;
  // By start time, then id; at most `limit`.
  virtual std::vector<StoredTournament> tournaments(int limit) = 0;
  // Joined players in the order they joined.
  virtual std::vector<std::string> players(std::int64_t tournamentId) = 0;
  virtual int joinedCount(std::int64_t tournamentId) = 0;
  virtual bool hasJoined(std::int64_t tournamentId, const std::string& player) = 0;
  // Appends the player after those already joined.
  virtual void addPlayer(std::int64_t tournamentId, const std::string& player) = 0;
  // Round numbers that have pairings, ascending.
  virtual std::vector<int> rounds(std::int64_t tournamentId) = 0;
  virtual void addRoomSeat(std::int64_t tournamentId, int roundNo, const std::string& player,
                           const std::string& roomId) = 0;
  virtual std::optional<std::string> roomOf(std::int64_t tournamentId, std::int64_t roundNo,
                                            const std::string& player) = 0;

  virtual std::vector<WithdrawalInfo> withdrawals() = 0;

  // Records a prize paid; false (nothing written) when this match already paid this player.
  virtual bool addMatchPrize(const MatchPrize& prize) = 0;
  // Marks the player's oldest first-place prize not yet acknowledged; false when none waits.
  virtual bool acknowledgeMatchPrize(const std::string& player) = 0;

  // Records a stake taken; false (nothing written) when this match took this player's already.
  virtual bool addMatchStake(const MatchStake& stake) = 0;
  virtual bool hasMatchStake(const std::string& match, const std::string& player) = 0;
  // Marks the player's oldest coin stake of `amount` not yet acknowledged; false when none.
  virtual bool acknowledgeMatchStake(const std::string& player, std::int64_t amount) = 0;

  // A record of the player's profile (the backend's user data the game reads): nothing when
  // the account or the record does not exist.
  virtual std::optional<std::string> profileRecord(const std::string& player,
                                                   std::string_view key) = 0;
  // Writes one, as the backend would; false (nothing written) when there is no such account.
  virtual bool setProfileRecord(const std::string& player, std::string_view key,
                                const std::string& value) = 0;
};

enum class Access { kRead, kWrite };
enum class Commit { kYes, kNo };

class WalletStore {
 public:
  using Work = std::function<Commit(WalletTransaction&)>;
  virtual ~WalletStore() = default;

  // Runs `work` in one transaction stamped with `now` and `requestId`. It is committed when
  // `work` answers Commit::kYes and rolled back otherwise; a storage failure (also one
  // thrown out of `work`) rolls back and comes back as the error.
  virtual std::optional<Error> run(Access access, std::int64_t now, const std::string& requestId,
                                   const Work& work) = 0;
};

}  // namespace vn::server::wallet
