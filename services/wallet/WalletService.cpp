#include "services/wallet/WalletService.h"

#include <sodium.h>

#include <ctime>
#include <optional>
#include <set>
#include <utility>

#include "services/common/Log.h"
#include "services/wallet/WalletLimits.h"

namespace vn::server::wallet {

namespace {

using Json = nlohmann::json;

Json reply(WalletStatus status, std::string_view message) {
  return Json{{"status", static_cast<int>(status)}, {"message", std::string(message)}};
}

Json ok(std::string_view message = "") { return reply(WalletStatus::kOk, message); }

// Random ids for payments, rooms and ledger requests: nobody can guess another's page.
std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

// "YYYY-MM-DD" and "HH:MM" as seconds since the epoch, UTC.
std::optional<std::int64_t> startInstant(const std::string& date, const std::string& time) {
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  char tail = 0;
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3 || date.size() != 10) {
    return std::nullopt;
  }
  if (std::sscanf(time.c_str(), "%2d:%2d%c", &h, &mi, &tail) != 2 || time.size() != 5) {
    return std::nullopt;
  }
  if (y < 2000 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || h < 0 ||
      mi < 0) {
    return std::nullopt;
  }
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  std::tm check = tm;
  std::int64_t at = timegm(&tm);
  if (tm.tm_mday != check.tm_mday) return std::nullopt;  // 31 February and the like
  return at;
}

// The player a request speaks for, if it names one.
std::optional<std::string> playerOf(const WalletRequest& request) {
  return std::visit(
      [](const auto& r) -> std::optional<std::string> {
        if constexpr (requires { r.playerId; }) {
          return r.playerId;
        } else {
          return std::nullopt;
        }
      },
      request);
}

bool validHost(std::string_view host) {
  if (host.empty() || host.size() > limits::kMaxHostHeaderBytes) return false;
  for (char c : host) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!allowed) return false;
  }
  return true;
}

std::optional<std::int64_t> balanceOf(SQLite::Database& db, const std::string& player) {
  SQLite::Statement q(db, "SELECT balance FROM wallet_accounts WHERE player_id = ?");
  q.bind(1, player);
  if (!q.executeStep()) return std::nullopt;
  return q.getColumn(0).getInt64();
}

}  // namespace

// What one request carries through its handler.
struct WalletService::Context {
  SQLite::Database& db;
  std::int64_t now;
  std::string requestId;
  std::string_view host;

  // Every balance change goes through here, with its ledger row, in the open transaction.
  void setBalance(const std::string& player, std::int64_t oldValue, std::int64_t newValue,
                  std::string_view what) {
    SQLite::Statement update(db, "UPDATE wallet_accounts SET balance = ? WHERE player_id = ?");
    update.bind(1, static_cast<std::int64_t>(newValue));
    update.bind(2, player);
    update.exec();
    appendLedger(player, oldValue, newValue, what);
  }
  void openAccount(const std::string& player, std::int64_t balance, std::string_view what,
                   const std::string& name = {}, bool social = false,
                   const std::string& socialId = {}) {
    SQLite::Statement insert(db,
                             "INSERT INTO wallet_accounts (player_id, name, is_social, social_id, "
                             "balance, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, player);
    insert.bind(2, name);
    insert.bind(3, social ? 1 : 0);
    insert.bind(4, socialId);
    insert.bind(5, static_cast<std::int64_t>(balance));
    insert.bind(6, static_cast<std::int64_t>(now));
    insert.exec();
    appendLedger(player, 0, balance, what);
  }
  void appendLedger(const std::string& player, std::int64_t oldValue, std::int64_t newValue,
                    std::string_view what) {
    SQLite::Statement ledger(db,
                             "INSERT INTO wallet_ledger (player_id, what, old_value, new_value, "
                             "request_id, at) VALUES (?, ?, ?, ?, ?, ?)");
    ledger.bind(1, player);
    ledger.bind(2, std::string(what));
    ledger.bind(3, static_cast<std::int64_t>(oldValue));
    ledger.bind(4, static_cast<std::int64_t>(newValue));
    ledger.bind(5, requestId);
    ledger.bind(6, static_cast<std::int64_t>(now));
    ledger.exec();
  }

  struct Tournament {
    std::int64_t id;
    std::int64_t fee;
    int maxPlayers;
    std::int64_t startsAt;
  };
  std::optional<Tournament> tournament(std::int64_t id) {
    SQLite::Statement q(db, "SELECT id, fee, max_players, starts_at FROM tournaments WHERE id = ?");
    q.bind(1, static_cast<std::int64_t>(id));
    if (!q.executeStep()) return std::nullopt;
    return Tournament{q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getInt(),
                      q.getColumn(3).getInt64()};
  }
  int countOf(std::string_view sql, std::int64_t id) {
    SQLite::Statement q(db, std::string(sql));
    q.bind(1, static_cast<std::int64_t>(id));
    q.executeStep();
    return q.getColumn(0).getInt();
  }
  int joinedCount(std::int64_t id) {
    return countOf("SELECT COUNT(*) FROM tournament_players WHERE tournament_id = ?", id);
  }
  int currentRound(std::int64_t id) {
    return countOf(
        "SELECT COALESCE(MAX(round_no), 0) FROM tournament_rooms WHERE tournament_id = ?", id);
  }
  void pairRound(std::int64_t tournamentId, int roundNo, const std::vector<std::string>& players) {
    SQLite::Statement insert(db,
                             "INSERT INTO tournament_rooms (tournament_id, round_no, player_id, "
                             "room_id) VALUES (?, ?, ?, ?)");
    std::string room;
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (i % limits::kPlayersPerRoom == 0) {
        // Built piece by piece: GCC 12 misreads a chain of + starting at a literal (-Wrestrict).
        room = std::to_string(tournamentId);
        room.insert(0, 1, 'T');
        room += "-R";
        room += std::to_string(roundNo);
        room += '-';
        room += randomHex(6);
      }
      insert.bind(1, static_cast<std::int64_t>(tournamentId));
      insert.bind(2, roundNo);
      insert.bind(3, players[i]);
      insert.bind(4, room);
      insert.exec();
      insert.reset();
    }
  }
  // Round 1 pairs the joined players in the order they joined, once the start time has
  // come; a player left without a partner gets a room of their own.
  void ensureFirstRound(const Tournament& t) {
    if (now < t.startsAt || currentRound(t.id) > 0) return;
    SQLite::Statement q(db,
                        "SELECT player_id FROM tournament_players WHERE tournament_id = ? "
                        "ORDER BY seq");
    q.bind(1, static_cast<std::int64_t>(t.id));
    std::vector<std::string> players;
    while (q.executeStep()) players.push_back(q.getColumn(0).getString());
    if (!players.empty()) pairRound(t.id, 1, players);
  }
};

WalletService::WalletService(std::shared_ptr<SqliteDatabase> db, std::shared_ptr<const Clock> clock,
                             WalletConfig config)
    : db_(std::move(db)), clock_(std::move(clock)), config_(std::move(config)) {}

Json WalletService::handleForm(std::string_view formBody, std::string_view hostHeader,
                               bool bettingEndpoint) {
  auto text = requestFieldOf(formBody);
  if (!text) return reply(WalletStatus::kMalformed, text.error().message);
  auto request = parseWalletRequest(text.value());
  if (!request) return reply(WalletStatus::kMalformed, request.error().message);
  // The betting list has an address of its own; nothing else is answered there.
  if (bettingEndpoint && !std::holds_alternative<BettingList>(request.value())) {
    return reply(WalletStatus::kMalformed, "only BettingList is answered here");
  }
  return handle(request.value(), hostHeader);
}

Json WalletService::handle(const WalletRequest& request, std::string_view hostHeader) {
  // Asked before a connection is leased: the check itself may need one from the same pool.
  if (auto player = playerOf(request);
      player && config_.isKnownPlayer && !config_.isKnownPlayer(*player)) {
    return reply(WalletStatus::kUnknownPlayer, "Unknown player.");
  }
  try {
    auto lease = db_->acquire();
    Context ctx{lease.db(), clock_->nowSeconds(), randomHex(8), hostHeader};
    WriteTransaction tx(lease);
    Json answer = dispatch(ctx, request);
    // A refused request changes nothing: its transaction is rolled back.
    if (answer.value("status", 0) == 0) tx.commit();
    return answer;
  } catch (const std::exception& e) {
    serverLog().error("wallet request failed: {}", e.what());
    return reply(WalletStatus::kUnavailable, "The wallet is not available right now.");
  }
}

Json WalletService::dispatch(Context& ctx, const WalletRequest& request) {
  auto noWallet = [] { return reply(WalletStatus::kUnknownPlayer, "This player has no wallet."); };

  return std::visit(
      [&](const auto& r) -> Json {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, CreateNewUser>) {
          if (balanceOf(ctx.db, r.playerId)) {
            return reply(WalletStatus::kRefused, "This player already has a wallet.");
          }
          ctx.openAccount(r.playerId, config_.initialCoins, "CreateNewUser", r.name, r.isSocial,
                          r.socialId);
          return ok("Wallet created.");
        } else if constexpr (std::is_same_v<T, GetBalance>) {
          auto balance = balanceOf(ctx.db, r.playerId);
          if (!balance) return noWallet();
          Json answer = ok();
          answer["Balance"] = std::to_string(*balance);
          return answer;
        } else if constexpr (std::is_same_v<T, UpdateBalance>) {
          if (r.paymentGateway) {
            std::string base = config_.publicBaseUrl;
            if (base.empty()) {
              if (!validHost(ctx.host)) {
                return reply(WalletStatus::kRefused, "No payment page address is known.");
              }
              base = "http://" + std::string(ctx.host);
            }
            std::string id = randomHex(16);
            SQLite::Statement insert(ctx.db,
                                     "INSERT INTO wallet_payments (id, player_id, amount, status, "
                                     "created_at) VALUES (?, ?, ?, 'pending', ?)");
            insert.bind(1, id);
            insert.bind(2, r.playerId);
            insert.bind(3, static_cast<std::int64_t>(r.coinValue));
            insert.bind(4, static_cast<std::int64_t>(ctx.now));
            insert.exec();
            Json answer = ok();
            answer["PaymentUrl"] = base + "/wallet/pay/" + id;
            return answer;
          }
          // The match form states the player's new coin total; the ledger keeps the old one.
          if (auto balance = balanceOf(ctx.db, r.playerId)) {
            ctx.setBalance(r.playerId, *balance, r.coinValue, "UpdateBalance");
          } else {
            ctx.openAccount(r.playerId, r.coinValue, "UpdateBalance");
          }
          return ok("Balance updated.");
        } else if constexpr (std::is_same_v<T, DeductWallet>) {
          auto balance = balanceOf(ctx.db, r.playerId);
          if (!balance) return noWallet();
          if (*balance < r.amount) {
            return reply(WalletStatus::kNotEnoughBalance, "Not enough balance.");
          }
          ctx.setBalance(r.playerId, *balance, *balance - r.amount, "DeductWallet");
          return ok("Stake deducted.");
        } else if constexpr (std::is_same_v<T, WithdrawalRequest>) {
          auto balance = balanceOf(ctx.db, r.playerId);
          if (!balance) return noWallet();
          SQLite::Statement pending(ctx.db,
                                    "SELECT COALESCE(SUM(amount), 0) FROM wallet_withdrawals "
                                    "WHERE player_id = ? AND status = 'pending'");
          pending.bind(1, r.playerId);
          pending.executeStep();
          if (pending.getColumn(0).getInt64() + r.amount > *balance) {
            return reply(WalletStatus::kNotEnoughBalance,
                         "The amount is more than your balance allows.");
          }
          SQLite::Statement insert(ctx.db,
                                   "INSERT INTO wallet_withdrawals (player_id, amount, status, "
                                   "created_at) VALUES (?, ?, 'pending', ?)");
          insert.bind(1, r.playerId);
          insert.bind(2, static_cast<std::int64_t>(r.amount));
          insert.bind(3, static_cast<std::int64_t>(ctx.now));
          insert.exec();
          return ok("Your withdrawal request has been received.");
        } else if constexpr (std::is_same_v<T, WinnerPercentage>) {
          Json rows = Json::array();
          for (const PrizePercentRow& row : config_.prizePercentages) {
            rows.push_back({{"Player", row.players},
                            {"Winner1Percentage", row.winner1},
                            {"Winner2Percentage", row.winner2}});
          }
          Json answer = ok();
          answer["data"] = std::move(rows);
          return answer;
        } else if constexpr (std::is_same_v<T, BettingList>) {
          Json rows = Json::array();
          for (std::size_t i = 0; i < config_.bettingAmounts.size(); ++i) {
            rows.push_back({{"ID", std::to_string(i + 1)},
                            {"BettingAmount", std::to_string(config_.bettingAmounts[i])}});
          }
          Json answer = ok();
          answer["data"] = std::move(rows);
          return answer;
        } else if constexpr (std::is_same_v<T, TournamentDetails>) {
          SQLite::Statement ids(ctx.db,
                                "SELECT id FROM tournaments ORDER BY starts_at, id LIMIT ?");
          ids.bind(1, limits::kMaxListedTournaments);
          std::vector<std::int64_t> list;
          while (ids.executeStep()) list.push_back(ids.getColumn(0).getInt64());
          Json rows = Json::array();
          for (std::int64_t id : list) {
            auto t = ctx.tournament(id);
            ctx.ensureFirstRound(*t);
            SQLite::Statement q(ctx.db,
                                "SELECT fee, first_prize, second_prize, max_players, start_date, "
                                "start_time FROM tournaments WHERE id = ?");
            q.bind(1, static_cast<std::int64_t>(id));
            q.executeStep();
            rows.push_back({{"T_ID", std::to_string(id)},
                            {"T_Bet", std::to_string(q.getColumn(0).getInt64())},
                            {"FirstPrize", std::to_string(q.getColumn(1).getInt64())},
                            {"SecondPrize", std::to_string(q.getColumn(2).getInt64())},
                            {"T_maxjoin", std::to_string(q.getColumn(3).getInt())},
                            {"MatchStartDate", q.getColumn(4).getString()},
                            {"MatchStartTime", q.getColumn(5).getString()},
                            {"T_joinuser", std::to_string(ctx.joinedCount(id))},
                            {"RoundNo", std::to_string(ctx.currentRound(id))}});
          }
          Json answer = ok();
          answer["data"] = std::move(rows);
          return answer;
        } else if constexpr (std::is_same_v<T, TournamentRoundDetails>) {
          auto t = ctx.tournament(r.tournamentId);
          if (!t) return reply(WalletStatus::kRefused, "No such tournament.");
          ctx.ensureFirstRound(*t);
          SQLite::Statement q(ctx.db,
                              "SELECT DISTINCT round_no FROM tournament_rooms WHERE "
                              "tournament_id = ? ORDER BY round_no");
          q.bind(1, static_cast<std::int64_t>(r.tournamentId));
          Json rows = Json::array();
          while (q.executeStep()) {
            rows.push_back({{"RoundNo", std::to_string(q.getColumn(0).getInt())}});
          }
          Json answer = ok();
          answer["Data"] = std::move(rows);
          return answer;
        } else if constexpr (std::is_same_v<T, Tournamentjoinplayer>) {
          auto t = ctx.tournament(r.tournamentId);
          if (!t) return reply(WalletStatus::kRefused, "No such tournament.");
          SQLite::Statement joined(ctx.db,
                                   "SELECT 1 FROM tournament_players WHERE tournament_id = ? AND "
                                   "player_id = ?");
          joined.bind(1, static_cast<std::int64_t>(t->id));
          joined.bind(2, r.playerId);
          if (joined.executeStep()) {
            return reply(WalletStatus::kRefused, "You have already joined this tournament.");
          }
          if (ctx.now >= t->startsAt) {
            return reply(WalletStatus::kRefused, "The tournament has already started.");
          }
          int count = ctx.joinedCount(t->id);
          if (count >= t->maxPlayers)
            return reply(WalletStatus::kRefused, "The tournament is full.");
          auto balance = balanceOf(ctx.db, r.playerId);
          if (!balance) return noWallet();
          if (*balance < t->fee) {
            return reply(WalletStatus::kNotEnoughBalance, "Not enough balance for the entry fee.");
          }
          if (t->fee > 0) {
            ctx.setBalance(r.playerId, *balance, *balance - t->fee, "Tournamentjoinplayer");
          }
          SQLite::Statement insert(ctx.db,
                                   "INSERT INTO tournament_players (tournament_id, player_id, seq, "
                                   "joined_at) VALUES (?, ?, ?, ?)");
          insert.bind(1, static_cast<std::int64_t>(t->id));
          insert.bind(2, r.playerId);
          insert.bind(3, count + 1);
          insert.bind(4, static_cast<std::int64_t>(ctx.now));
          insert.exec();
          return ok("You have joined the tournament.");
        } else {
          static_assert(std::is_same_v<T, TouramentRoomCreate>);
          auto t = ctx.tournament(r.tournamentId);
          if (!t) return reply(WalletStatus::kRefused, "No such tournament.");
          ctx.ensureFirstRound(*t);
          SQLite::Statement room(ctx.db,
                                 "SELECT room_id FROM tournament_rooms WHERE tournament_id = ? AND "
                                 "round_no = ? AND player_id = ?");
          room.bind(1, static_cast<std::int64_t>(t->id));
          room.bind(2, static_cast<std::int64_t>(r.roundNo));
          room.bind(3, r.playerId);
          if (room.executeStep()) {
            Json answer = ok();
            answer["RoomID"] = room.getColumn(0).getString();
            return answer;
          }
          if (r.roundNo > ctx.currentRound(t->id)) {
            return reply(WalletStatus::kRefused, "This round has not started yet.");
          }
          return reply(WalletStatus::kRefused, "You are not in this round.");
        }
      },
      request);
}

std::string WalletService::paymentPage(std::string_view paymentId, bool confirm, int* httpStatus) {
  auto page = [](std::string_view title, std::string_view body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
           "</title></head><body><h1>" + std::string(title) + "</h1>" + std::string(body) +
           "</body></html>";
  };
  *httpStatus = 200;
  bool wellFormed = paymentId.size() == 32;
  for (char c : paymentId)
    wellFormed = wellFormed && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!wellFormed) {
    *httpStatus = 404;
    return page("No such payment", "");
  }
  try {
    auto lease = db_->acquire();
    Context ctx{lease.db(), clock_->nowSeconds(), randomHex(8), {}};
    WriteTransaction tx(lease);
    SQLite::Statement q(lease.db(),
                        "SELECT player_id, amount, status FROM wallet_payments WHERE id = ?");
    q.bind(1, std::string(paymentId));
    if (!q.executeStep()) {
      *httpStatus = 404;
      return page("No such payment", "");
    }
    std::string player = q.getColumn(0).getString();
    std::int64_t amount = q.getColumn(1).getInt64();
    std::string status = q.getColumn(2).getString();
    q.reset();
    std::string coins = std::to_string(amount) + " coins";
    if (status == "confirmed") return page("Already paid", "<p>" + coins + " were credited.</p>");
    if (!confirm) {
      return page("Confirm payment", "<p>Top-up of " + coins +
                                         ".</p><form method=\"post\"><button type=\"submit\">"
                                         "Pay</button></form>");
    }
    // The status changes from pending exactly once, so a second confirmation credits nothing.
    SQLite::Statement mark(lease.db(),
                           "UPDATE wallet_payments SET status = 'confirmed', confirmed_at = ? "
                           "WHERE id = ? AND status = 'pending'");
    mark.bind(1, static_cast<std::int64_t>(ctx.now));
    mark.bind(2, std::string(paymentId));
    if (mark.exec() != 1) return page("Already paid", "<p>" + coins + " were credited.</p>");
    if (auto balance = balanceOf(lease.db(), player)) {
      if (*balance + amount > limits::kMaxAmount) {
        *httpStatus = 409;
        return page("Payment refused", "<p>The balance would exceed its limit.</p>");
      }
      ctx.setBalance(player, *balance, *balance + amount, "TopUp");
    } else {
      ctx.openAccount(player, amount, "TopUp");
    }
    tx.commit();
    return page("Paid", "<p>" + coins + " were credited.</p>");
  } catch (const std::exception& e) {
    serverLog().error("wallet payment page failed: {}", e.what());
    *httpStatus = 503;
    return page("Not available", "<p>Please try again later.</p>");
  }
}

Result<std::int64_t> WalletService::createTournament(const NewTournament& t) {
  if (t.fee < 0 || t.fee > limits::kMaxAmount || t.firstPrize < 0 ||
      t.firstPrize > limits::kMaxAmount || t.secondPrize < 0 ||
      t.secondPrize > limits::kMaxAmount) {
    return Error{"fee and prizes must be between 0 and " + std::to_string(limits::kMaxAmount)};
  }
  if (t.maxPlayers < 2 || t.maxPlayers > limits::kMaxTournamentPlayers) {
    return Error{"max players must be between 2 and " +
                 std::to_string(limits::kMaxTournamentPlayers)};
  }
  auto startsAt = startInstant(t.startDate, t.startTime);
  if (!startsAt) return Error{"start must be a date YYYY-MM-DD and a time HH:MM (UTC)"};
  try {
    auto lease = db_->acquire();
    WriteTransaction tx(lease);
    SQLite::Statement insert(lease.db(),
                             "INSERT INTO tournaments (fee, first_prize, second_prize, "
                             "max_players, start_date, start_time, starts_at, created_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, static_cast<std::int64_t>(t.fee));
    insert.bind(2, static_cast<std::int64_t>(t.firstPrize));
    insert.bind(3, static_cast<std::int64_t>(t.secondPrize));
    insert.bind(4, t.maxPlayers);
    insert.bind(5, t.startDate);
    insert.bind(6, t.startTime);
    insert.bind(7, static_cast<std::int64_t>(*startsAt));
    insert.bind(8, static_cast<std::int64_t>(clock_->nowSeconds()));
    insert.exec();
    std::int64_t id = lease.db().getLastInsertRowid();
    tx.commit();
    return id;
  } catch (const std::exception& e) {
    return Error{std::string("cannot create the tournament: ") + e.what()};
  }
}

Result<int> WalletService::createRound(std::int64_t tournamentId,
                                       const std::vector<std::string>& players) {
  if (players.empty()) return Error{"a round needs players"};
  try {
    auto lease = db_->acquire();
    Context ctx{lease.db(), clock_->nowSeconds(), randomHex(8), {}};
    WriteTransaction tx(lease);
    auto t = ctx.tournament(tournamentId);
    if (!t) return Error{"no tournament " + std::to_string(tournamentId)};
    ctx.ensureFirstRound(*t);
    std::set<std::string> seen;
    SQLite::Statement member(lease.db(),
                             "SELECT 1 FROM tournament_players WHERE tournament_id = ? AND "
                             "player_id = ?");
    for (const std::string& p : players) {
      if (!seen.insert(p).second) return Error{"player " + p + " is listed twice"};
      member.bind(1, static_cast<std::int64_t>(tournamentId));
      member.bind(2, p);
      bool joined = member.executeStep();
      member.reset();
      if (!joined) return Error{"player " + p + " has not joined the tournament"};
    }
    int round = ctx.currentRound(tournamentId) + 1;
    ctx.pairRound(tournamentId, round, players);
    tx.commit();
    return round;
  } catch (const std::exception& e) {
    return Error{std::string("cannot create the round: ") + e.what()};
  }
}

std::vector<TournamentInfo> WalletService::tournaments() {
  std::vector<TournamentInfo> list;
  auto lease = db_->acquire();
  Context ctx{lease.db(), clock_->nowSeconds(), {}, {}};
  SQLite::Statement q(lease.db(),
                      "SELECT id, fee, first_prize, second_prize, max_players, start_date, "
                      "start_time FROM tournaments ORDER BY id");
  while (q.executeStep()) {
    TournamentInfo t;
    t.id = q.getColumn(0).getInt64();
    t.settings = {q.getColumn(1).getInt64(),  q.getColumn(2).getInt64(),
                  q.getColumn(3).getInt64(),  q.getColumn(4).getInt(),
                  q.getColumn(5).getString(), q.getColumn(6).getString()};
    list.push_back(t);
  }
  for (TournamentInfo& t : list) {
    t.joined = ctx.joinedCount(t.id);
    t.currentRound = ctx.currentRound(t.id);
  }
  return list;
}

std::vector<WithdrawalInfo> WalletService::withdrawals() {
  std::vector<WithdrawalInfo> list;
  auto lease = db_->acquire();
  SQLite::Statement q(lease.db(),
                      "SELECT id, player_id, amount, status, created_at FROM wallet_withdrawals "
                      "ORDER BY id");
  while (q.executeStep()) {
    list.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                    q.getColumn(2).getInt64(), q.getColumn(3).getString(),
                    q.getColumn(4).getInt64()});
  }
  return list;
}

void installWalletService(Router& router, std::shared_ptr<WalletService> service) {
  auto answer = [service](const IncomingRequest& req, bool betting) {
    std::string_view host;
    if (auto it = req.http.find(http::field::host); it != req.http.end()) {
      host = std::string_view(it->value().data(), it->value().size());
    }
    Json body = service->handleForm(req.http.body(), host, betting);
    // Refusals are answers of the wallet protocol, so they travel with HTTP 200; only a
    // body that is not a wallet form at all gets 400.
    auto status = body.value("status", 0) == static_cast<int>(WalletStatus::kMalformed)
                      ? http::status::bad_request
                      : http::status::ok;
    return jsonResponse(req.http, status, body.dump());
  };
  router.registerHttp(http::verb::post, "/wallet", [answer](const IncomingRequest& req) {
    if (req.path != "/wallet") {
      return errorResponse(req.http, http::status::not_found, "not_found",
                           "Nothing is served at this address.");
    }
    return answer(req, false);
  });
  router.registerHttp(http::verb::post, "/wallet/betting", [answer](const IncomingRequest& req) {
    if (req.path != "/wallet/betting") {
      return errorResponse(req.http, http::status::not_found, "not_found",
                           "Nothing is served at this address.");
    }
    return answer(req, true);
  });
  auto pay = [service](const IncomingRequest& req, bool confirm) {
    constexpr std::string_view kPrefix = "/wallet/pay/";
    int status = 200;
    std::string html = service->paymentPage(req.path.substr(kPrefix.size()), confirm, &status);
    HttpResponse response{static_cast<http::status>(status), req.http.version()};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.keep_alive(req.http.keep_alive());
    response.body() = std::move(html);
    response.prepare_payload();
    return response;
  };
  router.registerHttp(http::verb::get, "/wallet/pay/",
                      [pay](const IncomingRequest& req) { return pay(req, false); });
  router.registerHttp(http::verb::post, "/wallet/pay/",
                      [pay](const IncomingRequest& req) { return pay(req, true); });
}

}  // namespace vn::server::wallet
