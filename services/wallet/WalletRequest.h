// The wallet requests as typed values. A request body is decoded and checked here, once,
// at the edge: it must be a form with the one field "Request" whose JSON object has exactly
// the members of one of the game's messages, each of the right kind and within bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "services/common/Result.h"

namespace vn::server::wallet {

struct CreateNewUser {
  std::string playerId;
  std::string name;
  std::int64_t cash = 0;  // checked, not trusted: the service opens accounts with its own
  bool isSocial = false;
  std::string socialId;
};
struct GetBalance {
  std::string playerId;
};
// The match form ("ispg" "0"): the player's new coin total after a first place.
struct UpdateBalance {
  std::string playerId;
  std::int64_t coinValue = 0;
};
// The top-up form ("ispg" "1"): a payment of `coinValue` coins through the payment page.
struct UpdateBalanceTopUp {
  std::string playerId;
  std::int64_t coinValue = 0;
};
struct DeductWallet {
  std::string playerId;
  std::int64_t amount = 0;
};
struct WithdrawalRequest {
  std::string playerId;
  std::int64_t amount = 0;
};
struct WinnerPercentage {};
struct BettingList {};
struct TournamentDetails {
  std::string playerId;
};
struct TournamentRoundDetails {
  std::int64_t tournamentId = 0;
};
struct Tournamentjoinplayer {
  std::int64_t tournamentId = 0;
  std::string playerId;
};
struct TouramentRoomCreate {
  std::int64_t tournamentId = 0;
  std::string playerId;
  std::int64_t roundNo = 0;
};

using WalletRequest =
    std::variant<CreateNewUser, GetBalance, UpdateBalance, UpdateBalanceTopUp, DeductWallet,
                 WithdrawalRequest, WinnerPercentage, BettingList, TournamentDetails,
                 TournamentRoundDetails, Tournamentjoinplayer, TouramentRoomCreate>;

// The "Request" field of an application/x-www-form-urlencoded body.
Result<std::string> requestFieldOf(std::string_view formBody);
// The typed request, or why the text is not one of the game's requests.
Result<WalletRequest> parseWalletRequest(std::string_view requestText);

// A whole decimal number in 0..limits::kMaxAmount written as digits only ("0", "1500").
std::optional<std::int64_t> parseAmount(std::string_view text);

}  // namespace vn::server::wallet
