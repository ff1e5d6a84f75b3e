// backend_load: N clients, each on its own keep-alive connection, against one server on
// this machine. Phase 1 logs in new guests; phase 2 mixes user-data reads and writes
// (half each) on the clients' own accounts. Prints requests per second and latency
// percentiles of each phase.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "services/app/EmbeddedServer.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Drives an embedded HTTP server from blocking client threads and times each request. main starts
// the server, then hands each selected phase to runPhase, which gives every thread its own Client
// and result slot, joins them all and passes the slots to report. A Client sends one request at a
// time on the connection its constructor opened, so the load adapts to the server: a slow answer
// delays that client's next request. Accounts for the user data phase are made between the phases,
// outside the measured time.
class Client {
 public:
  explicit Client(std::uint16_t port) : stream_(io_) {
    stream_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    host_ = "127.0.0.1:" + std::to_string(port);
  }

  // One request; false on any failure or non-200 answer.
  bool post(const std::string& target, const std::string& body, const std::string& ticket,
            std::string* answer = nullptr, http::verb method = http::verb::post) {
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, host_);
    req.set(http::field::content_type, "application/json");
    // Without a ticket the header is left out altogether, as for the health and login requests.
    if (!ticket.empty()) req.set("X-Session-Ticket", ticket);
    req.keep_alive(true);
    req.body() = body;
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    req.prepare_payload();
    beast::error_code ec;
    http::write(stream_, req, ec);
    if (ec) return false;
    http::response<http::string_body> res;
    // The buffer is a member because a read may take in bytes beyond this answer; the next read on
    // the connection must start with them.
    http::read(stream_, buffer_, res, ec);
    // The whole answer has been read by now, even when its status is not 200, so the next request
    // does not meet leftovers of this one.
    if (ec || res.result() != http::status::ok) return false;
    if (answer) *answer = std::move(res.body());
    return true;
  }

 private:
  // Declared before the stream, which is constructed from it and must be destroyed first.
  net::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::string host_;
};

// What one client gathers in a phase. Only successful requests leave a latency; the others are
// just counted.
struct PhaseResult {
  std::vector<double> latenciesMs;
  long failures = 0;
};

void report(const char* name, std::vector<PhaseResult>& perClient, double seconds) {
  std::vector<double> all;
  long failures = 0;
  for (auto& r : perClient) {
    all.insert(all.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    failures += r.failures;
  }
  // The percentiles and the maximum are read by position, so the order matters from here on.
  std::sort(all.begin(), all.end());
  // Takes the sample at index p * size, rounded down: with 50 samples p99 gives 49.5, so index 49,
  // the largest. The clamp keeps the index in range for p = 1, and an empty phase reports 0.
  auto pct = [&](double p) {
    return all.empty() ? 0.0
                       : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
  };
  // The request count and the rate cover successful requests only.
  std::printf(
      "%-22s %9zu requests %9.0f req/s  p50 %6.3f ms  p99 %6.3f ms  max %7.3f ms  failures %ld\n",
      name, all.size(), all.size() / seconds, pct(0.50), pct(0.99), all.empty() ? 0.0 : all.back(),
      failures);
}

template <class Body>
void runPhase(const char* name, int clients, double seconds, Body body) {
  // Sized before any thread starts and not resized later, so each thread can fill its own element
  // without a lock.
  std::vector<PhaseResult> results(static_cast<std::size_t>(clients));
  std::vector<std::thread> threads;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  const auto start = Clock::now();
  for (int c = 0; c < clients; ++c) {
    // The client number is copied because the loop goes on changing it; the rest may be captured
    // by reference since the threads are joined before this function returns.
    threads.emplace_back([&, c] { body(c, end, results[static_cast<std::size_t>(c)]); });
  }
  for (auto& t : threads) t.join();
  // Taken after the join: a request begun just before the end still runs to completion, so the
  // rate is divided by the real time and not by the requested one.
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  report(name, results, elapsed);
}

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"backend_load: backend requests per second over keep-alive HTTP"};
  int clients = 16;
  int serverThreads = 4;
  double seconds = 5;
  std::string dataDir;
  std::string durability = "normal";
  std::string only;
  app.add_option("--only", only, "run one phase")
      ->check(CLI::IsMember({"health", "logins", "userdata"}));
  app.add_option("--clients", clients)->capture_default_str();
  app.add_option("--server-threads", serverThreads)->capture_default_str();
  app.add_option("--seconds", seconds, "length of each phase")->capture_default_str();
  app.add_option("--data-dir", dataDir, "default: a fresh temporary directory");
  app.add_option("--durability", durability)
      ->check(CLI::IsMember({"normal", "full"}))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  std::filesystem::path dir = dataDir;
  if (dir.empty()) {
    dir =
        std::filesystem::temp_directory_path() / ("vn-backend-load-" + std::to_string(::getpid()));
    // A process id can come round again, so a directory left by an earlier process may bear this
    // name; the run has to start empty.
    std::filesystem::remove_all(dir);
  }
  // The parser admits only "normal" and "full", so whatever is not "full" means Normal here.
  vn::server::EmbeddedServer server({.dataDir = dir,
                                     .threads = serverThreads,
                                     .clock = nullptr,
                                     .durability = durability == "full"
                                                       ? vn::server::Durability::Full
                                                       : vn::server::Durability::Normal,
                                     .loginAttemptsPerAddressPerMinute = 0,
                                     // every client of the load comes from loopback
                                     .connectionsPerAddress = 0});
  if (auto error = server.start()) {
    std::fprintf(stderr, "backend_load: %s\n", error->message.c_str());
    return 1;
  }
  std::printf("server: %d threads, durability %s; %d clients, %.1f s per phase\n", serverThreads,
              durability.c_str(), clients, seconds);

  // What the HTTP layer alone costs, for comparison.
  auto wanted = [&](const char* phase) { return only.empty() || only == phase; };
  if (wanted("health"))
    runPhase("GET /health", clients, seconds, [&](int, Clock::time_point end, PhaseResult& out) {
      Client client(server.port());
      while (Clock::now() < end) {
        const auto t = Clock::now();
        if (client.post("/health", {}, {}, nullptr, http::verb::get)) {
          out.latenciesMs.push_back(msSince(t));
        } else {
          ++out.failures;
        }
      }
    });

  // Shared by all clients, so no two logins of the phase send the same customId.
  std::atomic<long> guestCounter{0};
  if (wanted("logins"))
    runPhase("guest logins", clients, seconds, [&](int, Clock::time_point end, PhaseResult& out) {
      Client client(server.port());
      while (Clock::now() < end) {
        // The body is made before the clock is read, which keeps JSON building out of the latency.
        const std::string body = nlohmann::json{
            {"titleId", "A1B2C"},
            {"customId", "load-" + std::to_string(guestCounter++)},
            {"createAccount", true}}.dump();
        const auto t = Clock::now();
        if (client.post("/backend/LoginWithCustomId", body, {})) {
          out.latenciesMs.push_back(msSince(t));
        } else {
          ++out.failures;
        }
      }
    });

  // One account per client, with a profile of the usual size.
  std::vector<std::string> tickets(static_cast<std::size_t>(clients));
  // Runs whichever phase was chosen, one client after another. Each ticket is stored at its
  // client's number, where the user data phase looks it up.
  for (int c = 0; c < clients; ++c) {
    Client client(server.port());
    std::string answer;
    client.post("/backend/LoginWithCustomId",
                nlohmann::json{{"titleId", "A1B2C"},
                               {"customId", "profile-" + std::to_string(c)},
                               {"createAccount", true}}
                    .dump(),
                {}, &answer);
    tickets[static_cast<std::size_t>(c)] = nlohmann::json::parse(answer)["sessionTicket"];
    client.post(
        "/backend/UpdateUserData",
        R"({"data":{"TotalEarnings":"0","Chats":"","Emoji":"","Coins":"5000","AvatarIndex":"0",)"
        R"("GamesPlayed":"0","TwoPlayerWins":"0","FourPlayerWins":"0","TitleFirstLogin":"1",)"
        R"("FortuneWheelLastFreeTime":"638700000000000000"}})",
        tickets[static_cast<std::size_t>(c)]);
  }

  // Shared by the writers, so each write carries a different value.
  std::atomic<long> coins{0};
  if (wanted("userdata"))
    runPhase("user data read+write", clients, seconds,
             [&](int c, Clock::time_point end, PhaseResult& out) {
               Client client(server.port());
               const std::string& ticket = tickets[static_cast<std::size_t>(c)];
               for (long i = 0; Clock::now() < end; ++i) {
                 // Even rounds read and odd ones write, starting with a read; a client's two kinds
                 // therefore differ by at most one request.
                 const bool write = i % 2 == 1;
                 const std::string body =
                     write ? nlohmann::json{{"data", {{"Coins", std::to_string(coins++)}}}}.dump()
                           : std::string("{}");
                 const auto t = Clock::now();
                 if (client.post(write ? "/backend/UpdateUserData" : "/backend/GetUserData", body,
                                 ticket)) {
                   out.latenciesMs.push_back(msSince(t));
                 } else {
                   ++out.failures;
                 }
               }
             });

  // The server has to stop before its data directory is removed.
  server.stop();
  // A directory named with --data-dir is kept; only the temporary one goes.
  if (dataDir.empty()) std::filesystem::remove_all(dir);
  return 0;
}
