/*
 * Checks the builders that make request texts by inserting values into fixed JSON. Texts go in
 * quoted and escaped, while a tournament id may stand unquoted, so it is limited to plain digits
 * and the builder returns no request for anything else.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/Json.h"
#include "wallet/WalletRequests.h"

namespace vn::wallet {
namespace {

// Eighteen digits pass and nineteen do not, which keeps an id within a signed 64-bit number.
TEST(WalletRequests, TournamentIdMustBeAWholeDecimalToStandUnquoted) {
  for (std::string ok : {"0", "7", "42", "123456789012345678"}) {
    EXPECT_TRUE(IsWholeDecimal(ok)) << ok;
    EXPECT_EQ(*TournamentRoundDetailsRequest(ok),
              R"({"methodName":"TournamentRoundDetails", "T_ID":)" + ok + "}");
  }
  for (std::string bad : {"", "07", "-1", "+1", "1.5", "1e3", " 4", "4 ", "0x10",
                          "1234567890123456789", "42, \"T_joinstr\":\"other\"", "42}"}) {
    EXPECT_FALSE(IsWholeDecimal(bad)) << bad;
    EXPECT_FALSE(TournamentRoundDetailsRequest(bad).has_value()) << bad;
    EXPECT_FALSE(TournamentjoinplayerRequest(bad, "p").has_value()) << bad;
  }
}

// The order is fixed because the test pairs the texts of two calls by index. The join request
// keeps the tournament id "5", since an id that is not a whole decimal would give no text to
// dereference.
std::vector<std::string> AllTexts(const std::string& value) {
  return {
      CreateNewUserRequest(value, value, "15000", "true", value),
      GetBalanceRequest(value),
      UpdateBalanceMatchRequest(value, value),
      UpdateBalanceTopUpRequest(value, value),
      DeductWalletRequest(value, value),
      WithdrawalRequestRequest(value, value),
      TournamentDetailsRequest(value),
      *TournamentjoinplayerRequest("5", value),
      TouramentRoomCreateRequest(value, value, value),
  };
}

TEST(WalletRequests, InsertedTextsCannotAddMembers) {
  const std::vector<std::string> plain = AllTexts("v");
  const std::string hostile[] = {
      R"(a"b)", R"(back\slash)", R"(", "status":"1)", "line\nbreak\x01\x7f",
      "\\\"",   "\"}",           "bad\xff utf8"};
  for (const std::string& value : hostile) {
    SCOPED_TRACE(value);
    const std::vector<std::string> texts = AllTexts(value);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      auto parsed = net::ParseJsonObject(texts[i]);
      auto expected = net::ParseJsonObject(plain[i]);
      ASSERT_TRUE(parsed.has_value()) << texts[i];
      // An inserted text that broke out of its quotes would change the number of members or make
      // the parse above fail.
      ASSERT_EQ(parsed->size(), expected->size()) << texts[i];
      // Both objects are walked in step so that a changed name shows as well.
      auto a = parsed->items().begin();
      for (const auto& [key, member] : expected->items()) {
        EXPECT_EQ(a.key(), key) << texts[i];
        // Where the plain request carries the inserted value, the hostile one carries it
        // unchanged (bytes that are not UTF-8 aside, which are replaced).
        if (member == "v" && value.find('\xff') == std::string::npos) {
          EXPECT_EQ(a.value(), value) << key;
        }
        ++a;
      }
    }
  }
}

}  // namespace
}  // namespace vn::wallet
