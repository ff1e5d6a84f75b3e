#include "table/MatchServices.h"

#include <charconv>

namespace vn {

std::int64_t MemoryProfile::GetInt(const std::string& key) const {
  auto it = records.find(key);
  if (it == records.end()) return 0;
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
  return ec == std::errc() && ptr == it->second.data() + it->second.size() ? v : 0;
}

void MemoryProfile::UpdateUserData(const std::map<std::string, std::string>& updates) {
  for (const auto& [k, v] : updates) records[k] = v;
}

}  // namespace vn
