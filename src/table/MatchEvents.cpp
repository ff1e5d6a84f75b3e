/*
 * Turns a room event's code and content into a typed `MatchEvent`, and writes the text form of
 * chat and add-friend events. Parsing has three outcomes: no value for a code not handled here, a
 * failure with its reason for malformed content, or the event. Text fields are joined by
 * semicolons without escaping, so the encoders and the parser must keep the same field order.
 */
#include "table/MatchEvents.h"

namespace vn {
namespace {

using Result = rules::Parsed<MatchEvent>;

const std::string* TextOf(const EventContent& content) {
  return std::get_if<std::string>(&content);
}

}  // namespace

std::optional<Result> ParseMatchEvent(std::uint8_t code, const EventContent& content,
                                      int seatCount) {
  const std::string* text = TextOf(content);
  // Checked before the code, so overlong text fails even under a code that would otherwise give no
  // value.
  if (text && text->size() > kMaxEventTextChars) return Result::fail("text too long");
  switch (static_cast<EnumPhoton>(code)) {
    case EnumPhoton::ReadyToPlay:
      if (!std::holds_alternative<std::int32_t>(content)) return Result::fail("not an integer");
      return Result::ok(ReadyToPlayEvent{});
    case EnumPhoton::NextPlayerTurn: {
      const auto* seat = std::get_if<std::int32_t>(&content);
      // With 4 seats, 0 to 3 pass.
      if (!seat || *seat < 0 || *seat >= seatCount) return Result::fail("not a seat index");
      return Result::ok(NextPlayerTurnEvent{*seat});
    }
    case EnumPhoton::FinishedGame:
      if (!text || text->empty()) return Result::fail("no player id");
      return Result::ok(FinishedGameEvent{*text});
    case EnumPhoton::SendChatMessage:
    case EnumPhoton::SendChatEmojiMessage: {
      // Cuts at the last semicolon, so the message may contain some but the sender id may not:
      // "hi;there;p1" gives "hi;there" and "p1". Content that is not text fails here too.
      const size_t cut = text ? text->rfind(';') : std::string::npos;
      if (cut == std::string::npos) return Result::fail("no sender field");
      ChatEvent e;
      e.emoji = static_cast<EnumPhoton>(code) == EnumPhoton::SendChatEmojiMessage;
      e.message = text->substr(0, cut);
      e.senderId = text->substr(cut + 1);
      return Result::ok(std::move(e));
    }
    case EnumPhoton::AddFriend: {
      // The outer semicolons bound the name, which may hold more of them: "7;Ann;B;9" gives "7",
      // "Ann;B" and "9". A single semicolon makes both positions equal and fails.
      const size_t first = text ? text->find(';') : std::string::npos;
      const size_t last = text ? text->rfind(';') : std::string::npos;
      if (first == std::string::npos || last == first) return Result::fail("not three fields");
      return Result::ok(AddFriendEvent{text->substr(0, first),
                                       text->substr(first + 1, last - first - 1),
                                       text->substr(last + 1)});
    }
    default:
      return std::nullopt;
  }
}

std::string EncodeChat(const ChatEvent& e) { return e.message + ";" + e.senderId; }

std::string EncodeAddFriend(const AddFriendEvent& e) {
  return e.requesterId + ";" + e.requesterName + ";" + e.targetId;
}

}  // namespace vn
