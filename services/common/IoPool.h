// The server's network threads: one I/O context per thread, each run by that thread alone,
// so that a connection and the rooms it meets on its thread need no strand and no lock.
// New connections are spread evenly over the threads.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace vn::server {

// A pool thread's context, whose services can be shut down before any context is destroyed:
// a connection that moved between threads holds parts of both.
class PoolContext : public boost::asio::io_context {
 public:
  explicit PoolContext(int concurrencyHint) : io_context(concurrencyHint) {}
  using boost::asio::execution_context::shutdown;
};

class IoPool {
 public:
  explicit IoPool(int threads);
  // Stops and joins the threads, shuts every context down (what is still queued lets go of
  // its connections while every context's services are there), then destroys the contexts,
  // the first one last: the services' own state lives there.
  ~IoPool();
  IoPool(const IoPool&) = delete;
  IoPool& operator=(const IoPool&) = delete;

  // The context of the services' shared state (lobbies, channels, timers).
  boost::asio::io_context& main() { return *contexts_.front(); }
  // The context for the next connection.
  boost::asio::io_context& next();
  std::size_t size() const { return contexts_.size(); }

  // The pool context the calling thread runs, or nullptr on any other thread.
  static boost::asio::io_context* current();

  void run();
  // Stops every context and joins its thread; handlers still queued are not run.
  void stop();

 private:
  std::vector<std::unique_ptr<PoolContext>> contexts_;
  std::vector<std::thread> threads_;
  std::atomic<std::size_t> next_{0};
};

// The number of network threads when none is configured: one per core.
int defaultServerThreads();

}  // namespace vn::server
