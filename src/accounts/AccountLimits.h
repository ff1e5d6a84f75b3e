#pragma once
// Every bound the login, registration and connection code applies to what players type and
// what the network answers, in one place.

#include <cstddef>

namespace vn::account_limits {

// Registration: an address the backend can store, a password of at least six characters and
// a nickname of at least one.
inline constexpr std::size_t kEmailMaxBytes = 254;
inline constexpr std::size_t kPasswordMinChars = 6;
inline constexpr std::size_t kPasswordMaxBytes = 100;
inline constexpr std::size_t kNicknameMinChars = 1;
inline constexpr std::size_t kNicknameMaxBytes = 64;

// Pattern matching stops after this much work, so no address can keep the frame busy.
inline constexpr unsigned kEmailPatternMatchLimit = 100'000;

// Guest names: "Guest" and six digits, each drawn from 0 to 8.
inline constexpr int kGuestNameDigits = 6;

// Waits before a stored login is tried again after the services could not be reached: short
// at first, doubling up to the cap, never a tight loop.
inline constexpr double kLoginRetryFirstSeconds = 1.0;
inline constexpr double kLoginRetryMaxSeconds = 30.0;

// Invitations: the text of a chat private message, at most this long, four fields.
inline constexpr std::size_t kInvitationMaxBytes = 512;
inline constexpr std::size_t kInvitationFields = 4;

}  // namespace vn::account_limits

namespace vn::account_limits {

// A player's name from the profile editor: 1 to 20 characters once trimmed.
inline constexpr std::size_t kPlayerNameMinChars = 1;
inline constexpr std::size_t kPlayerNameMaxChars = 20;
// Social-network friends' names of 14 characters or more show their first 12 and "...".
inline constexpr std::size_t kFriendNameCutFromChars = 14;
inline constexpr std::size_t kFriendNameKeptChars = 12;
// Friends listed in the friends window, and the social friends read for it.
inline constexpr std::size_t kFriendsShownMax = 200;

}  // namespace vn::account_limits
