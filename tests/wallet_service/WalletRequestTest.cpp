// The wallet's request texts read as one flat object: which member refuses a request, and
// that a later member of the same name replaces an earlier one.
#include <gtest/gtest.h>

#include <string>

#include "services/wallet/WalletRequest.h"

namespace vn::server::wallet {
namespace {

// The messages show the order of the checks. The number of members is compared before their names,
// so a lone methodName is reported as unexpected members, while two members with one wrong name
// give "PlayerID is missing".
TEST(WalletRequest, NamesTheMemberThatRefusesIt) {
  struct Case {
    std::string text;
    std::string refusal;  // "" accepted
  };
  // A repeated name counts as one member and its last value decides: bob then alice is accepted,
  // alice then 7 is refused for its kind. 18446744073709551615 is beyond a signed 64-bit id and
  // gets another message than -7, which is already refused as the wrong kind of value.
  const Case cases[] = {
      {R"({"methodName":"GetBalance","PlayerID":"alice"})", ""},
      {R"({"methodName":"GetBalance","PlayerID":"bob","PlayerID":"alice"})", ""},
      {R"({"methodName":"GetBalance","PlayerID":"alice","PlayerID":7})",
       "PlayerID has the wrong kind of value"},
      {R"({"methodName":"GetBalance","PlayerID":{"a":"b"}})",
       "PlayerID has the wrong kind of value"},
      {R"({"methodName":"GetBalance","PlayerID":["alice"]})",
       "PlayerID has the wrong kind of value"},
      {R"({"methodName":"GetBalance","PlayerID":"alice","x":)" + std::string(100, '[') +
           std::string(100, ']') + "}",
       "unexpected members in GetBalance"},
      {R"({"methodName":"GetBalance"})", "unexpected members in GetBalance"},
      {R"({"methodName":"GetBalance","Player":"alice"})", "PlayerID is missing"},
      {R"([{"methodName":"GetBalance","PlayerID":"alice"}])", "Request is not a JSON object"},
      {R"({"methodName":"GetBalance","PlayerID":"alice")", "Request is not a JSON object"},
      {"", "Request is not a JSON object"},
      {R"({"methodName":7})", "methodName is missing"},
      {R"({"methodName":"Nope"})", "unknown methodName"},
      {R"({"methodName":"TournamentRoundDetails","T_ID":7})", ""},
      {R"({"methodName":"TournamentRoundDetails","T_ID":18446744073709551615})",
       "T_ID must name a tournament by its number"},
      {R"({"methodName":"TournamentRoundDetails","T_ID":-7})", "T_ID has the wrong kind of value"},
      {R"({"methodName":"TouramentRoomCreate","T_ID":"3","PlayerID":"alice","RoundNo":"2"})", ""},
  };
  for (const Case& c : cases) {
    auto request = parseWalletRequest(c.text);
    if (c.refusal.empty()) {
      EXPECT_TRUE(request) << c.text << ": " << (request ? "" : request.error().message);
    } else {
      ASSERT_FALSE(request) << c.text;
      EXPECT_EQ(request.error().message, c.refusal) << c.text;
    }
  }
  // The table shows only that a repeated PlayerID is accepted; this shows that the later value,
  // alice, is the one kept.
  auto balance = parseWalletRequest(R"({"methodName":"GetBalance","PlayerID":"bob",)"
                                    R"("PlayerID":"alice"})");
  ASSERT_TRUE(balance);
  EXPECT_EQ(std::get<GetBalance>(balance.value()).playerId, "alice");
  auto room = parseWalletRequest(
      R"({"methodName":"TouramentRoomCreate","T_ID":"3","PlayerID":"alice","RoundNo":"2"})");
  ASSERT_TRUE(room);
  const auto& r = std::get<TouramentRoomCreate>(room.value());
  // Both values are sent as quoted text and come out as numbers.
  EXPECT_EQ(r.tournamentId, 3);
  EXPECT_EQ(r.roundNo, 2);
}

}  // namespace
}  // namespace vn::server::wallet
