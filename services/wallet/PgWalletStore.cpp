/*
 * Turns the wallet's reads and writes into PostgreSQL statements and decides when they become
 * permanent. run() borrows a connection, opens a read-only or a writing transaction on it, and
 * hands the work callback a PgWalletTransaction bound to that transaction, the request's time and
 * its id. The callback's calls then all see and change the same transaction; its returned Commit
 * value decides the outcome of a write. A failed statement throws, which leaves the transaction
 * uncommitted and comes back from run() as an Error.
 */
#include "services/wallet/PgWalletStore.h"

namespace vn::server::wallet {

namespace {

// The lock every writing wallet transaction takes first.
constexpr std::int64_t kWalletWriteLockKey = 0x766e77616c6c6574;  // "vnwallet"

// Has no WHERE or ORDER BY, so each query appends its own tail. The column order is what
// tournamentOf() reads by position.
constexpr const char* kTournamentColumns =
    "SELECT id, fee, first_prize, second_prize, max_players, start_date, start_time, "
    "starts_at FROM tournaments";

// Reads by position: a column added or moved in kTournamentColumns must be changed here too.
// as<>() throws on NULL, so a row with a missing value fails the whole request.
StoredTournament tournamentOf(const pqxx::row& row) {
  StoredTournament t;
  t.id = row[0].as<std::int64_t>();
  t.settings.fee = row[1].as<std::int64_t>();
  t.settings.firstPrize = row[2].as<std::int64_t>();
  t.settings.secondPrize = row[3].as<std::int64_t>();
  t.settings.maxPlayers = row[4].as<int>();
  t.settings.startDate = row[5].as<std::string>();
  t.settings.startTime = row[6].as<std::string>();
  t.startsAt = row[7].as<std::int64_t>();
  return t;
}

// Lives inside one call of run() and neither commits nor rolls back itself. Rows it stamps with a
// time use the same now_, so everything one request writes carries one timestamp.
class PgWalletTransaction final : public WalletTransaction {
 public:
  PgWalletTransaction(pqxx::transaction_base& tx, std::int64_t now, const std::string& requestId)
      : tx_(tx), now_(now), requestId_(requestId) {}

  // nullopt means there is no account, which differs from an account whose balance is 0.
  std::optional<std::int64_t> balanceOf(const std::string& player) override {
    auto r = tx_.exec_params("SELECT balance FROM wallet_accounts WHERE player_id = $1", player);
    if (r.empty()) return std::nullopt;
    return r[0][0].as<std::int64_t>();
  }

  // SUM over no rows is NULL, which COALESCE turns into 0; the cast keeps the result a 64-bit
  // integer. Pending amounts of 300 and 200 give 500, and rows with another status do not count.
  std::int64_t pendingWithdrawals(const std::string& player) override {
    return tx_
        .exec_params(
            "SELECT COALESCE(SUM(amount), 0)::BIGINT FROM wallet_withdrawals "
            "WHERE player_id = $1 AND status = 'pending'",
            player)[0][0]
        .as<std::int64_t>();
  }

  // The opening balance is also logged as a change from 0, so an account's ledger starts with its
  // first coins.
  void openAccount(const NewAccount& a, std::string_view what) override {
    tx_.exec_params(
        "INSERT INTO wallet_accounts (player_id, name, is_social, social_id, balance, "
        "created_at) VALUES ($1, $2, $3, $4, $5, $6)",
        a.playerId, a.name, a.isSocial, a.socialId, a.balance, now_);
    appendLedger(a.playerId, 0, a.balance, what);
  }

  // oldValue goes to the ledger and is not compared in the UPDATE, so pass the balance read in
  // this same transaction. newValue is the full new balance, not a difference.
  void setBalance(const std::string& player, std::int64_t oldValue, std::int64_t newValue,
                  std::string_view what) override {
    tx_.exec_params("UPDATE wallet_accounts SET balance = $1 WHERE player_id = $2", newValue,
                    player);
    appendLedger(player, oldValue, newValue, what);
  }

  // The conflict clause makes a repeated report harmless to the stored row: a second prize for the
  // same match and player inserts nothing, affects 0 rows and returns false, keeping the first
  // values.
  bool addMatchPrize(const MatchPrize& p) override {
    const pqxx::result r = tx_.exec_params(
        "INSERT INTO wallet_match_prizes (match_id, player_id, room, place, prize, at, currency) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (match_id, player_id) DO NOTHING",
        p.match, p.player, p.room, p.place, p.prize, now_, std::string(nameOf(p.currency)));
    return r.affected_rows() == 1;
  }

  // Same rule as addMatchPrize(): one stake per match and player, with false for a duplicate.
  bool addMatchStake(const MatchStake& m) override {
    const pqxx::result r = tx_.exec_params(
        "INSERT INTO wallet_match_stakes (match_id, player_id, room, currency, stake, at) "
        "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (match_id, player_id) DO NOTHING",
        m.match, m.player, m.room, std::string(nameOf(m.currency)), m.stake, now_);
    return r.affected_rows() == 1;
  }

  bool hasMatchStake(const std::string& match, const std::string& player) override {
    return !tx_
                .exec_params(
                    "SELECT 1 FROM wallet_match_stakes WHERE match_id = $1 AND player_id = $2",
                    match, player)
                .empty();
  }

  // Marks one row per call, the earliest unacknowledged Coin stake of exactly this amount. With
  // two stakes of 500 at times 10 and 20, the first call marks the one at 10, the second the one
  // at 20, and a third returns false because the subquery finds nothing.
  bool acknowledgeMatchStake(const std::string& player, std::int64_t amount) override {
    const pqxx::result r = tx_.exec_params(
        "UPDATE wallet_match_stakes SET acknowledged = 1 WHERE (match_id, player_id) = ("
        "SELECT match_id, player_id FROM wallet_match_stakes WHERE player_id = $1 AND "
        "stake = $2 AND currency = 'Coin' AND acknowledged = 0 ORDER BY at, match_id LIMIT 1)",
        player, amount);
    return r.affected_rows() == 1;
  }

  std::optional<std::string> profileRecord(const std::string& player,
                                           std::string_view key) override {
    auto r = tx_.exec_params("SELECT value FROM user_data WHERE account_id = $1 AND key = $2",
                             player, std::string(key));
    if (r.empty()) return std::nullopt;
    return r[0][0].as<std::string>();
  }

  // Selecting the id from accounts makes the insert conditional: an unknown player yields no row
  // to insert. On an existing key the update leaves permission as it is; 'Public' applies to new
  // records.
  bool setProfileRecord(const std::string& player, std::string_view key,
                        const std::string& value) override {
    const pqxx::result r = tx_.exec_params(
        "INSERT INTO user_data (account_id, key, value, permission, updated_at) "
        "SELECT id, $1, $2, 'Public', $3 FROM accounts WHERE id = $4 "
        "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value, "
        "updated_at = excluded.updated_at",
        std::string(key), value, now_, player);
    // Zero rows means the account does not exist. Returning here keeps the version bump tied to a
    // record that was really written.
    if (r.affected_rows() != 1) return false;
    tx_.exec_params("UPDATE accounts SET data_version = data_version + 1 WHERE id = $1", player);
    return true;
  }

  // Considers first places alone and marks the earliest one still open; match_id settles equal
  // times, so the choice is repeatable.
  bool acknowledgeMatchPrize(const std::string& player) override {
    const pqxx::result r = tx_.exec_params(
        "UPDATE wallet_match_prizes SET acknowledged = 1 WHERE (match_id, player_id) = ("
        "SELECT match_id, player_id FROM wallet_match_prizes WHERE player_id = $1 AND "
        "place = 1 AND acknowledged = 0 ORDER BY at, match_id LIMIT 1)",
        player);
    return r.affected_rows() == 1;
  }

  // Records the request as pending and leaves the balance untouched; pendingWithdrawals() is what
  // counts it from then on.
  void addWithdrawal(const std::string& player, std::int64_t amount) override {
    tx_.exec_params(
        "INSERT INTO wallet_withdrawals (player_id, amount, status, created_at) "
        "VALUES ($1, $2, 'pending', $3)",
        player, amount, now_);
  }

  void addPayment(const std::string& id, const std::string& player, std::int64_t amount) override {
    tx_.exec_params(
        "INSERT INTO wallet_payments (id, player_id, amount, status, created_at) "
        "VALUES ($1, $2, $3, 'pending', $4)",
        id, player, amount, now_);
  }

  std::optional<PaymentRow> payment(const std::string& id) override {
    auto r =
        tx_.exec_params("SELECT player_id, amount, status FROM wallet_payments WHERE id = $1", id);
    if (r.empty()) return std::nullopt;
    return PaymentRow{r[0][0].as<std::string>(), r[0][1].as<std::int64_t>(),
                      r[0][2].as<std::string>() == "confirmed"};
  }

  // The status test in the WHERE clause makes confirmation a one-time step: a second call, or an
  // unknown id, changes no row and returns false.
  bool confirmPayment(const std::string& id) override {
    return tx_.exec_params(
                  "UPDATE wallet_payments SET status = 'confirmed', confirmed_at = $1 "
                  "WHERE id = $2 AND status = 'pending'",
                  now_, id)
               .affected_rows() == 1;
  }

  // RETURNING hands back the generated id from the insert itself, so no second query is needed.
  std::int64_t addTournament(const NewTournament& t, std::int64_t startsAt) override {
    return tx_
        .exec_params(
            "INSERT INTO tournaments (fee, first_prize, second_prize, max_players, start_date, "
            "start_time, starts_at, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) "
            "RETURNING id",
            t.fee, t.firstPrize, t.secondPrize, t.maxPlayers, t.startDate, t.startTime, startsAt,
            now_)[0][0]
        .as<std::int64_t>();
  }

  std::optional<StoredTournament> tournament(std::int64_t id) override {
    auto r = tx_.exec_params(std::string(kTournamentColumns) + " WHERE id = $1", id);
    if (r.empty()) return std::nullopt;
    return tournamentOf(r[0]);
  }

  // Earliest start first; the id breaks ties so that equal start times keep a fixed order and the
  // limit cuts at the same place.
  std::vector<StoredTournament> tournaments(int limit) override {
    auto rows = tx_.exec_params(
        std::string(kTournamentColumns) + " ORDER BY starts_at, id LIMIT $1", limit);
    std::vector<StoredTournament> list;
    for (const auto& row : rows) list.push_back(tournamentOf(row));
    return list;
  }

  std::vector<std::string> players(std::int64_t tournamentId) override {
    auto rows = tx_.exec_params(
        "SELECT player_id FROM tournament_players WHERE tournament_id = $1 ORDER BY seq",
        tournamentId);
    std::vector<std::string> list;
    for (const auto& row : rows) list.push_back(row[0].as<std::string>());
    return list;
  }

  int joinedCount(std::int64_t tournamentId) override {
    return tx_
        .exec_params("SELECT COUNT(*) FROM tournament_players WHERE tournament_id = $1",
                     tournamentId)[0][0]
        .as<int>();
  }

  bool hasJoined(std::int64_t tournamentId, const std::string& player) override {
    return !tx_.exec_params(
                   "SELECT 1 FROM tournament_players WHERE tournament_id = $1 AND player_id = $2",
                   tournamentId, player)
                .empty();
  }

  // An aggregate without GROUP BY gives one row even for an empty tournament, so the first player
  // gets seq 1, and after 1, 2, 3 the next gets 4. The write lock keeps two joins from computing
  // the same number. The casts give the bare parameters in the select list their types. Capacity
  // is not checked here.
  void addPlayer(std::int64_t tournamentId, const std::string& player) override {
    tx_.exec_params(
        "INSERT INTO tournament_players (tournament_id, player_id, seq, joined_at) "
        "SELECT $1::BIGINT, $2::TEXT, COALESCE(MAX(seq), 0) + 1, $3::BIGINT "
        "FROM tournament_players WHERE tournament_id = $1::BIGINT",
        tournamentId, player, now_);
  }

  // The table holds a row per seat, so DISTINCT reduces a round with many players to one entry.
  std::vector<int> rounds(std::int64_t tournamentId) override {
    auto rows = tx_.exec_params(
        "SELECT DISTINCT round_no FROM tournament_rooms WHERE tournament_id = $1 "
        "ORDER BY round_no",
        tournamentId);
    std::vector<int> list;
    for (const auto& row : rows) list.push_back(row[0].as<int>());
    return list;
  }

  void addRoomSeat(std::int64_t tournamentId, int roundNo, const std::string& player,
                   const std::string& roomId) override {
    tx_.exec_params(
        "INSERT INTO tournament_rooms (tournament_id, round_no, player_id, room_id) "
        "VALUES ($1, $2, $3, $4)",
        tournamentId, roundNo, player, roomId);
  }

  std::optional<std::string> roomOf(std::int64_t tournamentId, std::int64_t roundNo,
                                    const std::string& player) override {
    auto r = tx_.exec_params(
        "SELECT room_id FROM tournament_rooms WHERE tournament_id = $1 AND round_no = $2 AND "
        "player_id = $3",
        tournamentId, roundNo, player);
    if (r.empty()) return std::nullopt;
    return r[0][0].as<std::string>();
  }

  // Returns withdrawals of any status, not just the pending ones.
  std::vector<WithdrawalInfo> withdrawals() override {
    auto rows = tx_.exec(
        "SELECT id, player_id, amount, status, created_at FROM wallet_withdrawals ORDER BY id");
    std::vector<WithdrawalInfo> list;
    for (const auto& row : rows) {
      list.push_back({row[0].as<std::int64_t>(), row[1].as<std::string>(),
                      row[2].as<std::int64_t>(), row[3].as<std::string>(),
                      row[4].as<std::int64_t>()});
    }
    return list;
  }

 private:
  // Runs in the same transaction as the balance write it describes, so both are kept or both are
  // dropped.
  void appendLedger(const std::string& player, std::int64_t oldValue, std::int64_t newValue,
                    std::string_view what) {
    tx_.exec_params(
        "INSERT INTO wallet_ledger (player_id, what, old_value, new_value, request_id, at) "
        "VALUES ($1, $2, $3, $4, $5, $6)",
        player, std::string(what), oldValue, newValue, requestId_, now_);
  }

  // Borrowed from run(), like requestId_; this object must not outlive that call.
  pqxx::transaction_base& tx_;
  std::int64_t now_;
  const std::string& requestId_;
};

}  // namespace

// nullopt says that nothing threw, not that data was saved: a writing call whose work answers kNo
// also returns it. The lease is taken inside the try, so a failure to get a connection becomes an
// Error as well.
std::optional<Error> PgWalletStore::run(Access access, std::int64_t now,
                                        const std::string& requestId, const Work& work) {
  try {
    auto lease = db_->acquire();
    if (access == Access::kRead) {
      // One snapshot for every statement of the request; nothing is written.
      pqxx::transaction<pqxx::isolation_level::repeatable_read, pqxx::read_only> read(lease.conn());
      PgWalletTransaction tx(read, now, requestId);
      // The Commit answer is ignored for reads, and an attempt to write in this transaction is
      // refused by the server.
      work(tx);
      return std::nullopt;
    }
    pqxx::work write(lease.conn());
    // Must come before the work's first read. At the default read-committed level each later
    // statement sees what the previous lock holder committed. The lock is released when the
    // transaction ends, on commit or rollback.
    write.exec_params("SELECT pg_advisory_xact_lock($1)", kWalletWriteLockKey);
    PgWalletTransaction tx(write, now, requestId);
    // Without the commit, the destructor of the transaction rolls the work back. The lease was
    // declared earlier, so it is released after that.
    if (work(tx) == Commit::kYes) write.commit();
    return std::nullopt;
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

}  // namespace vn::server::wallet
