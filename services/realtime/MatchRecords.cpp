#include "services/realtime/MatchRecords.h"

namespace vn::server::realtime {

std::string matchIdOf(std::string_view digest) {
  return std::string(digest.substr(0, kMatchIdChars));
}

bool isValidMatchId(std::string_view id) {
  if (id.size() != kMatchIdChars) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void MatchRecords::add(const protocol::dice::MatchRecord& record) {
  std::string text = protocol::dice::encodeMatchRecord(record);
  std::lock_guard lock(mutex_);
  auto [it, added] = byId_.insert_or_assign(record.match, std::move(text));
  if (!added) return;
  order_.push_back(it->first);
  if (order_.size() > kMatchRecordsKept) {
    byId_.erase(order_.front());
    order_.pop_front();
  }
}

std::optional<std::string> MatchRecords::find(std::string_view matchId) const {
  std::lock_guard lock(mutex_);
  auto it = byId_.find(matchId);
  if (it == byId_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vn::server::realtime
