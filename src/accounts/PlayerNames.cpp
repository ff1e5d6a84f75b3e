/*
 * Checks typed names, shortens friends' names and parses avatar numbers, keeping no state between
 * calls. Both name functions walk the bytes with DecodeOne, which returns 0 for malformed UTF-8.
 * AcceptedPlayerName refuses the whole text then, while CutFriendName steps over one byte and goes
 * on, so it has a result for any input.
 */
#include "accounts/PlayerNames.h"

#include <charconv>
#include <cstdint>

#include "accounts/AccountLimits.h"

namespace vn {
namespace {

// Length in bytes of the UTF-8 sequence starting at `text[i]`, 0 when it is not valid, and
// the code point it encodes.
std::size_t DecodeOne(std::string_view text, std::size_t i, char32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop: a sequence cut off by the end of the text would otherwise be read
  // past it.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not text.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below the 0x80 a two-byte form must reach, so it is refused.
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

// Works on decoded code points, since U+0085 arrives as the two bytes C2 85.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Strips U+0020 only; a tab stays and is refused later as a control character.
std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<std::string> AcceptedPlayerName(std::string_view typed) {
  // Far longer than any name: refused before it is read character by character.
  if (typed.size() > 4 * account_limits::kPlayerNameMaxChars + 64) return std::nullopt;
  const std::string_view name = TrimSpaces(typed);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = 0;
    const std::size_t length = DecodeOne(name, i, c);
    // A zero length has to leave here, because adding it to i would loop forever.
    if (length == 0 || IsControl(c) || c == U';') return std::nullopt;
    i += length;
    ++characters;
  }
  if (characters < account_limits::kPlayerNameMinChars ||
      characters > account_limits::kPlayerNameMaxChars)
    return std::nullopt;
  return std::string(name);
}

std::string CutFriendName(std::string_view name) {
  std::size_t characters = 0;
  std::size_t keptBytes = 0;
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = 0;
    std::size_t length = DecodeOne(name, i, c);
    if (length == 0) length = 1;  // a stray byte counts as one character
    i += length;
    ++characters;
    // Byte offset just past the last kept character, used only if the name turns out long enough
    // to cut.
    if (characters == account_limits::kFriendNameKeptChars) keptBytes = i;
  }
  if (characters < account_limits::kFriendNameCutFromChars) return std::string(name);
  return std::string(name.substr(0, keptBytes)) + "...";
}

std::optional<std::size_t> AvatarSlot(std::string_view avatarIndex, std::size_t tableSize) {
  // Nine digits reach 999999999 at most, which fits in 32 bits.
  if (avatarIndex.empty() || avatarIndex.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = avatarIndex.data() + avatarIndex.size();
  const auto [ptr, ec] = std::from_chars(avatarIndex.data(), end, value);
  // Requiring ptr at the end refuses "3a"; "-1" fails because an unsigned parse takes no sign,
  // while "007" gives 7.
  if (ec != std::errc() || ptr != end || value >= tableSize) return std::nullopt;
  return static_cast<std::size_t>(value);
}

}  // namespace vn
