// What an operator can set for the wallet service: the betting list, the prize
// percentages, the address of the payment page and how players are recognised.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::server::wallet {

struct PrizePercentRow {
  int players;  // seat count the row is for
  int winner1;
  int winner2;
};

struct WalletConfig {
  // The game's own default stakes.
  std::vector<std::int64_t> bettingAmounts = {500,    2000,    10000,   50000,
                                              250000, 1000000, 2000000, 5000000};
  // Percentages of the pot (stake × seats) that agree with the game's default prizes: two
  // seats pay 1.6 × stake to the winner (80 % of 2 stakes), four seats 1.2 × stake (30 % of
  // 4 stakes) to the winner and nothing to the second.
  std::vector<PrizePercentRow> prizePercentages = {{2, 80, 0}, {4, 30, 0}};
  // Coins of an account that CreateNewUser opens; the request's own "Cash" is not trusted.
  std::int64_t initialCoins = 15000;
  // Base of the payment page address as players reach it ("https://host"). Never taken
  // from a request: empty refuses every top-up.
  std::string publicBaseUrl;
  // The player whose live backend session a ticket is, or nothing. Unset: no ticket is
  // anyone's, so every request that speaks for a player is refused.
  std::function<std::optional<std::string>(std::string_view ticket)> sessionOwner;
};

}  // namespace vn::server::wallet
