#pragma once
// How the device remembers a login: the preference keys and their values, the user-data
// keys that logins write by literal, and the guest account's device id.

#include <string>
#include <string_view>

namespace vn {

namespace login_prefs {
inline constexpr std::string_view kLoggedType = "LoggedType";
inline constexpr std::string_view kUniqueIdentifier = "unique_identifier";
inline constexpr std::string_view kEmailAccount = "email_account";
// Kept in the protected credential store under this name, never in the preferences.
inline constexpr std::string_view kPassword = "password";
}  // namespace login_prefs

// Values of "LoggedType", on the device and in the user data.
namespace logged_type {
inline constexpr std::string_view kGuest = "Guest";
inline constexpr std::string_view kFacebook = "Facebook";
inline constexpr std::string_view kEmailAccount = "EmailAccount";
}  // namespace logged_type

// User-data keys without a `MyPlayerData` member.
namespace user_data_keys {
inline constexpr std::string_view kLoggedType = "LoggedType";
inline constexpr std::string_view kFacebookID = "FacebookID";
inline constexpr std::string_view kPlayerAvatarUrl = "PlayerAvatarUrl";
}  // namespace user_data_keys

// A new random device id: 36 characters, lowercase hexadecimal in groups 8-4-4-4-12 joined
// by "-" (version-4 layout), drawn from the operating system's entropy source (never from
// the game's seeded random source, so two installs do not share a guest account).
std::string NewUniqueIdentifier();

}  // namespace vn
