#pragma once
// The private-room invitation as a chat private message: "INVITE_TO_PLAY_PRIVATE;" + the
// inviter's name + ";" + the stake + ";" + the room id. Peers rely on the format, so it stays;
// a receiver takes only texts of exactly four fields with a decimal stake, so a crafted name
// cannot move the stake or the room.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn {

inline constexpr std::string_view kInvitationMarker = "INVITE_TO_PLAY_PRIVATE";

struct Invitation {
  std::string name;
  std::string stakeText;  // as sent: decimal digits
  int32_t stake = 0;
  std::string room;
};

// The invitation a private message carries, or none: the marker must appear, the text must
// split into exactly four fields at ";", field 3 must be a whole decimal number that fits 32
// bits, and the room id must not be empty.
std::optional<Invitation> ParseInvitation(std::string_view text);

// The invitation text an inviter sends for `message` ("stake;room"), or none when the message
// names no room (an invitation that could only fail on the other side) or is no stake and
// room. A ";" in the inviter's name is sent as ",", so it cannot shift the stake or the room.
std::optional<std::string> InvitationText(std::string_view inviterName, std::string_view message);

// True when a player name can travel in an invitation: no ";" and no control characters.
bool IsInvitationSafeName(std::string_view name);

}  // namespace vn
