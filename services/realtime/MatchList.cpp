/*
 * Answers a signed-in player's request for their matches as JSON. Path, ticket presence and limit
 * are checked in the handler itself; the ticket's owner and the matches are looked up in work
 * given to the storage queue, so a malformed request is refused without reaching the store.
 */
#include "services/realtime/MatchList.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "services/common/JsonApi.h"

namespace vn::server::realtime {

namespace {

using Json = nlohmann::json;

// Longer than any ticket the backend hands out: nothing longer is looked up.
constexpr std::size_t kTicketCharsMax = 512;

// Text that is not valid UTF-8 is replaced rather than making dump() throw.
HttpResponse reply(const IncomingRequest& req, http::status status, const Json& body) {
  return jsonResponse(req.http, status, body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

HttpResponse refusal(const IncomingRequest& req, http::status status, std::string_view why) {
  return reply(req, status, Json{{"error", why}});
}

// The number of matches asked for: absent gives the default; anything else must be a whole
// number within the bound.
std::optional<int> limitOf(std::string_view query) {
  const std::optional<std::string> given = queryParam(query, "limit");
  if (!given) return kMyMatchesDefault;
  int n = 0;
  const char* end = given->data() + given->size();
  const auto [rest, error] = std::from_chars(given->data(), end, n);
  // The parse must reach the end, so 5x is refused; an empty value, 0 and a number too large for
  // int are refused too. Nothing means a refusal here, distinct from the default for an absent
  // limit.
  if (error != std::errc() || rest != end || n < 1 || n > kMyMatchesMax) return std::nullopt;
  return n;
}

Json summaryJson(const MatchSummary& m) {
  // Seats arrive as JSON text. Parsing without exceptions turns bad text into a discarded value,
  // which is not an array, so that match still appears with an empty seat list.
  Json seats = Json::parse(m.seats, nullptr, false);
  if (!seats.is_array()) seats = Json::array();
  return Json{{"match", m.match}, {"room", m.room},           {"mode", m.mode},
              {"stake", m.stake}, {"currency", m.currency},   {"endedAt", m.endedAt},
              {"place", m.place}, {"seats", std::move(seats)}};
}

}  // namespace

void installMatchList(Router& router, std::shared_ptr<MatchStore> store, SessionOwner owner,
                      std::shared_ptr<WorkQueue> storage) {
  router.registerHttpAsync(
      http::verb::get, std::string(kMyMatchesPath),
      [store, owner, storage](const IncomingRequest& req, HttpReply done) {
        if (req.path != kMyMatchesPath) {
          return done(refusal(req, http::status::not_found, "Nothing is served at this address."));
        }
        const std::string_view ticket = headerValue(req.http, kSessionTicketHeader);
        if (ticket.empty() || ticket.size() > kTicketCharsMax) {
          return done(refusal(req, http::status::unauthorized, "Sign in to see your matches."));
        }
        const std::optional<int> limit = limitOf(req.query);
        if (!limit) {
          return done(refusal(req, http::status::bad_request,
                              "limit must be a whole number from 1 to 50."));
        }
        storage->submit(req, std::move(done), [store, owner, n = *limit](const IncomingRequest& r) {
          // The ticket is read again from r because the earlier string_view does not own its text
          // and must not be carried into queued work.
          const std::optional<std::string> player =
              owner(headerValue(r.http, kSessionTicketHeader));
          if (!player) {
            return refusal(r, http::status::unauthorized, "Sign in to see your matches.");
          }
          Json matches = Json::array();
          for (const MatchSummary& m : store->matchesOf(*player, n)) {
            matches.push_back(summaryJson(m));
          }
          return reply(r, http::status::ok, Json{{"matches", std::move(matches)}});
        });
      });
}

}  // namespace vn::server::realtime
