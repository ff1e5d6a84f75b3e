/*
 * Packs an invitation into one line of chat text and reads it back. The line holds four fields
 * split by semicolons, the third being the stake in digits. InvitationText runs its result through
 * ParseInvitation, so it returns only text that the parser accepts.
 */
#include "accounts/Invitation.h"

#include <vector>

#include "accounts/AccountLimits.h"
#include "foundation/MyPlayerData.h"

namespace vn {

std::optional<Invitation> ParseInvitation(std::string_view text) {
  if (text.size() > account_limits::kInvitationMaxBytes) return std::nullopt;
  if (text.find(kInvitationMarker) == std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = text.find(';', start);
    // At the last field semicolon is npos; the length is then larger than what remains, and substr
    // stops at the end.
    fields.push_back(text.substr(start, semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  if (fields.size() != account_limits::kInvitationFields) return std::nullopt;
  const std::string_view stake = fields[2];
  if (stake.empty() || stake.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const std::optional<int32_t> value = MyPlayerData::ParseInt32(stake);
  if (!value || fields[3].empty()) return std::nullopt;
  return Invitation{std::string(fields[1]), std::string(stake), *value, std::string(fields[3])};
}

std::optional<std::string> InvitationText(std::string_view inviterName, std::string_view message) {
  const size_t separator = message.find(';');
  // The message must be two non-empty parts around a single semicolon, such as "500;abc".
  if (separator == std::string_view::npos || separator == 0 || separator + 1 == message.size() ||
      message.find(';', separator + 1) != std::string_view::npos)
    return std::nullopt;
  std::string name(inviterName);
  // A semicolon in the name would add a field, so "A;B" becomes "A,B".
  for (char& c : name)
    if (c == ';' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ',';
  std::string text = std::string(kInvitationMarker) + ";" + name + ";" + std::string(message);
  if (!ParseInvitation(text)) return std::nullopt;
  return text;
}

bool IsInvitationSafeName(std::string_view name) {
  for (unsigned char c : name)
    if (c == ';' || c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace vn
