// Settlement as data: what the stake and each place write into the local profile and tell the
// wallet, for every currency, table and place.
#include <gtest/gtest.h>

#include <map>

#include "table/Settlement.h"

namespace vn {
namespace {

using Writes = std::map<std::string, std::string>;

// What the local records show afterwards: the written statistics and the balance.
Writes WritesOf(const Settlement& s) {
  // A map drops repeated keys, and insert keeps the value already there, so a record written twice
  // would go unnoticed here. EachPlacePaysItsPrize compares the sizes separately for that reason.
  Writes writes(s.updates.begin(), s.updates.end());
  writes.insert(s.balance.begin(), s.balance.end());
  return writes;
}

// The coin and cash balances of an online match are the server's to write.
bool WritesABalance(const Settlement& s) {
  // Only updates is searched: a new coin or cash balance belongs in the separate balance list, and
  // finding either key here means it went out with the ordinary statistics.
  for (const auto& [key, value] : s.updates) {
    if (key == "Coins" || key == "Cash") return true;
  }
  return false;
}

// The starting values differ from each other, so a sum built on the wrong field shows up. A first
// place worth 2400 gives 4000 + 2400 = 6400 coins, 50 + 2400 = 2450 earnings and 2 + 1 = 3
// four-player wins.
const ProfileTotals kProfile{
    /*coins*/ 4000,       /*cash*/ 700,        /*gamesPlayed*/ 9,
    /*totalEarnings*/ 50, /*twoPlayerWins*/ 1, /*fourPlayerWins*/ 2};

TEST(SettlementTest, EachPlacePaysItsPrize) {
  struct Case {
    const char* name;
    int place;
    MyGamePlayWith playWith;
    MyGameType type;
    Writes writes;
    std::optional<WalletCall> wallet;
    bool winSound;
  };
  const Prizes prizes{2400, 800};
  // Shared by the winning rows. The cash winner's own record becomes 700 + 2400 = 3100, yet the
  // wallet is still told 4000 + 2400 = 6400.
  const WalletCall told{WalletCall::Kind::UpdateBalance, "6400"};
  const Case cases[] = {
      {"first of four, coins",
       1,
       MyGamePlayWith::Coin,
       MyGameType::FourPlayer,
       {{"Coins", "6400"}, {"TotalEarnings", "2450"}, {"FourPlayerWins", "3"}},
       told,
       true},
      {"second of four, coins",
       2,
       MyGamePlayWith::Coin,
       MyGameType::FourPlayer,
       {{"Coins", "4800"}, {"TotalEarnings", "850"}},
       std::nullopt,
       false},
      {"first of two, cash: the wallet still hears coins plus the prize",
       1,
       MyGamePlayWith::Cash,
       MyGameType::TwoPlayer,
       {{"Cash", "3100"}, {"TotalEarnings", "2450"}, {"TwoPlayerWins", "2"}},
       told,
       true},
      {"second, cash",
       2,
       MyGamePlayWith::Cash,
       MyGameType::FourPlayer,
       {{"Cash", "1500"}, {"TotalEarnings", "850"}},
       std::nullopt,
       false},
      {"a private room counts no win",
       1,
       MyGamePlayWith::Coin,
       MyGameType::Private,
       {{"Coins", "6400"}, {"TotalEarnings", "2450"}},
       told,
       true},
      {"third place: nothing",
       3,
       MyGamePlayWith::Coin,
       MyGameType::FourPlayer,
       {},
       std::nullopt,
       false},
      {"fourth place: nothing",
       4,
       MyGamePlayWith::Cash,
       MyGameType::FourPlayer,
       {},
       std::nullopt,
       false},
  };
  for (const Case& c : cases) {
    const Settlement s = SettlePlace(c.place, c.playWith, c.type, prizes, kProfile);
    EXPECT_EQ(WritesOf(s), c.writes) << c.name;
    // Comparing optionals also checks absence: a row with nullopt fails if any wallet call is
    // made.
    EXPECT_EQ(s.wallet, c.wallet) << c.name;
    EXPECT_EQ(s.winSound, c.winSound) << c.name;
    // WritesOf has merged repeated keys by now, so the raw entry counts must match the map's size
    // to prove that no record is written twice.
    EXPECT_EQ(s.updates.size() + s.balance.size(), c.writes.size())
        << c.name << ": one write a record";
    EXPECT_FALSE(WritesABalance(s)) << c.name;
  }
}

// Each total is optional, and an empty one must not be treated as zero: the 1600 prize would
// otherwise overwrite the unread coins with 1600. The win count is still readable, so it alone is
// written, as 1 + 1 = 2.
TEST(SettlementTest, AnUnreadableRecordIsLeftAlone) {
  ProfileTotals broken = kProfile;
  broken.coins.reset();
  broken.totalEarnings.reset();
  const Settlement s =
      SettlePlace(1, MyGamePlayWith::Coin, MyGameType::TwoPlayer, {1600, 0}, broken);
  EXPECT_EQ(WritesOf(s), (Writes{{"TwoPlayerWins", "2"}}));
  EXPECT_TRUE(s.balanceUnread);
  EXPECT_FALSE(s.wallet) << "no coin count to tell the wallet";
}

TEST(SettlementTest, TheStakeLeavesTheBalanceAndCountsTheMatch) {
  struct Case {
    const char* name;
    MyGamePlayWith playWith;
    std::int64_t stake;
    Writes writes;
    std::optional<WalletCall> wallet;
  };
  // A zero stake still writes the unchanged 4000 coins and counts the match, but sends no wallet
  // call. The balance is not held at zero: 4000 - 15000000000 gives -14999996000, which also needs
  // 64-bit arithmetic throughout.
  const Case cases[] = {
      {"coins",
       MyGamePlayWith::Coin,
       1000,
       {{"Coins", "3000"}, {"GamesPlayed", "10"}},
       WalletCall{WalletCall::Kind::DeductBalance, "1000"}},
      {"cash: no wallet message",
       MyGamePlayWith::Cash,
       500,
       {{"Cash", "200"}, {"GamesPlayed", "10"}},
       std::nullopt},
      {"nothing at stake: no wallet message",
       MyGamePlayWith::Coin,
       0,
       {{"Coins", "4000"}, {"GamesPlayed", "10"}},
       std::nullopt},
      {"a stake above 32 bits",
       MyGamePlayWith::Coin,
       15000000000,
       {{"Coins", "-14999996000"}, {"GamesPlayed", "10"}},
       WalletCall{WalletCall::Kind::DeductBalance, "15000000000"}},
  };
  for (const Case& c : cases) {
    const Settlement s = ChargeStake(c.playWith, c.stake, kProfile);
    EXPECT_EQ(WritesOf(s), c.writes) << c.name;
    EXPECT_EQ(s.wallet, c.wallet) << c.name;
    EXPECT_FALSE(WritesABalance(s)) << c.name;
  }
}

}  // namespace
}  // namespace vn
