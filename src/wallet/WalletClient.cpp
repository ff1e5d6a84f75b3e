/*
 * Sends wallet operations as HTTP form posts and hands the parsed replies to typed callbacks. An
 * operation chooses an endpoint, builds the request text and names the reader for its reply. Send
 * binds that reader to the caller's callback, and Exchange adds the session ticket and the time
 * limit, posts the form and filters the result. A reply has to pass the owner, transport and JSON
 * checks in that order before the callback runs. A true result from an operation means only that
 * the request was handed on, not that it succeeded.
 */
#include "wallet/WalletClient.h"

#include <cstdio>
#include <utility>

#include "protocol/BackendMessages.h"
#include "wallet/WalletRequests.h"

namespace vn::wallet {

// Only a weak reference is kept, so a pending exchange does not prolong the owner's life. A token
// that was never set counts as expired, and its reply is dropped.
ExchangeOwner::ExchangeOwner(std::weak_ptr<const void> token)
    : alive_([token = std::move(token)] { return !token.expired(); }) {}

ExchangeOwner::ExchangeOwner(std::function<bool()> alive) : alive_(std::move(alive)) {
  // Calling an empty std::function would throw when the reply arrives, so a missing test is
  // replaced by an owner that is never alive.
  if (!alive_) alive_ = [] { return false; };
}

ExchangeOwner ExchangeOwner::Forever() {
  return ExchangeOwner(std::function<bool()>([] { return true; }));
}

WalletClient::WalletClient(net::HttpClient& http, WalletEndpoints endpoints, LogSink log,
                           std::int64_t initCoinsCountFacebook)
    : http_(http),
      endpoints_(std::move(endpoints)),
      log_(std::move(log)),
      initCoinsCountFacebook_(initCoinsCountFacebook) {}

namespace {

// Takes the sink as an argument instead of using the client, so the reply handler can log from its
// own copy after the client is gone.
void LogTo(const WalletClient::LogSink& log, std::string_view line) {
  if (log) {
    log(line);
  } else {
    // A string_view need not end in a zero byte, so the length is passed explicitly, as the int
    // that "%.*s" requires.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
}

}  // namespace

void WalletClient::Log(std::string_view line) const { LogTo(log_, line); }

// Posts one request and arranges for its reply. `read` runs at most once and only for a JSON
// object; each failure ends in a log line or, for a dead owner, in silence.
void WalletClient::Exchange(std::string_view method, const std::string& endpoint,
                            std::string request, ExchangeOwner owner, ReadReply read) {
  // An empty endpoint goes through the HTTP client too: it fails there as a transport
  // error and is handled like any other failed request. The callback holds nothing of this
  // client, so a reply that arrives after the client is gone is still safe to drop.
  net::RequestOptions options;
  options.timeout = timeout_;
  // The ticket is fetched for each request, so a new sign-in takes effect without rebuilding the
  // client. With no source or an empty ticket the request still goes out, just without the header.
  if (ticketSource_) {
    if (std::string ticket = ticketSource_(); !ticket.empty()) {
      options.headers.emplace_back(protocol::backend::kSessionTicketHeader, std::move(ticket));
    }
  }
  http_.PostForm(
      endpoint, {{"Request", std::move(request)}},
      [log = log_, name = std::string(method), owner = std::move(owner),
       read = std::move(read)](net::HttpResult result) {
        // This comes before the error checks, so a failed request whose screen has closed is not
        // logged either.
        if (!owner.alive()) return;  // abandoned with its screen
        if (!result.Ok()) {
          LogTo(log, "wallet " + name + " failed: " + result.ErrorText());
          return;
        }
        auto reply = net::ParseJsonObject(result.body);
        if (!reply) {
          LogTo(log, "wallet " + name + ": the reply is not a JSON object");
          return;
        }
        // `read` is empty when the caller gave no callback. The reply has been parsed all the
        // same, so a malformed one is still logged.
        if (read) read(*reply);
      },
      std::move(options));
}

// Joins an operation's reader to its callback; the shared Reply type makes the compiler reject a
// mismatched pair. It returns true in every case, so operations can return its result directly.
template <class Reply>
bool WalletClient::Send(std::string_view method, const std::string& endpoint, std::string request,
                        ExchangeOwner owner, Done<Reply> done, Reply (*reader)(const net::Json&)) {
  ReadReply read;
  // An empty `done` must not be wrapped: the wrapper itself would count as callable and throw when
  // it called the empty function inside.
  if (done) {
    read = [done = std::move(done), reader](const net::Json& reply) { done(reader(reply)); };
  }
  Exchange(method, endpoint, std::move(request), std::move(owner), std::move(read));
  return true;
}

bool WalletClient::SaveUserToDatabase(std::string_view playerId, std::string_view displayName,
                                      std::string_view socialFlag, std::string_view socialUserId,
                                      ExchangeOwner owner, Done<WalletReply> done) {
  // The starting coins travel as decimal text, "15000" with the default count.
  return Send(kCreateNewUser, endpoints_.baseUrl,
              CreateNewUserRequest(playerId, displayName, std::to_string(initCoinsCountFacebook_),
                                   socialFlag, socialUserId),
              std::move(owner), std::move(done), &ReadWalletReply);
}

bool WalletClient::GetWalletBalance(std::string_view playerId, ExchangeOwner owner,
                                    Done<BalanceReply> done) {
  return Send(kGetBalance, endpoints_.baseUrl, GetBalanceRequest(playerId), std::move(owner),
              std::move(done), &ReadBalanceReply);
}

bool WalletClient::getPaymentUrl(std::string_view playerId, std::string_view amount,
                                 ExchangeOwner owner, Done<PaymentUrlReply> done) {
  // Shares its method name with the match form in UpdateBalance and differs in request body and
  // reader, so a log line that names this method does not tell which of the two failed.
  return Send(kUpdateBalance, endpoints_.baseUrl, UpdateBalanceTopUpRequest(playerId, amount),
              std::move(owner), std::move(done), &ReadPaymentUrlReply);
}

bool WalletClient::DeductBalance(std::string_view playerId, std::string_view stake,
                                 ExchangeOwner owner, Done<WalletReply> done) {
  return Send(kDeductWallet, endpoints_.baseUrl, DeductWalletRequest(playerId, stake),
              std::move(owner), std::move(done), &ReadWalletReply);
}

bool WalletClient::UpdateBalance(std::string_view playerId, std::string_view newCoinTotal,
                                 ExchangeOwner owner, Done<WalletReply> done) {
  // Expects the total after the prize, whereas DeductBalance above sends only the stake. Passing
  // the prize alone would report it as the player's whole coin count.
  return Send(kUpdateBalance, endpoints_.baseUrl, UpdateBalanceMatchRequest(playerId, newCoinTotal),
              std::move(owner), std::move(done), &ReadWalletReply);
}

bool WalletClient::getPrizeListData(ExchangeOwner owner, Done<WinnerPercentageReply> done) {
  return Send(kWinnerPercentage, endpoints_.baseUrl, WinnerPercentageRequest(), std::move(owner),
              std::move(done), &ReadWinnerPercentageReply);
}

bool WalletClient::SendWithdrawalRequest(std::string_view playerId, std::string_view typedAmount,
                                         ExchangeOwner owner, Done<WalletReply> done) {
  return Send(kWithdrawalRequest, endpoints_.baseUrl,
              WithdrawalRequestRequest(playerId, typedAmount), std::move(owner), std::move(done),
              &ReadWalletReply);
}

bool WalletClient::GetBettingList(ExchangeOwner owner, Done<BettingListReply> done) {
  return Send(kBettingList, endpoints_.baseUrlNew, BettingListRequest(), std::move(owner),
              std::move(done), &ReadBettingListReply);
}

bool WalletClient::GetTournamentList(std::string_view playerId, ExchangeOwner owner,
                                     Done<TournamentDetailsReply> done) {
  return Send(kTournamentDetails, endpoints_.baseUrl, TournamentDetailsRequest(playerId),
              std::move(owner), std::move(done), &ReadTournamentDetailsReply);
}

bool WalletClient::GetRounds(std::string_view tournamentId, ExchangeOwner owner,
                             Done<TournamentRoundsReply> done) {
  auto request = TournamentRoundDetailsRequest(tournamentId);
  // The builder gives no request for an unusable id. Stopping here means nothing is posted, and
  // the caller learns of it from the false result because `done` never runs.
  if (!request) {
    Log("wallet TournamentRoundDetails refused: the tournament id is not a whole number");
    return false;
  }
  return Send(kTournamentRoundDetails, endpoints_.baseUrl, std::move(*request), std::move(owner),
              std::move(done), &ReadTournamentRoundsReply);
}

bool WalletClient::JoinTournament(std::string_view tournamentId, std::string_view playerId,
                                  ExchangeOwner owner, Done<WalletReply> done) {
  auto request = TournamentjoinplayerRequest(tournamentId, playerId);
  // Same refusal as in GetRounds: a log line, false, and no callback.
  if (!request) {
    Log("wallet Tournamentjoinplayer refused: the tournament id is not a whole number");
    return false;
  }
  return Send(kTournamentjoinplayer, endpoints_.baseUrl, std::move(*request), std::move(owner),
              std::move(done), &ReadWalletReply);
}

bool WalletClient::TouramentRoomCreate(std::string_view tournamentId, std::string_view playerId,
                                       std::string_view roundNo, ExchangeOwner owner,
                                       Done<RoomCreateReply> done) {
  // Unlike the two operations above, this one has no refusal branch, so it hands a request on for
  // any arguments.
  return Send(kTouramentRoomCreate, endpoints_.baseUrl,
              TouramentRoomCreateRequest(tournamentId, playerId, roundNo), std::move(owner),
              std::move(done), &ReadRoomCreateReply);
}

}  // namespace vn::wallet
