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

bool WorkQueue::admit(const IncomingRequest& req, HttpReply& done) {
  if (++queued_ <= maxQueued_) return true;
  --queued_;
  serverLog().warn("work queue full; answering {} busy", req.path);
  done(answer(req.http, busy_));
  return false;
}

void WorkQueue::submit(const IncomingRequest& req, HttpReply done,
                       std::function<HttpResponse(const IncomingRequest&)> work) {
  if (!admit(req, done)) return;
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

void WorkQueue::submitThen(const IncomingRequest& req, HttpReply done,
                           std::function<void(const IncomingRequest&, HttpReply)> work) {
  if (!admit(req, done)) return;
  boost::asio::post(pool_, [this, req, done = std::move(done), work = std::move(work)] {
    // Answered once, whichever comes first: the work's own reply or its failure here.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    HttpReply reply = [this, answered, done](HttpResponse response) {
      if (answered->exchange(true)) return;
      --queued_;
      done(std::move(response));
    };
    try {
      work(req, reply);
    } catch (const std::exception& e) {
      serverLog().error("handler for {} failed: {}", req.path, e.what());
      reply(answer(req.http, Failure{http::status::internal_server_error, "internal",
                                     "The server could not complete the request."}));
    }
  });
}

void registerExactOn(Router& router, const std::shared_ptr<WorkQueue>& queue, http::verb method,
                     std::string path, std::function<Outcome(const IncomingRequest&)> handler) {
  if (!queue) {
    registerExact(router, method, std::move(path), std::move(handler));
    return;
  }
  registerExactAsync(
      router, method, std::move(path),
      [queue, handler = std::move(handler)](const IncomingRequest& req, HttpReply done) {
        queue->submit(req, std::move(done),
                      [&handler](const IncomingRequest& r) { return answer(r.http, handler(r)); });
      });
}

void registerExactOnThen(Router& router, const std::shared_ptr<WorkQueue>& queue, http::verb method,
                         std::string path, OutcomeThen handler) {
  auto run = [handler = std::move(handler)](const IncomingRequest& req, HttpReply done) {
    const HttpRequest& http = req.http;
    handler(req, [&http, done = std::move(done)](Outcome outcome) { done(answer(http, outcome)); });
  };
  if (!queue) {
    registerExactAsync(router, method, std::move(path), std::move(run));
    return;
  }
  registerExactAsync(router, method, std::move(path),
                     [queue, run = std::move(run)](const IncomingRequest& req, HttpReply done) {
                       queue->submitThen(req, std::move(done), run);
                     });
}

}  // namespace vn::server
