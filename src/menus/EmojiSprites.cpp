/*
 * Names the chat emoji sprites in global index order and turns an emoji index received as text
 * into a number when it names an existing picture.
 */
#include "menus/EmojiSprites.h"

#include <charconv>
#include <string>

namespace vn {

EmojiTable ReadEmojiTable() {
  EmojiTable t;
  for (int i = 0; i < t.emojiPerPack * t.packsCount; ++i)
    t.emojiSprites.push_back("emoji" + std::to_string(i));
  return t;
}

std::optional<int> ParseEmojiIndex(std::string_view text, int count) {
  // Nine digits at most keep the value inside an int; a sign or a space fails the digit test.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int value = 0;
  const auto [last, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || last != text.data() + text.size() || value < 0 || value >= count)
    return std::nullopt;
  return value;
}

}  // namespace vn
