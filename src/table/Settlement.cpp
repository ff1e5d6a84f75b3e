/*
 * Computes what a charged stake or a finishing place changes and returns it as a Settlement value.
 * Nothing is sent or stored here, so the caller has to apply the entries, the wallet call and the
 * flags. Both functions choose the coin or the cash record by playWith, and their entries carry
 * the new total, not the difference.
 */
#include "table/Settlement.h"

#include <algorithm>

#include "foundation/MyPlayerData.h"

namespace vn {
namespace {

// Totals are taken in 64 bits and written as decimal text.
std::string Plus(std::int32_t value, std::int64_t add) {
  // Widening first keeps a record at the 32-bit limit from overflowing: 2147483647 plus 1 gives
  // "2147483648".
  return std::to_string(std::int64_t{value} + add);
}

void Add(UserDataEntries& updates, std::string_view key, std::string value) {
  updates.emplace_back(std::string(key), std::move(value));
}

}  // namespace

Settlement ChargeStake(MyGamePlayWith playWith, std::int64_t stake, const ProfileTotals& profile) {
  Settlement s;
  const bool coin = playWith == MyGamePlayWith::Coin;
  const std::optional<std::int32_t> balance = coin ? profile.coins : profile.cash;
  if (coin && stake != 0) {
    s.wallet = WalletCall{WalletCall::Kind::DeductBalance, std::to_string(stake)};
  }
  if (balance) {
    Add(s.balance, coin ? MyPlayerData::CoinsKey : MyPlayerData::CashKey, Plus(*balance, -stake));
  } else {
    s.balanceUnread = true;
  }
  // Unlike the other records, a missing or negative count is taken as 0, so this match writes "1".
  Add(s.updates, MyPlayerData::GamesPlayedKey,
      Plus(std::max(profile.gamesPlayed.value_or(0), 0), 1));
  return s;
}

Settlement SettlePlace(int place, MyGamePlayWith playWith, MyGameType type, const Prizes& prizes,
                       const ProfileTotals& profile) {
  Settlement s;
  if (place != 1 && place != 2) return s;
  const bool coin = playWith == MyGamePlayWith::Coin;
  const std::optional<std::int32_t> balance = coin ? profile.coins : profile.cash;
  const std::int64_t prize = place == 1 ? prizes.first : prizes.second;
  s.winSound = place == 1;
  if (balance) {
    Add(s.balance, coin ? MyPlayerData::CoinsKey : MyPlayerData::CashKey, Plus(*balance, prize));
  } else {
    s.balanceUnread = true;
  }
  // The wallet gets a total here but only the stake in ChargeStake: 500 coins and a prize of 180
  // send "680".
  if (place == 1 && profile.coins) {
    s.wallet = WalletCall{WalletCall::Kind::UpdateBalance, Plus(*profile.coins, prize)};
  }
  if (profile.totalEarnings) {
    Add(s.updates, MyPlayerData::TotalEarningsKey, Plus(*profile.totalEarnings, prize));
  }
  if (place == 1 && type == MyGameType::TwoPlayer && profile.twoPlayerWins) {
    Add(s.updates, MyPlayerData::TwoPlayerWinsKey, Plus(*profile.twoPlayerWins, 1));
  } else if (place == 1 && type == MyGameType::FourPlayer && profile.fourPlayerWins) {
    Add(s.updates, MyPlayerData::FourPlayerWinsKey, Plus(*profile.fourPlayerWins, 1));
  }
  return s;
}

}  // namespace vn
