// Keeps a service's state alive as long as the I/O context that runs it, and lets it go
// when that context shuts down: state that holds strands and timers must never outlive
// the context they belong to.
#pragma once

#include <boost/asio/execution_context.hpp>
#include <memory>
#include <mutex>
#include <vector>

namespace vn::server {

class IoOwned final : public boost::asio::execution_context::service {
 public:
  using key_type = IoOwned;
  static inline boost::asio::execution_context::id id;

  explicit IoOwned(boost::asio::execution_context& context) : service(context) {}

  void keep(std::shared_ptr<void> object) {
    std::lock_guard lock(mutex_);
    objects_.push_back(std::move(object));
  }

 private:
  void shutdown() override {
    std::vector<std::shared_ptr<void>> released;
    {
      std::lock_guard lock(mutex_);
      released.swap(objects_);
    }
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<void>> objects_;
};

// The context owns `object`; callers keep only weak pointers to it.
template <class T>
std::weak_ptr<T> ownByIo(boost::asio::execution_context& context, std::shared_ptr<T> object) {
  std::weak_ptr<T> weak = object;
  boost::asio::use_service<IoOwned>(context).keep(std::move(object));
  return weak;
}

}  // namespace vn::server
