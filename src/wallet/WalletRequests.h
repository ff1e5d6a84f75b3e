#pragma once
// The request texts of the wallet web API, one function per message. Each text is sent as
// the single form field "Request"; the wallet service matches them character for character,
// so every separator below is part of the protocol.

#include <optional>
#include <string>
#include <string_view>

namespace vn::wallet {

// Message names as the service knows them (including its own spellings).
inline constexpr std::string_view kCreateNewUser = "CreateNewUser";
inline constexpr std::string_view kGetBalance = "GetBalance";
inline constexpr std::string_view kUpdateBalance = "UpdateBalance";
inline constexpr std::string_view kDeductWallet = "DeductWallet";
inline constexpr std::string_view kWithdrawalRequest = "WithdrawalRequest";
inline constexpr std::string_view kWinnerPercentage = "WinnerPercentage";
inline constexpr std::string_view kBettingList = "BettingList";
inline constexpr std::string_view kTournamentDetails = "TournamentDetails";
inline constexpr std::string_view kTournamentRoundDetails = "TournamentRoundDetails";
inline constexpr std::string_view kTournamentjoinplayer = "Tournamentjoinplayer";
inline constexpr std::string_view kTouramentRoomCreate = "TouramentRoomCreate";

// The longest tournament id written as a bare number: 18 digits always fit in 64 bits.
inline constexpr std::size_t kMaxTournamentIdDigits = 18;

// True for a tournament id that may stand unquoted in a request: a whole decimal number in
// JSON's own form (digits, no sign, no leading zero). Anything else could close the number
// and add members of its own to the request.
bool IsWholeDecimal(std::string_view text);

// Every inserted text is written as JSON string contents, so no value can add or change
// members of the request.
std::string CreateNewUserRequest(std::string_view playerId, std::string_view displayName,
                                 std::string_view initialCoins, std::string_view socialFlag,
                                 std::string_view socialUserId);
std::string GetBalanceRequest(std::string_view playerId);
// The match form: the wallet is told the player's new coin total.
std::string UpdateBalanceMatchRequest(std::string_view playerId, std::string_view newCoinTotal);
// The top-up form: the service answers a payment page for the amount.
std::string UpdateBalanceTopUpRequest(std::string_view playerId, std::string_view amount);
std::string DeductWalletRequest(std::string_view playerId, std::string_view stake);
std::string WithdrawalRequestRequest(std::string_view playerId, std::string_view typedAmount);
std::string WinnerPercentageRequest();
std::string BettingListRequest();
std::string TournamentDetailsRequest(std::string_view playerId);
// Nothing when the tournament id is not a whole decimal number (IsWholeDecimal).
std::optional<std::string> TournamentRoundDetailsRequest(std::string_view tournamentId);
std::optional<std::string> TournamentjoinplayerRequest(std::string_view tournamentId,
                                                       std::string_view playerId);
// Here the tournament id is a quoted text.
std::string TouramentRoomCreateRequest(std::string_view tournamentId, std::string_view playerId,
                                       std::string_view roundNo);

}  // namespace vn::wallet
