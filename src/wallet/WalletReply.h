#pragma once
// Reading the wallet service's replies: the "status" rules, members that read as "" or 0
// when absent, and the result rows of each message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Json.h"

namespace vn::wallet {

// 0 is success. A missing "status", or one that is not a number (true, false, a text that is
// not numeric, null) reads as 0; a numeric text such as "1" reads as its number.
std::int64_t ReadStatus(const net::Json& reply);
// A text member: absent or of no text-like kind reads as ""; a number reads as its digits.
std::string ReadText(const net::Json& object, std::string_view key);
// A number member: absent or not numeric reads as 0; numeric text reads as its number.
std::int64_t ReadNumber(const net::Json& object, std::string_view key);
// The objects of an array member; a missing array reads as no rows, and a row that is not
// an object reads as a row whose members are all absent.
std::vector<net::Json> ReadRows(const net::Json& object, std::string_view key);

// What every reply carries.
struct WalletReply {
  std::int64_t status = 0;
  std::string message;
  bool ok() const { return status == 0; }
};

struct BalanceReply : WalletReply {
  std::string balance;  // "Balance": the player's coin count, a whole number
};

struct PaymentUrlReply : WalletReply {
  std::string paymentUrl;  // "PaymentUrl": the payment page to open in the browser
};

struct PrizeRow {
  std::int64_t player = 0;  // "Player": the seat count the row is for
  std::int64_t winner1Percentage = 0;
  std::int64_t winner2Percentage = 0;
};

struct PrizePercentages {
  std::int64_t winner1Two = 0;
  std::int64_t winner1Four = 0;
  std::int64_t winner2Four = 0;
};

// A row for two seats gives the two-seat first place (its second percentage is dropped);
// any other row gives the four-seat places; of several rows of one kind the last counts.
PrizePercentages PercentagesFromRows(const std::vector<PrizeRow>& rows);

struct WinnerPercentageReply : WalletReply {
  std::vector<PrizeRow> rows;  // from "data"
};

struct BettingRow {
  std::string id;             // "ID"
  std::string bettingAmount;  // "BettingAmount": a stake, decimal
};

struct BettingListReply : WalletReply {
  std::vector<BettingRow> rows;  // from "data", in display order
};

struct TournamentRow {
  std::string tId;  // "T_ID"
  std::string tBet;
  std::string firstPrize;
  std::string secondPrize;
  std::string tMaxjoin;
  std::string matchStartDate;
  std::string matchStartTime;
  std::string tJoinuser;
  std::string roundNo;
};

struct TournamentDetailsReply : WalletReply {
  std::vector<TournamentRow> rows;  // from "data"
};

struct TournamentRoundsReply : WalletReply {
  std::vector<std::string> roundNumbers;  // "RoundNo" of each row of "Data" (capital D)
};

struct RoomCreateReply : WalletReply {
  std::string roomId;  // "RoomID"
};

WalletReply ReadWalletReply(const net::Json& reply);
BalanceReply ReadBalanceReply(const net::Json& reply);
PaymentUrlReply ReadPaymentUrlReply(const net::Json& reply);
WinnerPercentageReply ReadWinnerPercentageReply(const net::Json& reply);
BettingListReply ReadBettingListReply(const net::Json& reply);
TournamentDetailsReply ReadTournamentDetailsReply(const net::Json& reply);
TournamentRoundsReply ReadTournamentRoundsReply(const net::Json& reply);
RoomCreateReply ReadRoomCreateReply(const net::Json& reply);

}  // namespace vn::wallet
