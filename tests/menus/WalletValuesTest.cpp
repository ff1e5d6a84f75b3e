// The values the menu's wallet screens read and show: the balance format, the wallet balance
// that may become the coin record, the betting list's stakes and the addresses the browser
// may be given.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "menus/BalanceLabels.h"
#include "menus/GameConfiguration.h"
#include "menus/TopUpWindow.h"
#include "platform/services/SystemBrowser.h"

namespace vn {
namespace {

// Puts tables of inputs through the functions behind the wallet screens and compares each result
// with the expected one. The parsers take text as the wallet service delivers it and drop whatever
// is not a plain whole number in range. The browser test replaces the shared opener with one that
// records addresses, so no real browser starts.
TEST(BalanceFormatTest, GroupsOfThreeSeparatedBySpacesAndAtLeastTwoDigits) {
  const struct {
    std::int64_t value;
    const char* shown;
  } cases[] = {
      {0, "0"},
      {7, "07"},
      {42, "42"},
      {999, "999"},
      {1500, "1 500"},
      {100000, "100 000"},
      {1234567, "1 234 567"},
      {2000000, "2 000 000"},
      {-1500, "-1 500"},
      {2147483647, "2 147 483 647"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatBalance(c.value), c.shown) << c.value;
}

// The whole text must be digits, with no sign, space, point or exponent. 2147483647 is the largest
// 32-bit value; one more gives nothing and is not cut down to fit.
TEST(WalletBalanceTest, OnlyAWholeNumberInRangeBecomesTheCoinRecord) {
  const struct {
    const char* balance;
    std::optional<std::int32_t> coins;
  } cases[] = {
      {"1500", 1500},
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"1e3", std::nullopt},
      {"12.5", std::nullopt},
      {"0x10", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWalletBalance(c.balance), c.coins) << c.balance;
}

// Of ten amounts three remain, in their original order, and values and labels stay the same
// length, so one index serves both. 99999999999 is dropped because it does not fit 32 bits.
TEST(BettingListTest, RowsThatAreNotAWholePositiveStakeAreSkipped) {
  std::vector<wallet::BettingRow> rows;
  for (const char* amount :
       {"100", "abc", "500", "", "-3", "0", "99999999999", "12.5", " 7", "1000"})
    rows.push_back({"1", amount});
  const BidTables tables = BidTablesFromBettingList(rows);
  EXPECT_EQ(tables.values, (std::vector<std::int32_t>{100, 500, 1000}));
  EXPECT_EQ(tables.labels, (std::vector<std::string>{"100", "500", "1000"}));
  // No rows give an empty table, not a default one.
  EXPECT_TRUE(BidTablesFromBettingList({}).values.empty());
}

// Items are numbered from 1 to 4. Any caller has to check for null, which is what 0 and 5 give.
TEST(TopUpItemsTest, FourItemsWithTheirPriceAndAmount) {
  const struct {
    int index;
    const char* price;
    const char* amount;
  } cases[] = {
      {1, "10000Rs", "20"}, {2, "15000Rs", "50"}, {3, "20000Rs", "100"}, {4, "25000Rs", "200"}};
  for (const auto& c : cases) {
    const TopUpItem* item = TopUpItemOf(c.index);
    ASSERT_NE(item, nullptr) << c.index;
    EXPECT_STREQ(item->priceText, c.price);
    EXPECT_STREQ(item->amount, c.amount);
  }
  EXPECT_EQ(TopUpItemOf(0), nullptr);
  EXPECT_EQ(TopUpItemOf(5), nullptr);
}

TEST(SystemBrowserTest, OnlyWebAddressesReachTheOpener) {
  std::vector<std::string> handed;
  // The opener holds a reference to the local `handed`, so it has to be removed before this test
  // ends.
  SystemBrowser::SetOpener([&handed](const std::string& url) {
    handed.push_back(url);
    return true;
  });
  const struct {
    std::string url;
    bool opened;
  } cases[] = {
      {"http://127.0.0.1:8080/wallet/pay/ab12", true},
      {"https://pay.example/wallet/pay/ab12?x=1", true},
      {"HTTPS://pay.example", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://pay.example/x", false},
      {"market://details?id=x", false},
      {"http://", false},
      {"https:///path", false},
      {"http://pay.example/a b", false},
      {"http://pay.example/\n--flag", false},
      {"https://pay.example/\x7f", false},
      {" http://pay.example", false},
      {"pay.example/wallet", false},
      {"", false},
      {"http://x/" + std::string(SystemBrowser::kMaxUrlLength, 'a'), false},
  };
  for (const auto& c : cases) {
    handed.clear();
    EXPECT_EQ(SystemBrowser::OpenURL(c.url), c.opened) << c.url;
    // The return value alone is not enough: a refused address must not have reached the opener at
    // all.
    EXPECT_EQ(handed.size(), c.opened ? 1u : 0u) << c.url;
  }
  SystemBrowser::SetOpener(nullptr);
  const auto kept = SystemBrowser::OpenedUrls();
  ASSERT_FALSE(kept.empty());
  // The third case is the last one accepted. The thirteen refused after it must leave no trace in
  // the kept list, and the address is kept with its capitals.
  EXPECT_EQ(kept.back(), "HTTPS://pay.example");
}

}  // namespace
}  // namespace vn
