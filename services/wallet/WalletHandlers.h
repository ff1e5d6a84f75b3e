// One handler per wallet request: the rules of the wallet over one open store transaction,
// returning a typed result. The transaction commits only when the outcome is kDone, and
// the reply text is written from the result alone.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/wallet/WalletConfig.h"
#include "services/wallet/WalletRequest.h"
#include "services/wallet/WalletStore.h"

namespace vn::server::wallet {

// "status" values of the replies; the game treats every one but kOk as a refusal.
enum class WalletStatus : int {
  kOk = 0,
  kMalformed = 1,      // not one of the game's requests, or a value out of bounds
  kUnknownPlayer = 2,  // no wallet for the player
  kNotEnoughBalance = 3,
  kRefused = 4,  // a rule of the service (already joined, full, started, not in the round)
  kUnavailable = 5,
  kNotLoggedIn = 6,  // no session ticket of the player the request speaks for
};

enum class Outcome {
  kDone,
  kNoWallet,
  kWalletExists,
  kNotEnoughBalance,
  kBalanceLimit,  // the balance would pass limits::kMaxAmount
  kNoPaymentAddress,
  kNoTournament,
  kAlreadyJoined,
  kStarted,
  kFull,
  kRoundNotStarted,
  kNotInRound,
  kNoSuchPayment,
  kAlreadyPaid,
  kUnavailable,  // the store failed; nothing was changed
  kNoMatchPrize,  // a match prize asked for that the referee's places did not give
  kNoMatchStake,  // a stake stated that no refereed match took from the player
};

struct Decision {
  Outcome outcome = Outcome::kDone;
};
struct BalanceResult {
  Outcome outcome = Outcome::kDone;
  std::int64_t balance = 0;
};
struct PaymentUrlResult {
  Outcome outcome = Outcome::kDone;
  std::string paymentUrl;
};
struct TournamentListResult {
  Outcome outcome = Outcome::kDone;
  std::vector<TournamentInfo> rows;
};
struct RoundListResult {
  Outcome outcome = Outcome::kDone;
  std::vector<int> rounds;
};
struct RoomResult {
  Outcome outcome = Outcome::kDone;
  std::string roomId;
};
// The payment page: kDone shows a pending payment (or has just credited it).
struct PaymentPageResult {
  Outcome outcome = Outcome::kDone;
  std::int64_t amount = 0;
};

// What a handler may read besides the store.
struct HandlerContext {
  const WalletConfig& config;
  std::int64_t now;
};

Decision handle(const CreateNewUser& r, WalletTransaction& tx, const HandlerContext& ctx);
BalanceResult handle(const GetBalance& r, WalletTransaction& tx, const HandlerContext& ctx);
Decision handle(const UpdateBalance& r, WalletTransaction& tx, const HandlerContext& ctx);
PaymentUrlResult handle(const UpdateBalanceTopUp& r, WalletTransaction& tx,
                        const HandlerContext& ctx);
Decision handle(const DeductWallet& r, WalletTransaction& tx, const HandlerContext& ctx);

// A match the room's referee followed to its end: the seats' ids in finishing order (bots
// by their seat ids), the seats it started with and the stake its matchmaking key names.
struct RefereedMatch {
  std::string room;
  std::string match;
  std::int64_t stake = 0;
  int seats = 0;
  std::vector<std::string> places;
  Currency currency = Currency::kCoin;
};
// A refereed match that has just started: its players' ids (bots left out) and its stake.
struct StartedMatch {
  std::string room;
  std::string match;
  std::int64_t stake = 0;
  Currency currency = Currency::kCoin;
  std::vector<std::string> players;
};
struct ChargeResult {
  Outcome outcome = Outcome::kDone;
  std::vector<std::string> unpaid;  // the players who cannot pay (kNotEnoughBalance)
};
// Takes every player's stake, all or none: when one cannot pay, nobody is charged and the
// result names those who cannot. A player charged for the match already is not charged again.
ChargeResult charge(const StartedMatch& match, WalletTransaction& tx, const HandlerContext& ctx);
// The prizes the referee's places give, by the configured percentages, to players only.
std::vector<MatchPrize> prizesOf(const RefereedMatch& match, const WalletConfig& config);
// Pays them to the players who paid their stake, each once: coins into the wallet and the
// "Coins" record with a ledger row naming room and match, cash into the "Cash" record.
Decision settle(const RefereedMatch& match, WalletTransaction& tx, const HandlerContext& ctx);
Decision handle(const WithdrawalRequest& r, WalletTransaction& tx, const HandlerContext& ctx);
TournamentListResult handle(const TournamentDetails& r, WalletTransaction& tx,
                            const HandlerContext& ctx);
RoundListResult handle(const TournamentRoundDetails& r, WalletTransaction& tx,
                       const HandlerContext& ctx);
Decision handle(const Tournamentjoinplayer& r, WalletTransaction& tx, const HandlerContext& ctx);
RoomResult handle(const TouramentRoomCreate& r, WalletTransaction& tx, const HandlerContext& ctx);

// Whether a request only reads (no write lock is taken for it).
Access accessOf(const WalletRequest& request);

// The reply the game reads for each request and its result.
nlohmann::json replyOf(const CreateNewUser&, const Decision& result);
nlohmann::json replyOf(const GetBalance&, const BalanceResult& result);
nlohmann::json replyOf(const UpdateBalance&, const Decision& result);
nlohmann::json replyOf(const UpdateBalanceTopUp&, const PaymentUrlResult& result);
nlohmann::json replyOf(const DeductWallet&, const Decision& result);
nlohmann::json replyOf(const WithdrawalRequest&, const Decision& result);
nlohmann::json replyOf(const TournamentDetails&, const TournamentListResult& result);
nlohmann::json replyOf(const TournamentRoundDetails&, const RoundListResult& result);
nlohmann::json replyOf(const Tournamentjoinplayer&, const Decision& result);
nlohmann::json replyOf(const TouramentRoomCreate&, const RoomResult& result);
// The two lists that come from configuration, with no store involved.
nlohmann::json replyOf(const WinnerPercentage&, const WalletConfig& config);
nlohmann::json replyOf(const BettingList&, const WalletConfig& config);
nlohmann::json refusal(WalletStatus status, std::string_view message);

// The stand-in payment page: GET shows the payment, POST confirms it, crediting at most once.
PaymentPageResult showPayment(const std::string& paymentId, WalletTransaction& tx);
PaymentPageResult confirmPayment(const std::string& paymentId, WalletTransaction& tx);
// The page's HTML and HTTP status for a result (`confirmed`: the answer to a POST).
std::string paymentPageHtml(const PaymentPageResult& result, bool confirmed, int* httpStatus);
// Payment ids are kPaymentIdBytes random bytes in lower-case hex.
bool isPaymentId(std::string_view text);

// Operator rules: a tournament's settings, and the pairing of a round.
std::optional<Error> checkTournament(const NewTournament& tournament);
std::optional<std::int64_t> startInstant(const std::string& date, const std::string& time);
// Round 1 pairs the joined players in the order they joined once the start time has come.
void ensureFirstRound(const StoredTournament& t, WalletTransaction& tx, std::int64_t now);
void pairRound(std::int64_t tournamentId, int roundNo, const std::vector<std::string>& players,
               WalletTransaction& tx);

// Lower-case hex of `bytes` random bytes.
std::string randomHex(std::size_t bytes);

}  // namespace vn::server::wallet
