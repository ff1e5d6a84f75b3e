#pragma once
// The match events of a room, decoded once at the edge into typed values: readiness, turn
// hand-backs, finish reports, chat phrases and emoji, friend requests. The table checks a
// decoded event against its seats and then acts on it.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "board/rules/Parsed.h"
#include "platform/services/realtime/RealtimeEvents.h"
#include "protocol/realtime/MatchEventCodes.h"

namespace vn {

// Longer texts are refused before they are split.
inline constexpr size_t kMaxEventTextChars = 256;

struct ReadyToPlayEvent {};
struct NextPlayerTurnEvent {
  int seat = 0;
};
struct FinishedGameEvent {
  std::string playerId;
};
struct ChatEvent {
  bool emoji = false;
  std::string message;  // a phrase, or the emoji index in decimal
  std::string senderId;
};
struct AddFriendEvent {
  std::string requesterId;
  std::string requesterName;
  std::string targetId;
};

using MatchEvent = std::variant<ReadyToPlayEvent, NextPlayerTurnEvent, FinishedGameEvent, ChatEvent,
                                AddFriendEvent>;

// The table's events (172, 175 to 179); any other code answers nullopt. A seat index must
// name one of `seatCount` seats. A phrase may itself hold the field separator (";D"), so the
// sender is what follows the last one; a friend request's display name is what lies between
// the first and the last.
std::optional<rules::Parsed<MatchEvent>> ParseMatchEvent(std::uint8_t code,
                                                         const EventContent& content,
                                                         int seatCount);

std::string EncodeChat(const ChatEvent& e);
std::string EncodeAddFriend(const AddFriendEvent& e);

}  // namespace vn
