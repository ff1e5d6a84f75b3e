/*
 * Applies the wallet's rules to balances, match money, top-ups, withdrawals and tournament entries
 * inside a store transaction that the caller has opened. A handle overload works through tx and
 * returns a typed outcome, and the matching replyOf later builds the JSON from that result without
 * touching the store. Match money has its own path: charge records stakes, settle pays prizes to
 * players with a recorded stake, and the game's DeductWallet and UpdateBalance requests only
 * acknowledge them. Coins show in two places, the wallet balance and the profile's "Coins" record.
 * Some functions write before they find a reason to refuse, so a result other than kDone must not
 * be committed.
 */
#include "services/wallet/WalletHandlers.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "board/rules/Prizes.h"
#include "protocol/realtime/SeatOrder.h"
#include "services/common/Log.h"
#include "services/wallet/WalletLimits.h"

namespace vn::server::wallet {

namespace {

using Json = nlohmann::json;

// Success has the same shape as a refusal, so the game finds "status" and "message" in both;
// callers add their own fields to the returned object.
Json ok(std::string_view message) { return refusal(WalletStatus::kOk, message); }

// The coins a player may still spend: what withdrawal requests have not yet claimed.
std::int64_t spendable(WalletTransaction& tx, const std::string& player, std::int64_t balance) {
  // A pending withdrawal is not yet taken out of the balance, so it has to be subtracted here.
  // With a balance of 100 and 70 pending, 30 can be spent.
  return balance - tx.pendingWithdrawals(player);
}

constexpr std::string_view kCoinsRecord = "Coins";
constexpr std::string_view kCashRecord = "Cash";

// A profile record read as an amount: a decimal whole number from 0 to the balance limit.
std::optional<std::int64_t> amountOf(const std::optional<std::string>& record) {
  // The length check comes first, so from_chars sees at most 13 characters, which always fit in 64
  // bits.
  if (!record || record->empty() || record->size() > limits::kMaxDecimalDigits) return std::nullopt;
  std::int64_t value = 0;
  const char* end = record->data() + record->size();
  auto [ptr, ec] = std::from_chars(record->data(), end, value);
  // The whole text must be digits: "12.5" stops at the point, so ptr is not end and the record is
  // refused. The range check is still needed after the length check, as "-5" parses and
  // 9999999999999 has 13 digits but is over kMaxAmount.
  if (ec != std::errc() || ptr != end || value < 0 || value > limits::kMaxAmount) {
    return std::nullopt;
  }
  return value;
}

// The player's coins as the wallet holds them. A player who has no wallet yet (a guest never
// sends CreateNewUser) gets one holding the coins of his profile, the first time coins move:
// the wallet never starts from nothing over coins he has.
std::optional<std::int64_t> coinsOf(WalletTransaction& tx, const std::string& player) {
  // An existing wallet wins over the profile record, even when the two differ.
  if (auto balance = tx.balanceOf(player)) return balance;
  auto coins = amountOf(tx.profileRecord(player, kCoinsRecord));
  // Nothing is opened when the record is absent or no amount. The callers differ on this: charge
  // counts the player as unable to pay, while confirmPayment opens a wallet holding just the
  // top-up.
  if (!coins) return std::nullopt;
  // This is a write, so coinsOf belongs only in transactions that may write. The name and social
  // id stay empty because the profile's coins are all that is looked up here.
  tx.openAccount({player, {}, false, {}, *coins}, "OpenedFromProfile");
  return coins;
}

// Moves the wallet's coins from `balance` to `next`, and the profile's "Coins" record by the
// same amount (to the wallet's balance when the record is no amount), so the game shows them.
void moveCoins(WalletTransaction& tx, const std::string& player, std::int64_t balance,
               std::int64_t next, std::string_view what) {
  // Both the old and the new balance are passed, so `balance` must be the full wallet balance just
  // read, not the spendable part of it.
  tx.setBalance(player, balance, next, what);
  const auto record = amountOf(tx.profileRecord(player, kCoinsRecord));
  // The record moves by the difference and may hold another total than the wallet. With a balance
  // going from 500 to 300, a record of 700 becomes 500, while a record of 150 would become -50 and
  // is held at 0. All operands lie within kMaxAmount, so the sum cannot overflow before the clamp.
  const std::int64_t shown = record ? std::clamp(*record + (next - balance), std::int64_t{0},
                                                 limits::kMaxAmount)
                                    : next;
  tx.setProfileRecord(player, kCoinsRecord, std::to_string(shown));
}

// The label becomes the reason stored with a coin movement, for example "MatchStake room A match
// B", so a ledger row can be traced to its match.
std::string matchLabel(std::string_view what, const std::string& room, const std::string& match) {
  std::string label(what);
  label += " room ";
  label += room;
  label += " match ";
  label += match;
  return label;
}

// The answer to an outcome that every request words the same way.
Json commonRefusal(Outcome outcome) {
  // A replyOf must handle the outcomes it words itself before it falls back to this.
  // kNotEnoughBalance, for one, would end in the default branch and lose its own status.
  switch (outcome) {
    case Outcome::kNoWallet:
      return refusal(WalletStatus::kUnknownPlayer, "This player has no wallet.");
    case Outcome::kNoTournament:
      return refusal(WalletStatus::kRefused, "No such tournament.");
    case Outcome::kBalanceLimit:
      return refusal(WalletStatus::kRefused, "The balance would exceed its limit.");
    default:
      return refusal(WalletStatus::kRefused, "The request was refused.");
  }
}

}  // namespace

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex needs room for two digits per byte and a closing zero byte. For 16 bytes that
  // is 33 characters, and pop_back then drops the zero byte to leave 32.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

Json refusal(WalletStatus status, std::string_view message) {
  // The status goes out as its number, so the values of WalletStatus are part of the protocol with
  // the game and must not be renumbered.
  return Json{{"status", static_cast<int>(status)}, {"message", std::string(message)}};
}

// These names are not the profile record keys: coins are "Coin" here but the record is "Coins", so
// a record must be looked up with kCoinsRecord.
std::string_view nameOf(Currency currency) {
  return currency == Currency::kCash ? "Cash" : "Coin";
}

Access accessOf(const WalletRequest& request) {
  // Listing tournaments or rounds counts as a write although it looks like a query, because
  // ensureFirstRound may pair players on the way. A handler marked kRead must not write, which is
  // why the one for GetBalance avoids coinsOf.
  return std::holds_alternative<GetBalance>(request) ? Access::kRead : Access::kWrite;
}

Decision handle(const CreateNewUser& r, WalletTransaction& tx, const HandlerContext& ctx) {
  // A wallet that coinsOf opened earlier counts as well, so the starting coins are never added on
  // top of it.
  if (tx.balanceOf(r.playerId)) return {Outcome::kWalletExists};
  // The request's own "Cash" is not trusted: every wallet opens with the configured coins.
  tx.openAccount({r.playerId, r.name, r.isSocial, r.socialId, ctx.config.initialCoins},
                 "CreateNewUser");
  return {};
}

Json replyOf(const CreateNewUser&, const Decision& result) {
  if (result.outcome == Outcome::kWalletExists) {
    return refusal(WalletStatus::kRefused, "This player already has a wallet.");
  }
  return result.outcome == Outcome::kDone ? ok("Wallet created.") : commonRefusal(result.outcome);
}

BalanceResult handle(const GetBalance& r, WalletTransaction& tx, const HandlerContext&) {
  // A player without a wallet yet holds the coins of his profile: the game writes the answer
  // over them, so it must not be anything else.
  auto balance = tx.balanceOf(r.playerId);
  // The record is read directly and not through coinsOf, which would open a wallet inside a
  // request that accessOf declares read-only.
  if (!balance) balance = amountOf(tx.profileRecord(r.playerId, kCoinsRecord));
  if (!balance) return {Outcome::kNoWallet};
  return {Outcome::kDone, *balance};
}

Json replyOf(const GetBalance&, const BalanceResult& result) {
  if (result.outcome != Outcome::kDone) return commonRefusal(result.outcome);
  Json answer = ok("");
  // Amounts travel as decimal strings in this reply, not as JSON numbers.
  answer["Balance"] = std::to_string(result.balance);
  return answer;
}

Decision handle(const UpdateBalance& r, WalletTransaction& tx, const HandlerContext&) {
  // The match form states the player's new coin total after a first place. The server has
  // paid that prize itself by the referee's places: the request is acknowledged once for a
  // first place the referee gave, and moves no money; any other is refused.
  if (!tx.acknowledgeMatchPrize(r.playerId)) {
    // The stated coin total is used only for this log line; it decides nothing.
    serverLog().warn("wallet: UpdateBalance of {} to {} refused: no first place awaits it",
                     r.playerId, r.coinValue);
    return {Outcome::kNoMatchPrize};
  }
  return {};
}

Json replyOf(const UpdateBalance&, const Decision& result) {
  if (result.outcome == Outcome::kNoMatchPrize) {
    return refusal(WalletStatus::kRefused,
                   "Match prizes are paid by the server from the referee's places.");
  }
  return result.outcome == Outcome::kDone ? ok("Balance updated.") : commonRefusal(result.outcome);
}

std::vector<MatchPrize> prizesOf(const RefereedMatch& match, const WalletConfig& config) {
  rules::WinnerPercentages w;
  // A row for 2 players fills the two-seat share, and a row with another count fills the four-seat
  // shares, so the last such row wins. A size without a row keeps the value WinnerPercentages
  // starts with.
  for (const PrizePercentRow& row : config.prizePercentages) {
    if (row.players == 2) {
      w.winner1Two = row.winner1;
    } else {
      w.winner1Four = row.winner1;
      w.winner2Four = row.winner2;
    }
  }
  // The table shows these prizes from the same percentages for the seats it started with.
  const rules::Prizes prizes = rules::PrizesFromPercentages(
      match.stake, match.seats, w, rules::DefaultPrizes(match.stake, match.seats).second);
  std::vector<MatchPrize> out;
  // Only the first two places can win, and a shorter list of places is allowed.
  for (std::size_t k = 0; k < match.places.size() && k < 2; ++k) {
    const std::string& player = match.places[k];
    const std::int64_t prize = k == 0 ? prizes.first : prizes.second;
    // A bot's prize is dropped, not passed down: if a bot finishes first, the player in second
    // place still gets only the second prize.
    if (prize <= 0 || IsBotSeatId(player)) continue;
    // The place is stored counting from 1. The currency is not set here; settle fills it in from
    // the match before the prize is stored.
    out.push_back({match.match, player, match.room, static_cast<int>(k) + 1, prize});
  }
  return out;
}

ChargeResult charge(const StartedMatch& match, WalletTransaction& tx, const HandlerContext&) {
  struct Charge {
    std::string player;
    std::int64_t balance;
  };
  // Charging takes two passes. The first only collects who must pay and who cannot, and the second
  // takes the stakes, so no stake is recorded or taken before all players are known to be able to
  // pay.
  std::vector<Charge> charges;
  ChargeResult result;
  // A stake outside the range returns kDone with nobody charged. No stake is recorded then, so
  // settle finds nobody to pay for that match.
  if (match.stake <= 0 || match.stake > limits::kMaxAmount) return result;
  for (const std::string& player : match.players) {
    const bool listed = std::any_of(charges.begin(), charges.end(),
                                    [&](const Charge& c) { return c.player == player; });
    // A player listed twice is charged once, bots pay nothing, and a stake already recorded makes
    // a repeated call for the same match harmless.
    if (listed || IsBotSeatId(player) || tx.hasMatchStake(match.match, player)) continue;
    std::optional<std::int64_t> balance;
    if (match.currency == Currency::kCoin) {
      balance = coinsOf(tx, player);
      // Coins promised to a pending withdrawal cannot be staked, so the amount kept in Charge is
      // the spendable part and not the wallet balance.
      if (balance) balance = spendable(tx, player, *balance);
    } else {
      balance = amountOf(tx.profileRecord(player, kCashRecord));
    }
    if (!balance || *balance < match.stake) {
      // The loop goes on after a failure so that the result names all the players who cannot pay,
      // not just the first.
      result.unpaid.push_back(player);
      continue;
    }
    charges.push_back({player, *balance});
  }
  if (!result.unpaid.empty()) {
    serverLog().warn("wallet: match {} of room {} not staked: {} player(s) cannot pay {}",
                     match.match, match.room, result.unpaid.size(), match.stake);
    return {Outcome::kNotEnoughBalance, std::move(result.unpaid)};
  }
  const std::string what = matchLabel("MatchStake", match.room, match.match);
  for (const Charge& c : charges) {
    tx.addMatchStake({match.match, c.player, match.room, match.currency, match.stake});
    if (match.currency == Currency::kCoin) {
      // The full balance is read again because c.balance leaves out pending withdrawals. With 1000
      // in the wallet, 300 pending and a stake of 200, the new balance must be 800; starting from
      // c.balance would give 500. The wallet exists by now, as coinsOf found or opened it in the
      // first pass.
      const std::int64_t balance = *tx.balanceOf(c.player);
      moveCoins(tx, c.player, balance, balance - match.stake, what);
    } else {
      // Cash has no wallet row and no pending withdrawals, so c.balance is the whole record and
      // can be written back directly.
      tx.setProfileRecord(c.player, kCashRecord, std::to_string(c.balance - match.stake));
    }
  }
  return result;
}

Decision settle(const RefereedMatch& match, WalletTransaction& tx, const HandlerContext& ctx) {
  for (MatchPrize prize : prizesOf(match, ctx.config)) {
    // Prizes come out of a pot the players paid into: one who paid nothing wins nothing.
    if (!tx.hasMatchStake(match.match, prize.player)) continue;
    prize.currency = match.currency;
    const std::string what = matchLabel("MatchPrize", prize.room, prize.match);
    if (match.currency == Currency::kCoin) {
      auto balance = tx.balanceOf(prize.player);
      if (!balance) continue;  // a stake was taken from it: it exists
      // The limit is compared by subtraction before anything is written for this prize. Refusing
      // here gives up the whole settlement, including a prize already paid in an earlier turn of
      // the loop, since the transaction is then not committed.
      if (*balance > limits::kMaxAmount - prize.prize) return {Outcome::kBalanceLimit};
      if (!tx.addMatchPrize(prize)) continue;  // this match paid this player already
      moveCoins(tx, prize.player, *balance, *balance + prize.prize, what);
    } else {
      // A missing or unreadable cash record counts as 0, so the prize becomes the whole record.
      const auto cash = amountOf(tx.profileRecord(prize.player, kCashRecord)).value_or(0);
      if (cash > limits::kMaxAmount - prize.prize) return {Outcome::kBalanceLimit};
      // addMatchPrize returns false for a prize already recorded, and it must come before the
      // record is written, or settling twice would pay twice.
      if (!tx.addMatchPrize(prize)) continue;
      tx.setProfileRecord(prize.player, kCashRecord, std::to_string(cash + prize.prize));
    }
  }
  return {};
}

PaymentUrlResult handle(const UpdateBalanceTopUp& r, WalletTransaction& tx,
                        const HandlerContext& ctx) {
  // The address comes from configuration only: a request's Host header could point the
  // player at another site.
  if (ctx.config.publicBaseUrl.empty()) return {Outcome::kNoPaymentAddress, {}};
  // Nothing is credited here: only the confirmation on the payment page moves coins.
  std::string id = randomHex(limits::kPaymentIdBytes);
  // The payment is stored before its address is handed out, so the page can find it by id. The
  // player and amount are fixed here and read back by confirmPayment, and the address carries
  // nothing but the id.
  tx.addPayment(id, r.playerId, r.coinValue);
  return {Outcome::kDone, ctx.config.publicBaseUrl + "/wallet/pay/" + id};
}

Json replyOf(const UpdateBalanceTopUp&, const PaymentUrlResult& result) {
  if (result.outcome == Outcome::kNoPaymentAddress) {
    return refusal(WalletStatus::kRefused, "No payment page address is known.");
  }
  if (result.outcome != Outcome::kDone) return commonRefusal(result.outcome);
  Json answer = ok("");
  answer["PaymentUrl"] = result.paymentUrl;
  return answer;
}

Decision handle(const DeductWallet& r, WalletTransaction& tx, const HandlerContext&) {
  // The game states the stake of the table it opened. The server took that stake itself when
  // the match started: the request is acknowledged once for a coin stake of that amount the
  // server took from the player, and moves no money; any other is refused.
  if (!tx.acknowledgeMatchStake(r.playerId, r.amount)) {
    serverLog().warn("wallet: DeductWallet of {} for {} refused: no match took that stake",
                     r.playerId, r.amount);
    return {Outcome::kNoMatchStake};
  }
  return {};
}

Json replyOf(const DeductWallet&, const Decision& result) {
  if (result.outcome == Outcome::kNoMatchStake) {
    return refusal(WalletStatus::kRefused,
                   "Match stakes are taken by the server when the match starts.");
  }
  return result.outcome == Outcome::kDone ? ok("Stake deducted.") : commonRefusal(result.outcome);
}

Decision handle(const WithdrawalRequest& r, WalletTransaction& tx, const HandlerContext&) {
  auto balance = tx.balanceOf(r.playerId);
  if (!balance) return {Outcome::kNoWallet};
  // Earlier requests count against this one: with a balance of 100, a request for 70 passes and a
  // following one for 40 is refused, as only 30 is left.
  if (spendable(tx, r.playerId, *balance) < r.amount) return {Outcome::kNotEnoughBalance};
  // Only the request is recorded; the balance stays as it is and spendable holds the amount back
  // from now on.
  tx.addWithdrawal(r.playerId, r.amount);
  return {};
}

Json replyOf(const WithdrawalRequest&, const Decision& result) {
  if (result.outcome == Outcome::kNotEnoughBalance) {
    return refusal(WalletStatus::kNotEnoughBalance, "The amount is more than your balance allows.");
  }
  return result.outcome == Outcome::kDone ? ok("Your withdrawal request has been received.")
                                          : commonRefusal(result.outcome);
}

TournamentListResult handle(const TournamentDetails&, WalletTransaction& tx,
                            const HandlerContext& ctx) {
  TournamentListResult result;
  for (const StoredTournament& t : tx.tournaments(limits::kMaxListedTournaments)) {
    // Pairing happens when somebody asks, not on a timer. It must run before the rounds are read,
    // or a tournament whose start has just passed would still be listed with round 0.
    ensureFirstRound(t, tx, ctx.now);
    std::vector<int> rounds = tx.rounds(t.id);
    // The last entry of the rounds is taken as the current one, and 0 means that no round has been
    // paired.
    result.rows.push_back(
        {t.id, t.settings, tx.joinedCount(t.id), rounds.empty() ? 0 : rounds.back()});
  }
  return result;
}

Json replyOf(const TournamentDetails&, const TournamentListResult& result) {
  if (result.outcome != Outcome::kDone) return commonRefusal(result.outcome);
  Json rows = Json::array();
  for (const TournamentInfo& t : result.rows) {
    rows.push_back({{"T_ID", std::to_string(t.id)},
                    {"T_Bet", std::to_string(t.settings.fee)},
                    {"FirstPrize", std::to_string(t.settings.firstPrize)},
                    {"SecondPrize", std::to_string(t.settings.secondPrize)},
                    {"T_maxjoin", std::to_string(t.settings.maxPlayers)},
                    {"MatchStartDate", t.settings.startDate},
                    {"MatchStartTime", t.settings.startTime},
                    {"T_joinuser", std::to_string(t.joined)},
                    {"RoundNo", std::to_string(t.currentRound)}});
  }
  Json answer = ok("");
  answer["data"] = std::move(rows);
  return answer;
}

RoundListResult handle(const TournamentRoundDetails& r, WalletTransaction& tx,
                       const HandlerContext& ctx) {
  auto t = tx.tournament(r.tournamentId);
  if (!t) return {Outcome::kNoTournament, {}};
  ensureFirstRound(*t, tx, ctx.now);
  return {Outcome::kDone, tx.rounds(t->id)};
}

Json replyOf(const TournamentRoundDetails&, const RoundListResult& result) {
  if (result.outcome != Outcome::kDone) return commonRefusal(result.outcome);
  Json rows = Json::array();
  for (int round : result.rounds) rows.push_back({{"RoundNo", std::to_string(round)}});
  Json answer = ok("");
  // The key is "Data" with a capital here but "data" in the tournament list; the game reads these
  // keys, so the spelling must stay.
  answer["Data"] = std::move(rows);
  return answer;
}

Decision handle(const Tournamentjoinplayer& r, WalletTransaction& tx, const HandlerContext& ctx) {
  auto t = tx.tournament(r.tournamentId);
  if (!t) return {Outcome::kNoTournament};
  // This check comes before the others so that a repeated request is told it has joined, even once
  // the tournament is full or started, and never reaches the fee.
  if (tx.hasJoined(t->id, r.playerId)) return {Outcome::kAlreadyJoined};
  // The boundary matches ensureFirstRound: joining closes at the very second from which round 1
  // may be paired, so nobody can join after the pairing and be left without a room.
  if (ctx.now >= t->startsAt) return {Outcome::kStarted};
  if (tx.joinedCount(t->id) >= t->settings.maxPlayers) return {Outcome::kFull};
  auto balance = tx.balanceOf(r.playerId);
  if (!balance) return {Outcome::kNoWallet};
  if (spendable(tx, r.playerId, *balance) < t->settings.fee) return {Outcome::kNotEnoughBalance};
  // A free tournament skips the balance write, so no movement of zero coins is asked for.
  if (t->settings.fee > 0) {
    tx.setBalance(r.playerId, *balance, *balance - t->settings.fee, "Tournamentjoinplayer");
  }
  tx.addPlayer(t->id, r.playerId);
  return {};
}

Json replyOf(const Tournamentjoinplayer&, const Decision& result) {
  switch (result.outcome) {
    case Outcome::kDone:
      return ok("You have joined the tournament.");
    case Outcome::kAlreadyJoined:
      return refusal(WalletStatus::kRefused, "You have already joined this tournament.");
    case Outcome::kStarted:
      return refusal(WalletStatus::kRefused, "The tournament has already started.");
    case Outcome::kFull:
      return refusal(WalletStatus::kRefused, "The tournament is full.");
    case Outcome::kNotEnoughBalance:
      return refusal(WalletStatus::kNotEnoughBalance, "Not enough balance for the entry fee.");
    default:
      return commonRefusal(result.outcome);
  }
}

RoomResult handle(const TouramentRoomCreate& r, WalletTransaction& tx, const HandlerContext& ctx) {
  auto t = tx.tournament(r.tournamentId);
  if (!t) return {Outcome::kNoTournament, {}};
  ensureFirstRound(*t, tx, ctx.now);
  // No room is made for the request itself. The seat was given by pairRound, so both partners, and
  // a repeated request, get the same room name.
  if (auto room = tx.roomOf(t->id, r.roundNo, r.playerId)) return {Outcome::kDone, *room};
  std::vector<int> rounds = tx.rounds(t->id);
  // With rounds 1 and 2 paired, asking for round 3 means it has not started, while asking for
  // round 2 without a seat means the player is not in it.
  if (r.roundNo > (rounds.empty() ? 0 : rounds.back())) return {Outcome::kRoundNotStarted, {}};
  return {Outcome::kNotInRound, {}};
}

Json replyOf(const TouramentRoomCreate&, const RoomResult& result) {
  switch (result.outcome) {
    case Outcome::kDone: {
      Json answer = ok("");
      answer["RoomID"] = result.roomId;
      return answer;
    }
    case Outcome::kRoundNotStarted:
      return refusal(WalletStatus::kRefused, "This round has not started yet.");
    case Outcome::kNotInRound:
      return refusal(WalletStatus::kRefused, "You are not in this round.");
    default:
      return commonRefusal(result.outcome);
  }
}

Json replyOf(const WinnerPercentage&, const WalletConfig& config) {
  Json rows = Json::array();
  for (const PrizePercentRow& row : config.prizePercentages) {
    // These values are sent as JSON numbers, unlike the betting list and the tournament list,
    // which send strings.
    rows.push_back({{"Player", row.players},
                    {"Winner1Percentage", row.winner1},
                    {"Winner2Percentage", row.winner2}});
  }
  Json answer = ok("");
  answer["data"] = std::move(rows);
  return answer;
}

Json replyOf(const BettingList&, const WalletConfig& config) {
  Json rows = Json::array();
  for (std::size_t i = 0; i < config.bettingAmounts.size(); ++i) {
    // The ID is the position in the configured list counted from 1, so reordering the
    // configuration changes the IDs.
    rows.push_back({{"ID", std::to_string(i + 1)},
                    {"BettingAmount", std::to_string(config.bettingAmounts[i])}});
  }
  Json answer = ok("");
  answer["data"] = std::move(rows);
  return answer;
}

bool isPaymentId(std::string_view text) {
  // The accepted form is just what randomHex produces for a payment: 32 characters, digits and a
  // to f. Upper-case hex is refused.
  if (text.size() != limits::kPaymentIdBytes * 2) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

PaymentPageResult showPayment(const std::string& paymentId, WalletTransaction& tx) {
  auto payment = tx.payment(paymentId);
  if (!payment) return {Outcome::kNoSuchPayment};
  // Looking at a payment changes nothing, so the page can be loaded again and again before it is
  // confirmed.
  return {payment->confirmed ? Outcome::kAlreadyPaid : Outcome::kDone, payment->amount};
}

PaymentPageResult confirmPayment(const std::string& paymentId, WalletTransaction& tx) {
  auto payment = tx.payment(paymentId);
  if (!payment) return {Outcome::kNoSuchPayment};
  // The payment leaves "pending" exactly once, so a second confirmation credits nothing.
  if (!tx.confirmPayment(paymentId)) return {Outcome::kAlreadyPaid, payment->amount};
  // A first top-up of a player without a wallet adds to the coins his profile holds.
  if (auto balance = coinsOf(tx, payment->playerId)) {
    // The payment is already marked confirmed at this point. The refusal relies on the transaction
    // being dropped, which puts the payment back to pending and removes a wallet that coinsOf may
    // have opened.
    if (*balance > limits::kMaxAmount - payment->amount) {
      return {Outcome::kBalanceLimit, payment->amount};
    }
    moveCoins(tx, payment->playerId, *balance, *balance + payment->amount, "TopUp");
  } else {
    tx.openAccount({payment->playerId, {}, false, {}, payment->amount}, "TopUp");
  }
  return {Outcome::kDone, payment->amount};
}

std::string paymentPageHtml(const PaymentPageResult& result, bool confirmed, int* httpStatus) {
  // Title and body go into the markup unescaped, so pass only fixed text and numbers, as the calls
  // below do.
  auto page = [](std::string_view title, std::string_view body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
           "</title></head><body><h1>" + std::string(title) + "</h1>" + std::string(body) +
           "</body></html>";
  };
  *httpStatus = 200;
  const std::string coins = std::to_string(result.amount) + " coins";
  switch (result.outcome) {
    case Outcome::kNoSuchPayment:
      *httpStatus = 404;
      return page("No such payment", "");
    case Outcome::kAlreadyPaid:
      return page("Already paid", "<p>" + coins + " were credited.</p>");
    case Outcome::kBalanceLimit:
      *httpStatus = 409;
      return page("Payment refused", "<p>The balance would exceed its limit.</p>");
    case Outcome::kDone:
      // kDone has two meanings: after a POST the coins have just been credited, after a GET the
      // payment still waits. Only `confirmed` tells them apart.
      if (confirmed) return page("Paid", "<p>" + coins + " were credited.</p>");
      // The form names no action, so the browser posts back to the address of this page, which
      // already holds the payment id.
      return page("Confirm payment", "<p>Top-up of " + coins +
                                         ".</p><form method=\"post\"><button type=\"submit\" "
                                         "id=\"pay\">Pay</button></form>");
    default:
      *httpStatus = 503;
      return page("Not available", "<p>Please try again later.</p>");
  }
}

std::optional<std::int64_t> startInstant(const std::string& date, const std::string& time) {
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  char tail = 0;
  // The extra %c catches text after the day: a count of 3 means there was none. The length check
  // forces zero padding, so "2030-1-5" is refused and "2030-01-05" passes.
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3 || date.size() != 10) {
    return std::nullopt;
  }
  if (std::sscanf(time.c_str(), "%2d:%2d%c", &h, &mi, &tail) != 2 || time.size() != 5) {
    return std::nullopt;
  }
  // The signs of hour and minute need checking because %2d also reads a minus: "-1:30" is five
  // characters long and gives hour -1.
  if (y < 2000 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || h < 0 ||
      mi < 0) {
    return std::nullopt;
  }
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  // timegm rewrites its argument into a real date, so the day is kept for comparison. For
  // 2030-02-31 it yields 3 March, and 3 differs from 31. It also reads the fields as UTC, whatever
  // the server's time zone.
  std::tm check = tm;
  std::int64_t at = timegm(&tm);
  if (tm.tm_mday != check.tm_mday) return std::nullopt;  // 31 February and the like
  return at;
}

std::optional<Error> checkTournament(const NewTournament& t) {
  if (t.fee < 0 || t.fee > limits::kMaxAmount || t.firstPrize < 0 ||
      t.firstPrize > limits::kMaxAmount || t.secondPrize < 0 ||
      t.secondPrize > limits::kMaxAmount) {
    return Error{"fee and prizes must be between 0 and " + std::to_string(limits::kMaxAmount)};
  }
  if (t.maxPlayers < 2 || t.maxPlayers > limits::kMaxTournamentPlayers) {
    return Error{"max players must be between 2 and " +
                 std::to_string(limits::kMaxTournamentPlayers)};
  }
  // The instant itself is thrown away here; the call only proves that the date and time can be
  // converted.
  if (!startInstant(t.startDate, t.startTime)) {
    return Error{"start must be a date YYYY-MM-DD and a time HH:MM (UTC)"};
  }
  return std::nullopt;
}

void pairRound(std::int64_t tournamentId, int roundNo, const std::vector<std::string>& players,
               WalletTransaction& tx) {
  std::string room;
  for (std::size_t i = 0; i < players.size(); ++i) {
    // A new room name starts at each even index and is kept for the next player. Five players give
    // three rooms, the last with one seat. For tournament 7 and round 1 a name is "T7-R1-"
    // followed by 12 hex digits.
    if (i % limits::kPlayersPerRoom == 0) {
      // Built piece by piece: GCC 12 misreads a chain of + starting at a literal (-Wrestrict).
      room = std::to_string(tournamentId);
      room.insert(0, 1, 'T');
      room += "-R";
      room += std::to_string(roundNo);
      room += '-';
      room += randomHex(limits::kRoomSuffixBytes);
    }
    tx.addRoomSeat(tournamentId, roundNo, players[i], room);
  }
}

// A player left without a partner gets a room of their own.
void ensureFirstRound(const StoredTournament& t, WalletTransaction& tx, std::int64_t now) {
  // Once a round exists this returns at once, so callers may call it on each request without
  // pairing anybody twice.
  if (now < t.startsAt || !tx.rounds(t.id).empty()) return;
  std::vector<std::string> players = tx.players(t.id);
  // With nobody joined no round is written, so the rounds stay empty and later calls come through
  // here again.
  if (!players.empty()) pairRound(t.id, 1, players, tx);
}

}  // namespace vn::server::wallet
