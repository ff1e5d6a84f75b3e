#pragma once
// What the local player's profile records and the wallet hear when a match charges its stake
// and when the local seat takes its place: pure functions of the match set-up, the prizes and
// the records as read, so every case can be checked without a table.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Enums.h"
#include "platform/services/BackendClient.h"
#include "table/Prizes.h"

namespace vn {

// The profile records settlement reads; a record that is missing or malformed is nullopt and
// is left as it is rather than overwritten from a guess.
struct ProfileTotals {
  std::optional<std::int32_t> coins;
  std::optional<std::int32_t> cash;
  std::optional<std::int32_t> gamesPlayed;
  std::optional<std::int32_t> totalEarnings;
  std::optional<std::int32_t> twoPlayerWins;
  std::optional<std::int32_t> fourPlayerWins;
};

struct WalletCall {
  enum class Kind : std::uint8_t { DeductBalance, UpdateBalance };
  Kind kind = Kind::DeductBalance;
  std::string amount;  // decimal text
  friend bool operator==(const WalletCall&, const WalletCall&) = default;
};

struct Settlement {
  UserDataEntries updates;  // written with one profile update
  // The coin or cash balance after the stake or the prize. The server takes the stakes and
  // pays the prizes of online matches into the records itself: the table shows these in the
  // loaded records and never writes them.
  UserDataEntries balance;
  std::optional<WalletCall> wallet;
  bool winSound = false;
  bool balanceUnread = false;  // the balance record could not be read: nothing credited to it
};

// At set-up: the stake leaves the coin or cash balance and the match is counted. A coin table
// tells the wallet the stake; nothing at stake sends no wallet message at all.
Settlement ChargeStake(MyGamePlayWith playWith, std::int64_t stake, const ProfileTotals& profile);

// The local seat took `place`: first and second are paid their prize into the balance and
// the total earnings; first place also counts a win on a two- or four-seat table and tells
// the wallet the coin count plus the prize (for a cash match too). Later places: nothing.
Settlement SettlePlace(int place, MyGamePlayWith playWith, MyGameType type, const Prizes& prizes,
                       const ProfileTotals& profile);

}  // namespace vn
