#pragma once
// The game's side of the wallet web API: each operation builds its request text, posts it
// once as the form field "Request" with the backend session ticket in its header, within a
// generous time limit and never repeated, and hands the read reply to the object that
// started it, unless that object is gone by then.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "wallet/WalletReply.h"

namespace vn::wallet {

// The object an exchange belongs to. Its reply is handled only while the owner is alive:
// a screen's life token expires when the screen is disabled or destroyed.
class ExchangeOwner {
 public:
  // Alive until the token expires (the engine's component tokens are of this kind).
  ExchangeOwner(std::weak_ptr<const void> token);
  // Alive while `alive()` answers true.
  ExchangeOwner(std::function<bool()> alive);
  // For the services manager, which lives across scenes and so never abandons an exchange.
  static ExchangeOwner Forever();

  bool alive() const { return alive_(); }

 private:
  std::function<bool()> alive_;
};

struct WalletEndpoints {
  std::string baseUrl;     // every message except the betting list
  std::string baseUrlNew;  // the betting list only
};

// Default initial coins of an account created by a social-network login.
inline constexpr std::int64_t kInitCoinsCountFacebook = 15000;
// How long an exchange may take before it counts as failed: far beyond any answer of a
// working service, so that only a hung one meets it.
inline constexpr std::chrono::milliseconds kWalletRequestTimeout = std::chrono::seconds(30);

class WalletClient {
 public:
  using LogSink = std::function<void(std::string_view line)>;
  template <class Reply>
  using Done = std::function<void(const Reply&)>;

  // `http` carries the exchanges and must outlive this client; the main loop polls it.
  // Log lines go to `log` (stderr when empty).
  WalletClient(net::HttpClient& http, WalletEndpoints endpoints, LogSink log = {},
               std::int64_t initCoinsCountFacebook = kInitCoinsCountFacebook);

  void SetEndpoints(WalletEndpoints endpoints) { endpoints_ = std::move(endpoints); }
  const WalletEndpoints& endpoints() const { return endpoints_; }
  // Where the backend session ticket of the signed-in player is read, at each send; the
  // service refuses a request that speaks for a player without that player's ticket.
  using TicketSource = std::function<std::string()>;
  void SetSessionTicketSource(TicketSource source) { ticketSource_ = std::move(source); }
  // An exchange not finished within `limit` ends as a failed request.
  void SetRequestTimeout(std::chrono::milliseconds limit) { timeout_ = limit; }

  // Every operation returns false when it refused to send (a tournament id that is not a
  // whole decimal number); its callback then never runs. A network failure, a time-out,
  // an HTTP error status, an empty endpoint or a reply that is not a JSON object is logged
  // and ends the operation without a callback. Otherwise the callback receives the read reply,
  // whatever its status, if the owner is still alive.

  // CreateNewUser, for an account just created by a social-network login.
  bool SaveUserToDatabase(std::string_view playerId, std::string_view displayName,
                          std::string_view socialFlag, std::string_view socialUserId,
                          ExchangeOwner owner, Done<WalletReply> done = {});
  // GetBalance.
  bool GetWalletBalance(std::string_view playerId, ExchangeOwner owner, Done<BalanceReply> done);
  // UpdateBalance, top-up form, for `amount` (the shop item's own amount text).
  bool getPaymentUrl(std::string_view playerId, std::string_view amount, ExchangeOwner owner,
                     Done<PaymentUrlReply> done);
  // DeductWallet, when a coin table opens.
  bool DeductBalance(std::string_view playerId, std::string_view stake, ExchangeOwner owner,
                     Done<WalletReply> done = {});
  // UpdateBalance, match form, after a first place.
  bool UpdateBalance(std::string_view playerId, std::string_view newCoinTotal, ExchangeOwner owner,
                     Done<WalletReply> done = {});
  // WinnerPercentage.
  bool getPrizeListData(ExchangeOwner owner, Done<WinnerPercentageReply> done);
  // WithdrawalRequest with the amount exactly as typed.
  bool SendWithdrawalRequest(std::string_view playerId, std::string_view typedAmount,
                             ExchangeOwner owner, Done<WalletReply> done);
  // BettingList, sent to baseUrlNew.
  bool GetBettingList(ExchangeOwner owner, Done<BettingListReply> done);
  // TournamentDetails.
  bool GetTournamentList(std::string_view playerId, ExchangeOwner owner,
                         Done<TournamentDetailsReply> done);
  // TournamentRoundDetails for the selected tournament.
  bool GetRounds(std::string_view tournamentId, ExchangeOwner owner,
                 Done<TournamentRoundsReply> done);
  // Tournamentjoinplayer for the selected tournament.
  bool JoinTournament(std::string_view tournamentId, std::string_view playerId, ExchangeOwner owner,
                      Done<WalletReply> done);
  // TouramentRoomCreate for one round.
  bool TouramentRoomCreate(std::string_view tournamentId, std::string_view playerId,
                           std::string_view roundNo, ExchangeOwner owner,
                           Done<RoomCreateReply> done);

 private:
  using ReadReply = std::function<void(const net::Json&)>;
  // The one procedure of every exchange.
  void Exchange(std::string_view method, const std::string& endpoint, std::string request,
                ExchangeOwner owner, ReadReply read);
  template <class Reply>
  bool Send(std::string_view method, const std::string& endpoint, std::string request,
            ExchangeOwner owner, Done<Reply> done, Reply (*reader)(const net::Json&));
  void Log(std::string_view line) const;

  net::HttpClient& http_;
  WalletEndpoints endpoints_;
  LogSink log_;
  std::int64_t initCoinsCountFacebook_;
  TicketSource ticketSource_;
  std::chrono::milliseconds timeout_ = kWalletRequestTimeout;
};

}  // namespace vn::wallet
