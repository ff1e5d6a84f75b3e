/*
 * Stores accounts, their login keys, sessions, names, records, friends and outgoing mail in
 * SQLite. Reads borrow a connection with acquire() and query it directly. Changes are handed to
 * the database's writer as a function that does its own checks, so nothing can change between
 * check and write, and that ends with Keep or Undo. Its answer travels through captured variables,
 * which it sets anew on each run so that nothing from an earlier run remains. Logins by custom id
 * and by social account share one such function, LoginWrite.
 */
#include "services/backend/SqliteBackendStore.h"

#include <memory>

#include "services/common/Secrets.h"

namespace vn::server::backend {

namespace {

constexpr std::size_t kAccountIdBytes = 8;  // 16 hexadecimal characters

// SQLiteCpp's bind() copies the string it is given, so the temporary made here may end with the
// statement that binds it.
std::string text(std::string_view v) { return std::string(v); }

bool accountExists(SqliteDatabase::Lease& lease, std::string_view id) {
  auto q = lease.statement("SELECT 1 FROM accounts WHERE id = ?");
  q->bind(1, text(id));
  return q->executeStep();
}

// `id` is drawn before the write, so that the single writer does not wait for the random source.
void newAccount(SqliteDatabase::Lease& lease, const std::string& id, std::int64_t now) {
  auto q = lease.statement("INSERT INTO accounts (id, created_at) VALUES (?, ?)");
  q->bind(1, id);
  q->bind(2, static_cast<std::int64_t>(now));
  q->exec();
}

// 64 random bits: a clash is practically impossible, and the primary key would refuse one.
std::string drawAccountId() { return randomHexId(kAccountIdBytes); }

// Returns the first column of the first row, or nothing when no row matches. The SQL must take
// exactly one parameter, the key.
std::optional<std::string> lookup(SqliteDatabase::Lease& lease, const char* sql,
                                  std::string_view key) {
  auto q = lease.statement(sql);
  q->bind(1, text(key));
  if (!q->executeStep()) return std::nullopt;
  return q->getColumn(0).getString();
}

// Must run inside a write, so that the sweep and the new row are committed together with whatever
// else that write does. A session whose expiry equals now is swept, which agrees with
// findSession(), where it no longer counts either.
void openSession(SqliteDatabase::Lease& w, std::string_view playFabId, std::string_view ticketHash,
                 std::string_view titleId, std::int64_t expiresAt, std::int64_t now) {
  // Expired tickets are swept as new ones are made, so the table does not grow forever.
  auto sweep = w.statement("DELETE FROM sessions WHERE expires_at <= ?");
  sweep->bind(1, static_cast<std::int64_t>(now));
  sweep->exec();
  auto q = w.statement(
      "INSERT INTO sessions (ticket_hash, account_id, title_id, expires_at) "
      "VALUES (?, ?, ?, ?)");
  q->bind(1, text(ticketHash));
  q->bind(2, text(playFabId));
  q->bind(3, text(titleId));
  q->bind(4, static_cast<std::int64_t>(expiresAt));
  q->exec();
}

// One login's write: the account behind a login key (`find` reads it, `insert` links a new
// account to it), made when `create` is set, and the login's session, committed together.
// It owns copies of its inputs, so that it can run after its request's thread moved on.
struct LoginWrite {
  // Both texts are kept as pointers, not copies, so they must outlast the write; string literals
  // do.
  const char* find;
  const char* insert;
  std::string key;
  bool create;
  std::int64_t now;
  std::optional<NewSession> session;
  std::string candidate;  // drawn before the write, so the writer never waits for it
  std::optional<AccountLogin> login;

  // Leaves login empty and undoes the write when the key is unknown and no account may be made.
  // Otherwise login is set before a session is opened, since the session needs the account's id.
  WriteEnd operator()(SqliteDatabase::Lease& w) {
    login.reset();
    // Another request may have made it since any read before.
    if (auto id = lookup(w, find, key)) {
      login = AccountLogin{*id, false};
    } else if (create) {
      // The account and the key that leads to it are written in one transaction, so no account is
      // left behind that nobody can log in to. The candidate id goes unused when the key was
      // found.
      newAccount(w, candidate, now);
      auto q = w.statement(insert);
      q->bind(1, key);
      q->bind(2, candidate);
      q->exec();
      login = AccountLogin{candidate, true};
    } else {
      return WriteEnd::Undo;
    }
    if (session) {
      openSession(w, login->playFabId, session->ticketHash, session->titleId, session->expiresAt,
                  now);
    }
    return WriteEnd::Keep;
  }
};

// The object is shared because the writer and the caller both need it: one runs it, the other
// reads login from it afterwards. An id is drawn only when an account may have to be made.
std::shared_ptr<LoginWrite> loginWrite(const char* find, const char* insert, std::string_view key,
                                       bool create, std::int64_t now,
                                       std::optional<NewSession> session) {
  return std::make_shared<LoginWrite>(LoginWrite{find,
                                                 insert,
                                                 text(key),
                                                 create,
                                                 now,
                                                 std::move(session),
                                                 create ? drawAccountId() : std::string(),
                                                 {}});
}

// Captures the pointer, so every copy of the function works on the same LoginWrite and its result
// is not lost in a copy.
SqliteDatabase::GroupedWrite runs(const std::shared_ptr<LoginWrite>& write) {
  return [write](SqliteDatabase::Lease& w) { return (*write)(w); };
}

// A login that opens a session goes to the writer at once: the account, its key and the
// session commit together, one wait for the writer per login.
std::optional<AccountLogin> loginWithKey(SqliteDatabase& db, const char* find, const char* insert,
                                         std::string_view key, bool create, std::int64_t now,
                                         const std::optional<NewSession>& session) {
  // Without a session to store, a known key needs only a read, and so does an unknown one that
  // must not create an account. The writer is then left alone. The lease ends with this block, so
  // it is given back before the write below asks for the database.
  if (!session) {
    auto lease = db.acquire();
    if (auto id = lookup(lease, find, key)) return AccountLogin{*id, false};
    if (!create) return std::nullopt;
  }
  // The read above may be out of date by now, so the write looks the key up again before it makes
  // an account.
  auto write = loginWrite(find, insert, key, create, now, session);
  db.write(runs(write));
  return write->login;
}

// Shared by the waiting and the callback form of this login, so both use the same table in the
// same way.
constexpr const char* kFindCustomId = "SELECT account_id FROM custom_ids WHERE custom_id = ?";
constexpr const char* kInsertCustomId =
    "INSERT INTO custom_ids (custom_id, account_id) VALUES (?, ?)";

}  // namespace

std::optional<AccountLogin> SqliteBackendStore::loginWithCustomId(
    std::string_view customId, bool create, std::int64_t now,
    const std::optional<NewSession>& session) {
  return loginWithKey(*db_, kFindCustomId, kInsertCustomId, customId, create, now, session);
}

// The form that does not wait: it always has a session to store, so it skips the read and goes
// straight to the writer. The callback holds the write object, which keeps the result alive until
// done has been called.
void SqliteBackendStore::loginWithCustomIdThen(std::string customId, bool create, std::int64_t now,
                                               NewSession session,
                                               StoreDone<std::optional<AccountLogin>> done) {
  auto write = loginWrite(kFindCustomId, kInsertCustomId, customId, create, now, session);
  db_->writeThen(runs(write), [write, done = std::move(done)](std::exception_ptr error) {
    // After an error login may still hold an account that was never committed, so it is replaced
    // by nothing and the error is passed on.
    done(error ? std::nullopt : write->login, error);
  });
}

// Works as the custom id login does, with the person's social id as the key and social_links as
// the table that a new account is entered in.
std::optional<AccountLogin> SqliteBackendStore::loginWithSocial(
    std::string_view socialUserId, bool create, std::int64_t now,
    const std::optional<NewSession>& session) {
  return loginWithKey(*db_, "SELECT account_id FROM social_links WHERE social_user_id = ?",
                      "INSERT INTO social_links (social_user_id, account_id) VALUES (?, ?)",
                      socialUserId, create, now, session);
}

// Only fetches the stored hash; comparing it with a password is left to the caller, who gets
// nothing for an unknown address.
std::optional<EmailCredentials> SqliteBackendStore::findEmailLogin(std::string_view email) {
  auto lease = db_->acquire();
  auto q = lease.statement("SELECT account_id, password_hash FROM email_logins WHERE email = ?");
  q->bind(1, text(email));
  if (!q->executeStep()) return std::nullopt;
  return EmailCredentials{q->getColumn(0).getString(), q->getColumn(1).getString()};
}

// Returns the new account's id, or nothing when the address already has a login. The test is part
// of the write, so of two requests for the same address the later one sees the row of the first.
std::optional<std::string> SqliteBackendStore::registerEmail(std::string_view email,
                                                             std::string_view passwordHash,
                                                             std::int64_t now) {
  std::optional<std::string> account;
  // Drawn out here for the same reason as in LoginWrite: the writer should not wait for random
  // bytes.
  const std::string id = drawAccountId();
  db_->write([&](SqliteDatabase::Lease& w) {
    account.reset();
    if (lookup(w, "SELECT account_id FROM email_logins WHERE email = ?", email)) {
      return WriteEnd::Undo;
    }
    newAccount(w, id, now);
    auto q =
        w.statement("INSERT INTO email_logins (email, account_id, password_hash) VALUES (?, ?, ?)");
    q->bind(1, text(email));
    q->bind(2, id);
    q->bind(3, text(passwordHash));
    q->exec();
    account = id;
    return WriteEnd::Keep;
  });
  return account;
}

void SqliteBackendStore::createSession(std::string_view ticketHash, std::string_view playFabId,
                                       std::string_view titleId, std::int64_t expiresAt,
                                       std::int64_t now) {
  db_->write([&](SqliteDatabase::Lease& w) {
    openSession(w, playFabId, ticketHash, titleId, expiresAt, now);
    return WriteEnd::Keep;
  });
}

// Expired rows stay in the table until the next session is opened, so the query has to test the
// expiry itself.
std::optional<Session> SqliteBackendStore::findSession(std::string_view ticketHash,
                                                       std::int64_t now) {
  auto lease = db_->acquire();
  auto q = lease.statement(
      "SELECT account_id, title_id, expires_at FROM sessions "
      "WHERE ticket_hash = ? AND expires_at > ?");
  q->bind(1, text(ticketHash));
  q->bind(2, static_cast<std::int64_t>(now));
  if (!q->executeStep()) return std::nullopt;
  return Session{q->getColumn(0).getString(), q->getColumn(1).getString(),
                 q->getColumn(2).getInt64()};
}

// Returns false and queues nothing when no login has this address. Looking it up and adding the
// mail are one write, so the login exists at the moment the mail is queued.
bool SqliteBackendStore::queueRecoveryMail(std::string_view email, std::string_view subject,
                                           std::string_view body, std::int64_t now) {
  bool queued = false;
  db_->write([&](SqliteDatabase::Lease& w) {
    queued = false;
    if (!lookup(w, "SELECT account_id FROM email_logins WHERE email = ?", email)) {
      return WriteEnd::Undo;
    }
    auto q = w.statement(
        "INSERT INTO mail_outbox (recipient, subject, body, created_at) VALUES (?, ?, ?, ?)");
    q->bind(1, text(email));
    q->bind(2, text(subject));
    q->bind(3, text(body));
    q->bind(4, static_cast<std::int64_t>(now));
    q->exec();
    queued = true;
    return WriteEnd::Keep;
  });
  return queued;
}

int SqliteBackendStore::outboxCount(std::string_view recipient) {
  auto lease = db_->acquire();
  auto q = lease.statement("SELECT COUNT(*) FROM mail_outbox WHERE recipient = ?");
  q->bind(1, text(recipient));
  // COUNT without GROUP BY gives exactly one row even for an empty table, so the result of the
  // step needs no test.
  q->executeStep();
  return q->getColumn(0).getInt();
}

// Without force, a social id held by another account stays where it is. With force it moves to
// this account, and the other account loses its link.
LinkOutcome SqliteBackendStore::linkSocial(std::string_view playFabId,
                                           std::string_view socialUserId, bool force) {
  LinkOutcome outcome = LinkOutcome::NoAccount;
  db_->write([&](SqliteDatabase::Lease& w) {
    outcome = LinkOutcome::NoAccount;
    if (!accountExists(w, playFabId)) return WriteEnd::Undo;
    auto holder =
        lookup(w, "SELECT account_id FROM social_links WHERE social_user_id = ?", socialUserId);
    // Decides the answer before anything is written: InUseElsewhere needs a holder, no force, and
    // a holder other than this account. All other cases end as Linked.
    outcome = holder && !force && *holder != playFabId ? LinkOutcome::InUseElsewhere
                                                       : LinkOutcome::Linked;
    // The link is already as asked, so there is nothing to write; Undo here does not mean failure,
    // and the outcome remains Linked.
    if (holder && *holder == playFabId) return WriteEnd::Undo;
    if (holder && !force) return WriteEnd::Undo;
    // Clears both sides, so that the social id and the account each end up in one link. If account
    // A holds s1 and B holds s2, forcing s2 onto A removes both rows and then adds s2 with A.
    auto drop = w.statement("DELETE FROM social_links WHERE social_user_id = ? OR account_id = ?");
    drop->bind(1, text(socialUserId));
    drop->bind(2, text(playFabId));
    drop->exec();
    auto q = w.statement("INSERT INTO social_links (social_user_id, account_id) VALUES (?, ?)");
    q->bind(1, text(socialUserId));
    q->bind(2, text(playFabId));
    q->exec();
    return WriteEnd::Keep;
  });
  return outcome;
}

std::optional<std::string> SqliteBackendStore::socialUserIdOf(std::string_view playFabId) {
  auto lease = db_->acquire();
  return lookup(lease, "SELECT social_user_id FROM social_links WHERE account_id = ?", playFabId);
}

// A name belongs to one account within a title; the same name may be in use in another title.
NameOutcome SqliteBackendStore::setDisplayName(std::string_view titleId, std::string_view playFabId,
                                               std::string_view name) {
  NameOutcome outcome = NameOutcome::Set;
  db_->write([&](SqliteDatabase::Lease& w) {
    auto holder =
        w.statement("SELECT account_id FROM display_names WHERE title_id = ? AND name = ?");
    holder->bind(1, text(titleId));
    holder->bind(2, text(name));
    // The name is already held. If this account holds it, the call succeeds with nothing to write;
    // otherwise it is Taken.
    if (holder->executeStep()) {
      outcome =
          holder->getColumn(0).getString() == playFabId ? NameOutcome::Set : NameOutcome::Taken;
      return WriteEnd::Undo;
    }
    // The first name of an account in a title adds a row, and a later one replaces it, which frees
    // the old name for others.
    auto q = w.statement(
        "INSERT INTO display_names (title_id, name, account_id) VALUES (?, ?, ?) "
        "ON CONFLICT (title_id, account_id) DO UPDATE SET name = excluded.name");
    q->bind(1, text(titleId));
    q->bind(2, text(name));
    q->bind(3, text(playFabId));
    q->exec();
    outcome = NameOutcome::Set;
    return WriteEnd::Keep;
  });
  return outcome;
}

// Nothing is returned for an unknown account, whereas an existing account without visible records
// gives an empty map. The owner's view has all records; any other view only those marked Public.
std::optional<std::map<std::string, StoredRecord>> SqliteBackendStore::readUserData(
    std::string_view playFabId, Visibility visibility) {
  auto lease = db_->acquire();
  auto& db = lease.db();
  // One read transaction: the records come from one state of the account.
  SQLite::Transaction tx(db);
  // Leaving here lets the transaction roll back in its destructor, which loses nothing, as it has
  // only read.
  if (!accountExists(lease, playFabId)) return std::nullopt;
  auto q = lease.statement(visibility == Visibility::OwnerView
                               ? "SELECT key, value, permission, updated_at FROM user_data "
                                 "WHERE account_id = ?"
                               : "SELECT key, value, permission, updated_at FROM user_data "
                                 "WHERE account_id = ? AND permission = 'Public'");
  q->bind(1, text(playFabId));
  std::map<std::string, StoredRecord> records;
  while (q->executeStep()) {
    records.emplace(q->getColumn(0).getString(),
                    StoredRecord{q->getColumn(1).getString(), q->getColumn(2).getString(),
                                 q->getColumn(3).getInt64()});
  }
  tx.commit();
  return records;
}

// Applies all changes or none. Values are stored first and keys removed afterwards, so a key that
// is in both lists ends up removed.
WriteResult SqliteBackendStore::writeUserData(std::string_view playFabId,
                                              const std::map<std::string, std::string>& data,
                                              const std::vector<std::string>& keysToRemove,
                                              std::string_view permission, std::int64_t now,
                                              std::size_t maxRecords) {
  WriteResult result;
  db_->write([&](SqliteDatabase::Lease& w) {
    result = {WriteOutcome::NoAccount, 0};
    if (!accountExists(w, playFabId)) return WriteEnd::Undo;
    auto upsert = w.statement(
        "INSERT INTO user_data (account_id, key, value, permission, updated_at) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (account_id, key) DO UPDATE SET "
        "value = excluded.value, permission = excluded.permission, "
        "updated_at = excluded.updated_at");
    for (const auto& [key, value] : data) {
      upsert->bind(1, text(playFabId));
      upsert->bind(2, key);
      upsert->bind(3, value);
      upsert->bind(4, text(permission));
      upsert->bind(5, static_cast<std::int64_t>(now));
      upsert->exec();
      // A statement that has run must be reset before it can be bound again for the next record.
      upsert->reset();
    }
    auto remove = w.statement("DELETE FROM user_data WHERE account_id = ? AND key = ?");
    for (const auto& key : keysToRemove) {
      remove->bind(1, text(playFabId));
      remove->bind(2, key);
      remove->exec();
      remove->reset();
    }
    // Counted after both steps, so only the final number matters: with 10 records stored and a
    // limit of 10, adding one and removing another is accepted, while adding one alone is undone.
    auto count = w.statement("SELECT COUNT(*) FROM user_data WHERE account_id = ?");
    count->bind(1, text(playFabId));
    count->executeStep();
    if (static_cast<std::size_t>(count->getColumn(0).getInt64()) > maxRecords) {
      result = {WriteOutcome::TooManyRecords, 0};
      return WriteEnd::Undo;  // this write alone is undone
    }
    // The version goes up by one for each accepted write, however many records it touches, and
    // RETURNING hands back the new value without a second query. A refused write leaves it as it
    // was.
    auto version = w.statement(
        "UPDATE accounts SET data_version = data_version + 1 WHERE id = ? "
        "RETURNING data_version");
    version->bind(1, text(playFabId));
    version->executeStep();
    result = {WriteOutcome::Written, version->getColumn(0).getInt64()};
    // The statement still stands on its returned row. Resetting it ends it, because SQLite refuses
    // to commit while a writing statement is in progress.
    version->reset();
    return WriteEnd::Keep;
  });
  return result;
}

// The LEFT JOINs keep friends who have no name in this title or no social link; those columns come
// back as empty strings. Friends added in the same second are ordered by id, so the order is
// stable.
std::vector<FriendRow> SqliteBackendStore::listFriends(std::string_view playFabId,
                                                       std::string_view titleId) {
  auto lease = db_->acquire();
  auto q = lease.statement(
      "SELECT f.friend_id, COALESCE(d.name, ''), COALESCE(s.social_user_id, '') "
      "FROM friends f "
      "LEFT JOIN display_names d ON d.account_id = f.friend_id AND d.title_id = ? "
      "LEFT JOIN social_links s ON s.account_id = f.friend_id "
      "WHERE f.account_id = ? ORDER BY f.added_at, f.friend_id");
  // Parameters are numbered as they appear in the SQL, and the title in the join comes before the
  // account in the WHERE clause.
  q->bind(1, text(titleId));
  q->bind(2, text(playFabId));
  std::vector<FriendRow> rows;
  while (q->executeStep()) {
    rows.push_back(
        {q->getColumn(0).getString(), q->getColumn(1).getString(), q->getColumn(2).getString()});
  }
  return rows;
}

// Runs the query once for each social id and skips those without an account, so the result can be
// shorter than the input. It follows the order of the input, and an id given twice is listed
// twice.
std::vector<FriendRow> SqliteBackendStore::accountsLinkedTo(
    const std::vector<std::string>& socialUserIds, std::string_view titleId) {
  auto lease = db_->acquire();
  auto q = lease.statement(
      "SELECT s.account_id, COALESCE(d.name, '') FROM social_links s "
      "LEFT JOIN display_names d ON d.account_id = s.account_id AND d.title_id = ? "
      "WHERE s.social_user_id = ?");
  std::vector<FriendRow> rows;
  for (const auto& socialId : socialUserIds) {
    q->bind(1, text(titleId));
    q->bind(2, socialId);
    if (q->executeStep()) {
      rows.push_back({q->getColumn(0).getString(), q->getColumn(1).getString(), socialId});
    }
    // Needed after a miss as well as after a hit, since the next round binds new values.
    q->reset();
  }
  return rows;
}

// Adds one row, from the account to the friend; the friend's own list is not changed.
FriendOutcome SqliteBackendStore::addFriend(std::string_view playFabId, std::string_view friendId,
                                            std::int64_t now) {
  // Answered before the database is touched, as no stored data could change the result.
  if (playFabId == friendId) return FriendOutcome::Self;
  FriendOutcome outcome = FriendOutcome::Done;
  db_->write([&](SqliteDatabase::Lease& w) {
    outcome = FriendOutcome::NoSuchAccount;
    if (!accountExists(w, friendId)) return WriteEnd::Undo;
    auto q = w.statement(
        "INSERT INTO friends (account_id, friend_id, added_at) VALUES (?, ?, ?) "
        "ON CONFLICT DO NOTHING");
    q->bind(1, text(playFabId));
    q->bind(2, text(friendId));
    q->bind(3, static_cast<std::int64_t>(now));
    // exec() returns the number of changed rows. When the pair already exists the conflict clause
    // skips the insert and the count is 0, which tells AlreadyFriends from Done without a query
    // beforehand.
    outcome = q->exec() == 0 ? FriendOutcome::AlreadyFriends : FriendOutcome::Done;
    return outcome == FriendOutcome::Done ? WriteEnd::Keep : WriteEnd::Undo;
  });
  return outcome;
}

FriendOutcome SqliteBackendStore::removeFriend(std::string_view playFabId,
                                               std::string_view friendId) {
  FriendOutcome outcome = FriendOutcome::Done;
  db_->write([&](SqliteDatabase::Lease& w) {
    auto q = w.statement("DELETE FROM friends WHERE account_id = ? AND friend_id = ?");
    q->bind(1, text(playFabId));
    q->bind(2, text(friendId));
    // Here too the row count is the answer: 0 means there was no such row to delete, so the write
    // is undone and NotFriends is returned.
    outcome = q->exec() == 0 ? FriendOutcome::NotFriends : FriendOutcome::Done;
    return outcome == FriendOutcome::Done ? WriteEnd::Keep : WriteEnd::Undo;
  });
  return outcome;
}

}  // namespace vn::server::backend
