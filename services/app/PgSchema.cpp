/*
 * Supplies the ordered PostgreSQL migrations for the account, social, wallet and match tables.
 * Three scripts are written out here in PostgreSQL's own dialect, and the remaining entries take
 * their SQL from the backend, wallet and realtime schema headers. The list is assembled once, on
 * the first call, and handed out as a span. openStores gives it to PostgresDatabase::open when a
 * database URL is configured; otherwise the SQLite list is used, which carries the same seven
 * numbers.
 */
#include "services/app/PgSchema.h"

#include <cassert>
#include <string_view>
#include <vector>

#include "services/backend/Schema.h"
#include "services/realtime/MatchStoreSchema.h"
#include "services/wallet/WalletSchema.h"

namespace vn::server {

namespace {

constexpr std::string_view kAccounts = R"sql(
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  created_at BIGINT NOT NULL,
  data_version BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE custom_ids (
  custom_id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE
);
CREATE TABLE email_logins (
  email TEXT NOT NULL,
  account_id TEXT NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE,
  password_hash TEXT NOT NULL
);
CREATE UNIQUE INDEX email_logins_email ON email_logins (lower(email));
CREATE TABLE social_links (
  social_user_id TEXT PRIMARY KEY,
  account_id TEXT NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE
);
CREATE TABLE display_names (
  title_id TEXT NOT NULL,
  name TEXT NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  UNIQUE (title_id, account_id)
);
CREATE UNIQUE INDEX display_names_name ON display_names (title_id, lower(name));
CREATE TABLE sessions (
  ticket_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  title_id TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE user_data (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  permission TEXT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (account_id, key)
);
CREATE TABLE friends (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  friend_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  added_at BIGINT NOT NULL,
  PRIMARY KEY (account_id, friend_id)
);
CREATE TABLE mail_outbox (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX mail_outbox_recipient ON mail_outbox (recipient);
)sql";

// A friendship is stored as two rows, one for each direction, so the three sample friendships take
// six inserts; a single row would show the friend to one side only. The people must be inserted
// before the friend rows that reference them. uses_app is left out of the insert and so starts as
// FALSE.
constexpr std::string_view kSocial = R"sql(
CREATE TABLE social_people (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL,
  uses_app BOOLEAN NOT NULL DEFAULT FALSE,
  created_at BIGINT NOT NULL
);
CREATE TABLE social_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  permissions TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE TABLE social_friends (
  user_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  friend_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, friend_id)
);
CREATE TABLE social_app_requests (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  from_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  to_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  message TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE social_shares (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES social_people(id) ON DELETE CASCADE,
  link TEXT NOT NULL,
  quote TEXT NOT NULL,
  created_at BIGINT NOT NULL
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

// The CHECK on balance makes the database itself refuse an overdraft: taking 80 from a balance of
// 50 fails the statement. Ledger rows can only be added, so a correction has to be a new row. That
// takes two triggers, because TRUNCATE does not fire row triggers. The references to tournaments
// have no cascade, so a tournament that still has players or rooms cannot be deleted.
constexpr std::string_view kWallet = R"sql(
CREATE TABLE wallet_accounts (
  player_id  TEXT PRIMARY KEY,
  name       TEXT NOT NULL DEFAULT '',
  is_social  BOOLEAN NOT NULL DEFAULT FALSE,
  social_id  TEXT NOT NULL DEFAULT '',
  balance    BIGINT NOT NULL CHECK (balance >= 0),
  created_at BIGINT NOT NULL
);
CREATE TABLE wallet_ledger (
  id         BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  player_id  TEXT NOT NULL,
  what       TEXT NOT NULL,
  old_value  BIGINT NOT NULL,
  new_value  BIGINT NOT NULL,
  request_id TEXT NOT NULL,
  at         BIGINT NOT NULL
);
CREATE INDEX wallet_ledger_player ON wallet_ledger (player_id);
CREATE FUNCTION wallet_ledger_refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'the wallet ledger is append-only';
END
$$;
CREATE TRIGGER wallet_ledger_no_change BEFORE UPDATE OR DELETE ON wallet_ledger
  FOR EACH ROW EXECUTE FUNCTION wallet_ledger_refuse_change();
CREATE TRIGGER wallet_ledger_no_truncate BEFORE TRUNCATE ON wallet_ledger
  FOR EACH STATEMENT EXECUTE FUNCTION wallet_ledger_refuse_change();
CREATE TABLE wallet_payments (
  id           TEXT PRIMARY KEY,
  player_id    TEXT NOT NULL,
  amount       BIGINT NOT NULL CHECK (amount > 0),
  status       TEXT NOT NULL CHECK (status IN ('pending', 'confirmed')),
  created_at   BIGINT NOT NULL,
  confirmed_at BIGINT
);
CREATE TABLE wallet_withdrawals (
  id         BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  player_id  TEXT NOT NULL,
  amount     BIGINT NOT NULL CHECK (amount > 0),
  status     TEXT NOT NULL DEFAULT 'pending',
  created_at BIGINT NOT NULL
);
CREATE TABLE tournaments (
  id           BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  fee          BIGINT NOT NULL CHECK (fee >= 0),
  first_prize  BIGINT NOT NULL CHECK (first_prize >= 0),
  second_prize BIGINT NOT NULL CHECK (second_prize >= 0),
  max_players  INTEGER NOT NULL CHECK (max_players >= 2),
  start_date   TEXT NOT NULL,
  start_time   TEXT NOT NULL,
  starts_at    BIGINT NOT NULL,
  created_at   BIGINT NOT NULL
);
CREATE TABLE tournament_players (
  tournament_id BIGINT NOT NULL REFERENCES tournaments (id),
  player_id     TEXT NOT NULL,
  seq           INTEGER NOT NULL,
  joined_at     BIGINT NOT NULL,
  PRIMARY KEY (tournament_id, player_id)
);
CREATE TABLE tournament_rooms (
  tournament_id BIGINT NOT NULL REFERENCES tournaments (id),
  round_no      INTEGER NOT NULL,
  player_id     TEXT NOT NULL,
  room_id       TEXT NOT NULL,
  PRIMARY KEY (tournament_id, round_no, player_id)
);
)sql";

}  // namespace

// The span points into a function-local static, which C++ initialises once even when several
// threads call at the same time, so callers may keep the span for as long as the program runs.
std::span<const Migration> serverPostgresMigrations() {
  // Numbers are fixed for good, as in the SQLite list: a new migration goes under the next
  // one. Migrations written in SQL that both databases read are shared with that list.
  static const std::vector<Migration> kMigrations = [] {
    std::span<const Migration> backend = backend::migrations();
    // Only backend[2] is read below, since kAccounts and kSocial stand in the places of the first
    // two backend migrations. A fourth one would not be picked up by itself; this check makes its
    // arrival noticed in builds that keep asserts.
    assert(backend.size() == 3 && "a new backend migration is appended here under the next number");
    // The backend's third migration has number 4, not 3, because the wallet already holds 3. By
    // the same rule the next migration of any service becomes number 8, wherever it stands in its
    // own service's list.
    return std::vector<Migration>{
        {1, kAccounts},
        {2, kSocial},
        {3, kWallet},
        {4, backend[2].sql},  // the social stand-in's passwords
        {5, wallet::kMatchPrizesSchema},
        {6, realtime::kMatchRecordsPgSchema},
        {7, wallet::kMatchStakesSchema},
    };
  }();
  return kMigrations;
}

}  // namespace vn::server
