/*
 * Keeps people, access tokens, friendships, app requests and shares in SQLite tables. Readers take
 * a lease on the shared database and step a prepared statement; writers pass a lambda to the
 * database's write and end it with Keep or Undo. People tie the tables together: tokens and friend
 * pairs refer to a person's id, and granting a token also marks that person as using the app.
 * Lookups that find nothing return an empty optional.
 */
#include "services/backend/SqliteSocialStore.h"

#include <algorithm>

#include "services/backend/SocialRecords.h"
#include "services/common/Secrets.h"

namespace vn::server::social {

namespace {

// The bind calls take a std::string, since a string_view need not end in a NUL.
std::string text(std::string_view v) { return std::string(v); }

// Reads by position, so a SELECT that feeds it must list id, name, email and uses_app in that
// order, and the statement must already be stepped onto a row.
Person readPerson(SQLite::Statement& q) {
  return Person{q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                q.getColumn(3).getInt() != 0};
}

}  // namespace

std::vector<Person> SqliteSocialStore::people() {
  // The statement is declared after the lease and so is destroyed before it; keep this order in
  // the other readers too.
  auto lease = db_->acquire();
  auto q = lease.statement("SELECT id, name, email, uses_app FROM social_people ORDER BY id");
  std::vector<Person> out;
  while (q->executeStep()) out.push_back(readPerson(*q));
  return out;
}

std::optional<Person> SqliteSocialStore::person(std::string_view id) {
  auto lease = db_->acquire();
  auto q = lease.statement("SELECT id, name, email, uses_app FROM social_people WHERE id = ?");
  q->bind(1, text(id));
  if (!q->executeStep()) return std::nullopt;
  return readPerson(*q);
}

Person SqliteSocialStore::createPerson(std::string_view name, std::string_view passwordHash,
                                       std::int64_t now) {
  // The id comes first because the email is built from the name and the id together. The INSERT
  // leaves uses_app out, so the column's default fills it, while the returned Person says false.
  Person p{randomDecimalId(kPersonIdDigits), text(name), "", false};
  p.email = personEmail(name, p.id);
  db_->write([&](SqliteDatabase::Lease& w) {
    auto q = w.statement(
        "INSERT INTO social_people (id, name, email, created_at, password_hash) "
        "VALUES (?, ?, ?, ?, ?)");
    q->bind(1, p.id);
    q->bind(2, p.name);
    q->bind(3, p.email);
    q->bind(4, static_cast<std::int64_t>(now));
    q->bind(5, text(passwordHash));
    q->exec();
    return WriteEnd::Keep;
  });
  return p;
}

// An empty result means that no person has this id; comparing the hash with a password is left to
// the caller.
std::optional<std::string> SqliteSocialStore::passwordHashOf(std::string_view id) {
  auto lease = db_->acquire();
  auto q = lease.statement("SELECT password_hash FROM social_people WHERE id = ?");
  q->bind(1, text(id));
  if (!q->executeStep()) return std::nullopt;
  return q->getColumn(0).getString();
}

// Stores a hash as the key, so findToken must be given a hash made in the same way. The token row
// and the uses_app mark belong to one write, so that one is not kept without the other.
void SqliteSocialStore::grantToken(std::string_view tokenHash, const TokenGrant& grant) {
  db_->write([&](SqliteDatabase::Lease& w) {
    auto q = w.statement(
        "INSERT INTO social_tokens (token_hash, user_id, permissions, expires_at) "
        "VALUES (?, ?, ?, ?)");
    q->bind(1, text(tokenHash));
    q->bind(2, grant.userId);
    q->bind(3, joinPermissions(grant.permissions));
    q->bind(4, static_cast<std::int64_t>(grant.expiresAt));
    q->exec();
    // Setting the mark again on a later grant changes nothing, and an id that matches no person
    // updates no row without an error.
    auto mark = w.statement("UPDATE social_people SET uses_app = 1 WHERE id = ?");
    mark->bind(1, grant.userId);
    mark->exec();
    return WriteEnd::Keep;
  });
}

std::optional<TokenGrant> SqliteSocialStore::findToken(std::string_view tokenHash,
                                                       std::int64_t now) {
  auto lease = db_->acquire();
  // The comparison is strict: a grant with expires_at 1000 is found at 999 but not at 1000. An
  // expired token and an unknown one give the caller the same empty result.
  auto q = lease.statement(
      "SELECT user_id, permissions, expires_at FROM social_tokens "
      "WHERE token_hash = ? AND expires_at > ?");
  q->bind(1, text(tokenHash));
  q->bind(2, static_cast<std::int64_t>(now));
  if (!q->executeStep()) return std::nullopt;
  return TokenGrant{q->getColumn(0).getString(), splitPermissions(q->getColumn(1).getString()),
                    q->getColumn(2).getInt64()};
}

std::vector<Person> SqliteSocialStore::friendsOf(std::string_view id) {
  auto lease = db_->acquire();
  // Looking at user_id alone is enough because befriend stores each pair in both directions. The
  // join leaves out friend ids that have no row in social_people.
  auto q = lease.statement(
      "SELECT p.id, p.name, p.email, p.uses_app FROM social_friends f "
      "JOIN social_people p ON p.id = f.friend_id WHERE f.user_id = ? ORDER BY p.id");
  q->bind(1, text(id));
  std::vector<Person> out;
  while (q->executeStep()) out.push_back(readPerson(*q));
  return out;
}

FriendOutcome SqliteSocialStore::befriend(std::string_view id, std::string_view friendId) {
  if (id == friendId) return FriendOutcome::Self;
  FriendOutcome outcome = FriendOutcome::NoSuchPerson;
  db_->write([&](SqliteDatabase::Lease& w) {
    // Set again inside the lambda so that a run of it never starts from an outcome left by an
    // earlier run.
    outcome = FriendOutcome::NoSuchPerson;
    auto exists = w.statement("SELECT 1 FROM social_people WHERE id = ?");
    exists->bind(1, text(friendId));
    if (!exists->executeStep()) return WriteEnd::Undo;
    // Both directions go in with one statement. For a new pair it changes two rows; for a pair
    // already stored the conflicts are skipped and the count is 0, which reads as AlreadyFriends.
    auto q = w.statement(
        "INSERT INTO social_friends (user_id, friend_id) VALUES (?, ?), (?, ?) "
        "ON CONFLICT DO NOTHING");
    q->bind(1, text(id));
    q->bind(2, text(friendId));
    q->bind(3, text(friendId));
    q->bind(4, text(id));
    outcome = q->exec() == 0 ? FriendOutcome::AlreadyFriends : FriendOutcome::Added;
    return outcome == FriendOutcome::Added ? WriteEnd::Keep : WriteEnd::Undo;
  });
  return outcome;
}

// Checks and inserts one recipient at a time and gives up at the first unknown one, leaving the
// result empty. An empty recipient list still yields a result, with no rows behind it.
std::optional<RecordedAppRequest> SqliteSocialStore::recordAppRequest(
    std::string_view from, const std::vector<std::string>& to, std::string_view message,
    std::int64_t now) {
  std::optional<RecordedAppRequest> result;
  db_->write([&](SqliteDatabase::Lease& w) {
    result.reset();
    auto exists = w.statement("SELECT 1 FROM social_people WHERE id = ?");
    auto invitedBefore =
        w.statement("SELECT 1 FROM social_app_requests WHERE from_id = ? AND to_id = ? LIMIT 1");
    auto q = w.statement(
        "INSERT INTO social_app_requests (from_id, to_id, message, created_at) "
        "VALUES (?, ?, ?, ?)");
    RecordedAppRequest recorded;
    for (const auto& recipient : to) {
      exists->bind(1, recipient);
      const bool found = exists->executeStep();
      // A stepped statement must be reset before it can be bound again for the next recipient.
      exists->reset();
      if (!found) return WriteEnd::Undo;  // none of the request's rows stay
      invitedBefore->bind(1, text(from));
      invitedBefore->bind(2, recipient);
      // Asked before this recipient's own row is inserted; afterwards the answer would be yes for
      // everybody. With recipients A, B, A and B invited earlier, firstInvited ends as just A,
      // though the INSERT runs three times.
      const bool before = invitedBefore->executeStep();
      invitedBefore->reset();
      if (!before && std::find(recorded.firstInvited.begin(), recorded.firstInvited.end(),
                               recipient) == recorded.firstInvited.end())
        recorded.firstInvited.push_back(recipient);
      q->bind(1, text(from));
      q->bind(2, recipient);
      q->bind(3, text(message));
      q->bind(4, static_cast<std::int64_t>(now));
      q->exec();
      q->reset();
      // The first row's id stands for the whole request; later rows do not replace it.
      if (recorded.id == 0) recorded.id = w.db().getLastInsertRowid();
    }
    result = std::move(recorded);
    return WriteEnd::Keep;
  });
  return result;
}

std::int64_t SqliteSocialStore::recordShare(std::string_view userId, std::string_view link,
                                            std::string_view quote, std::int64_t now) {
  std::int64_t id = 0;
  db_->write([&](SqliteDatabase::Lease& w) {
    auto q = w.statement(
        "INSERT INTO social_shares (user_id, link, quote, created_at) VALUES (?, ?, ?, ?)");
    q->bind(1, text(userId));
    q->bind(2, text(link));
    q->bind(3, text(quote));
    q->bind(4, static_cast<std::int64_t>(now));
    q->exec();
    // SQLite keeps the last rowid per connection, so it is read inside the write, from the
    // connection that did the insert.
    id = w.db().getLastInsertRowid();
    return WriteEnd::Keep;
  });
  return id;
}

}  // namespace vn::server::social
