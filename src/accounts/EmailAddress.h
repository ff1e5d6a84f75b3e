#pragma once
// The address check of the registration dialog: a regular expression with conditional groups
// and look-behind, matched case-sensitively (an address that starts with an upper-case letter
// is refused, as players of the game have always seen).

#include <string_view>

namespace vn {

// True when `address` is a whole address the registration accepts: a quoted local part, or
// one that starts and ends with a lowercase letter or digit; "@"; a bracketed IPv4-like
// address or dot-separated labels ending in a lowercase label of 2 to 24 characters.
bool IsValidEmailAddress(std::string_view address);

}  // namespace vn
