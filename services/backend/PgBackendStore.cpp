#include "services/backend/PgBackendStore.h"

#include "services/common/Secrets.h"

namespace vn::server::backend {

namespace {

constexpr std::size_t kAccountIdBytes = 8;  // 16 hexadecimal characters

std::string text(std::string_view v) { return std::string(v); }

std::optional<std::string> lookup(pqxx::transaction_base& tx, const char* sql,
                                  std::string_view key) {
  auto r = tx.exec_params(sql, text(key));
  if (r.empty()) return std::nullopt;
  return r[0][0].as<std::string>();
}

std::string newAccount(pqxx::transaction_base& tx, std::int64_t now) {
  // 64 random bits: a clash is practically impossible, and the primary key would refuse one.
  std::string id = randomHexId(kAccountIdBytes);
  tx.exec_params("INSERT INTO accounts (id, created_at) VALUES ($1, $2)", id, now);
  return id;
}

// Locks the account's row until the transaction ends; false when there is no such account.
bool lockAccount(pqxx::transaction_base& tx, std::string_view id) {
  return !tx.exec_params("SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE", text(id)).empty();
}

void openSession(pqxx::transaction_base& tx, std::string_view playFabId,
                 std::string_view ticketHash, std::string_view titleId, std::int64_t expiresAt,
                 std::int64_t now) {
  // Expired tickets are swept as new ones are made, so the table does not grow forever.
  tx.exec_params("DELETE FROM sessions WHERE expires_at <= $1", now);
  tx.exec_params(
      "INSERT INTO sessions (ticket_hash, account_id, title_id, expires_at) "
      "VALUES ($1, $2, $3, $4)",
      text(ticketHash), text(playFabId), text(titleId), expiresAt);
}

// The account behind a login key, made with that key when `create` is set. Two nodes may
// make it at once: the loser's insert finds the key taken, and its account is rolled back.
// With `session`, the session is opened in the same transaction as the account.
std::optional<AccountLogin> loginWithKey(PostgresDatabase& db, const char* find, const char* insert,
                                         std::string_view key, bool create, std::int64_t now,
                                         const std::optional<NewSession>& session) {
  auto lease = db.acquire();
  auto withSession = [&](pqxx::work& tx, AccountLogin login) {
    if (session) {
      openSession(tx, login.playFabId, session->ticketHash, session->titleId, session->expiresAt,
                  now);
    }
    tx.commit();
    return login;
  };
  {
    pqxx::work tx(lease.conn());
    if (auto id = lookup(tx, find, key)) {
      if (!session) return AccountLogin{*id, false};
      return withSession(tx, AccountLogin{*id, false});
    }
    if (!create) return std::nullopt;
    std::string id = newAccount(tx, now);
    if (!tx.exec_params(insert, text(key), id).empty()) {
      return withSession(tx, AccountLogin{id, true});
    }
  }
  // Another node made it first; this transaction's account rolled back with it.
  pqxx::work tx(lease.conn());
  if (auto id = lookup(tx, find, key)) return withSession(tx, AccountLogin{*id, false});
  return std::nullopt;
}

}  // namespace

std::optional<AccountLogin> PgBackendStore::loginWithCustomId(
    std::string_view customId, bool create, std::int64_t now,
    const std::optional<NewSession>& session) {
  return loginWithKey(*db_, "SELECT account_id FROM custom_ids WHERE custom_id = $1",
                      "INSERT INTO custom_ids (custom_id, account_id) VALUES ($1, $2) "
                      "ON CONFLICT DO NOTHING RETURNING account_id",
                      customId, create, now, session);
}

std::optional<AccountLogin> PgBackendStore::loginWithSocial(
    std::string_view socialUserId, bool create, std::int64_t now,
    const std::optional<NewSession>& session) {
  return loginWithKey(*db_, "SELECT account_id FROM social_links WHERE social_user_id = $1",
                      "INSERT INTO social_links (social_user_id, account_id) VALUES ($1, $2) "
                      "ON CONFLICT DO NOTHING RETURNING account_id",
                      socialUserId, create, now, session);
}

std::optional<EmailCredentials> PgBackendStore::findEmailLogin(std::string_view email) {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  auto r = tx.exec_params(
      "SELECT account_id, password_hash FROM email_logins WHERE lower(email) = lower($1)",
      text(email));
  if (r.empty()) return std::nullopt;
  return EmailCredentials{r[0][0].as<std::string>(), r[0][1].as<std::string>()};
}

std::optional<std::string> PgBackendStore::registerEmail(std::string_view email,
                                                         std::string_view passwordHash,
                                                         std::int64_t now) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  std::string id = newAccount(tx, now);
  auto r = tx.exec_params(
      "INSERT INTO email_logins (email, account_id, password_hash) VALUES ($1, $2, $3) "
      "ON CONFLICT DO NOTHING RETURNING account_id",
      text(email), id, text(passwordHash));
  if (r.empty()) return std::nullopt;  // the address is taken; the new account rolls back
  tx.commit();
  return id;
}

void PgBackendStore::createSession(std::string_view ticketHash, std::string_view playFabId,
                                   std::string_view titleId, std::int64_t expiresAt,
                                   std::int64_t now) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  openSession(tx, playFabId, ticketHash, titleId, expiresAt, now);
  tx.commit();
}

std::optional<Session> PgBackendStore::findSession(std::string_view ticketHash, std::int64_t now) {
  if (auto known = sessions_.find(ticketHash, now)) return known;
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  auto r = tx.exec_params(
      "SELECT account_id, title_id, expires_at FROM sessions "
      "WHERE ticket_hash = $1 AND expires_at > $2",
      text(ticketHash), now);
  if (r.empty()) return std::nullopt;
  Session session{r[0][0].as<std::string>(), r[0][1].as<std::string>(),
                  r[0][2].as<std::int64_t>()};
  sessions_.keep(ticketHash, session, now);
  return session;
}

bool PgBackendStore::queueRecoveryMail(std::string_view email, std::string_view subject,
                                       std::string_view body, std::int64_t now) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  if (!lookup(tx, "SELECT account_id FROM email_logins WHERE lower(email) = lower($1)", email))
    return false;
  tx.exec_params(
      "INSERT INTO mail_outbox (recipient, subject, body, created_at) VALUES ($1, $2, $3, $4)",
      text(email), text(subject), text(body), now);
  tx.commit();
  return true;
}

int PgBackendStore::outboxCount(std::string_view recipient) {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  return tx
      .exec_params("SELECT COUNT(*) FROM mail_outbox WHERE recipient = $1", text(recipient))[0][0]
      .as<int>();
}

LinkOutcome PgBackendStore::linkSocial(std::string_view playFabId, std::string_view socialUserId,
                                       bool force) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  if (!lockAccount(tx, playFabId)) return LinkOutcome::NoAccount;
  // Every link of this social user goes through this lock, taken after the account's row by
  // every caller, so two links of one social user cannot interleave.
  tx.exec_params("SELECT pg_advisory_xact_lock(hashtext('social_link:' || $1))",
                 text(socialUserId));
  auto holder =
      lookup(tx, "SELECT account_id FROM social_links WHERE social_user_id = $1", socialUserId);
  if (holder && *holder == playFabId) return LinkOutcome::Linked;
  if (holder && !force) return LinkOutcome::InUseElsewhere;
  tx.exec_params("DELETE FROM social_links WHERE social_user_id = $1 OR account_id = $2",
                 text(socialUserId), text(playFabId));
  tx.exec_params("INSERT INTO social_links (social_user_id, account_id) VALUES ($1, $2)",
                 text(socialUserId), text(playFabId));
  tx.commit();
  return LinkOutcome::Linked;
}

std::optional<std::string> PgBackendStore::socialUserIdOf(std::string_view playFabId) {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  return lookup(tx, "SELECT social_user_id FROM social_links WHERE account_id = $1", playFabId);
}

NameOutcome PgBackendStore::setDisplayName(std::string_view titleId, std::string_view playFabId,
                                           std::string_view name) {
  auto lease = db_->acquire();
  try {
    pqxx::work tx(lease.conn());
    auto holder = tx.exec_params(
        "SELECT account_id FROM display_names WHERE title_id = $1 AND lower(name) = lower($2)",
        text(titleId), text(name));
    if (!holder.empty()) {
      return holder[0][0].as<std::string>() == playFabId ? NameOutcome::Set : NameOutcome::Taken;
    }
    tx.exec_params(
        "INSERT INTO display_names (title_id, name, account_id) VALUES ($1, $2, $3) "
        "ON CONFLICT (title_id, account_id) DO UPDATE SET name = excluded.name",
        text(titleId), text(name), text(playFabId));
    tx.commit();
    return NameOutcome::Set;
  } catch (const pqxx::unique_violation&) {
    // Another account took the name between the read and the write.
    return NameOutcome::Taken;
  }
}

std::optional<std::map<std::string, StoredRecord>> PgBackendStore::readUserData(
    std::string_view playFabId, Visibility visibility) {
  auto lease = db_->acquire();
  // One statement reads the account and its records from one state of the database, with
  // no BEGIN and COMMIT round trips; an account without records answers one row of nulls.
  pqxx::nontransaction tx(lease.conn());
  auto rows = tx.exec_params(visibility == Visibility::OwnerView
                                 ? "SELECT d.key, d.value, d.permission, d.updated_at "
                                   "FROM accounts a LEFT JOIN user_data d ON d.account_id = a.id "
                                   "WHERE a.id = $1"
                                 : "SELECT d.key, d.value, d.permission, d.updated_at "
                                   "FROM accounts a LEFT JOIN user_data d ON d.account_id = a.id "
                                   "AND d.permission = 'Public' WHERE a.id = $1",
                             text(playFabId));
  if (rows.empty()) return std::nullopt;
  std::map<std::string, StoredRecord> records;
  for (const auto& row : rows) {
    if (row[0].is_null()) continue;
    records.emplace(row[0].as<std::string>(),
                    StoredRecord{row[1].as<std::string>(), row[2].as<std::string>(),
                                 row[3].as<std::int64_t>()});
  }
  return records;
}

WriteResult PgBackendStore::writeUserData(std::string_view playFabId,
                                          const std::map<std::string, std::string>& data,
                                          const std::vector<std::string>& keysToRemove,
                                          std::string_view permission, std::int64_t now,
                                          std::size_t maxRecords) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  // Profile records are play data: a crash of the database may lose the last fraction of a
  // second of them, never make them inconsistent. Money never takes this path.
  if (durability_ == Durability::Normal) tx.exec0("SET LOCAL synchronous_commit TO OFF");
  // Writers of one account queue on its row, so the record count is checked against a
  // state no other writer changes before this commit.
  if (!lockAccount(tx, playFabId)) return {WriteOutcome::NoAccount, 0};
  for (const auto& [key, value] : data) {
    tx.exec_params(
        "INSERT INTO user_data (account_id, key, value, permission, updated_at) "
        "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (account_id, key) DO UPDATE SET "
        "value = excluded.value, permission = excluded.permission, "
        "updated_at = excluded.updated_at",
        text(playFabId), key, value, text(permission), now);
  }
  for (const auto& key : keysToRemove) {
    tx.exec_params("DELETE FROM user_data WHERE account_id = $1 AND key = $2", text(playFabId),
                   key);
  }
  // The record count is checked in the statement that raises the version: one round trip.
  auto version = tx.exec_params(
      "UPDATE accounts SET data_version = data_version + 1 WHERE id = $1 AND "
      "(SELECT COUNT(*) FROM user_data WHERE account_id = $1) <= $2 RETURNING data_version",
      text(playFabId), static_cast<std::int64_t>(maxRecords));
  if (version.empty()) return {WriteOutcome::TooManyRecords, 0};  // rolled back
  const auto dataVersion = version[0][0].as<std::int64_t>();
  tx.commit();
  return {WriteOutcome::Written, dataVersion};
}

std::vector<FriendRow> PgBackendStore::listFriends(std::string_view playFabId,
                                                   std::string_view titleId) {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  auto rows = tx.exec_params(
      "SELECT f.friend_id, COALESCE(d.name, ''), COALESCE(s.social_user_id, '') "
      "FROM friends f "
      "LEFT JOIN display_names d ON d.account_id = f.friend_id AND d.title_id = $1 "
      "LEFT JOIN social_links s ON s.account_id = f.friend_id "
      "WHERE f.account_id = $2 ORDER BY f.added_at, f.friend_id",
      text(titleId), text(playFabId));
  std::vector<FriendRow> out;
  for (const auto& row : rows) {
    out.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>()});
  }
  return out;
}

std::vector<FriendRow> PgBackendStore::accountsLinkedTo(
    const std::vector<std::string>& socialUserIds, std::string_view titleId) {
  auto lease = db_->acquire();
  pqxx::read_transaction tx(lease.conn());
  std::vector<FriendRow> out;
  for (const auto& socialId : socialUserIds) {
    auto r = tx.exec_params(
        "SELECT s.account_id, COALESCE(d.name, '') FROM social_links s "
        "LEFT JOIN display_names d ON d.account_id = s.account_id AND d.title_id = $1 "
        "WHERE s.social_user_id = $2",
        text(titleId), socialId);
    if (!r.empty()) out.push_back({r[0][0].as<std::string>(), r[0][1].as<std::string>(), socialId});
  }
  return out;
}

FriendOutcome PgBackendStore::addFriend(std::string_view playFabId, std::string_view friendId,
                                        std::int64_t now) {
  if (playFabId == friendId) return FriendOutcome::Self;
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  // A shared lock: the friend cannot vanish before this commit.
  if (tx.exec_params("SELECT 1 FROM accounts WHERE id = $1 FOR SHARE", text(friendId)).empty()) {
    return FriendOutcome::NoSuchAccount;
  }
  auto r = tx.exec_params(
      "INSERT INTO friends (account_id, friend_id, added_at) VALUES ($1, $2, $3) "
      "ON CONFLICT DO NOTHING",
      text(playFabId), text(friendId), now);
  if (r.affected_rows() == 0) return FriendOutcome::AlreadyFriends;
  tx.commit();
  return FriendOutcome::Done;
}

FriendOutcome PgBackendStore::removeFriend(std::string_view playFabId, std::string_view friendId) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  auto r = tx.exec_params("DELETE FROM friends WHERE account_id = $1 AND friend_id = $2",
                          text(playFabId), text(friendId));
  if (r.affected_rows() == 0) return FriendOutcome::NotFriends;
  tx.commit();
  return FriendOutcome::Done;
}

}  // namespace vn::server::backend
