#include "services/common/WorkQueue.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <optional>

#include "services/common/IoPool.h"
#include "services/common/Limits.h"
#include "services/common/Log.h"

namespace vn::server {

int storageThreadCount() { return std::max(limits::kStorageThreads, defaultServerThreads()); }

WorkQueue::WorkQueue(boost::asio::thread_pool& pool, int maxQueued, Failure busy)
    : pool_(pool), maxQueued_(maxQueued), busy_(std::move(busy)) {}

void WorkQueue::submit(const IncomingRequest& req, HttpReply done,
                       std::function<HttpResponse(const IncomingRequest&)> work) {
  if (++queued_ > maxQueued_) {
    --queued_;
    serverLog().warn("work queue full; answering {} busy", req.path);
    done(answer(req.http, busy_));
    return;
  }
  boost::asio::post(pool_, [this, req, done = std::move(done), work = std::move(work)] {
    std::optional<HttpResponse> response;
    try {
      response = work(req);
    } catch (const std::exception& e) {
      serverLog().error("handler for {} failed: {}", req.path, e.what());
      response = answer(req.http, Failure{http::status::internal_server_error, "internal",
                                          "The server could not complete the request."});
    }
    --queued_;
    done(std::move(*response));
  });
}

void registerExactOn(Router& router, const std::shared_ptr<WorkQueue>& queue, http::verb method,
                     std::string path, std::function<Outcome(const IncomingRequest&)> handler) {
  if (!queue) {
    registerExact(router, method, std::move(path), std::move(handler));
    return;
  }
  registerExactAsync(router, method, std::move(path),
                     [queue, handler = std::move(handler)](const IncomingRequest& req,
                                                           HttpReply done) {
                       queue->submit(req, std::move(done), [&handler](const IncomingRequest& r) {
                         return answer(r.http, handler(r));
                       });
                     });
}

}  // namespace vn::server
