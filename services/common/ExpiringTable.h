// A bounded table of shared objects made on first use (chat applications, channels,
// lobbies) that keeps none of them alive itself: an entry lasts while a connection holds
// it and is forgotten when the last one lets go, so names that nobody uses any more never
// fill the table until a restart. Thread-safe.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vn::server {

template <class T>
class ExpiringTable {
 public:
  explicit ExpiringTable(std::size_t maxEntries) : max_(maxEntries) {}

  // The live entry of `key`, or a new one from `make()`; nullptr when `maxEntries` are in
  // use at once.
  template <class Make>
  std::shared_ptr<T> findOrMake(const std::string& key, Make&& make) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(key); it != entries_.end()) {
      if (auto live = it->second.lock()) return live;
      entries_.erase(it);
    }
    if (entries_.size() >= max_) {
      std::erase_if(entries_, [](const auto& kv) { return kv.second.expired(); });
      if (entries_.size() >= max_) return nullptr;
    }
    std::shared_ptr<T> made = make();
    entries_.emplace(key, made);
    return made;
  }

  // The live entry of `key`, or nullptr.
  std::shared_ptr<T> find(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.lock();
  }

  // Calls f on every live entry (under the table's lock: f only hands work on).
  template <class F>
  void forEachLive(F&& f) const {
    std::lock_guard lock(mutex_);
    for (const auto& kv : entries_) {
      if (auto live = kv.second.lock()) f(*live);
    }
  }

  // Entries still in use.
  std::size_t live() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& kv : entries_) n += kv.second.expired() ? 0 : 1;
    return n;
  }

 private:
  const std::size_t max_;
  mutable std::mutex mutex_;
  std::map<std::string, std::weak_ptr<T>> entries_;
};

}  // namespace vn::server
