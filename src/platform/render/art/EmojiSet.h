#pragma once
// The chat emoji: six packs of twelve, global index = pack × 12 + position in the pack.
// Packs: 0 faces (free), 1 hands and hearts, 2 animals, 3 food, 4 games and winning,
// 5 nature and magic.

namespace vn::art {

inline constexpr int kEmojiPerPack = 12;
inline constexpr int kEmojiPacks = 6;
inline constexpr int kEmojiCount = kEmojiPerPack * kEmojiPacks;

// The Unicode code point drawn for emoji `index` (0 outside 0..71).
char32_t EmojiCodepoint(int index);

}  // namespace vn::art
