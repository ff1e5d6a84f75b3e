#pragma once
// The rules for the names players give themselves and for how friends' names are shown, and
// the reading of a friend's avatar number: one place for each, shared by every window.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vn {

// The name the profile editor may save: the typed text trimmed of spaces, 1 to 20 characters
// of valid UTF-8, without control characters and without ";" (which separates the fields of
// invitations and friend requests). Nothing when the text breaks a rule.
std::optional<std::string> AcceptedPlayerName(std::string_view typed);

// A social-network friend's name as the friends list shows it: names of 14 characters or
// more are cut to their first 12 characters followed by "...". Characters are UTF-8 code
// points, so a cut never splits one.
std::string CutFriendName(std::string_view name);

// The entry of an avatar table of `tableSize` pictures that an "AvatarIndex" value names: a
// decimal whole number inside the table, or nothing ("fb", missing, malformed, out of range).
std::optional<std::size_t> AvatarSlot(std::string_view avatarIndex, std::size_t tableSize);

}  // namespace vn
