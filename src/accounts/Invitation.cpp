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

bool IsInvitationSafeName(std::string_view name) {
  for (unsigned char c : name)
    if (c == ';' || c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace vn
