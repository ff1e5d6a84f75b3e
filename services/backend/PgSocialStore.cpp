/*
 * Stores social people, tokens, friendships, app requests and shares in PostgreSQL. Methods lease
 * a pooled connection and open a transaction on it: single reads use a nontransaction, while
 * writes use a work, which takes effect only at commit. Any return or exception before the commit
 * rolls the whole call back. The lease is declared before the transaction, so the transaction ends
 * before the connection goes back to the pool.
 */
#include "services/backend/PgSocialStore.h"

#include <algorithm>

#include "services/backend/SocialRecords.h"
#include "services/common/Secrets.h"

namespace vn::server::social {

namespace {

// Gives each bound parameter its own terminated string, since a view need not end in a zero byte.
std::string text(std::string_view v) { return std::string(v); }

// The column order is fixed by readPerson(), which reads by position; callers append their own
// WHERE or ORDER BY.
constexpr const char* kPersonColumns = "SELECT id, name, email, uses_app FROM social_people";

// Expects id, name, email and uses_app in exactly this order, so friendsOf(), which spells out its
// own select list, has to keep to it as well.
Person readPerson(const pqxx::row& row) {
  return Person{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>(),
                row[3].as<bool>()};
}

std::vector<Person> readPeople(const pqxx::result& rows) {
  std::vector<Person> out;
  for (const auto& row : rows) out.push_back(readPerson(row));
  return out;
}

}  // namespace

std::vector<Person> PgSocialStore::people() {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  return readPeople(tx.exec(std::string(kPersonColumns) + " ORDER BY id"));
}

std::optional<Person> PgSocialStore::person(std::string_view id) {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  auto r = tx.exec_params(std::string(kPersonColumns) + " WHERE id = $1", text(id));
  if (r.empty()) return std::nullopt;
  return readPerson(r[0]);
}

// The id is drawn first because the email is built from both name and id. An insert that fails
// throws before the commit, so a returned person is one that was stored. The password hash goes
// only to the table, not into the returned Person.
Person PgSocialStore::createPerson(std::string_view name, std::string_view passwordHash,
                                   std::int64_t now) {
  auto lease = db_->acquire();
  Person p{randomDecimalId(kPersonIdDigits), text(name), "", false};
  p.email = personEmail(name, p.id);
  pqxx::work tx(lease.conn());
  tx.exec_params(
      "INSERT INTO social_people (id, name, email, created_at, password_hash) "
      "VALUES ($1, $2, $3, $4, $5)",
      p.id, p.name, p.email, now, text(passwordHash));
  tx.commit();
  return p;
}

// An unknown id gives nullopt, which callers can tell apart from a person whose stored hash is an
// empty string.
std::optional<std::string> PgSocialStore::passwordHashOf(std::string_view id) {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  auto r = tx.exec_params("SELECT password_hash FROM social_people WHERE id = $1", text(id));
  if (r.empty()) return std::nullopt;
  return r[0][0].as<std::string>();
}

void PgSocialStore::grantToken(std::string_view tokenHash, const TokenGrant& grant) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  tx.exec_params(
      "INSERT INTO social_tokens (token_hash, user_id, permissions, expires_at) "
      "VALUES ($1, $2, $3, $4)",
      text(tokenHash), grant.userId, joinPermissions(grant.permissions), grant.expiresAt);
  // Shares the insert's transaction, so a token is not stored without its owner being marked as
  // using the app, nor the other way round.
  tx.exec_params("UPDATE social_people SET uses_app = TRUE WHERE id = $1", grant.userId);
  tx.commit();
}

// The comparison is strict: a token with expires_at 1000 is found at 999 but not at 1000. Expired
// and unknown tokens both give nullopt.
std::optional<TokenGrant> PgSocialStore::findToken(std::string_view tokenHash, std::int64_t now) {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  auto r = tx.exec_params(
      "SELECT user_id, permissions, expires_at FROM social_tokens "
      "WHERE token_hash = $1 AND expires_at > $2",
      text(tokenHash), now);
  if (r.empty()) return std::nullopt;
  return TokenGrant{r[0][0].as<std::string>(), splitPermissions(r[0][1].as<std::string>()),
                    r[0][2].as<std::int64_t>()};
}

// Reads just the rows where the person is user_id; that suffices because befriend() writes each
// friendship in both directions.
std::vector<Person> PgSocialStore::friendsOf(std::string_view id) {
  auto lease = db_->acquire();
  pqxx::nontransaction tx(lease.conn());  // one statement, one state
  return readPeople(tx.exec_params(
      "SELECT p.id, p.name, p.email, p.uses_app FROM social_friends f "
      "JOIN social_people p ON p.id = f.friend_id WHERE f.user_id = $1 ORDER BY p.id",
      text(id)));
}

FriendOutcome PgSocialStore::befriend(std::string_view id, std::string_view friendId) {
  if (id == friendId) return FriendOutcome::Self;
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  // FOR SHARE keeps the friend's row from being deleted or changed by another transaction between
  // this check and the insert.
  if (tx.exec_params("SELECT 1 FROM social_people WHERE id = $1 FOR SHARE", text(friendId))
          .empty()) {
    return FriendOutcome::NoSuchPerson;
  }
  // Both directions go in as one statement. If only one of them already exists, the other is added
  // and the outcome is Added; only when neither row is new is the count zero.
  auto r = tx.exec_params(
      "INSERT INTO social_friends (user_id, friend_id) VALUES ($1, $2), ($2, $1) "
      "ON CONFLICT DO NOTHING",
      text(id), text(friendId));
  if (r.affected_rows() == 0) return FriendOutcome::AlreadyFriends;
  tx.commit();
  return FriendOutcome::Added;
}

// Stores one row per entry in the list, all or nothing. For a list A, B, A with no earlier
// requests it writes three rows, returns the id of the first, and lists A and B once each as first
// invited. An empty list commits no rows and leaves the id as it was initialised.
std::optional<RecordedAppRequest> PgSocialStore::recordAppRequest(
    std::string_view from, const std::vector<std::string>& to, std::string_view message,
    std::int64_t now) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  // One sender's invitations are recorded one request at a time, so two at once cannot both
  // count a recipient as invited for the first time.
  tx.exec_params("SELECT 1 FROM social_people WHERE id = $1 FOR UPDATE", text(from));
  RecordedAppRequest recorded;
  for (const auto& recipient : to) {
    if (tx.exec_params("SELECT 1 FROM social_people WHERE id = $1 FOR SHARE", recipient).empty()) {
      // Leaving without a commit also discards the rows already inserted for earlier recipients.
      return std::nullopt;
    }
    // Has to run before this recipient's insert, because a transaction sees its own rows and the
    // person would then count as already invited.
    const bool before = !tx.exec_params(
                               "SELECT 1 FROM social_app_requests WHERE from_id = $1 AND "
                               "to_id = $2 LIMIT 1",
                               text(from), recipient)
                             .empty();
    if (!before && std::find(recorded.firstInvited.begin(), recorded.firstInvited.end(),
                             recipient) == recorded.firstInvited.end())
      recorded.firstInvited.push_back(recipient);
    auto r = tx.exec_params(
        "INSERT INTO social_app_requests (from_id, to_id, message, created_at) "
        "VALUES ($1, $2, $3, $4) RETURNING id",
        text(from), recipient, text(message), now);
    if (recorded.id == 0) recorded.id = r[0][0].as<std::int64_t>();
  }
  tx.commit();
  return recorded;
}

std::int64_t PgSocialStore::recordShare(std::string_view userId, std::string_view link,
                                        std::string_view quote, std::int64_t now) {
  auto lease = db_->acquire();
  pqxx::work tx(lease.conn());
  auto r = tx.exec_params(
      "INSERT INTO social_shares (user_id, link, quote, created_at) VALUES ($1, $2, $3, $4) "
      "RETURNING id",
      text(userId), text(link), text(quote), now);
  tx.commit();
  // The result holds its rows on the client, so the id can still be read after the commit.
  return r[0][0].as<std::int64_t>();
}

}  // namespace vn::server::social
