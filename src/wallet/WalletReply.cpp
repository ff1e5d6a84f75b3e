/*
 * Turns parsed wallet replies into typed structs and tolerates gaps: a member that is missing or
 * of an unexpected type becomes empty text, zero or an empty list. ReadText, ReadNumber and
 * ReadRows do the lenient reading. The typed readers take status and message from ReadWalletReply
 * and then add their own members. A caller therefore cannot tell an absent number from a real
 * zero.
 */
#include "wallet/WalletReply.h"

#include <cmath>

namespace vn::wallet {

namespace {

// A JSON number as a whole number; a fraction other than zero is "any other number".
std::int64_t NumberValue(const net::Json& value) {
  // Tested first because an unsigned value also counts as an integer. Values above INT64_MAX are
  // clamped, since a plain conversion would make them negative.
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    return n > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  double d = value.get<double>();
  if (d == 0.0) return 0;
  // Casting a double outside the 64-bit range is undefined, so the cast is avoided from 9.2e18,
  // just below the limit of about 9.22e18, and the result is clamped by sign.
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return d < 0 ? INT64_MIN : INT64_MAX;
  auto whole = static_cast<std::int64_t>(d);
  // Truncation must not turn a non-zero number into zero: 2.7 gives 2, but 0.4 gives 1 and -0.4
  // gives -1.
  return whole != 0 ? whole : (d < 0 ? -1 : 1);
}

}  // namespace

std::int64_t ReadStatus(const net::Json& reply) { return ReadNumber(reply, "status"); }

std::string ReadText(const net::Json& object, std::string_view key) {
  const net::Json* member = net::JsonMember(object, key);
  if (!member) return {};
  if (member->is_string()) return member->get<std::string>();
  // Services may send amounts as numbers; the JSON text is used, so 250 reads as "250". Booleans,
  // null, arrays and objects read as empty text.
  if (member->is_number()) return member->dump();
  return {};
}

std::int64_t ReadNumber(const net::Json& object, std::string_view key) {
  const net::Json* member = net::JsonMember(object, key);
  if (!member) return 0;
  if (member->is_number()) return NumberValue(*member);
  // A number sent as text is accepted too: "2" reads as 2, and text that does not parse as a
  // decimal reads as 0.
  if (member->is_string()) return net::ParseDecimal(member->get<std::string>()).value_or(0);
  return 0;
}

std::vector<net::Json> ReadRows(const net::Json& object, std::string_view key) {
  std::vector<net::Json> rows;
  const net::Json* array = net::JsonArray(object, key);
  if (!array) return rows;
  rows.reserve(array->size());
  for (const net::Json& row : *array) {
    // An entry that is not an object keeps its place as an empty one, so row count and order match
    // the array and its fields read as empty or zero.
    rows.push_back(row.is_object() ? row : net::Json::object());
  }
  return rows;
}

PrizePercentages PercentagesFromRows(const std::vector<PrizeRow>& rows) {
  PrizePercentages p;
  // Any player count other than 2 fills the four-seat shares. When several rows address the same
  // shares, the last one wins, and shares without a row keep their defaults.
  for (const PrizeRow& row : rows) {
    if (row.player == 2) {
      p.winner1Two = row.winner1Percentage;
    } else {
      p.winner1Four = row.winner1Percentage;
      p.winner2Four = row.winner2Percentage;
    }
  }
  return p;
}

WalletReply ReadWalletReply(const net::Json& reply) {
  return WalletReply{ReadStatus(reply), ReadText(reply, "message")};
}

BalanceReply ReadBalanceReply(const net::Json& reply) {
  BalanceReply r;
  // Assigns only the shared base part; the reply's own members are filled afterwards.
  static_cast<WalletReply&>(r) = ReadWalletReply(reply);
  r.balance = ReadText(reply, "Balance");
  return r;
}

PaymentUrlReply ReadPaymentUrlReply(const net::Json& reply) {
  PaymentUrlReply r;
  static_cast<WalletReply&>(r) = ReadWalletReply(reply);
  r.paymentUrl = ReadText(reply, "PaymentUrl");
  return r;
}

WinnerPercentageReply ReadWinnerPercentageReply(const net::Json& reply) {
  WinnerPercentageReply r;
  static_cast<WalletReply&>(r) = ReadWalletReply(reply);
  for (const net::Json& row : ReadRows(reply, "data")) {
    r.rows.push_back({ReadNumber(row, "Player"), ReadNumber(row, "Winner1Percentage"),
                      ReadNumber(row, "Winner2Percentage")});
  }
  return r;
}

BettingListReply ReadBettingListReply(const net::Json& reply) {
  BettingListReply r;
  static_cast<WalletReply&>(r) = ReadWalletReply(reply);
  for (const net::Json& row : ReadRows(reply, "data")) {
    r.rows.push_back({ReadText(row, "ID"), ReadText(row, "BettingAmount")});
  }
  return r;
}

TournamentDetailsReply ReadTournamentDetailsReply(const net::Json& reply) {
  TournamentDetailsReply r;
  static_cast<WalletReply&>(r) = ReadWalletReply(reply);
  for (const net::Json& row : ReadRows(reply, "data")) {
    // The values are matched to the row's fields by position and are all text, so the compiler
    // would not notice two swapped entries.
    r.rows.push_back({ReadText(row, "T_ID"), ReadText(row, "T_Bet"), ReadText(row, "FirstPrize"),
                      ReadText(row, "SecondPrize"), ReadText(row, "T_maxjoin"),
                      ReadText(row, "MatchStartDate"), ReadText(row, "MatchStartTime"),
                      ReadText(row, "T_joinuser"), ReadText(row, "RoundNo")});
  }
  return r;
}

TournamentRoundsReply ReadTournamentRoundsReply(const net::Json& reply) {
  TournamentRoundsReply r;
  static_cast<WalletReply&>(r) = ReadWalletReply(reply);
  // The list is read under "Data" here, while the other list replies use "data".
  for (const net::Json& row : ReadRows(reply, "Data")) {
    r.roundNumbers.push_back(ReadText(row, "RoundNo"));
  }
  return r;
}

RoomCreateReply ReadRoomCreateReply(const net::Json& reply) {
  RoomCreateReply r;
  static_cast<WalletReply&>(r) = ReadWalletReply(reply);
  r.roomId = ReadText(reply, "RoomID");
  return r;
}

}  // namespace vn::wallet
