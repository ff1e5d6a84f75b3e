/*
 * Carries out wallet requests against SQLite, with reads and writes taking separate paths. A read
 * runs the work callback on its own leased connection inside a deferred transaction that is rolled
 * back at the end. A write passes a lambda to the database's write(), which supplies the lease,
 * and the lambda translates the work's Commit answer into keep or undo. Either way the callback
 * talks to a SqliteWalletTransaction, which prepares, binds and steps statements on that lease and
 * stamps rows with the request's time and id. Exceptions from either path are returned as an
 * Error.
 */
#include "services/wallet/SqliteWalletStore.h"

#include <utility>

namespace vn::server::wallet {

namespace {

// Holds no transaction of its own: run() or the database's write() sets its bounds. In the
// statements below, bind positions count from 1 while result columns count from 0.
class SqliteWalletTransaction final : public WalletTransaction {
 public:
  SqliteWalletTransaction(SqliteDatabase::Lease& lease, std::int64_t now,
                          const std::string& requestId)
      : lease_(lease), now_(now), requestId_(requestId) {}

  // No row means no account and gives nullopt, so callers can tell it from a balance of 0.
  std::optional<std::int64_t> balanceOf(const std::string& player) override {
    auto q = lease_.statement("SELECT balance FROM wallet_accounts WHERE player_id = ?");
    q->bind(1, player);
    if (!q->executeStep()) return std::nullopt;
    return q->getColumn(0).getInt64();
  }

  // Adds up requests that addWithdrawal() stored and that are still pending; with none, COALESCE
  // turns the NULL sum into 0.
  std::int64_t pendingWithdrawals(const std::string& player) override {
    auto q = lease_.statement(
        "SELECT COALESCE(SUM(amount), 0) FROM wallet_withdrawals "
        "WHERE player_id = ? AND status = 'pending'");
    q->bind(1, player);
    // The result can be ignored: an aggregate without GROUP BY produces exactly one row.
    q->executeStep();
    return q->getColumn(0).getInt64();
  }

  void openAccount(const NewAccount& a, std::string_view what) override {
    auto insert = lease_.statement(
        "INSERT INTO wallet_accounts (player_id, name, is_social, social_id, balance, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?)");
    insert->bind(1, a.playerId);
    insert->bind(2, a.name);
    // SQLite has no boolean type, so the flag is stored as 1 or 0.
    insert->bind(3, a.isSocial ? 1 : 0);
    insert->bind(4, a.socialId);
    insert->bind(5, static_cast<std::int64_t>(a.balance));
    insert->bind(6, static_cast<std::int64_t>(now_));
    insert->exec();
    // Written as a change from 0 to the opening balance, so the ledger accounts for the initial
    // coins too.
    appendLedger(a.playerId, 0, a.balance, what);
  }

  // Stores newValue as the whole balance. oldValue is written to the ledger without being checked
  // against the row, so it has to be the balance read earlier in the same transaction.
  void setBalance(const std::string& player, std::int64_t oldValue, std::int64_t newValue,
                  std::string_view what) override {
    auto update = lease_.statement("UPDATE wallet_accounts SET balance = ? WHERE player_id = ?");
    update->bind(1, static_cast<std::int64_t>(newValue));
    update->bind(2, player);
    update->exec();
    appendLedger(player, oldValue, newValue, what);
  }

  // One prize per match and player. A repeat leaves the first row as it was and returns false,
  // which lets a caller avoid paying the same prize twice.
  bool addMatchPrize(const MatchPrize& p) override {
    auto insert = lease_.statement(
        "INSERT INTO wallet_match_prizes (match_id, player_id, room, place, prize, at, "
        "currency) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (match_id, player_id) DO NOTHING");
    insert->bind(1, p.match);
    insert->bind(2, p.player);
    insert->bind(3, p.room);
    insert->bind(4, p.place);
    insert->bind(5, static_cast<std::int64_t>(p.prize));
    insert->bind(6, static_cast<std::int64_t>(now_));
    insert->bind(7, std::string(nameOf(p.currency)));
    // exec() returns the number of changed rows: 1 for a new prize, 0 when the conflict clause
    // skipped the insert.
    return insert->exec() == 1;
  }

  // A stake already recorded for this match and player is kept unchanged, and the call returns
  // false.
  bool addMatchStake(const MatchStake& m) override {
    auto insert = lease_.statement(
        "INSERT INTO wallet_match_stakes (match_id, player_id, room, currency, stake, at) "
        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (match_id, player_id) DO NOTHING");
    insert->bind(1, m.match);
    insert->bind(2, m.player);
    insert->bind(3, m.room);
    insert->bind(4, std::string(nameOf(m.currency)));
    insert->bind(5, static_cast<std::int64_t>(m.stake));
    insert->bind(6, static_cast<std::int64_t>(now_));
    return insert->exec() == 1;
  }

  // executeStep() is true when a row was found, so the selected constant does not matter.
  bool hasMatchStake(const std::string& match, const std::string& player) override {
    auto q = lease_.statement(
        "SELECT 1 FROM wallet_match_stakes WHERE match_id = ? AND player_id = ?");
    q->bind(1, match);
    q->bind(2, player);
    return q->executeStep();
  }

  // Picks the oldest open Coin stake of exactly this amount and marks that one row, even if
  // several match. Open stakes of 500, 2000 and 500 need two calls with 500 to clear both equal
  // ones; a third returns false, since no rowid equals the NULL of an empty subquery.
  bool acknowledgeMatchStake(const std::string& player, std::int64_t amount) override {
    auto update = lease_.statement(
        "UPDATE wallet_match_stakes SET acknowledged = 1 WHERE rowid = ("
        "SELECT rowid FROM wallet_match_stakes WHERE player_id = ? AND stake = ? "
        "AND currency = 'Coin' AND acknowledged = 0 ORDER BY at, rowid LIMIT 1)");
    update->bind(1, player);
    update->bind(2, static_cast<std::int64_t>(amount));
    return update->exec() == 1;
  }

  // nullopt stands for a missing key, while a stored empty value comes back as an empty string.
  std::optional<std::string> profileRecord(const std::string& player,
                                           std::string_view key) override {
    auto q = lease_.statement("SELECT value FROM user_data WHERE account_id = ? AND key = ?");
    q->bind(1, player);
    q->bind(2, std::string(key));
    if (!q->executeStep()) return std::nullopt;
    return q->getColumn(0).getString();
  }

  // Creates or replaces one record of an existing account and raises the account's data_version by
  // one. The SELECT from accounts yields no row for an unknown player, so nothing is inserted and
  // the result is false.
  bool setProfileRecord(const std::string& player, std::string_view key,
                        const std::string& value) override {
    // The record keeps the permission the game gave it; a new one is public like the game's.
    auto upsert = lease_.statement(
        "INSERT INTO user_data (account_id, key, value, permission, updated_at) "
        "SELECT id, ?, ?, 'Public', ? FROM accounts WHERE id = ? "
        "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value, "
        "updated_at = excluded.updated_at");
    upsert->bind(1, std::string(key));
    upsert->bind(2, value);
    upsert->bind(3, static_cast<std::int64_t>(now_));
    upsert->bind(4, player);
    // Both an insert and an update of an existing key count as one change; 0 means there is no
    // such account, and the version must then stay as it is.
    if (upsert->exec() != 1) return false;
    auto version =
        lease_.statement("UPDATE accounts SET data_version = data_version + 1 WHERE id = ?");
    version->bind(1, player);
    version->exec();
    return true;
  }

  // Takes first-place prizes one at a time, oldest first, with the lower rowid winning when times
  // are equal. Returns false when none is left to acknowledge.
  bool acknowledgeMatchPrize(const std::string& player) override {
    auto update = lease_.statement(
        "UPDATE wallet_match_prizes SET acknowledged = 1 WHERE rowid = ("
        "SELECT rowid FROM wallet_match_prizes WHERE player_id = ? AND place = 1 "
        "AND acknowledged = 0 ORDER BY at, rowid LIMIT 1)");
    update->bind(1, player);
    return update->exec() == 1;
  }

  // Takes no coins from the account; it adds a pending row that pendingWithdrawals() will include
  // in its sum.
  void addWithdrawal(const std::string& player, std::int64_t amount) override {
    auto insert = lease_.statement(
        "INSERT INTO wallet_withdrawals (player_id, amount, status, created_at) "
        "VALUES (?, ?, 'pending', ?)");
    insert->bind(1, player);
    insert->bind(2, static_cast<std::int64_t>(amount));
    insert->bind(3, static_cast<std::int64_t>(now_));
    insert->exec();
  }

  // The id comes from the caller, and payment() and confirmPayment() later find the row by it.
  void addPayment(const std::string& id, const std::string& player, std::int64_t amount) override {
    auto insert = lease_.statement(
        "INSERT INTO wallet_payments (id, player_id, amount, status, created_at) "
        "VALUES (?, ?, ?, 'pending', ?)");
    insert->bind(1, id);
    insert->bind(2, player);
    insert->bind(3, static_cast<std::int64_t>(amount));
    insert->bind(4, static_cast<std::int64_t>(now_));
    insert->exec();
  }

  // The stored status is reduced to a flag: "confirmed" gives true and other text, such as
  // "pending", gives false.
  std::optional<PaymentRow> payment(const std::string& id) override {
    auto q = lease_.statement("SELECT player_id, amount, status FROM wallet_payments WHERE id = ?");
    q->bind(1, id);
    if (!q->executeStep()) return std::nullopt;
    return PaymentRow{q->getColumn(0).getString(), q->getColumn(1).getInt64(),
                      q->getColumn(2).getString() == "confirmed"};
  }

  // Moves a payment from pending to confirmed once. A repeated call or an unknown id matches no
  // row and returns false, and the first confirmed_at stays.
  bool confirmPayment(const std::string& id) override {
    auto mark = lease_.statement(
        "UPDATE wallet_payments SET status = 'confirmed', confirmed_at = ? "
        "WHERE id = ? AND status = 'pending'");
    mark->bind(1, static_cast<std::int64_t>(now_));
    mark->bind(2, id);
    return mark->exec() == 1;
  }

  std::int64_t addTournament(const NewTournament& t, std::int64_t startsAt) override {
    auto insert = lease_.statement(
        "INSERT INTO tournaments (fee, first_prize, second_prize, max_players, start_date, "
        "start_time, starts_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert->bind(1, static_cast<std::int64_t>(t.fee));
    insert->bind(2, static_cast<std::int64_t>(t.firstPrize));
    insert->bind(3, static_cast<std::int64_t>(t.secondPrize));
    insert->bind(4, t.maxPlayers);
    insert->bind(5, t.startDate);
    insert->bind(6, t.startTime);
    insert->bind(7, static_cast<std::int64_t>(startsAt));
    insert->bind(8, static_cast<std::int64_t>(now_));
    insert->exec();
    // The last rowid belongs to the connection, so it is read from the same lease, straight after
    // the insert and before another insert could replace it.
    return lease_.db().getLastInsertRowid();
  }

  std::optional<StoredTournament> tournament(std::int64_t id) override {
    auto q = lease_.statement(
        "SELECT id, fee, first_prize, second_prize, max_players, start_date, start_time, "
        "starts_at FROM tournaments WHERE id = ?");
    q->bind(1, static_cast<std::int64_t>(id));
    if (!q->executeStep()) return std::nullopt;
    return rowOf(*q);
  }

  // Sorted by start time, then id, so the limit cuts a stable list: with a limit of 2 and three
  // equal start times, the two lowest ids are returned.
  std::vector<StoredTournament> tournaments(int limit) override {
    auto q = lease_.statement(
        "SELECT id, fee, first_prize, second_prize, max_players, start_date, start_time, "
        "starts_at FROM tournaments ORDER BY starts_at, id LIMIT ?");
    q->bind(1, limit);
    std::vector<StoredTournament> list;
    while (q->executeStep()) list.push_back(rowOf(*q));
    return list;
  }

  // seq is the joining order given by addPlayer(), so the first to join comes first.
  std::vector<std::string> players(std::int64_t tournamentId) override {
    auto q = lease_.statement(
        "SELECT player_id FROM tournament_players WHERE tournament_id = ? ORDER BY seq");
    q->bind(1, static_cast<std::int64_t>(tournamentId));
    std::vector<std::string> list;
    while (q->executeStep()) list.push_back(q->getColumn(0).getString());
    return list;
  }

  int joinedCount(std::int64_t tournamentId) override {
    auto q = lease_.statement("SELECT COUNT(*) FROM tournament_players WHERE tournament_id = ?");
    q->bind(1, static_cast<std::int64_t>(tournamentId));
    // COUNT(*) yields a row even when nobody has joined, so the column can be read without testing
    // the step.
    q->executeStep();
    return q->getColumn(0).getInt();
  }

  bool hasJoined(std::int64_t tournamentId, const std::string& player) override {
    auto q = lease_.statement(
        "SELECT 1 FROM tournament_players WHERE tournament_id = ? AND player_id = ?");
    q->bind(1, static_cast<std::int64_t>(tournamentId));
    q->bind(2, player);
    return q->executeStep();
  }

  // Gives the player the next seq of this tournament: 1 when it is empty, 4 after 1, 2 and 3.
  // Reading the maximum and inserting are one statement. Whether there is room or the player
  // already joined is not tested here; joinedCount() and hasJoined() answer that.
  void addPlayer(std::int64_t tournamentId, const std::string& player) override {
    auto insert = lease_.statement(
        "INSERT INTO tournament_players (tournament_id, player_id, seq, joined_at) "
        "SELECT ?1, ?2, COALESCE(MAX(seq), 0) + 1, ?3 FROM tournament_players "
        "WHERE tournament_id = ?1");
    // Fills both uses of ?1, the inserted value and the filter; plain ? marks would need a
    // separate bind for each.
    insert->bind(1, static_cast<std::int64_t>(tournamentId));
    insert->bind(2, player);
    insert->bind(3, static_cast<std::int64_t>(now_));
    insert->exec();
  }

  // Each seat of a round has its own row, so DISTINCT lists a round once, in ascending order.
  std::vector<int> rounds(std::int64_t tournamentId) override {
    auto q = lease_.statement(
        "SELECT DISTINCT round_no FROM tournament_rooms WHERE tournament_id = ? "
        "ORDER BY round_no");
    q->bind(1, static_cast<std::int64_t>(tournamentId));
    std::vector<int> list;
    while (q->executeStep()) list.push_back(q->getColumn(0).getInt());
    return list;
  }

  // Seats one player in a room for one round; players sharing a room are separate rows with the
  // same room_id.
  void addRoomSeat(std::int64_t tournamentId, int roundNo, const std::string& player,
                   const std::string& roomId) override {
    auto insert = lease_.statement(
        "INSERT INTO tournament_rooms (tournament_id, round_no, player_id, room_id) "
        "VALUES (?, ?, ?, ?)");
    insert->bind(1, static_cast<std::int64_t>(tournamentId));
    insert->bind(2, roundNo);
    insert->bind(3, player);
    insert->bind(4, roomId);
    insert->exec();
  }

  // nullopt means that the player has no seat in that round.
  std::optional<std::string> roomOf(std::int64_t tournamentId, std::int64_t roundNo,
                                    const std::string& player) override {
    auto q = lease_.statement(
        "SELECT room_id FROM tournament_rooms WHERE tournament_id = ? AND round_no = ? AND "
        "player_id = ?");
    q->bind(1, static_cast<std::int64_t>(tournamentId));
    q->bind(2, static_cast<std::int64_t>(roundNo));
    q->bind(3, player);
    if (!q->executeStep()) return std::nullopt;
    return q->getColumn(0).getString();
  }

  // Lists settled as well as pending withdrawals, in id order.
  std::vector<WithdrawalInfo> withdrawals() override {
    auto q = lease_.statement(
        "SELECT id, player_id, amount, status, created_at FROM wallet_withdrawals ORDER BY id");
    std::vector<WithdrawalInfo> list;
    while (q->executeStep()) {
      list.push_back({q->getColumn(0).getInt64(), q->getColumn(1).getString(),
                      q->getColumn(2).getInt64(), q->getColumn(3).getString(),
                      q->getColumn(4).getInt64()});
    }
    return list;
  }

 private:
  // Expects a statement already standing on a row. The values are matched by position, with the
  // inner braces filling the settings from columns 1 to 6, so both tournament SELECTs must keep
  // the same column order.
  static StoredTournament rowOf(SQLite::Statement& q) {
    return {q.getColumn(0).getInt64(),
            {q.getColumn(1).getInt64(), q.getColumn(2).getInt64(), q.getColumn(3).getInt64(),
             q.getColumn(4).getInt(), q.getColumn(5).getString(), q.getColumn(6).getString()},
            q.getColumn(7).getInt64()};
  }

  // Called after the balance statement in openAccount() and setBalance(), inside the same unit of
  // work, so an undone request leaves no ledger row behind.
  void appendLedger(const std::string& player, std::int64_t oldValue, std::int64_t newValue,
                    std::string_view what) {
    auto ledger = lease_.statement(
        "INSERT INTO wallet_ledger (player_id, what, old_value, new_value, request_id, at) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    ledger->bind(1, player);
    ledger->bind(2, std::string(what));
    ledger->bind(3, static_cast<std::int64_t>(oldValue));
    ledger->bind(4, static_cast<std::int64_t>(newValue));
    ledger->bind(5, requestId_);
    ledger->bind(6, static_cast<std::int64_t>(now_));
    ledger->exec();
  }

  // A reference to the lease of the running call, as requestId_ is to its id; the object must not
  // be kept after the work callback returns.
  SqliteDatabase::Lease& lease_;
  std::int64_t now_;
  const std::string& requestId_;
};

}  // namespace

SqliteWalletStore::SqliteWalletStore(std::shared_ptr<SqliteDatabase> db) : db_(std::move(db)) {}

// An empty result means that nothing threw. It does not tell a kept write from one that the work
// itself declined with kNo.
std::optional<Error> SqliteWalletStore::run(Access access, std::int64_t now,
                                            const std::string& requestId, const Work& work) {
  try {
    if (access == Access::kRead) {
      auto lease = db_->acquire();
      // Building this before the transaction opens is fine, because its constructor runs no
      // statement.
      SqliteWalletTransaction tx(lease, now, requestId);
      // One read snapshot for every statement of the request.
      SQLite::Transaction read(lease.db(), SQLite::TransactionBehavior::DEFERRED);
      // The Commit answer has no effect here; a read is rolled back whatever the work returns.
      work(tx);
      return std::nullopt;  // the destructor rolls back: nothing was written
    }
    // Committed with the other writes waiting beside it; a request that answers kNo or
    // fails is undone alone.
    db_->write([&](SqliteDatabase::Lease& w) {
      SqliteWalletTransaction tx(w, now, requestId);
      // Declining is not an error: kNo undoes the writes of this request, yet run() still returns
      // nullopt.
      return work(tx) == Commit::kYes ? WriteEnd::Keep : WriteEnd::Undo;
    });
    return std::nullopt;
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

}  // namespace vn::server::wallet
