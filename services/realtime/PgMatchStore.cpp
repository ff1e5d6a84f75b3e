/*
 * Stores finished matches in PostgreSQL and reads them back, each call on its own leased
 * connection and transaction. add inserts the record, then an index row for each player, then
 * prunes by player and by total before the single commit, so readers see all of it or nothing.
 * record and matchesOf only read.
 */
#include "services/realtime/PgMatchStore.h"

namespace vn::server::realtime {

bool PgMatchStore::add(const StoredMatch& m) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  const pqxx::result inserted = tx.exec_params(
      "INSERT INTO match_records (match_id, room, mode, stake, currency, ended_at, seats, "
      "record) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (match_id) DO NOTHING "
      "RETURNING id",
      m.match, m.room, m.mode, m.stake, m.currency, m.endedAt, m.seats, m.record);
  // A conflicting insert returns no row; leaving without a commit rolls the transaction back.
  if (inserted.empty()) return false;  // written before, perhaps by another node
  const auto id = inserted[0][0].as<std::int64_t>();
  for (const auto& [player, place] : m.players) {
    tx.exec_params(
        "INSERT INTO match_players (player_id, record_id, place) VALUES ($1, $2, $3) "
        "ON CONFLICT DO NOTHING",
        player, id, place);
  }
  // The player's matches beyond his newest leave his list; a record no one lists any more
  // goes with them.
  for (const auto& [player, place] : m.players) {
    // The row just inserted counts too: with perPlayer 200 and 201 rows, OFFSET 200 yields just
    // the oldest one.
    const pqxx::result old = tx.exec_params(
        "SELECT record_id FROM match_players WHERE player_id = $1 "
        "ORDER BY record_id DESC OFFSET $2",
        player, retention_.perPlayer);
    for (const auto& row : old) {
      const auto oldId = row[0].as<std::int64_t>();
      // The index row has to go first, or NOT EXISTS would still find it and the record would
      // stay.
      tx.exec_params("DELETE FROM match_players WHERE player_id = $1 AND record_id = $2", player,
                     oldId);
      tx.exec_params(
          "DELETE FROM match_records WHERE id = $1 AND NOT EXISTS "
          "(SELECT 1 FROM match_players WHERE record_id = $1)",
          oldId);
    }
  }
  // With id 50,010 and a total of 50,000, ids up to 10 go, and the cascade removes their index
  // rows. Numbers used up by conflicting inserts count as well, so fewer rows may remain.
  tx.exec_params("DELETE FROM match_records WHERE id <= $1", id - retention_.total);
  tx.commit();
  return true;
}

std::optional<std::string> PgMatchStore::record(std::string_view matchId) {
  auto lease = db_->acquire();
  pqxx::read_transaction tx(lease.conn());
  const pqxx::result r =
      tx.exec_params("SELECT record FROM match_records WHERE match_id = $1", std::string(matchId));
  if (r.empty()) return std::nullopt;
  return r[0][0].as<std::string>();
}

std::vector<MatchSummary> PgMatchStore::matchesOf(std::string_view playerId, int limit) {
  auto lease = db_->acquire();
  pqxx::read_transaction tx(lease.conn());
  const pqxx::result rows = tx.exec_params(
      "SELECT r.match_id, r.room, r.mode, r.stake, r.currency, r.ended_at, p.place, r.seats "
      "FROM match_players p JOIN match_records r ON r.id = p.record_id "
      "WHERE p.player_id = $1 ORDER BY p.record_id DESC LIMIT $2",
      std::string(playerId), limit);
  std::vector<MatchSummary> list;
  for (const auto& row : rows) {
    // Columns are read by position, so this order and the SELECT list must change together; place
    // is column 6, before seats.
    list.push_back(MatchSummary{row[0].as<std::string>(), row[1].as<std::string>(),
                                row[2].as<std::string>(), row[3].as<std::int64_t>(),
                                row[4].as<std::string>(), row[5].as<std::int64_t>(),
                                row[6].as<int>(), row[7].as<std::string>()});
  }
  return list;
}

}  // namespace vn::server::realtime
