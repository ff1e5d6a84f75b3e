/*
 * Runs wallet requests against the store and turns their outcomes into JSON replies or HTML pages.
 * A wallet POST is queued on the storage pool by offload and then passes through handleForm,
 * handle and, where the store is needed, serve, which wraps wallet::handle in one transaction. The
 * payment page shares the queue but has its own path. Match settlement, stakes and the operator
 * commands use the store on the caller's thread. In these transactions the callback fills a local
 * variable, its Commit value decides whether changes stay, and the variable is read after the run.
 */
#include "services/wallet/WalletService.h"

#include <atomic>
#include <boost/asio/post.hpp>
#include <optional>
#include <set>
#include <utility>

#include "protocol/BackendMessages.h"
#include "services/common/JsonApi.h"
#include "services/common/Log.h"
#include "services/wallet/WalletLimits.h"

namespace vn::server::wallet {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kRequestIdBytes = 8;

Json unavailable() {
  return refusal(WalletStatus::kUnavailable, "The wallet is not available right now.");
}

// The player a request speaks for, if it names one.
std::optional<std::string> playerOf(const WalletRequest& request) {
  return std::visit(
      [](const auto& r) -> std::optional<std::string> {
        // Tests for a playerId field at compile time, so a new request type that has one falls
        // under the ticket check in handleForm with no change here. WinnerPercentage, BettingList
        // and TournamentRoundDetails have none.
        if constexpr (requires { r.playerId; }) {
          return r.playerId;
        } else {
          return std::nullopt;
        }
      },
      request);
}

}  // namespace

WalletService::WalletService(std::shared_ptr<WalletStore> store, std::shared_ptr<const Clock> clock,
                             WalletConfig config)
    : store_(std::move(store)), clock_(std::move(clock)), config_(std::move(config)) {}

Json WalletService::handleForm(std::string_view formBody, std::string_view ticket,
                               Endpoint endpoint) {
  auto text = requestFieldOf(formBody);
  if (!text) return refusal(WalletStatus::kMalformed, text.error().message);
  auto request = parseWalletRequest(text.value());
  if (!request) return refusal(WalletStatus::kMalformed, request.error().message);
  // The betting list has an address of its own; nothing else is answered there.
  if (endpoint == Endpoint::kBettingList && !std::holds_alternative<BettingList>(request.value())) {
    return refusal(WalletStatus::kMalformed, "only BettingList is answered here");
  }
  // Player ids are public (room lists, invitations): a request speaks for a player only
  // with that player's live session ticket.
  if (auto player = playerOf(request.value())) {
    if (ticket.empty() || ticket.size() > limits::kMaxTicketBytes) {
      return refusal(WalletStatus::kNotLoggedIn, "Please log in first.");
    }
    // owner stays empty when no sessionOwner is configured, and then requests that name a player
    // are refused.
    std::optional<std::string> owner;
    if (config_.sessionOwner) owner = config_.sessionOwner(ticket);
    if (!owner || *owner != *player) {
      serverLog().warn("wallet request for {} refused: no session of that player", *player);
      return refusal(WalletStatus::kNotLoggedIn, "Your session has ended. Please log in again.");
    }
  }
  return handle(request.value());
}

Json WalletService::handle(const WalletRequest& request) {
  return std::visit(
      [&](const auto& r) -> Json {
        using T = std::decay_t<decltype(r)>;
        // These two are answered from the configuration alone, without a transaction, so they
        // still work while the store is failing.
        if constexpr (std::is_same_v<T, WinnerPercentage> || std::is_same_v<T, BettingList>) {
          return replyOf(r, config_);
        } else {
          return serve(r);
        }
      },
      request);
}

// Serves one request type in one transaction. The handler's result type can differ by request, so
// it is deduced from the call, and overloading picks the matching replyOf. The clock is read once,
// so the handler and the store work with the same time.
template <class Request>
Json WalletService::serve(const Request& request) {
  const HandlerContext ctx{config_, clock_->nowSeconds()};
  using Handled = decltype(wallet::handle(request, std::declval<WalletTransaction&>(), ctx));
  std::optional<Handled> result;
  auto error = store_->run(accessOf(request), ctx.now, randomHex(kRequestIdBytes),
                           [&](WalletTransaction& tx) {
                             result = wallet::handle(request, tx, ctx);
                             // A refused request changes nothing: it is rolled back.
                             return result->outcome == Outcome::kDone ? Commit::kYes : Commit::kNo;
                           });
  // A refusal is not an error: its transaction was rolled back, but result still holds the outcome
  // for replyOf to report. Only a store failure or an absent result ends here.
  if (error || !result) {
    serverLog().error("wallet request failed: {}", error ? error->message : "no result");
    return unavailable();
  }
  return replyOf(request, *result);
}

// Returns nothing, so a match that could not be settled shows only in the log. Any outcome but
// kDone is rolled back as a whole, so no player keeps a prize when another player's prize stops
// the settlement.
void WalletService::settleMatch(const RefereedMatch& match) {
  const HandlerContext ctx{config_, clock_->nowSeconds()};
  std::optional<Decision> result;
  auto error = store_->run(Access::kWrite, ctx.now, randomHex(kRequestIdBytes),
                           [&](WalletTransaction& tx) {
                             result = settle(match, tx, ctx);
                             return result->outcome == Outcome::kDone ? Commit::kYes : Commit::kNo;
                           });
  if (error || !result || result->outcome != Outcome::kDone) {
    serverLog().error("wallet: match {} of room {} not settled: {}", match.match, match.room,
                      error ? error->message : "a prize would pass the balance limit");
  }
}

std::vector<std::string> WalletService::chargeMatch(const StartedMatch& match) {
  const HandlerContext ctx{config_, clock_->nowSeconds()};
  std::optional<ChargeResult> result;
  auto error = store_->run(Access::kWrite, ctx.now, randomHex(kRequestIdBytes),
                           [&](WalletTransaction& tx) {
                             result = charge(match, tx, ctx);
                             return result->outcome == Outcome::kDone ? Commit::kYes : Commit::kNo;
                           });
  if (error || !result) {
    serverLog().error("wallet: stakes of match {} of room {} not taken: {}", match.match,
                      match.room, error ? error->message : "no result");
    return {};
  }
  // When charge refuses, the rollback has undone the stakes, yet the names in unpaid survive
  // because result lives outside the transaction.
  return std::move(result->unpaid);
}

std::string WalletService::paymentPage(std::string_view paymentId, PageAction action,
                                       int* httpStatus) {
  // The id comes from the address, so its form is checked before it reaches the store; a malformed
  // one gets the kNoSuchPayment page without a transaction.
  if (!isPaymentId(paymentId)) {
    return paymentPageHtml({Outcome::kNoSuchPayment}, false, httpStatus);
  }
  const std::string id(paymentId);
  const bool confirm = action == PageAction::kConfirm;
  std::optional<PaymentPageResult> result;
  // Showing asks for read access and never commits; confirming asks for write access and commits
  // only on kDone, so a refused confirmation leaves the payment as it was.
  auto error = store_->run(confirm ? Access::kWrite : Access::kRead, clock_->nowSeconds(),
                           randomHex(kRequestIdBytes), [&](WalletTransaction& tx) {
                             result = confirm ? confirmPayment(id, tx) : showPayment(id, tx);
                             return confirm && result->outcome == Outcome::kDone ? Commit::kYes
                                                                                 : Commit::kNo;
                           });
  if (error || !result) {
    serverLog().error("wallet payment page failed: {}", error ? error->message : "no result");
    return paymentPageHtml({Outcome::kUnavailable, 0}, confirm, httpStatus);
  }
  return paymentPageHtml(*result, confirm, httpStatus);
}

Result<std::int64_t> WalletService::createTournament(const NewTournament& t) {
  if (auto invalid = checkTournament(t)) return *invalid;
  // Dereferenced without a test, so this relies on checkTournament running first and refusing
  // dates and times that startInstant cannot read.
  const std::int64_t startsAt = *startInstant(t.startDate, t.startTime);
  std::int64_t id = 0;
  auto error = store_->run(Access::kWrite, clock_->nowSeconds(), randomHex(kRequestIdBytes),
                           [&](WalletTransaction& tx) {
                             id = tx.addTournament(t, startsAt);
                             return Commit::kYes;
                           });
  if (error) return Error{"cannot create the tournament: " + error->message};
  return id;
}

Result<int> WalletService::createRound(std::int64_t tournamentId,
                                       const std::vector<std::string>& players) {
  if (players.empty()) return Error{"a round needs players"};
  const std::int64_t now = clock_->nowSeconds();
  // Starts as an error so that a run which ends without setting it is not taken for a round.
  Result<int> outcome = Error{"no round"};
  auto error =
      store_->run(Access::kWrite, now, randomHex(kRequestIdBytes), [&](WalletTransaction& tx) {
        auto t = tx.tournament(tournamentId);
        if (!t) {
          outcome = Error{"no tournament " + std::to_string(tournamentId)};
          return Commit::kNo;
        }
        // Comes before tx.rounds below, so a first round made here is counted and the new one
        // follows it. It belongs to the same transaction, so a refusal further down takes it back
        // too.
        ensureFirstRound(*t, tx, now);
        std::set<std::string> seen;
        for (const std::string& p : players) {
          if (!seen.insert(p).second) {
            outcome = Error{"player " + p + " is listed twice"};
            return Commit::kNo;
          }
          if (!tx.hasJoined(tournamentId, p)) {
            outcome = Error{"player " + p + " has not joined the tournament"};
            return Commit::kNo;
          }
        }
        std::vector<int> rounds = tx.rounds(tournamentId);
        // With rounds 1 and 2 stored the new one is 3; with none it is 1. Taking back() as the
        // highest relies on tx.rounds listing them in ascending order.
        const int round = (rounds.empty() ? 0 : rounds.back()) + 1;
        pairRound(tournamentId, round, players, tx);
        outcome = round;
        return Commit::kYes;
      });
  // A store error wins over outcome, which may already hold a round number if the failure comes
  // after the callback.
  if (error) return Error{"cannot create the round: " + error->message};
  return outcome;
}

std::vector<TournamentInfo> WalletService::tournaments() {
  std::vector<TournamentInfo> list;
  auto error = store_->run(Access::kRead, clock_->nowSeconds(), {}, [&](WalletTransaction& tx) {
    for (const StoredTournament& t : tx.tournaments(limits::kMaxListedTournaments)) {
      std::vector<int> rounds = tx.rounds(t.id);
      list.push_back({t.id, t.settings, tx.joinedCount(t.id), rounds.empty() ? 0 : rounds.back()});
    }
    return Commit::kNo;
  });
  if (error) serverLog().error("cannot list tournaments: {}", error->message);
  return list;
}

std::vector<WithdrawalInfo> WalletService::withdrawals() {
  std::vector<WithdrawalInfo> list;
  auto error = store_->run(Access::kRead, clock_->nowSeconds(), {}, [&](WalletTransaction& tx) {
    list = tx.withdrawals();
    return Commit::kNo;
  });
  if (error) serverLog().error("cannot list withdrawals: {}", error->message);
  return list;
}

namespace {

// Runs `work` on the storage threads and answers through `done`; "unavailable" at once
// when too much is already queued.
void offload(boost::asio::thread_pool& storage, const std::shared_ptr<std::atomic<int>>& queued,
             HttpReply done, std::function<HttpResponse()> work,
             std::function<HttpResponse()> busy) {
  // The counter goes up before the test and so includes this request, which keeps two threads
  // arriving together from both taking the last place. It covers jobs running as well as waiting:
  // with a limit of 2, a third request would be answered busy.
  if (++*queued > limits::kMaxQueuedRequests) {
    --*queued;
    serverLog().warn("wallet storage queue full; answering unavailable");
    done(busy());
    return;
  }
  boost::asio::post(storage, [queued, done = std::move(done), work = std::move(work)] {
    HttpResponse response = work();
    --*queued;
    done(std::move(response));
  });
}

}  // namespace

void installWalletService(Router& router, std::shared_ptr<WalletService> service,
                          boost::asio::thread_pool& storage) {
  // One counter serves the wallet and payment routes together, so a burst on one can make the
  // other answer unavailable. It is shared so that queued jobs keep it alive after this function
  // returns.
  auto queued = std::make_shared<std::atomic<int>>(0);
  // The request and its views stay valid until `done` has run: the connection keeps them.
  auto answer = [service, queued, &storage](const IncomingRequest& req, HttpReply done,
                                            Endpoint endpoint) {
    auto reply = [req](const Json& body) {
      // Refusals are answers of the wallet protocol, so they travel with HTTP 200; only a
      // body that is not a wallet form at all gets 400.
      auto status = body.value("status", 0) == static_cast<int>(WalletStatus::kMalformed)
                        ? http::status::bad_request
                        : http::status::ok;
      return jsonResponse(req.http, status, body.dump());
    };
    offload(
        storage, queued, std::move(done),
        [service, req, endpoint, reply] {
          const std::string_view ticket =
              headerValue(req.http, protocol::backend::kSessionTicketHeader);
          return reply(service->handleForm(req.http.body(), ticket, endpoint));
        },
        [reply] { return reply(unavailable()); });
  };
  auto exact = [answer](std::string path, Endpoint endpoint) {
    return [answer, path = std::move(path), endpoint](const IncomingRequest& req, HttpReply done) {
      // Compares the whole path, so a longer one such as /wallet/other gets 404 here instead of
      // being read as a wallet form.
      if (req.path != path) {
        done(errorResponse(req.http, http::status::not_found, "not_found",
                           "Nothing is served at this address."));
        return;
      }
      answer(req, std::move(done), endpoint);
    };
  };
  router.registerHttpAsync(http::verb::post, "/wallet", exact("/wallet", Endpoint::kWallet));
  router.registerHttpAsync(http::verb::post, "/wallet/betting",
                           exact("/wallet/betting", Endpoint::kBettingList));
  auto pay = [service, queued, &storage](const IncomingRequest& req, HttpReply done,
                                         PageAction action) {
    auto page = [req](int status, std::string html) {
      HttpResponse response{static_cast<http::status>(status), req.http.version()};
      response.set(http::field::content_type, "text/html; charset=utf-8");
      response.keep_alive(req.http.keep_alive());
      response.body() = std::move(html);
      response.prepare_payload();
      return response;
    };
    offload(
        storage, queued, std::move(done),
        [service, req, action, page] {
          constexpr std::string_view kPrefix = "/wallet/pay/";
          int status = 200;
          // The prefix has 12 characters, so /wallet/pay/ab12 gives ab12. The route must hand over
          // only paths that begin with it, since substr throws when the start lies past the end.
          std::string html = service->paymentPage(req.path.substr(kPrefix.size()), action, &status);
          return page(status, std::move(html));
        },
        [page] { return page(503, "<!doctype html><title>Not available</title>"); });
  };
  router.registerHttpAsync(http::verb::get, "/wallet/pay/",
                           [pay](const IncomingRequest& req, HttpReply done) {
                             pay(req, std::move(done), PageAction::kShow);
                           });
  // Only POST confirms; GET passes kShow, so opening or reloading the page by its address credits
  // nothing.
  router.registerHttpAsync(http::verb::post, "/wallet/pay/",
                           [pay](const IncomingRequest& req, HttpReply done) {
                             pay(req, std::move(done), PageAction::kConfirm);
                           });
}

}  // namespace vn::server::wallet
