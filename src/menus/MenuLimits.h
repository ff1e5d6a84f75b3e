#pragma once
// The limits of the menu's screens, in one place.

#include <cstddef>

namespace vn::menus {

// A private room's code: the join button is usable from this many characters on.
inline constexpr std::size_t kPrivateCodeLength = 8;
// The longest code the entry takes (a room name's own bound is larger).
inline constexpr int kPrivateCodeMaxCharacters = 32;
// The withdrawal amount entry: digits only, at most this many.
inline constexpr int kWithdrawalAmountMaxCharacters = 9;
// While the top-up window is open, the coin balance is read from the wallet this often, so a
// payment confirmed in the browser shows in the label.
inline constexpr float kTopUpBalanceSeconds = 3.0f;

}  // namespace vn::menus
