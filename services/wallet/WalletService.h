// The wallet and tournament web service: balances with an append-only ledger, the betting
// list and prize percentages, top-ups through a stand-in payment page, withdrawal requests,
// and tournaments with rounds whose pairings share one room id. It routes each request to
// its handler: decode and check, the player's session ticket, one store transaction, reply.
#pragma once

#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "services/common/Clock.h"
#include "services/common/Result.h"
#include "services/common/Router.h"
#include "services/wallet/WalletConfig.h"
#include "services/wallet/WalletHandlers.h"
#include "services/wallet/WalletRequest.h"
#include "services/wallet/WalletStore.h"

namespace vn::server::wallet {

// The two addresses of the wallet protocol: the betting list has one of its own.
enum class Endpoint { kWallet, kBettingList };
enum class PageAction { kShow, kConfirm };

class WalletService {
 public:
  WalletService(std::shared_ptr<WalletStore> store, std::shared_ptr<const Clock> clock,
                WalletConfig config);

  // The body of POST /wallet or /wallet/betting and its session ticket header, from the
  // form to the reply. Runs on the calling thread and may wait on storage.
  nlohmann::json handleForm(std::string_view formBody, std::string_view ticket, Endpoint endpoint);

  // The stand-in payment page: shows a pending payment, and credits it once when confirmed.
  std::string paymentPage(std::string_view paymentId, PageAction action, int* httpStatus);

  // Pays a refereed match's prizes by its places. Runs on the calling thread and may wait on
  // storage; a match pays each player once, however often it is given.
  void settleMatch(const RefereedMatch& match);
  // Takes a refereed match's stakes as it starts, in one transaction, all or none; answers
  // the players who cannot pay (none charged then). Runs on the calling thread and may wait
  // on storage; a match charges each player once, however often it is given. When storage
  // fails nobody is charged, nobody is named, and the match pays no prizes.
  std::vector<std::string> chargeMatch(const StartedMatch& match);

  // Operator commands.
  Result<std::int64_t> createTournament(const NewTournament& tournament);
  // Pairs `players` (in this order, two to a room) as the tournament's next round.
  Result<int> createRound(std::int64_t tournamentId, const std::vector<std::string>& players);
  std::vector<TournamentInfo> tournaments();
  std::vector<WithdrawalInfo> withdrawals();

 private:
  nlohmann::json handle(const WalletRequest& request);
  template <class Request>
  nlohmann::json serve(const Request& request);

  std::shared_ptr<WalletStore> store_;
  std::shared_ptr<const Clock> clock_;
  WalletConfig config_;
};

// Registers POST /wallet, POST /wallet/betting and GET/POST /wallet/pay/<id>. Their storage
// work runs on `storage`, which must outlive every request; no network thread waits on it.
void installWalletService(Router& router, std::shared_ptr<WalletService> service,
                          boost::asio::thread_pool& storage);

}  // namespace vn::server::wallet
