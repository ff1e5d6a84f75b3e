#include "services/app/EmbeddedServer.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/thread_pool.hpp>

#include "services/app/Services.h"
#include "services/common/Config.h"
#include "services/common/IoPool.h"
#include "services/common/Listener.h"
#include "services/common/Log.h"
#include "services/common/WorkQueue.h"

namespace vn::server {

namespace net = boost::asio;

namespace {

std::string urlOf(const std::string& host, std::uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

struct EmbeddedServer::Impl {
  EmbeddedServerOptions options;
  std::uint16_t port = 0;
  // Declared before the context: handlers that the context still holds may point into
  // the router's services, so the context goes first.
  std::shared_ptr<Router> router;
  std::unique_ptr<ServiceContext> context;
  std::unique_ptr<IoPool> io;
  std::unique_ptr<net::thread_pool> work;
  std::unique_ptr<net::thread_pool> storage;
  std::shared_ptr<Listener> listener;
  std::shared_ptr<Cluster> cluster;
};

EmbeddedServer::EmbeddedServer(EmbeddedServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (!impl_->options.clock) impl_->options.clock = std::make_shared<SystemClock>();
  if (impl_->options.threads < 1) impl_->options.threads = defaultServerThreads();
}

EmbeddedServer::~EmbeddedServer() { stop(); }

std::optional<Error> EmbeddedServer::start() {
  Impl& s = *impl_;
  if (s.io) return Error{"server already started"};
  if (s.options.dataDir.empty()) return Error{"no data directory given"};

  boost::system::error_code ec;
  const auto address = net::ip::make_address(s.options.host, ec);
  if (ec) return Error{"bad listen host '" + s.options.host + "'"};

  auto secret = loadOrCreateSecret(s.options.dataDir);
  if (!secret) return secret.error();

  auto io = std::make_unique<IoPool>(s.options.threads);
  auto work = std::make_unique<net::thread_pool>(limits::kPasswordThreads);
  auto storage = std::make_unique<net::thread_pool>(storageThreadCount());
  auto router = std::make_shared<Router>();
  // Bound before the services are installed, so that they know the address players reach;
  // nothing is accepted before run(). A connection lives on one thread for its whole life,
  // the threads spread evenly.
  IoPool* pool = io.get();
  auto listener = Listener::create(
      io->main(), {address, s.options.port}, router,
      ListenerOptions{.maxConnections = s.options.maxConnections,
                      .executors = [pool]() -> net::any_io_executor {
                        return pool->next().get_executor();
                      },
                      .maxPerAddress = s.options.connectionsPerAddress});
  if (!listener) return listener.error();
  std::string publicUrl = s.options.publicUrl.empty()
                              ? urlOf(s.options.host, listener.value()->port())
                              : s.options.publicUrl;
  std::shared_ptr<Cluster> cluster;
  if (!s.options.redis.empty()) {
    // Other nodes send clients here at the address players reach this one.
    const std::string nodeUrl =
        (publicUrl.starts_with("https://") ? "wss://" + publicUrl.substr(8)
                                           : "ws://" + publicUrl.substr(publicUrl.find("://") + 3));
    auto joined = Cluster::connect(io->main(), s.options.redis, nodeUrl);
    if (!joined) return joined.error();
    cluster = std::move(joined.value());
  }
  auto context = std::make_unique<ServiceContext>(ServiceContext{
      s.options.dataDir, secret.value(), s.options.clock, io->main(), *work, *storage,
      s.options.threads, s.options.durability, s.options.loginAttemptsPerAddressPerMinute,
      std::move(publicUrl), s.options.database, cluster});
  if (auto error = installServices(*router, *context)) return error;
  if (cluster) {
    if (auto error = cluster->start()) return error;
    serverLog().info("node {} of the nodes on {}", cluster->nodeId(),
                     redactedRedisUrl(s.options.redis));
  }

  s.router = std::move(router);
  s.context = std::move(context);
  s.io = std::move(io);
  s.work = std::move(work);
  s.storage = std::move(storage);
  s.listener = std::move(listener.value());
  s.cluster = std::move(cluster);
  s.port = s.listener->port();
  s.listener->run();
  s.io->run();
  serverLog().info("serving on {}", url());
  return std::nullopt;
}

void EmbeddedServer::stop() {
  Impl& s = *impl_;
  if (!s.io) return;
  s.listener->stop();
  // No more messages from other nodes, and this node leaves the registry at once.
  if (s.cluster) s.cluster->stop();
  s.io->stop();
  // Work still queued is dropped; its replies would go to connections that are closing.
  // This goes before the context: a reply holds its connection, which needs the context.
  for (auto* pool : {s.work.get(), s.storage.get()}) {
    pool->stop();
    pool->join();
  }
  // Writes already handed to the database are answered before the context goes: their
  // replies hold connections too.
  if (s.context->finishWrites) s.context->finishWrites();
  s.work.reset();
  s.storage.reset();
  s.listener.reset();
  s.cluster.reset();
  // Destroying the context destroys every pending handler and with them the sessions.
  s.io.reset();
  s.context.reset();
  s.router.reset();
  serverLog().info("server stopped");
}

std::uint16_t EmbeddedServer::port() const { return impl_->port; }
int EmbeddedServer::maxConnections() const {
  return impl_->listener ? impl_->listener->maxConnections() : 0;
}
const std::string& EmbeddedServer::host() const { return impl_->options.host; }

std::string EmbeddedServer::url() const { return urlOf(impl_->options.host, impl_->port); }

}  // namespace vn::server
