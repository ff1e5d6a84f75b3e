// Load on the realtime room service over loopback: rooms of four clients raising events to
// the others, at a turn-like pace and at the fastest pace a connection may send. Reports
// delivered events per second and delivery latency (send to receipt) at p50 and p99. The
// roll runs ask the server for dice instead and measure the round trip of a roll (request to
// the roller's own diceRolled report) at the same load.
//
// The server runs in this process on its own threads; the clients run on others. Every run
// is bounded: a fixed number of events per client and a deadline for their delivery.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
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

constexpr int kPlayersPerRoom = 4;
constexpr int kServerThreads = 8;
constexpr int kClientThreads = 6;
constexpr int kSetUpThreads = 8;
constexpr auto kDeliveryDeadline = std::chrono::seconds(60);

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
      .count();
}

// The send time travels in the event's text; receivers read it back without a JSON parse.
std::optional<std::int64_t> sentAt(std::string_view text) {
  constexpr std::string_view kKey = "\"content\":\"";
  const auto at = text.find(kKey);
  if (at == std::string_view::npos) return std::nullopt;
  const char* begin = text.data() + at + kKey.size();
  std::int64_t ns = 0;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), ns);
  if (ec != std::errc()) return std::nullopt;
  return ns;
}

struct Client {
  explicit Client(net::io_context& io) : strand(net::make_strand(io)), ws(strand), timer(strand) {}
  net::strand<net::io_context::executor_type> strand;
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  net::steady_timer timer;
  std::string out;
  int remaining = 0;
  SteadyClock::time_point nextSend;
  // Touched on the client's strand only.
  std::vector<std::uint32_t> latenciesUs;
  SteadyClock::time_point lastDelivery{};
  int seat = 0;  // the client's place in its room; the seat its rolls are asked for
  std::int64_t rollSentNs = 0;
};

// What the clients send: events to the others, or roll requests answered to all.
enum class Traffic { Events, Rolls };

class Load {
 public:
  explicit Load(int rooms) {
    raiseFileLimit();
    char pattern[] = "/tmp/vn-realtime-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    secret_ = vn::server::loadOrCreateSecret(dir_).value();
    vn::server::EmbeddedServerOptions options{dir_};
    options.threads = kServerThreads;
    // Every client of the load comes from loopback.
    options.connectionsPerAddress = 0;
    server_ = std::make_unique<vn::server::EmbeddedServer>(options);
    if (server_->start()) throw std::runtime_error("server did not start");
    vn::server::TokenSigner signer(secret_, "realtime");
    const auto expires = vn::server::SystemClock().nowSeconds() + 3600;
    // Reading starts as soon as a client is in its room, so that it answers the server's
    // pings while the others are still being set up.
    // One context per client thread: the clients are the load, not what is measured, and
    // separate contexts keep them from contending for one scheduler.
    for (int i = 0; i < kClientThreads; ++i) {
      ios_.push_back(std::make_unique<net::io_context>(1));
      work_.push_back(net::make_work_guard(*ios_.back()));
    }
    for (auto& io : ios_) threads_.emplace_back([io = io.get()] { io->run(); });
    clients_.resize(std::size_t(rooms) * kPlayersPerRoom);
    std::vector<std::thread> setUps;
    for (int t = 0; t < kSetUpThreads; ++t) {
      setUps.emplace_back([&, t] {
        for (int r = t; r < rooms; r += kSetUpThreads) {
          for (int s = 0; s < kPlayersPerRoom; ++s) {
            auto c =
                std::make_unique<Client>(*ios_[std::size_t(r * kPlayersPerRoom + s) % ios_.size()]);
            const std::string user = "u" + std::to_string(r) + "_" + std::to_string(s);
            c->seat = s;
            setUp(*c, user, signer.sign({user, "bench", expires}), "bench" + std::to_string(r),
                  s == 0);
            net::post(c->strand, [this, c = c.get()] { read(*c); });
            clients_[std::size_t(r) * kPlayersPerRoom + s] = std::move(c);
          }
        }
      });
    }
    for (auto& t : setUps) t.join();
  }

  ~Load() {
    work_.clear();
    for (auto& c : clients_) {
      net::post(c->strand, [c = c.get()] {
        beast::error_code ignored;
        beast::get_lowest_layer(c->ws).socket().close(ignored);
        c->timer.cancel();
      });
    }
    for (auto& t : threads_) t.join();
    clients_.clear();
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  struct Outcome {
    double seconds = 0;
    std::uint64_t delivered = 0;
    std::uint64_t expected = 0;
    double p50Us = 0;
    double p99Us = 0;
  };

  // Every client raises `events` events to the others, one each `period`.
  Outcome run(int events, std::chrono::microseconds period, Traffic traffic = Traffic::Events) {
    delivered_ = 0;
    traffic_ = traffic;
    // A roll is measured once, at its roller; an event at each of the others.
    const std::uint64_t expected = std::uint64_t(clients_.size()) * std::uint64_t(events) *
                                   (traffic == Traffic::Rolls ? 1 : kPlayersPerRoom - 1);
    expected_ = expected;
    std::mt19937 random(7);
    const auto start = SteadyClock::now();
    for (auto& c : clients_) {
      std::uniform_int_distribution<std::int64_t> offset(0, period.count());
      const auto first = start + std::chrono::microseconds(offset(random));
      net::post(c->strand, [this, c = c.get(), events, period, first] {
        c->latenciesUs.clear();
        c->remaining = events;
        c->nextSend = first;
        schedule(*c, period);
      });
    }
    const auto deadline = start +
                          std::chrono::duration_cast<SteadyClock::duration>(period * events) +
                          kDeliveryDeadline;
    {
      std::unique_lock lock(mutex_);
      done_.wait_until(lock, deadline, [&] { return delivered_.load() >= expected; });
    }
    Outcome o;
    o.delivered = delivered_.load();
    o.expected = expected;
    // Collected on each client's strand, so no read races a late delivery.
    std::vector<std::uint32_t> all;
    SteadyClock::time_point last = start;
    std::mutex collect;
    std::atomic<std::size_t> pending{clients_.size()};
    std::condition_variable collected;
    for (auto& c : clients_) {
      net::post(c->strand, [&, c = c.get()] {
        {
          std::lock_guard lock(collect);
          all.insert(all.end(), c->latenciesUs.begin(), c->latenciesUs.end());
          last = std::max(last, c->lastDelivery);
        }
        if (--pending == 0) {
          std::lock_guard lock(collect);
          collected.notify_one();
        }
      });
    }
    {
      std::unique_lock lock(collect);
      collected.wait(lock, [&] { return pending.load() == 0; });
    }
    o.seconds = std::chrono::duration<double>(last - start).count();
    if (!all.empty()) {
      auto at = [&](double q) {
        auto it = all.begin() + static_cast<std::ptrdiff_t>(q * double(all.size() - 1));
        std::nth_element(all.begin(), it, all.end());
        return double(*it);
      };
      o.p50Us = at(0.50);
      o.p99Us = at(0.99);
    }
    return o;
  }

 private:
  static void raiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }

  // Blocking set-up before the clients' threads start: authenticate, then create or join.
  void setUp(Client& c, const std::string& user, const std::string& token, const std::string& room,
             bool creates) {
    auto& socket = beast::get_lowest_layer(c.ws).socket();
    socket.connect({net::ip::make_address("127.0.0.1"), server_->port()});
    socket.set_option(net::ip::tcp::no_delay(true));
    c.ws.handshake("127.0.0.1", "/realtime");
    c.ws.text(true);
    auto exchange = [&](const rt::Request& request, std::string_view until) {
      c.ws.write(net::buffer(rt::encodeRequest(request)));
      for (;;) {
        beast::flat_buffer b;
        c.ws.read(b);
        const std::string text = beast::buffers_to_string(b.data());
        if (text.find(until) != std::string::npos) return;
        if (text.find("\"error\"") != std::string::npos) throw std::runtime_error(text);
      }
    };
    exchange(rt::Authenticate{user, token, "bench", "1.4"}, "connectedToMaster");
    if (creates) {
      rt::CreateRoom create;
      create.name = room;
      create.maxPlayers = kPlayersPerRoom;
      exchange(create, "joinedRoom");
    } else {
      exchange(rt::JoinRoom{room}, "joinedRoom");
    }
  }

  void read(Client& c) {
    c.ws.async_read(c.buffer, [this, &c](beast::error_code ec, std::size_t) {
      if (ec) return;
      const auto data = c.buffer.cdata();
      const std::string_view text(static_cast<const char*>(data.data()), data.size());
      // Reports that waited arrive together, one a line.
      for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        received(c, text.substr(begin, end - begin));
        begin = end + 1;
      }
      c.buffer.consume(c.buffer.size());
      read(c);
    });
  }

  void received(Client& c, std::string_view text) {
    if (text.find("\"type\":\"error\"") != std::string_view::npos) ++errors_;
    std::optional<std::int64_t> sent;
    if (traffic_ == Traffic::Rolls) {
      const std::string own = "\"seat\":" + std::to_string(c.seat) + ",";
      if (text.find("\"type\":\"diceRolled\"") != std::string_view::npos &&
          text.find(own) != std::string_view::npos) {
        sent = c.rollSentNs;
      }
    } else {
      sent = sentAt(text);
    }
    if (sent) {
      const auto us = (nowNs() - *sent) / 1000;
      c.latenciesUs.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(0, us)));
      c.lastDelivery = SteadyClock::now();
      if (++delivered_ == expected_.load()) {
        std::lock_guard lock(mutex_);
        done_.notify_one();
      }
    }
  }

  void schedule(Client& c, std::chrono::microseconds period) {
    if (c.remaining <= 0) return;
    c.timer.expires_at(c.nextSend);
    c.timer.async_wait([this, &c, period](beast::error_code ec) {
      if (ec) return;
      if (traffic_ == Traffic::Rolls) {
        c.rollSentNs = nowNs();
        c.out = rt::encodeRequest(rt::RequestRoll{c.seat});
      } else {
        c.out = rt::encodeRequest(
            rt::RaiseEvent{51, std::to_string(nowNs()), rt::Receivers::Others, true});
      }
      c.ws.async_write(net::buffer(c.out), [this, &c, period](beast::error_code ec, std::size_t) {
        if (ec) return;
        --c.remaining;
        // A client that fell behind does not catch up in a burst: the service would refuse it.
        c.nextSend = std::max(c.nextSend + period, SteadyClock::now());
        schedule(c, period);
      });
    });
  }

  std::filesystem::path dir_;
  vn::server::ServerSecret secret_{};
  std::unique_ptr<vn::server::EmbeddedServer> server_;
  std::vector<std::unique_ptr<net::io_context>> ios_;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> work_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::uint64_t> expected_{0};
  std::atomic<Traffic> traffic_{Traffic::Events};

 public:
  std::atomic<std::uint64_t> errors_{0};
  std::mutex mutex_;
  std::condition_variable done_;
};

// args: rooms, events per client, milliseconds between one client's events (x10 for 0.1 ms).
void BM_RoomsExchangingEvents(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  const int events = static_cast<int>(state.range(1));
  const auto period = std::chrono::microseconds(state.range(2) * 100);
  Load load(rooms);
  Load::Outcome total;
  double p50 = 0, p99 = 0;
  for (auto _ : state) {
    const auto o = load.run(events, period);
    state.SetIterationTime(o.seconds);
    total.delivered += o.delivered;
    total.expected += o.expected;
    total.seconds += o.seconds;
    p50 = std::max(p50, o.p50Us);
    p99 = std::max(p99, o.p99Us);
  }
  state.counters["clients"] = rooms * kPlayersPerRoom;
  state.counters["delivered_per_s"] = double(total.delivered) / std::max(total.seconds, 1e-9);
  state.counters["lost"] = double(total.expected - total.delivered);
  state.counters["refused"] = double(load.errors_.load());
  state.counters["p50_us"] = p50;
  state.counters["p99_us"] = p99;
}

// args: rooms, rolls per client, milliseconds between one client's rolls (x10 for 0.1 ms).
void BM_RoomsRollingServerDice(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  Load load(rooms);
  Load::Outcome total;
  double p50 = 0, p99 = 0;
  for (auto _ : state) {
    const auto o = load.run(static_cast<int>(state.range(1)),
                            std::chrono::microseconds(state.range(2) * 100), Traffic::Rolls);
    state.SetIterationTime(o.seconds);
    total.delivered += o.delivered;
    total.expected += o.expected;
    p50 = std::max(p50, o.p50Us);
    p99 = std::max(p99, o.p99Us);
  }
  state.counters["clients"] = rooms * kPlayersPerRoom;
  state.counters["lost"] = double(total.expected - total.delivered);
  state.counters["refused"] = double(load.errors_.load());
  state.counters["roll_p50_us"] = p50;
  state.counters["roll_p99_us"] = p99;
}

// Rolls at a turn-like pace: one roll in flight per client, one every 250 ms.
BENCHMARK(BM_RoomsRollingServerDice)
    ->Args({1000, 12, 2500})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A turn-like pace: each client raises an event every 250 ms (a roll, a move, a turn pass).
BENCHMARK(BM_RoomsExchangingEvents)
    ->Args({1000, 12, 2500})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Faster paces up to the fastest steady one a connection may send (every 10 ms, under the
// per-connection rate): 300,000, 600,000 and 1,200,000 offered deliveries a second.
BENCHMARK(BM_RoomsExchangingEvents)
    ->Args({100, 300, 100})
    ->Args({250, 300, 100})
    ->Args({1000, 75, 400})
    ->Args({1000, 150, 200})
    ->Args({1000, 300, 100})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
