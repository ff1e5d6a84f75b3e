#pragma once
// The chat emoji pictures as the shop and the match's chat window read them: packs of
// `emojiPerPack` pictures, the picture of emoji k of pack p at global index p × emojiPerPack
// + k, pack 0 free.
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/Sprite.h"
#include "platform/render/art/EmojiSet.h"

namespace vn {

// The drawn set's packs.
inline constexpr int kEmojiPerPack = art::kEmojiPerPack;
inline constexpr int kEmojiPacksCount = art::kEmojiPacks;

struct EmojiTable {
  std::vector<Sprite> emojiSprites;
  int emojiPerPack = kEmojiPerPack;
  int packsCount = kEmojiPacksCount;
};

// The drawn emoji "emoji0" … "emoji71".
EmojiTable ReadEmojiTable();

// A received emoji index: decimal digits only, naming one of `count` pictures; anything else
// (negative, too large, not a number) is no emoji.
std::optional<int> ParseEmojiIndex(std::string_view text, int count);

}  // namespace vn
