// Public matchmaking at scale: many signed-in clients search rooms by key at once, as the game
// does (a random join with the expected key; on "no match", a new room with that key and four
// seats). Reports joins per second and the latency of one search (request to being in a room)
// at p50 and p99.
//
//   matchmaking_load [CLIENTS=10000] [THREADS=64] [KEYS=8]
//
// The server runs in this process on its own threads. Every client is connected and
// authenticated before the clock starts; each search is bounded by a read deadline.
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "protocol/realtime/RealtimeMessages.h"
#include "services/app/EmbeddedServer.h"
#include "services/common/Clock.h"
#include "services/common/Config.h"
#include "services/common/TokenSigner.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace rt = vn::protocol::realtime;
using SteadyClock = std::chrono::steady_clock;

// Times how long signed-in clients take to get into a room by key when many search at once. Worker
// threads first connect and authenticate the clients, then a second set of threads runs the
// searches over the same connections. Both sets split the clients by stride and use blocking
// calls, so at most one search per thread is in flight. Latencies are gathered per thread and
// merged after the join, and the exit status tells whether any client failed.
constexpr int kServerThreads = 8;
constexpr int kSeats = 4;
constexpr auto kReadDeadline = std::chrono::seconds(20);

struct Client {
  explicit Client(net::io_context& io) : ws(io) {}
  websocket::stream<beast::tcp_stream> ws;
};

// Reads reports until one holds `until` (true) or an operation failure arrives (false).
bool ReadUntil(Client& c, std::string_view until) {
  beast::get_lowest_layer(c.ws).expires_after(kReadDeadline);
  for (;;) {
    beast::flat_buffer b;
    c.ws.read(b);
    const std::string text = beast::buffers_to_string(b.data());
    if (text.find(until) != std::string::npos) return true;
    if (text.find("operationFailed") != std::string::npos) return false;
  }
}

// A missing argument gives the fallback; anything below 1, or text that is no number, becomes 1.
// The thread count is used as a loop stride and the key count as a divisor, so neither may be
// zero.
int Arg(int argc, char** argv, int i, int fallback) {
  return argc > i ? std::max(1, std::atoi(argv[i])) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = Arg(argc, argv, 1, 10000);
  const int threads = Arg(argc, argv, 2, 64);
  const int keys = Arg(argc, argv, 3, 8);
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // Clients and server share this process, so each connection takes two descriptors: 10,000
  // clients need 20,000 for sockets alone. The soft limit is raised as far as the hard one allows.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/vn-matchmaking-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  // Loaded from the server's own data directory, so that the tokens signed below are made with the
  // secret kept there.
  const auto secret = vn::server::loadOrCreateSecret(dir).value();
  vn::server::EmbeddedServerOptions options{dir};
  options.threads = kServerThreads;
  auto server = std::make_unique<vn::server::EmbeddedServer>(options);
  if (server->start()) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  vn::server::TokenSigner signer(secret, "realtime");
  // One hour ahead, in seconds.
  const auto expires = vn::server::SystemClock().nowSeconds() + 3600;

  // No thread runs this context, as the clients use only blocking calls. It is declared before the
  // clients so that it outlives their sockets.
  net::io_context io;
  std::vector<std::unique_ptr<Client>> all(static_cast<size_t>(clients));
  std::vector<std::thread> workers;
  std::atomic<int> failures{0};
  // Connect and authenticate everyone first: only the searches are timed.
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      // Thread t takes clients t, t + threads and so on: with 64 threads, thread 3 has 3, 67, 131.
      // No client belongs to two threads, so the slots need no lock.
      for (int i = t; i < clients; i += threads) {
        try {
          auto c = std::make_unique<Client>(io);
          beast::get_lowest_layer(c->ws).connect({net::ip::make_address("127.0.0.1"), server->port()});
          beast::get_lowest_layer(c->ws).socket().set_option(net::ip::tcp::no_delay(true));
          c->ws.handshake("127.0.0.1", "/realtime");
          c->ws.text(true);
          const std::string user = "m" + std::to_string(i);
          c->ws.write(net::buffer(rt::encodeRequest(
              rt::Authenticate{user, signer.sign({user, "bench", expires}), "bench", "1.4"})));
          if (!ReadUntil(*c, "connectedToMaster")) ++failures;
          all[static_cast<size_t>(i)] = std::move(c);
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  // The joined threads are dropped so that the vector can hold those of the timed part.
  workers.clear();

  std::vector<std::vector<std::uint32_t>> latencies(static_cast<size_t>(threads));
  std::atomic<int> created{0};
  const auto start = SteadyClock::now();
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = t; i < clients; i += threads) {
        Client* c = all[static_cast<size_t>(i)].get();
        // The slot stays empty when set-up threw, and that failure has been counted already.
        if (!c) continue;
        // Spreads the clients evenly over the keys: with 8 keys, client 10 gets 10 % 8 = 2 and
        // searches for "ClassicFourPlayer200".
        const std::string key = "ClassicFourPlayer" + std::to_string(100 * (i % keys));
        // Read before the first request, so a search that ends in making a room includes the
        // failed join in its latency.
        const auto begin = SteadyClock::now();
        try {
          rt::JoinRandomRoom join;
          join.expectedProperties["m"] = key;
          c->ws.write(net::buffer(rt::encodeRequest(join)));
          if (!ReadUntil(*c, "joinedRoom")) {
            rt::CreateRoom create;
            create.maxPlayers = kSeats;
            create.properties["m"] = key;
            create.lobbyProperties = {"m", "v"};
            c->ws.write(net::buffer(rt::encodeRequest(create)));
            // Leads to the handler below, so a client left without a room counts as a failure and
            // adds no latency.
            if (!ReadUntil(*c, "joinedRoom")) throw std::runtime_error("no room");
            ++created;
          }
          latencies[static_cast<size_t>(t)].push_back(static_cast<std::uint32_t>(
              std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - begin)
                  .count()));
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();

  std::vector<std::uint32_t> merged;
  for (const auto& l : latencies) merged.insert(merged.end(), l.begin(), l.end());
  std::sort(merged.begin(), merged.end());
  // Picks the sample at q * (size - 1), rounded down, and turns microseconds into milliseconds.
  // With 10,000 samples p50 is index 4999 and p99 index 9899. Needs the sorted order.
  auto at = [&](double q) {
    return merged.empty() ? 0.0
                          : merged[static_cast<size_t>(q * double(merged.size() - 1))] / 1000.0;
  };
  std::printf(
      "clients %d, threads %d, keys %d: %zu in rooms (%d rooms made), %d failed, %.3f s, "
      "%.0f joins/s, p50 %.2f ms, p99 %.2f ms\n",
      clients, threads, keys, merged.size(), created.load(), failures.load(), seconds,
      double(merged.size()) / seconds, at(0.50), at(0.99));
  for (auto& c : all) {
    if (!c) continue;
    beast::error_code ignored;
    // Closes the socket directly, with no WebSocket closing handshake to wait for.
    beast::get_lowest_layer(c->ws).socket().close(ignored);
  }
  all.clear();
  // The server goes before its data directory is removed.
  server.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return failures.load() == 0 ? 0 : 1;
}
