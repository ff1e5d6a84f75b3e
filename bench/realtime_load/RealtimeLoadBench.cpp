// Load on the realtime room service over loopback: rooms of four clients raising events to
// the others, at a turn-like pace and at the fastest pace a connection may send. Reports
// delivered events per second and delivery latency (send to receipt) at p50 and p99. The
// roll runs ask the server for dice instead and measure the round trip of a roll (request to
// the roller's own diceRolled report) at the same load. The match runs play refereed
// four-seat matches as the tables would (a roll, a move, a hand-back), so that the server's
// referee follows every room; run against a server in another process under `perf record
// -g`, they show the referee's share of the relay's work.
//
// The server runs in this process on its own threads, or in another process given by
// --server=127.0.0.1:PORT --server-data-dir=DIR (its data directory holds the secret the
// clients' tokens are signed with). Every run is bounded: a fixed number of events per
// client and a deadline for their delivery. A run that cannot be set up (too few file
// descriptors, a refused connection) is reported as an error, not a crash.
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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <deque>

#include "board/rules/BoardEvents.h"
#include "board/rules/Match.h"
#include "protocol/realtime/MatchEventCodes.h"
#include "protocol/realtime/RealtimeMessages.h"
#include "protocol/realtime/SeatOrder.h"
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
constexpr int kClientThreads = 6;
constexpr int kSetUpThreads = 8;
constexpr auto kDeliveryDeadline = std::chrono::seconds(60);
constexpr auto kSetUpDeadline = std::chrono::seconds(120);
// Descriptors the process keeps beyond its sockets (database, logs, the benchmark itself).
constexpr rlim_t kSpareDescriptors = 512;

// Where the server is: started in this process unless --server names another one.
struct Target {
  int serverThreads = 0;  // 0: one per core
  std::string host;       // empty: in this process
  std::uint16_t port = 0;
  std::filesystem::path dataDir;
};
Target& target() {
  static Target t;
  return t;
}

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
  // Match runs: the client's replica of its room's match, its seat in the turn order, the
  // rolls its room has seen, and the texts waiting behind the one write in flight.
  std::unique_ptr<vn::rules::Match> match;
  int turnSeat = 0;
  int rollsSeen = 0;
  int rollsPerRoom = 0;
  std::deque<std::string> queue;
};

// What the clients send: events to the others, roll requests answered to all, or whole
// refereed matches.
enum class Traffic { Events, Rolls, Match };

class Load {
 public:
  explicit Load(int rooms, Traffic kind = Traffic::Events) {
    const Target& where = target();
    const rlim_t sockets = rlim_t(rooms) * kPlayersPerRoom * (where.host.empty() ? 2 : 1);
    const rlim_t available = raiseFileLimit();
    if (available < sockets + kSpareDescriptors) {
      error_ = "needs " + std::to_string(sockets + kSpareDescriptors) +
               " file descriptors, the limit is " + std::to_string(available) +
               " (raise it with ulimit -n)";
      return;
    }
    if (where.host.empty()) {
      char pattern[] = "/tmp/vn-realtime-bench-XXXXXX";
      if (!mkdtemp(pattern)) {
        error_ = "cannot make a data directory";
        return;
      }
      dir_ = pattern;
      auto secret = vn::server::loadOrCreateSecret(dir_);
      if (!secret) {
        error_ = secret.error().message;
        return;
      }
      secret_ = secret.value();
      vn::server::EmbeddedServerOptions options{dir_};
      options.threads = where.serverThreads;
      options.maxConnections = static_cast<int>(sockets + kSpareDescriptors);
      // Every client of the load comes from loopback.
      options.connectionsPerAddress = 0;
      server_ = std::make_unique<vn::server::EmbeddedServer>(options);
      if (auto e = server_->start()) {
        error_ = "server did not start: " + e->message;
        return;
      }
      host_ = "127.0.0.1";
      port_ = server_->port();
    } else {
      auto secret = vn::server::loadOrCreateSecret(where.dataDir);
      if (!secret) {
        error_ = "cannot read the server's secret: " + secret.error().message;
        return;
      }
      secret_ = secret.value();
      host_ = where.host;
      port_ = where.port;
    }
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
    std::mutex failure;
    const auto setUpEnd = SteadyClock::now() + kSetUpDeadline;
    // Room names differ from one run to the next, so that a server in another process that
    // still holds rooms of an earlier run takes the new ones too.
    const std::string run = std::to_string(nowNs() % 1'000'000'007);
    for (int t = 0; t < kSetUpThreads; ++t) {
      setUps.emplace_back([&, t] {
        for (int r = t; r < rooms; r += kSetUpThreads) {
          for (int s = 0; s < kPlayersPerRoom; ++s) {
            {
              std::lock_guard lock(failure);
              if (!error_.empty()) return;
            }
            if (SteadyClock::now() > setUpEnd) {
              std::lock_guard lock(failure);
              if (error_.empty()) error_ = "setting up the clients took too long";
              return;
            }
            auto c =
                std::make_unique<Client>(*ios_[std::size_t(r * kPlayersPerRoom + s) % ios_.size()]);
            const std::string user = "u" + run + "_" + std::to_string(r) + "_" + std::to_string(s);
            c->seat = s;
            // Players join in seat order; the tables (and the referee) sort them by id.
            std::vector<std::string> ids;
            for (int k = 0; k < kPlayersPerRoom; ++k) {
              ids.push_back("u" + run + "_" + std::to_string(r) + "_" + std::to_string(k));
            }
            const std::vector<int> order = vn::SeatOrder(ids);
            c->turnSeat = int(std::find(order.begin(), order.end(), s) - order.begin());
            try {
              setUp(*c, user, signer.sign({user, "bench", expires}),
                    "bench" + run + "_" + std::to_string(r), s == 0, kind == Traffic::Match);
            } catch (const std::exception& e) {
              std::lock_guard lock(failure);
              if (error_.empty()) error_ = std::string("client set-up failed: ") + e.what();
              return;
            }
            net::post(c->strand, [this, c = c.get()] { read(*c); });
            clients_[std::size_t(r) * kPlayersPerRoom + s] = std::move(c);
          }
        }
      });
    }
    for (auto& t : setUps) t.join();
  }

  // Empty when every client is in its room.
  const std::string& error() const { return error_; }

  ~Load() {
    work_.clear();
    for (auto& c : clients_) {
      if (!c) continue;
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
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  struct Outcome {
    double seconds = 0;
    std::uint64_t delivered = 0;
    std::uint64_t expected = 0;
    double p50Us = 0;
    double p99Us = 0;
    std::size_t roomsDone = 0;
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
    Outcome o = collect(start);
    o.expected = expected;
    return o;
  }

  // The deliveries of the run that started at `start`, read on each client's strand.
  Outcome collect(SteadyClock::time_point start) {
    Outcome o;
    o.delivered = delivered_.load();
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
  // The descriptors this process may open: as many as the hard limit allows.
  static rlim_t raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
  }

  // Blocking set-up before the clients' threads start: authenticate, then create or join.
  void setUp(Client& c, const std::string& user, const std::string& token, const std::string& room,
             bool creates, bool refereed) {
    auto& socket = beast::get_lowest_layer(c.ws).socket();
    socket.connect({net::ip::make_address(host_), port_});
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
      // A mode the referee knows, no stake: the room is refereed and moves no money.
      if (refereed) create.properties = {{"m", std::string("ClassicFourPlayer0")}, {"fp", std::int64_t{0}}};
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
    if (traffic_ == Traffic::Match) return followMatch(c, text);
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

  // One write in flight a connection; the rest waits in order.
  void send(Client& c, std::string text) {
    c.queue.push_back(std::move(text));
    if (c.queue.size() == 1) writeNext(c);
  }
  void writeNext(Client& c) {
    c.ws.async_write(net::buffer(c.queue.front()), [this, &c](beast::error_code ec, std::size_t) {
      if (ec) return;
      c.queue.pop_front();
      if (!c.queue.empty()) writeNext(c);
    });
  }

  bool roomDone(const Client& c) const {
    return c.match->isOver() || c.rollsSeen >= c.rollsPerRoom;
  }
  // The seat in turn asks for its roll after the pause, as a player would.
  void rollAfterPause(Client& c) {
    if (roomDone(c) || c.match->seatInTurn() != c.turnSeat) return;
    c.timer.expires_after(period_);
    c.timer.async_wait([this, &c](beast::error_code ec) {
      if (ec) return;
      c.rollSentNs = nowNs();
      send(c, rt::encodeRequest(rt::RequestRoll{c.turnSeat}));
    });
  }
  void handBack(Client& c) {
    send(c, rt::encodeRequest(rt::RaiseEvent{int(vn::EnumPhoton::NextPlayerTurn),
                                             std::int32_t{c.turnSeat}, rt::Receivers::Others,
                                             true}));
    c.match->passTurn();
  }
  void countRoll(Client& c) {
    ++c.rollsSeen;
    // The room's creator tells when the room is done.
    if (c.seat == 0 && roomDone(c) && ++roomsDone_ == roomsTotal_) {
      std::lock_guard lock(mutex_);
      done_.notify_one();
    }
  }
  void followMatch(Client& c, std::string_view text) {
    auto report = rt::decodeReport(text);
    if (!report) return;
    if (const auto* rolled = std::get_if<rt::DiceRolled>(&*report)) {
      if (roomDone(c)) return;
      const vn::rules::DiceReaction reaction = c.match->onDice(rolled->value);
      countRoll(c);
      if (rolled->seat != c.turnSeat) return;
      const auto us = (nowNs() - c.rollSentNs) / 1000;
      c.latenciesUs.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(0, us)));
      c.lastDelivery = SteadyClock::now();
      ++delivered_;
      if (reaction.choice != vn::rules::DiceChoice::Automatic &&
          reaction.choice != vn::rules::DiceChoice::Choose) {
        handBack(c);
        return rollAfterPause(c);
      }
      const vn::rules::PawnId pawn = reaction.choice == vn::rules::DiceChoice::Automatic
                                         ? reaction.pawn
                                         : reaction.movable[0];
      send(c, rt::encodeRequest(rt::RaiseEvent{
                  int(vn::rules::EnumGame::PawnMove),
                  vn::rules::encodePawnMove({pawn.pawn, c.turnSeat, rolled->value}),
                  rt::Receivers::Others, true}));
      const vn::rules::TurnStep step = c.match->move(pawn, rolled->value).step;
      if (step == vn::rules::TurnStep::MatchOver) return;
      if (step != vn::rules::TurnStep::RollAgain) handBack(c);
      return rollAfterPause(c);
    }
    const auto* event = std::get_if<rt::EventReport>(&*report);
    if (!event) return;
    if (event->code == int(vn::rules::EnumGame::PawnMove)) {
      const auto* move = std::get_if<std::string>(&event->content);
      const auto e = move ? vn::rules::parsePawnMove(*move, kPlayersPerRoom)
                          : vn::rules::Parsed<vn::rules::PawnMoveEvent>{};
      if (e) c.match->move(vn::rules::pawnId(e.value->seat, e.value->pawn), e.value->value);
    } else if (event->code == int(vn::EnumPhoton::NextPlayerTurn)) {
      if (!c.match->isOver()) c.match->passTurn();
      rollAfterPause(c);
    } else if (event->code == int(vn::EnumPhoton::StartGame)) {
      rollAfterPause(c);
    }
  }

 public:
  // Every room plays its match for `rollsPerRoom` rolls (or to its end), each roll after
  // `pause`; measured as the rolls' round trips.
  Outcome runMatches(int rollsPerRoom, std::chrono::microseconds pause) {
    delivered_ = 0;
    traffic_ = Traffic::Match;
    period_ = pause;
    roomsTotal_ = clients_.size() / kPlayersPerRoom;
    roomsDone_ = 0;
    const auto start = SteadyClock::now();
    for (auto& c : clients_) {
      net::post(c->strand, [this, c = c.get(), rollsPerRoom] {
        c->latenciesUs.clear();
        c->match = std::make_unique<vn::rules::Match>(vn::rules::GameMode::Classic,
                                                      kPlayersPerRoom, 0);
        c->rollsSeen = 0;
        c->rollsPerRoom = rollsPerRoom;
        if (c->seat != 0) return;
        // The creator starts the match; the others hear it and the seat in turn rolls.
        send(*c, rt::encodeRequest(rt::RaiseEvent{int(vn::EnumPhoton::StartGame),
                                                  std::monostate{}, rt::Receivers::Others,
                                                  true}));
        rollAfterPause(*c);
      });
    }
    const auto deadline =
        start + std::chrono::duration_cast<SteadyClock::duration>(pause * rollsPerRoom * 2) +
        kDeliveryDeadline;
    {
      std::unique_lock lock(mutex_);
      done_.wait_until(lock, deadline, [&] { return roomsDone_.load() >= roomsTotal_; });
    }
    Outcome o = collect(start);
    o.expected = std::uint64_t(roomsTotal_) * std::uint64_t(rollsPerRoom);
    o.roomsDone = roomsDone_.load();
    return o;
  }

 private:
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
  std::string host_;
  std::uint16_t port_ = 0;
  std::string error_;
  std::vector<std::unique_ptr<net::io_context>> ios_;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> work_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<std::thread> threads_;
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::uint64_t> expected_{0};
  std::atomic<Traffic> traffic_{Traffic::Events};
  std::chrono::microseconds period_{0};
  std::size_t roomsTotal_ = 0;
  std::atomic<std::size_t> roomsDone_{0};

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
  if (!load.error().empty()) {
    state.SkipWithError(load.error().c_str());
    for (auto _ : state) {
    }
    return;
  }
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
  if (!load.error().empty()) {
    state.SkipWithError(load.error().c_str());
    for (auto _ : state) {
    }
    return;
  }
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

// args: rooms, rolls per room, milliseconds of pause before each roll (x10 for 0.1 ms).
void BM_RoomsPlayingRefereedMatches(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  Load load(rooms, Traffic::Match);
  if (!load.error().empty()) {
    state.SkipWithError(load.error().c_str());
    for (auto _ : state) {
    }
    return;
  }
  Load::Outcome o;
  for (auto _ : state) {
    o = load.runMatches(static_cast<int>(state.range(1)),
                        std::chrono::microseconds(state.range(2) * 100));
    state.SetIterationTime(o.seconds);
  }
  state.counters["clients"] = rooms * kPlayersPerRoom;
  state.counters["rolls_per_s"] = double(o.delivered) / std::max(o.seconds, 1e-9);
  state.counters["rooms_done"] = double(o.roomsDone);
  state.counters["refused"] = double(load.errors_.load());
  state.counters["roll_p50_us"] = o.p50Us;
  state.counters["roll_p99_us"] = o.p99Us;
}

// Rolls at a turn-like pace: one roll in flight per client, one every 250 ms.
BENCHMARK(BM_RoomsRollingServerDice)
    ->Args({1000, 12, 2500})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Refereed four-seat matches, one roll a room every 62.5 ms (each seat's turn comes every
// 250 ms), 200 rolls a room; once only: a room's match starts once.
BENCHMARK(BM_RoomsPlayingRefereedMatches)
    ->Args({1000, 200, 625})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A turn-like pace: each client raises an event every 250 ms (a roll, a move, a turn pass);
// up to 10,000 rooms and 12,500 rooms (50,000 connections) on one node, which need a
// descriptor limit above the connections (the server in another process: --server).
BENCHMARK(BM_RoomsExchangingEvents)
    ->Args({1000, 12, 2500})
    ->Args({4800, 12, 2500})
    ->Args({10000, 12, 2500})
    ->Args({12500, 12, 2500})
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

// Reads and removes this program's own flags; false (with a message) on a bad one.
bool readTarget(int& argc, char** argv) {
  Target& t = target();
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string_view flag) -> std::optional<std::string_view> {
      if (arg.substr(0, flag.size()) != flag) return std::nullopt;
      return arg.substr(flag.size());
    };
    if (auto v = value("--server=")) {
      const auto colon = v->rfind(':');
      if (colon == std::string_view::npos) {
        std::fprintf(stderr, "--server wants HOST:PORT\n");
        return false;
      }
      t.host = std::string(v->substr(0, colon));
      int port = 0;
      std::from_chars(v->data() + colon + 1, v->data() + v->size(), port);
      boost::system::error_code ec;
      const auto address = net::ip::make_address(t.host, ec);
      if (ec || !address.is_loopback() || port <= 0 || port > 65535) {
        std::fprintf(stderr, "--server must be a loopback address with a port\n");
        return false;
      }
      t.port = static_cast<std::uint16_t>(port);
    } else if (auto v = value("--server-data-dir=")) {
      t.dataDir = std::string(*v);
    } else if (auto v = value("--server-threads=")) {
      std::from_chars(v->data(), v->data() + v->size(), t.serverThreads);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (!t.host.empty() && t.dataDir.empty()) {
    std::fprintf(stderr,
                 "--server needs --server-data-dir (the clients sign tokens with its secret)\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!readTarget(argc, argv)) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
