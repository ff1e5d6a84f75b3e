// Runs request handlers on threads of their own (storage, password hashing), so that a
// network thread never waits for a database lock or a slow hash. Requests beyond the
// queue's bound are answered "busy" at once instead of piling up.
#pragma once

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <memory>
#include <string>

#include "services/common/JsonApi.h"

namespace vn::server {

// Storage threads: one per core and never fewer than the floor in Limits.h. A request's
// write waits on its thread for the group commit, so more threads gather larger groups.
int storageThreadCount();

class WorkQueue {
 public:
  // The pool must outlive every request handed to it.
  WorkQueue(boost::asio::thread_pool& pool, int maxQueued, Failure busy);

  // Calls `work` on the pool and answers its response through `done`. The views in `req`
  // point into the request and its connection, which the session keeps until `done` ran.
  void submit(const IncomingRequest& req, HttpReply done,
              std::function<HttpResponse(const IncomingRequest&)> work);

  // As submit(), for work that answers later through the reply it is given (exactly once,
  // from any thread): the request counts against the bound until it is answered.
  void submitThen(const IncomingRequest& req, HttpReply done,
                  std::function<void(const IncomingRequest&, HttpReply)> work);

 private:
  // Counts the request in, or answers it busy when the queue is full.
  bool admit(const IncomingRequest& req, HttpReply& done);
  boost::asio::thread_pool& pool_;
  const int maxQueued_;
  const Failure busy_;
  std::atomic<int> queued_{0};
};

// Where a service's handlers run: storage work and password hashing each on threads of
// their own. A null queue runs its handlers inline (unit tests of one service).
struct OffThreadWork {
  std::shared_ptr<WorkQueue> storage;
  std::shared_ptr<WorkQueue> passwords;
};

// Registers a handler for exactly `path` that runs on `queue`; inline when `queue` is null.
void registerExactOn(Router& router, const std::shared_ptr<WorkQueue>& queue, http::verb method,
                     std::string path, std::function<Outcome(const IncomingRequest&)> handler);

// A handler that answers its outcome later, through the function it is given (exactly once,
// from any thread), so that its thread need not wait for a commit.
using OutcomeThen = std::function<void(const IncomingRequest&, std::function<void(Outcome)>)>;
void registerExactOnThen(Router& router, const std::shared_ptr<WorkQueue>& queue, http::verb method,
                         std::string path, OutcomeThen handler);

}  // namespace vn::server
