#include "services/common/IoPool.h"

#include <algorithm>

namespace vn::server {

namespace net = boost::asio;

IoPool::IoPool(int threads) {
  const int count = std::max(1, threads);
  contexts_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Each context is run by exactly one thread, which lets it skip its internal locking
    // for work posted from that thread.
    contexts_.push_back(std::make_unique<net::io_context>(1));
  }
}

IoPool::~IoPool() {
  stop();
  while (!contexts_.empty()) contexts_.pop_back();
}

net::io_context& IoPool::next() {
  return *contexts_[next_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()];
}

void IoPool::run() {
  if (!threads_.empty()) return;
  for (auto& context : contexts_) {
    threads_.emplace_back([io = context.get()] {
      // Keeps the thread alive between connections; stop() ends it.
      auto work = net::make_work_guard(*io);
      io->run();
    });
  }
}

void IoPool::stop() {
  for (auto& context : contexts_) context->stop();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
}

int defaultServerThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

}  // namespace vn::server
