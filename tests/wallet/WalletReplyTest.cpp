/*
 * Feeds small JSON objects to the reply readers and checks the values that come out. The readers
 * are lenient: a member that is absent or of an unusable kind gives empty text, zero or no rows
 * instead of an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "wallet/WalletReply.h"

namespace vn::wallet {
namespace {

net::Json Parse(const std::string& text) { return net::ParseJsonObject(text).value(); }

TEST(WalletReply, StatusReading) {
  struct Case {
    std::string reply;
    std::int64_t status;
  };
  // What cannot be read as a number gives 0, the same value as success. A fraction is not cut off:
  // 0.5 gives 1.
  const Case cases[] = {
      {R"({"status":0})", 0},
      {R"({"status":1})", 1},
      {R"({"status":"1"})", 1},
      {R"({"status":"-3"})", -3},
      {R"({"status":true})", 0},
      {R"({"status":false})", 0},
      {R"({})", 0},
      {R"({"status":null})", 0},
      {R"({"status":"abc"})", 0},
      {R"({"status":"1x"})", 0},
      {R"({"status":""})", 0},
      {R"({"status":2.0})", 2},
      {R"({"status":0.5})", 1},
      {R"({"status":[1]})", 0},
      {R"({"Status":1})", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadStatus(Parse(c.reply)), c.status) << c.reply;
}

TEST(WalletReply, AbsentMembersReadAsEmptyOrZero) {
  net::Json reply = Parse(R"({"Balance":1200,"message":null,"RoomID":"r-9"})");
  EXPECT_EQ(ReadBalanceReply(reply).balance, "1200");
  EXPECT_EQ(ReadBalanceReply(reply).message, "");
  EXPECT_EQ(ReadRoomCreateReply(reply).roomId, "r-9");
  EXPECT_EQ(ReadPaymentUrlReply(reply).paymentUrl, "");
  EXPECT_EQ(ReadNumber(reply, "absent"), 0);
  EXPECT_EQ(ReadText(reply, "absent"), "");

  // The element 5 is not an object but keeps its place as a blank row, so row numbers match the
  // array.
  auto rows = ReadTournamentDetailsReply(Parse(R"({"data":[{"T_ID":"7"},5,{"T_Bet":100}]})"));
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[0].tId, "7");
  EXPECT_EQ(rows.rows[0].firstPrize, "");
  EXPECT_EQ(rows.rows[1].tId, "");
  EXPECT_EQ(rows.rows[2].tBet, "100");
  EXPECT_TRUE(ReadBettingListReply(Parse(R"({"data":"nope"})")).rows.empty());
}

// Member names are case-sensitive, and the readers differ: rounds come from Data, prize and
// betting rows from data.
TEST(WalletReply, RoundsComeFromCapitalDataOnly) {
  auto rounds = ReadTournamentRoundsReply(
      Parse(R"({"data":[{"RoundNo":"9"}],"Data":[{"RoundNo":"1"},{"RoundNo":"2"}]})"));
  EXPECT_EQ(rounds.roundNumbers, (std::vector<std::string>{"1", "2"}));
  auto prizes = ReadWinnerPercentageReply(
      Parse(R"({"Data":[{"Player":2,"Winner1Percentage":90}],"data":[]})"));
  EXPECT_TRUE(prizes.rows.empty());
  auto betting = ReadBettingListReply(Parse(R"({"Data":[{"BettingAmount":"5"}]})"));
  EXPECT_TRUE(betting.rows.empty());
}

TEST(WalletReply, PrizeRowsLastOfEachKindCounts) {
  auto reply = ReadWinnerPercentageReply(Parse(R"({"status":0,"data":[
      {"Player":2,"Winner1Percentage":70,"Winner2Percentage":99},
      {"Player":"4","Winner1Percentage":"50","Winner2Percentage":"10"},
      {"Player":2,"Winner1Percentage":80},
      {"Player":4,"Winner1Percentage":60,"Winner2Percentage":20}]})"));
  ASSERT_EQ(reply.rows.size(), 4u);
  // Later rows overwrite earlier ones: for two players 70 and then 80 leaves 80, for four players
  // 50/10 and then 60/20 leaves 60 and 20.
  PrizePercentages p = PercentagesFromRows(reply.rows);
  EXPECT_EQ(p.winner1Two, 80);
  EXPECT_EQ(p.winner1Four, 60);
  EXPECT_EQ(p.winner2Four, 20);
  // A row for three seats counts as a four-seat row.
  p = PercentagesFromRows({{3, 45, 15}});
  // Without a row for two players the value stays 0.
  EXPECT_EQ(p.winner1Two, 0);
  EXPECT_EQ(p.winner1Four, 45);
  EXPECT_EQ(p.winner2Four, 15);
}

}  // namespace
}  // namespace vn::wallet
