// The wallet and tournament web service: balances with an append-only ledger, the betting
// list and prize percentages, top-ups through a stand-in payment page, withdrawal requests,
// and tournaments with rounds whose pairings share one room id.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "services/common/Clock.h"
#include "services/common/Result.h"
#include "services/common/Router.h"
#include "services/common/SqliteDatabase.h"
#include "services/wallet/WalletConfig.h"
#include "services/wallet/WalletRequest.h"

namespace vn::server::wallet {

// "status" values of the replies; the game treats every one but kOk as a refusal.
enum class WalletStatus : int {
  kOk = 0,
  kMalformed = 1,      // not one of the game's requests, or a value out of bounds
  kUnknownPlayer = 2,  // no such player, or no wallet for them
  kNotEnoughBalance = 3,
  kRefused = 4,  // a rule of the service (already joined, full, started, not in the round)
  kUnavailable = 5,
};

struct NewTournament {
  std::int64_t fee = 0;
  std::int64_t firstPrize = 0;
  std::int64_t secondPrize = 0;
  int maxPlayers = 2;
  std::string startDate;  // "YYYY-MM-DD", UTC
  std::string startTime;  // "HH:MM", UTC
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

class WalletService {
 public:
  WalletService(std::shared_ptr<SqliteDatabase> db, std::shared_ptr<const Clock> clock,
                WalletConfig config);

  // One request, one transaction: the reply object the game reads.
  nlohmann::json handle(const WalletRequest& request, std::string_view hostHeader);
  // The body of POST /wallet or /wallet/betting, from the form to the reply.
  nlohmann::json handleForm(std::string_view formBody, std::string_view hostHeader,
                            bool bettingEndpoint);

  // The stand-in payment page: shows a pending payment, and credits it once when confirmed.
  std::string paymentPage(std::string_view paymentId, bool confirm, int* httpStatus);

  // Operator commands.
  Result<std::int64_t> createTournament(const NewTournament& tournament);
  // Pairs `players` (in this order, two to a room) as the tournament's next round.
  Result<int> createRound(std::int64_t tournamentId, const std::vector<std::string>& players);
  std::vector<TournamentInfo> tournaments();
  std::vector<WithdrawalInfo> withdrawals();

 private:
  struct Context;
  nlohmann::json dispatch(Context& ctx, const WalletRequest& request);

  std::shared_ptr<SqliteDatabase> db_;
  std::shared_ptr<const Clock> clock_;
  WalletConfig config_;
};

// Registers POST /wallet, POST /wallet/betting and GET/POST /wallet/pay/<id>.
void installWalletService(Router& router, std::shared_ptr<WalletService> service);

}  // namespace vn::server::wallet
