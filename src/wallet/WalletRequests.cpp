/*
 * Builds the JSON request texts by joining fixed raw-string pieces with the caller's values. Text
 * values go through Esc and stand between quotes that the fixed pieces supply. Where a tournament
 * id stands as a bare number, IsWholeDecimal checks it first and the builder returns nothing on a
 * refusal. The functions share no state and need no order of calls.
 */
#include "wallet/WalletRequests.h"

#include "platform/net/Json.h"

namespace vn::wallet {

namespace {

// Gives string contents without the enclosing quotes, so a call belongs between two quotes of the
// fixed text.
std::string Esc(std::string_view text) { return net::JsonEscape(text); }

}  // namespace

bool IsWholeDecimal(std::string_view text) {
  if (text.empty() || text.size() > kMaxTournamentIdDigits) return false;
  // The size test lets a lone "0" pass while "07" is refused.
  if (text.size() > 1 && text.front() == '0') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string CreateNewUserRequest(std::string_view playerId, std::string_view displayName,
                                 std::string_view initialCoins, std::string_view socialFlag,
                                 std::string_view socialUserId) {
  return R"({"methodName":"CreateNewUser","PlayerID":")" + Esc(playerId) + R"(", "Name":")" +
         Esc(displayName) + R"(", "Cash":")" + Esc(initialCoins) + R"(", "Is_Social":")" +
         Esc(socialFlag) + R"(", "SocialID":")" + Esc(socialUserId) + R"("})";
}

std::string GetBalanceRequest(std::string_view playerId) {
  return R"({"methodName":"GetBalance","PlayerID":")" + Esc(playerId) + R"("})";
}

std::string UpdateBalanceMatchRequest(std::string_view playerId, std::string_view newCoinTotal) {
  // This form has no space before "coinvalue" while the top-up form has one; leave both as they
  // are, because the service compares the whole text. Besides that space, "ispg" alone tells the
  // two forms apart.
  return R"({"methodName":"UpdateBalance","PlayerID":")" + Esc(playerId) + R"(","coinvalue":")" +
         Esc(newCoinTotal) + R"(", "ispg":"0"})";
}

std::string UpdateBalanceTopUpRequest(std::string_view playerId, std::string_view amount) {
  return R"({"methodName":"UpdateBalance","PlayerID":")" + Esc(playerId) + R"(", "coinvalue":")" +
         Esc(amount) + R"(", "ispg":"1"})";
}

std::string DeductWalletRequest(std::string_view playerId, std::string_view stake) {
  return R"({"methodName":"DeductWallet","PlayerID":")" + Esc(playerId) + R"(","Amount":")" +
         Esc(stake) + R"("})";
}

std::string WithdrawalRequestRequest(std::string_view playerId, std::string_view typedAmount) {
  return R"({"methodName":"WithdrawalRequest","PlayerID":")" + Esc(playerId) + R"(","Amount":")" +
         Esc(typedAmount) + R"("})";
}

std::string WinnerPercentageRequest() { return R"({"methodName":"WinnerPercentage"})"; }

std::string BettingListRequest() { return R"({"methodName":"BettingList"})"; }

std::string TournamentDetailsRequest(std::string_view playerId) {
  return R"({"methodName":"TournamentDetails", "PlayerID":")" + Esc(playerId) + R"("})";
}

std::optional<std::string> TournamentRoundDetailsRequest(std::string_view tournamentId) {
  if (!IsWholeDecimal(tournamentId)) return std::nullopt;
  // The id goes in unescaped, which works because the check above let digits through and nothing
  // else: "42" gives "T_ID":42.
  return R"({"methodName":"TournamentRoundDetails", "T_ID":)" + std::string(tournamentId) + "}";
}

std::optional<std::string> TournamentjoinplayerRequest(std::string_view tournamentId,
                                                       std::string_view playerId) {
  if (!IsWholeDecimal(tournamentId)) return std::nullopt;
  return R"({"methodName":"Tournamentjoinplayer", "T_ID":)" + std::string(tournamentId) +
         R"(, "T_joinstr":")" + Esc(playerId) + R"("})";
}

std::string TouramentRoomCreateRequest(std::string_view tournamentId, std::string_view playerId,
                                       std::string_view roundNo) {
  // The id is quoted and escaped here, so an empty or non-numeric one still yields a request and
  // the result needs no optional.
  return R"({"methodName":"TouramentRoomCreate", "T_ID":")" + Esc(tournamentId) +
         R"(", "PlayerID":")" + Esc(playerId) + R"(", "RoundNo":")" + Esc(roundNo) + R"("})";
}

}  // namespace vn::wallet
