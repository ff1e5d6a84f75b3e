#pragma once
// The codes of a room's match events, which the tables raise and the server's referee reads.
#include <cstdint>

namespace vn {

enum class EnumPhoton : std::uint8_t {
  BeginPrivateGame = 171,
  NextPlayerTurn = 172,
  StartWithBots = 173,
  StartGame = 174,
  SendChatMessage = 175,
  SendChatEmojiMessage = 176,
  AddFriend = 177,
  FinishedGame = 178,
  ReadyToPlay = 179,
};

}  // namespace vn
