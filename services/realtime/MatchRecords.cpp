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
  // A match is revealed once; a second record under its id changes nothing.
  auto [it, added] = byId_.try_emplace(record.match, std::move(text));
  if (!added) return;
  bytes_ += it->second.size();
  order_.push_back(it->first);
  while (order_.size() > kMatchRecordsKept ||
         (bytes_ > kMatchRecordBytesKept && order_.size() > 1)) {
    auto oldest = byId_.find(order_.front());
    bytes_ -= oldest->second.size();
    byId_.erase(oldest);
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
