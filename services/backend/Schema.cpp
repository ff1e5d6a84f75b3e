/*
 * Holds the SQLite schema as a numbered list of SQL steps and hands it out through migrations().
 * The first step creates the account tables, the second the social tables with a few seeded
 * people, and the third adds passwords to those people. Later steps build on the tables of earlier
 * ones, so they only work when applied in ascending order.
 */
#include "services/backend/Schema.h"

namespace vn::server::backend {

namespace {

// The keys carry the rules. A social user and an account link one to one, while several custom ids
// may lead to the same account. Emails and display names compare without regard to ASCII case, so
// Ann and ANN clash within one title, but the same name may be taken in another title; an account
// has at most one name per title. Deleting an account cascades to its rows only on connections
// where SQLite's foreign key enforcement is on. Outbox mail refers to no account and stays.
constexpr std::string_view kAccounts = R"sql(
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  created_at INTEGER NOT NULL,
  data_version INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE custom_ids (
  custom_id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE
) WITHOUT ROWID;
CREATE TABLE email_logins (
  email TEXT PRIMARY KEY COLLATE NOCASE,
  account_id TEXT NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE,
  password_hash TEXT NOT NULL
);
CREATE TABLE social_links (
  social_user_id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE
) WITHOUT ROWID;
CREATE TABLE display_names (
  title_id TEXT NOT NULL,
  name TEXT NOT NULL COLLATE NOCASE,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  PRIMARY KEY (title_id, name),
  UNIQUE (title_id, account_id)
);
CREATE TABLE sessions (
  ticket_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  title_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE user_data (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  permission TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, key)
) WITHOUT ROWID;
CREATE TABLE friends (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  friend_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  added_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, friend_id)
) WITHOUT ROWID;
CREATE TABLE mail_outbox (
  id INTEGER PRIMARY KEY,
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)sql";

// A friendship is two rows, one per direction, which is why the seeded pairs appear mirrored; a
// single row would show the friend to one side only. People are inserted before the friendships
// that reference them. Deleting a person cascades, under foreign key enforcement, to tokens,
// shares, friendships from either side and requests sent or received.
constexpr std::string_view kSocial = R"sql(
CREATE TABLE social_people (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL,
  uses_app INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE social_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  permissions TEXT NOT NULL,
  expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE social_friends (
  user_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  friend_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, friend_id)
) WITHOUT ROWID;
CREATE TABLE social_app_requests (
  id INTEGER PRIMARY KEY,
  from_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  to_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  message TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE social_shares (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  link TEXT NOT NULL,
  quote TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
-- A few people to sign in as, some of them friends, so that a fresh server already has a
-- social circle to try the game's social features with.
INSERT INTO social_people (id, name, email, created_at) VALUES
  ('100001', 'Mira Castell', 'mira.castell@social.invalid', 0),
  ('100002', 'Jonas Pike', 'jonas.pike@social.invalid', 0),
  ('100003', 'Anouk Verlaan', 'anouk.verlaan@social.invalid', 0),
  ('100004', 'Tariq Haddad', 'tariq.haddad@social.invalid', 0);
INSERT INTO social_friends (user_id, friend_id) VALUES
  ('100001', '100002'), ('100002', '100001'),
  ('100001', '100003'), ('100003', '100001'),
  ('100002', '100004'), ('100004', '100002');
)sql";

// The stand-in's people sign in with a password. The seeded people's passwords are in
// docs/protocol.md; someone made before this has none and cannot sign in.
constexpr std::string_view kSocialPasswords = R"sql(
ALTER TABLE social_people ADD COLUMN password_hash TEXT NOT NULL DEFAULT '';
UPDATE social_people SET password_hash = CASE id
  WHEN '100001' THEN '$argon2id$v=19$m=65536,t=2,p=1$o9GFvtmHlgMTIpWqKBY90w$9sXiT0OqdpPEozJjN0dLK42/r6N9TVuEV5UZ92rquQs'
  WHEN '100002' THEN '$argon2id$v=19$m=65536,t=2,p=1$J+uPz9Yo3rSdUZWl3DaWBA$u+xBGwzkhaR1ulbDsLWGBOSM6p+EeSpAS6FT/AgYbN0'
  WHEN '100003' THEN '$argon2id$v=19$m=65536,t=2,p=1$FNwNuNzCMhPCMdI2F4i+fg$ulQUgyw/WwaxbVH18ToihS85fRO6N/Wk1mIdhHkLDag'
  WHEN '100004' THEN '$argon2id$v=19$m=65536,t=2,p=1$m5+hZvrJjS/fzK5htQdxBw$5RlqOeZa3RuXaaqH5oh7MPeCrTV2x4HkSxYjVRX0BQQ'
  ELSE '' END;
-- Tokens handed out without a password prove nothing: they end here.
DELETE FROM social_tokens;
)sql";

// Step 3 alters social_people and empties social_tokens, both created by step 2, so the order
// matters. New steps belong at the end with the next number.
constexpr Migration kMigrations[] = {
    {1, kAccounts},
    {2, kSocial},
    {3, kSocialPasswords},
};

}  // namespace

// The span points at a constant array with static storage, and its SQL at string literals, so
// callers may keep either for the whole run of the program.
std::span<const Migration> migrations() { return kMigrations; }

}  // namespace vn::server::backend
