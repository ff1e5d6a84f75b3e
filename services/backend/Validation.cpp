/*
 * Decides whether a single field is acceptable by its length and its characters, without changing
 * it or keeping state. The predicates are built from a few shared helpers. Lengths are in bytes,
 * except that display names and person names are counted in characters and capped in bytes as
 * well.
 */
#include "services/backend/Validation.h"

#include <algorithm>

namespace vn::server::backend {

namespace {

bool within(std::string_view s, std::size_t min, std::size_t max) {
  return s.size() >= min && s.size() <= max;
}
// Spelled out as ranges so the answer does not depend on the locale, and so that negative char
// values are harmless, which std::isalnum does not allow.
bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// Bytes of 0x80 and above fail whether char is signed (below 0x20) or unsigned (above 0x7f).
bool isVisibleAscii(char c) { return c > 0x20 && c < 0x7f; }
template <class Pred>
bool all(std::string_view s, Pred p) {
  return std::all_of(s.begin(), s.end(), p);
}
bool noControl(std::string_view s) {
  // Without the cast, a signed char would make UTF-8 bytes negative and refuse every accented
  // letter.
  return all(s, [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}
// Characters of well-formed UTF-8 (the JSON parser has already checked the encoding).
std::size_t characters(std::string_view s) {
  // Counts the bytes that are not continuation bytes (binary 10xxxxxx): "é" is C3 A9, and only C3
  // counts.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

bool isTitleId(std::string_view s) {
  return within(s, 1, kTitleIdMax) &&
         all(s, [](char c) { return isAlnum(c) || c == '-' || c == '_'; });
}

bool isCustomId(std::string_view s) { return within(s, 1, kCustomIdMax) && all(s, isVisibleAscii); }

bool isEmail(std::string_view s) {
  if (!within(s, 3, kEmailMax) || !all(s, isVisibleAscii)) return false;
  const auto at = s.find('@');
  if (at == std::string_view::npos || at == 0 || s.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view domain = s.substr(at + 1);
  const auto dot = domain.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

bool isPassword(std::string_view s) {
  return within(s, kPasswordMin, kPasswordMax) && noControl(s);
}

bool isDisplayName(std::string_view s) {
  const std::size_t n = characters(s);
  // Continuation bytes add nothing to the character count, so the byte cap bounds the size by
  // itself: 25 characters of at most 4 bytes give 100.
  return n >= kDisplayNameMin && n <= kDisplayNameMax && s.size() <= kDisplayNameMax * 4 &&
         noControl(s);
}

bool isRecordKey(std::string_view s) {
  return within(s, 1, kRecordKeyMax) &&
         all(s, [](char c) { return isAlnum(c) || c == '-' || c == '_' || c == '.'; });
}

// An empty value is accepted.
bool isRecordValue(std::string_view s) {
  return s.size() <= kRecordValueMax && s.find('\0') == std::string_view::npos;
}

bool isPlayerId(std::string_view s) {
  return within(s, 1, kPlayerIdMax) &&
         all(s, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool isApplicationId(std::string_view s) {
  return within(s, 1, kApplicationIdMax) && all(s, [](char c) { return isAlnum(c) || c == '-'; });
}

bool isBearer(std::string_view s) {
  return within(s, 1, kBearerMax) &&
         all(s, [](char c) { return isAlnum(c) || c == '-' || c == '_'; });
}

bool isPersonId(std::string_view s) {
  return within(s, 1, 20) && all(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool isPersonName(std::string_view s) {
  const std::size_t n = characters(s);
  return n >= 1 && n <= kPersonNameMax && s.size() <= kPersonNameMax * 4 && noControl(s);
}

// Tab and carriage return are refused along with the other control characters.
bool isFreeText(std::string_view s, std::size_t maxBytes) {
  return s.size() <= maxBytes && all(s, [](char c) {
           return c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
         });
}

}  // namespace vn::server::backend
