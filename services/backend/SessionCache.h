// The sessions a node has read, kept until they expire: a session row is written once and
// never changed or removed before its expiry, so a remembered one answers as the database
// would. Only sessions found are kept (one made on another node is read when first used).
// Bounded; thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/backend/BackendStore.h"
#include "services/common/Limits.h"

namespace vn::server::backend {

class SessionCache {
 public:
  std::optional<Session> find(std::string_view ticketHash, std::int64_t now) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(std::string(ticketHash));
    if (it == sessions_.end()) return std::nullopt;
    if (it->second.expiresAt <= now) {
      sessions_.erase(it);
      return std::nullopt;
    }
    return it->second;
  }

  void keep(std::string_view ticketHash, const Session& session, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (sessions_.size() >= limits::kSessionCacheMax) {
      std::erase_if(sessions_, [now](const auto& kv) { return kv.second.expiresAt <= now; });
      // Still full of live sessions: start again; the database still has them all.
      if (sessions_.size() >= limits::kSessionCacheMax) sessions_.clear();
    }
    sessions_.insert_or_assign(std::string(ticketHash), session);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, Session> sessions_;
};

}  // namespace vn::server::backend
