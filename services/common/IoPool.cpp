#include "services/common/IoPool.h"

#include <algorithm>
#include <cstdint>

namespace vn::server {

namespace net = boost::asio;

namespace {
thread_local net::io_context* tCurrent = nullptr;
}  // namespace

net::io_context* IoPool::current() { return tCurrent; }

IoPool::IoPool(int threads) {
  const int count = std::max(1, threads);
  contexts_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Each context is run by exactly one thread, which lets it skip its internal locking
    // for work posted from that thread.
    contexts_.push_back(std::make_unique<PoolContext>(1));
  }
}

IoPool::~IoPool() {
  stop();
  for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) (*it)->shutdown();
  while (!contexts_.empty()) contexts_.pop_back();
}

net::io_context& IoPool::next() {
  // Scrambled rather than in turn: clients that arrive in step (a room's players one after
  // another) would otherwise put every room's creator, and so every room, on one thread.
  std::uint64_t n = next_.fetch_add(1, std::memory_order_relaxed) + 1;
  n *= 0x9E3779B97F4A7C15ull;
  n ^= n >> 29;
  return *contexts_[n % contexts_.size()];
}

void IoPool::run() {
  if (!threads_.empty()) return;
  for (auto& context : contexts_) {
    threads_.emplace_back([io = context.get()] {
      // Keeps the thread alive between connections; stop() ends it.
      auto work = net::make_work_guard(*io);
      tCurrent = io;
      io->run();
      tCurrent = nullptr;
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
