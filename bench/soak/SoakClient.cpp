// soak_client: many players against one running server for a long time, as people play:
// a guest login and a realtime token over HTTP, a random join by key (a new four-seat room on
// "no match"), a match of events at a turn-like pace, leaving, a pause, and again. Prints one
// line per interval (players in a match, logins and their p99, matches, events sent and
// delivered with their p99, errors) and a total; exits 1 when any error was seen. Bounded:
// every player stops at the end of the run, and every read waits at most a set time.
//
//   soak_client --port PORT [--clients 10000] [--minutes 10] [--threads 4] ...
//
// scripts/soak starts a server, runs this against it and samples the server's memory and
// open descriptors beside it.
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "protocol/realtime/RealtimeMessages.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace rt = vn::protocol::realtime;
using net::awaitable;
using net::use_awaitable;
using Clock = std::chrono::steady_clock;

// Used both in the random join and in the room made after it fails, so that the two ask for the
// same size.
constexpr int kSeats = 4;
constexpr int kEventCode = 51;
// A reply that takes longer than this counts as an error.
constexpr auto kReplyDeadline = std::chrono::seconds(30);

struct Settings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  int clients = 10'000;
  // Several soak processes share one run (their players meet in the same rooms) and number
  // their players from their own first id, so each process stays under its descriptor limit.
  std::string run;
  int firstId = 0;
  double minutes = 10;
  int threads = 4;
  double rampSeconds = 60;
  double matchSeconds = 60;
  double turnSeconds = 3;
  double pauseSeconds = 5;
  double reportSeconds = 10;
  std::string titleId = "A1B2C";
};

// The value travels inside events and is subtracted by the receiver, so sender and receiver must
// read the same steady clock; players on one machine do.
std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Counters of one interval, merged from every thread; latencies in microseconds.
struct Interval {
  long logins = 0, matches = 0, sent = 0, delivered = 0, errors = 0;
  std::vector<std::uint32_t> loginUs, eventUs;
  // Appends the raw latencies instead of combining percentiles, so the p99 of the total is taken
  // over all samples of the run. The vectors therefore grow until the end.
  void merge(Interval& o) {
    logins += o.logins;
    matches += o.matches;
    sent += o.sent;
    delivered += o.delivered;
    errors += o.errors;
    loginUs.insert(loginUs.end(), o.loginUs.begin(), o.loginUs.end());
    eventUs.insert(eventUs.end(), o.eventUs.begin(), o.eventUs.end());
  }
};

// Sorts the caller's vector in place and picks the element at n * 99 / 100: of 200 samples that is
// index 198. Dividing by 1000 turns microseconds into milliseconds. No samples give 0.
double p99Ms(std::vector<std::uint32_t>& v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 99 / 100)] / 1000.0;
}

// The one object shared by all player threads. Interval counters change under the mutex, while the
// two atomics live outside it.
class Stats {
 public:
  // The callback runs with the mutex held, so it should be short and must not call add or take,
  // which would lock the same mutex again.
  void add(const std::function<void(Interval&)>& f) {
    std::lock_guard lock(mutex_);
    f(current_);
  }
  Interval take() {
    std::lock_guard lock(mutex_);
    Interval out = std::move(current_);
    // Moving empties the vectors but only copies the plain counters, so without this reset they
    // would be reported again in the next interval.
    current_ = {};
    return out;
  }
  // The number of players in a match right now; take leaves it alone, unlike the interval
  // counters.
  std::atomic<int> inMatch{0};
  std::atomic<long> errorsTotal{0};

 private:
  std::mutex mutex_;
  Interval current_;
};

// A player's coroutines all run on one io_context, which a single thread runs, so its members need
// no lock. It keeps references to the context, the settings and the stats, which must outlive its
// coroutines.
class Player {
 public:
  Player(net::io_context& io, const Settings& s, Stats& stats, int id, std::string run,
         Clock::time_point end)
      : io_(io), s_(s), stats_(stats), id_(id), run_(std::move(run)), end_(end),
        server_(net::ip::make_address(s.host), s.port), random_(static_cast<unsigned>(id)) {}

  // Repeats matches until the run ends. An exception from any step of a match is caught here,
  // counted as one error and followed by the usual pause, so a failed match doesn't stop the
  // player.
  awaitable<void> play(Clock::duration startAfter) {
    co_await wait(startAfter);
    while (Clock::now() < end_) {
      try {
        co_await oneMatch();
      } catch (const std::exception& e) {
        error(e.what());
      }
      co_await wait(jitter(s_.pauseSeconds));
    }
  }

 private:
  awaitable<void> wait(Clock::duration d) {
    // Cuts the wait at the end of the run: 5 seconds asked with 2 left waits 2, and past the end
    // the timer fires at once.
    net::steady_timer t(io_, std::min(d, std::max(Clock::duration(0), end_ - Clock::now())));
    co_await t.async_wait(use_awaitable);
  }

  // Scales by a random factor from 0.5 to 1.5, so 60 seconds becomes 30 to 90 and players don't
  // act in step.
  Clock::duration jitter(double seconds) {
    std::uniform_real_distribution<double> f(0.5, 1.5);
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds * f(random_)));
  }

  void error(const std::string& what) {
    // Only the first 20 errors of all players together are printed; the interval counter below
    // still takes every one.
    if (stats_.errorsTotal++ < 20) std::fprintf(stderr, "player %d: %s\n", id_, what.c_str());
    stats_.add([](Interval& i) { ++i.errors; });
  }

  // One request on a short-lived connection; the answer's JSON, or an exception.
  awaitable<nlohmann::json> post(beast::tcp_stream& stream, std::string_view target,
                                 const nlohmann::json& body, const std::string& ticket) {
    http::request<http::string_body> req{http::verb::post, std::string(target), 11};
    req.set(http::field::host, s_.host);
    req.set(http::field::content_type, "application/json");
    if (!ticket.empty()) req.set("X-Session-Ticket", ticket);
    req.keep_alive(true);
    req.body() = body.dump();
    req.prepare_payload();
    // One deadline covers both the write and the read of the answer, and each request sets it
    // anew.
    stream.expires_after(kReplyDeadline);
    co_await http::async_write(stream, req, use_awaitable);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    co_await http::async_read(stream, buffer, res, use_awaitable);
    if (res.result() != http::status::ok) {
      throw std::runtime_error(std::string(target) + " answered " +
                               std::to_string(res.result_int()) + " " + res.body());
    }
    co_return nlohmann::json::parse(res.body());
  }

  // Makes both requests on one connection: the first answer's ticket authorizes the second
  // request. Returns the user id and realtime token that oneMatch sends in its Authenticate
  // message.
  awaitable<std::pair<std::string, std::string>> login() {
    beast::tcp_stream stream(io_);
    stream.expires_after(kReplyDeadline);
    co_await stream.async_connect(server_, use_awaitable);
    // Taken after the connect, so the login latency covers the two requests and not the TCP
    // connection.
    const auto t = Clock::now();
    // Bodies are made before the awaits (braced lists inside a co_await trip this compiler).
    nlohmann::json loginBody;
    loginBody["titleId"] = s_.titleId;
    // Built from the run and the player's number, so a player logs in under the same id for each
    // of its matches and differs from the others in the run.
    loginBody["customId"] = "soak-" + run_ + "-" + std::to_string(id_);
    loginBody["createAccount"] = true;
    nlohmann::json tokenBody;
    tokenBody["applicationId"] = "soak";
    const std::string noTicket;
    const nlohmann::json session =
        co_await post(stream, "/backend/LoginWithCustomId", loginBody, noTicket);
    const std::string ticket = session.at("sessionTicket");
    const nlohmann::json token =
        co_await post(stream, "/backend/GetRealtimeToken", tokenBody, ticket);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t);
    stats_.add([us](Interval& i) {
      ++i.logins;
      i.loginUs.push_back(static_cast<std::uint32_t>(us.count()));
    });
    beast::error_code ignored;
    // Both answers are already in hand, so a failure while shutting down doesn't matter.
    stream.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
    std::pair<std::string, std::string> identity{session.at("playFabId").get<std::string>(),
                                                 token.at("token").get<std::string>()};
    co_return identity;
  }

  using Socket = websocket::stream<beast::tcp_stream>;

  // Reads until a report of type `type` or `orType` (answered) or an error report (thrown).
  static awaitable<std::string> until(Socket& ws, std::string type, std::string orType) {
    const std::string wanted = "\"type\":\"" + type + "\"";
    const std::string alternative = "\"type\":\"" + orType + "\"";
    for (;;) {
      beast::flat_buffer b;
      // Set again for each message, so the limit applies to the silence between messages and not
      // to the whole wait.
      beast::get_lowest_layer(ws).expires_after(kReplyDeadline);
      co_await ws.async_read(b, use_awaitable);
      std::string text = beast::buffers_to_string(b.data());
      if (text.find(wanted) != std::string::npos) co_return text;
      // An empty orType means there is no alternative answer.
      if (!orType.empty() && text.find(alternative) != std::string::npos) co_return text;
      if (text.find("\"type\":\"error\"") != std::string::npos) throw std::runtime_error(text);
    }
  }

  // Logs in, opens the WebSocket, authenticates, joins or creates a room, then sends events while
  // read receives on the same socket. Each set-up request waits for its answer before the next is
  // sent. Failures leave as exceptions for play to count.
  awaitable<void> oneMatch() {
    const auto [userId, token] = co_await login();
    // Shared because the detached reader may still be finishing when this coroutine has ended.
    auto ws = std::make_shared<Socket>(io_);
    auto& tcp = beast::get_lowest_layer(*ws);
    tcp.expires_after(kReplyDeadline);
    co_await tcp.async_connect(server_, use_awaitable);
    co_await ws->async_handshake(s_.host, "/realtime", use_awaitable);
    ws->text(true);
    // Each call is awaited before the next one starts, which matters because a WebSocket stream
    // allows only one write at a time.
    auto send = [&](const rt::Request& r) -> awaitable<void> {
      co_await ws->async_write(net::buffer(rt::encodeRequest(r)), use_awaitable);
    };
    rt::Authenticate hello;
    hello.userId = userId;
    hello.token = token;
    hello.appId = "soak";
    hello.appVersion = "1.4";
    co_await send(hello);
    co_await until(*ws, "connectedToMaster", "");
    rt::Properties key;
    // The run id goes into both the join filter and a new room's properties, so players of one run
    // look for the rooms that others of that run create.
    key["soak"] = run_;
    rt::JoinRandomRoom join;
    join.expectedProperties = key;
    join.expectedMaxPlayers = kSeats;
    co_await send(join);
    const std::string joined = co_await until(*ws, "joinedRoom", "operationFailed");
    // Any operationFailed answer leads to a new room, whatever its reason.
    if (joined.find("\"joinedRoom\"") == std::string::npos) {
      rt::CreateRoom create;
      create.maxPlayers = kSeats;
      create.properties = key;
      create.lobbyProperties.push_back("soak");
      co_await send(create);
      co_await until(*ws, "joinedRoom", "");
    }
    // Counted on entering the room, so a match that breaks off later is included.
    stats_.add([](Interval& i) { ++i.matches; });
    // Set-up reads had a deadline each; in the match the server's pings keep the line alive
    // and the reader waits as long as the match lasts.
    tcp.expires_never();
    // Shared by this loop and the reader, and plain because both run on the same thread. The
    // reader clears it when the connection fails; this coroutine clears it before an intended end,
    // which tells the reader not to report an error.
    auto reading = std::make_shared<bool>(true);
    // However the match ends, the player stops counting as playing and its reader stops.
    struct InMatch {
      Stats& stats;
      std::shared_ptr<bool> reading;
      std::shared_ptr<Socket> ws;
      ~InMatch() {
        --stats.inMatch;
        // Still set only when an exception cut the match short. Clearing it and closing the socket
        // makes the pending read end quietly.
        if (*reading) {
          *reading = false;
          beast::error_code ignored;
          beast::get_lowest_layer(*ws).socket().close(ignored);
        }
      }
    };
    ++stats_.inMatch;
    InMatch inMatch{stats_, reading, ws};
    // Started only after the last until has returned, because two reads may not be pending on one
    // stream.
    net::co_spawn(io_, read(ws, reading), net::detached);
    const auto matchEnd = std::min(end_, Clock::now() + jitter(s_.matchSeconds));
    while (Clock::now() < matchEnd && *reading) {
      // Waiting comes first, so the first event follows a turn's delay. The reader can clear the
      // flag during the wait, hence the second test before sending.
      co_await wait(jitter(s_.turnSeconds));
      if (!*reading) break;
      rt::RaiseEvent event;
      event.code = kEventCode;
      // The send time as decimal text; the receiving players compute the delivery latency from it.
      event.content = std::to_string(nowNs());
      event.receivers = rt::Receivers::Others;
      co_await send(event);
      stats_.add([](Interval& i) { ++i.sent; });
    }
    if (!*reading) throw std::runtime_error("the realtime connection ended during a match");
    *reading = false;
    const rt::LeaveRoom leave;
    // The flag is already cleared, so when the close ends the pending read, the reader returns
    // without counting an error.
    co_await send(leave);
    co_await ws->async_close(websocket::close_code::normal, use_awaitable);
  }

  // Events of the other seats, until the match is left (the close ends the read).
  awaitable<void> read(std::shared_ptr<Socket> ws, std::shared_ptr<bool> reading) {
    beast::flat_buffer b;
    for (;;) {
      beast::error_code ec;
      // Puts the failure into ec instead of throwing, so the flag can decide whether it was an
      // expected end.
      co_await ws->async_read(b, net::redirect_error(use_awaitable, ec));
      if (ec) {
        if (*reading) error("realtime read: " + ec.message());
        *reading = false;
        co_return;
      }
      const std::string text = beast::buffers_to_string(b.data());
      // Without this the next message would be appended to the present one.
      b.consume(b.size());
      // Unlike in until, an error report is counted and reading goes on.
      if (text.find("\"type\":\"error\"") != std::string::npos) error(text);
      constexpr std::string_view kContent = "\"content\":\"";
      const auto at = text.find(kContent);
      if (text.find("\"type\":\"event\"") == std::string::npos || at == std::string::npos) {
        continue;
      }
      std::int64_t sentNs = 0;
      const char* begin = text.data() + at + kContent.size();
      // Parses from just after the opening quote and stops at the first character that isn't a
      // digit, normally the closing quote. Content that doesn't start with a number is not counted
      // as delivered.
      if (std::from_chars(begin, text.data() + text.size(), sentNs).ec != std::errc()) continue;
      // A negative difference is raised to 0 first, since it would become a huge unsigned value.
      // 2,500,000 ns gives 2500 microseconds.
      const auto us = static_cast<std::uint32_t>(std::max<std::int64_t>(0, nowNs() - sentNs) / 1000);
      stats_.add([us](Interval& i) {
        ++i.delivered;
        i.eventUs.push_back(us);
      });
    }
  }

  net::io_context& io_;
  const Settings& s_;
  Stats& stats_;
  int id_;
  std::string run_;
  Clock::time_point end_;
  net::ip::tcp::endpoint server_;
  std::mt19937 random_;
};

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  CLI::App app{"soak_client: players logging in, matching and playing against one server"};
  app.add_option("--host", s.host, "a loopback address")->capture_default_str();
  app.add_option("--port", s.port)->required();
  app.add_option("--clients", s.clients)->check(CLI::Range(1, 100'000))->capture_default_str();
  app.add_option("--minutes", s.minutes)->check(CLI::Range(0.1, 24 * 60.0))->capture_default_str();
  app.add_option("--run", s.run, "a run id shared by several soak processes (default: a fresh one)")
      ->check([](const std::string& v) {
        // CLI11 takes an empty string as a pass and anything else as the error message.
        const bool digits = !v.empty() && v.size() <= 12 &&
                            v.find_first_not_of("0123456789") == std::string::npos;
        return digits ? std::string() : std::string("up to 12 digits");
      });
  app.add_option("--first-id", s.firstId, "the number of this process's first player")
      ->check(CLI::Range(0, 10'000'000))
      ->capture_default_str();
  app.add_option("--threads", s.threads)->check(CLI::Range(1, 64))->capture_default_str();
  app.add_option("--ramp-seconds", s.rampSeconds, "players start spread over this time")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
  app.add_option("--match-seconds", s.matchSeconds)->check(CLI::Range(1.0, 3600.0))->capture_default_str();
  app.add_option("--turn-seconds", s.turnSeconds, "between one player's events")
      ->check(CLI::Range(0.05, 600.0))
      ->capture_default_str();
  app.add_option("--pause-seconds", s.pauseSeconds)->check(CLI::Range(0.0, 600.0))->capture_default_str();
  app.add_option("--report-seconds", s.reportSeconds)->check(CLI::Range(1.0, 600.0))->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  if (s.host.rfind("127.", 0) != 0 && s.host != "::1") {
    std::fprintf(stderr, "soak_client: the server must be on a loopback address\n");
    return 2;
  }
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // Raises the soft limit to the hard one, then reads it back, so the test below uses the limit
  // really in force even if raising it failed.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  // One WebSocket a player, and briefly its login connection.
  if (limit.rlim_cur < static_cast<rlim_t>(s.clients) * 2 + 64) {
    std::fprintf(stderr, "soak_client: %d players need %d descriptors, the limit is %llu\n",
                 s.clients, s.clients * 2 + 64, static_cast<unsigned long long>(limit.rlim_cur));
    return 2;
  }

  Stats stats;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(s.minutes * 60));
  // The remainder has at most 10 digits, so a generated id also keeps to the form that --run
  // accepts.
  const std::string run = s.run.empty() ? std::to_string(nowNs() % 1'000'000'007) : s.run;
  std::vector<std::unique_ptr<net::io_context>> ios;
  // The hint of 1 says that a single thread runs each context, which is also what lets players go
  // without locks.
  for (int t = 0; t < s.threads; ++t) ios.push_back(std::make_unique<net::io_context>(1));
  // Held by pointer because the coroutines keep the player's address while the vector grows.
  std::vector<std::unique_ptr<Player>> players;
  for (int c = 0; c < s.clients; ++c) {
    net::io_context& io = *ios[static_cast<std::size_t>(c % s.threads)];
    players.push_back(std::make_unique<Player>(io, s, stats, s.firstId + c, run, end));
    // Spreads the starts evenly: with a 60 second ramp and 10,000 clients, player 5,000 starts
    // after 30 seconds.
    const auto startAfter = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(s.rampSeconds * c / s.clients));
    net::co_spawn(io, players.back()->play(startAfter), net::detached);
  }
  std::printf("%8s %8s %8s %10s %8s %9s %10s %10s %7s\n", "seconds", "playing", "logins",
              "login_p99", "matches", "sent", "delivered", "event_p99", "errors");
  // Changed only by line, which runs on the first player thread and, once all threads are joined,
  // on this one, so it needs no lock.
  Interval total;
  auto line = [&] {
    Interval i = stats.take();
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%8.0f %8d %8ld %8.1fms %8ld %9ld %10ld %8.1fms %7ld\n", secs,
                stats.inMatch.load(), i.logins, p99Ms(i.loginUs), i.matches, i.sent, i.delivered,
                p99Ms(i.eventUs), i.errors);
    std::fflush(stdout);
    total.merge(i);
  };
  // The report is a timer on the first player thread, ending with the run.
  net::co_spawn(
      *ios[0],
      [&]() -> awaitable<void> {
        const auto every = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(s.reportSeconds));
        net::steady_timer timer(*ios[0]);
        // Steps by absolute times, so a late report doesn't delay the ones after it.
        for (auto next = start + every; next < end; next += every) {
          timer.expires_at(next);
          co_await timer.async_wait(use_awaitable);
          line();
        }
      },
      net::detached);
  std::vector<std::thread> threads;
  // Started after all coroutines are spawned, since run returns as soon as a context has no work.
  // For the same reason the joins finish once the players and the report are done.
  for (auto& io : ios) threads.emplace_back([&io] { io->run(); });
  for (auto& t : threads) t.join();
  // Takes what was counted since the last report; without it the total and the exit code would
  // miss those events.
  line();
  std::printf("total: %ld logins (p99 %.1f ms), %ld matches, %ld events sent, %ld delivered "
              "(p99 %.1f ms), %ld errors\n",
              total.logins, p99Ms(total.loginUs), total.matches, total.sent, total.delivered,
              p99Ms(total.eventUs), total.errors);
  return total.errors == 0 ? 0 : 1;
}
