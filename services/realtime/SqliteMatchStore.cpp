/*
 * Keeps finished matches in two tables: one row per match, and one row per player that links to
 * it. add() inserts both and then trims old matches within a single write, while the two readers
 * each take a lease of their own. Record ids stand for age throughout: a higher id is a newer
 * match.
 */
#include "services/realtime/SqliteMatchStore.h"

namespace vn::server::realtime {

namespace {

// The player's matches beyond his newest `kept` leave his list; a record no one lists any
// more goes with them.
void prunePlayer(SqliteDatabase::Lease& w, const std::string& player, int kept) {
  // The ids are collected first, so the SELECT is finished before rows of the table it reads are
  // deleted.
  std::vector<std::int64_t> old;
  {
    auto q = w.statement(
        "SELECT record_id FROM match_players WHERE player_id = ? "
        "ORDER BY record_id DESC LIMIT -1 OFFSET ?");
    q->bind(1, player);
    // The count to keep is the offset: with 7 matches and 5 to keep, the newest 5 are skipped and
    // 2 ids come back. LIMIT -1 means no limit, which SQLite needs before an OFFSET.
    q->bind(2, kept);
    while (q->executeStep()) old.push_back(q->getColumn(0).getInt64());
  }
  for (std::int64_t id : old) {
    {
      auto q = w.statement("DELETE FROM match_players WHERE player_id = ? AND record_id = ?");
      q->bind(1, player);
      q->bind(2, id);
      q->exec();
    }
    auto q = w.statement(
        "DELETE FROM match_records WHERE id = ? AND NOT EXISTS "
        "(SELECT 1 FROM match_players WHERE record_id = ?)");
    q->bind(1, id);
    q->bind(2, id);
    q->exec();
  }
}

}  // namespace

bool SqliteMatchStore::add(const StoredMatch& m) {
  bool added = false;
  db_->write([&](SqliteDatabase::Lease& w) {
    std::int64_t id = 0;
    {
      auto q = w.statement(
          "INSERT INTO match_records (match_id, room, mode, stake, currency, ended_at, seats, "
          "record) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (match_id) DO NOTHING");
      q->bind(1, m.match);
      q->bind(2, m.room);
      q->bind(3, m.mode);
      q->bind(4, m.stake);
      q->bind(5, m.currency);
      q->bind(6, m.endedAt);
      q->bind(7, m.seats);
      q->bind(8, m.record);
      // No row changed means this match id is already stored. Leaving here keeps add() repeatable:
      // the players are not linked again, nothing is pruned, and the answer is false.
      if (q->exec() == 0) return WriteEnd::Keep;  // written before
      id = w->getLastInsertRowid();
    }
    for (const auto& [player, place] : m.players) {
      auto q = w.statement(
          "INSERT INTO match_players (player_id, record_id, place) VALUES (?, ?, ?) "
          "ON CONFLICT DO NOTHING");
      q->bind(1, player);
      q->bind(2, id);
      q->bind(3, place);
      q->exec();
    }
    // Pruning waits until all the players are linked, because a record without links is deleted.
    for (const auto& [player, place] : m.players) prunePlayer(w, player, retention_.perPlayer);
    {
      auto q = w.statement("DELETE FROM match_records WHERE id <= ?");
      // The bound is counted in ids, not rows: with a total of 1000 and new id 1500, ids up to 500
      // go. Ids already pruned leave gaps, so fewer than 1000 records may remain.
      q->bind(1, id - retention_.total);
      q->exec();
    }
    added = true;
    return WriteEnd::Keep;
  });
  return added;
}

std::optional<std::string> SqliteMatchStore::record(std::string_view matchId) {
  auto lease = db_->acquire();
  auto q = lease.statement("SELECT record FROM match_records WHERE match_id = ?");
  q->bind(1, std::string(matchId));
  if (!q->executeStep()) return std::nullopt;
  return q->getColumn(0).getString();
}

std::vector<MatchSummary> SqliteMatchStore::matchesOf(std::string_view playerId, int limit) {
  auto lease = db_->acquire();
  auto q = lease.statement(
      "SELECT r.match_id, r.room, r.mode, r.stake, r.currency, r.ended_at, p.place, r.seats "
      "FROM match_players p JOIN match_records r ON r.id = p.record_id "
      "WHERE p.player_id = ? ORDER BY p.record_id DESC LIMIT ?");
  q->bind(1, std::string(playerId));
  q->bind(2, limit);
  std::vector<MatchSummary> list;
  while (q->executeStep()) {
    list.push_back(MatchSummary{q->getColumn(0).getString(), q->getColumn(1).getString(),
                                q->getColumn(2).getString(), q->getColumn(3).getInt64(),
                                q->getColumn(4).getString(), q->getColumn(5).getInt64(),
                                q->getColumn(6).getInt(), q->getColumn(7).getString()});
  }
  return list;
}

}  // namespace vn::server::realtime
