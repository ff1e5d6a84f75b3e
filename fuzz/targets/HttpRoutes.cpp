// Raw bytes as one connection's HTTP stream: parsed with the server's limits, each whole
// request routed to the account and social services on a real SQLite file, as the server
// answers them (inline here, on storage threads there).
#include <unistd.h>

#include <boost/beast/http.hpp>
#include <filesystem>
#include <memory>

#include "fuzz/FuzzTargets.h"
#include "services/app/Schema.h"
#include "services/backend/BackendService.h"
#include "services/backend/SocialService.h"
#include "services/backend/SqliteBackendStore.h"
#include "services/backend/SqliteSocialStore.h"
#include "services/common/Limits.h"
#include "services/common/Router.h"

namespace vn::fuzz {

namespace {

namespace http = boost::beast::http;

struct Services {
  Services() {
    dir = std::filesystem::temp_directory_path() / ("vn-fuzz-http-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto db = server::SqliteDatabase::open(dir / "fuzz.sqlite", server::serverMigrations(), 1);
    check(db.ok(), "the fuzz database opens");
    database = std::move(db.value());
    auto clock = std::make_shared<server::SystemClock>();
    auto social = std::make_shared<server::social::SocialService>(
        std::make_shared<server::social::SqliteSocialStore>(database), clock);
    server::social::SocialService::install(router, social);
    server::backend::BackendOptions options;
    options.loginsPerAddress.maxAttempts = 0;  // every input may reach the handlers
    server::ServerSecret secret{};
    server::backend::BackendService::install(
        router, std::make_shared<server::backend::BackendService>(
                    std::make_shared<server::backend::SqliteBackendStore>(database), social,
                    secret, clock, options));
  }
  ~Services() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
  std::shared_ptr<server::SqliteDatabase> database;
  server::Router router;
};

Services& services() {
  static Services s;
  return s;
}

}  // namespace

int httpRoutes(const std::uint8_t* data, std::size_t size) {
  Services& s = services();
  boost::asio::const_buffer rest(data, size);
  // Requests follow one another as on a keep-alive connection, until the bytes end or one
  // cannot be framed.
  for (int requests = 0; requests < 8 && rest.size() > 0; ++requests) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(server::limits::kHttpHeaderMax));
    parser.body_limit(server::limits::kHttpBodyMax);
    parser.eager(true);
    boost::beast::error_code ec;
    while (rest.size() > 0 && !parser.is_done()) {
      const std::size_t used = parser.put(rest, ec);
      rest += used;
      if (ec == http::error::need_more) {
        ec = {};
        if (used == 0) break;
        continue;
      }
      if (ec) return 0;
    }
    if (!parser.is_done()) {
      parser.put_eof(ec);
      if (ec || !parser.is_done()) return 0;
    }
    const server::HttpRequest& request = parser.get();
    const auto target = request.target();
    auto [path, query] = server::splitTarget(std::string_view(target.data(), target.size()));
    const auto response = s.router.handle(server::IncomingRequest{request, path, query, "fuzz"});
    check(response.result_int() >= 200 && response.result_int() < 600, "an answer has a status");
  }
  return 0;
}

}  // namespace vn::fuzz
