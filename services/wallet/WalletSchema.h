// The wallet's tables in the server's database. Balances change only together with a row
// of the append-only ledger, inside one transaction.
#pragma once

#include <string_view>

namespace vn::server::wallet {

inline constexpr std::string_view kWalletSchema = R"sql(
CREATE TABLE wallet_accounts (
  player_id  TEXT PRIMARY KEY,
  name       TEXT NOT NULL DEFAULT '',
  is_social  INTEGER NOT NULL DEFAULT 0,
  social_id  TEXT NOT NULL DEFAULT '',
  balance    INTEGER NOT NULL CHECK (balance >= 0),
  created_at INTEGER NOT NULL
);
CREATE TABLE wallet_ledger (
  id         INTEGER PRIMARY KEY,
  player_id  TEXT NOT NULL,
  what       TEXT NOT NULL,
  old_value  INTEGER NOT NULL,
  new_value  INTEGER NOT NULL,
  request_id TEXT NOT NULL,
  at         INTEGER NOT NULL
);
CREATE INDEX wallet_ledger_player ON wallet_ledger (player_id);
CREATE TRIGGER wallet_ledger_no_update BEFORE UPDATE ON wallet_ledger
  BEGIN SELECT RAISE(ABORT, 'the wallet ledger is append-only'); END;
CREATE TRIGGER wallet_ledger_no_delete BEFORE DELETE ON wallet_ledger
  BEGIN SELECT RAISE(ABORT, 'the wallet ledger is append-only'); END;
CREATE TABLE wallet_payments (
  id           TEXT PRIMARY KEY,
  player_id    TEXT NOT NULL,
  amount       INTEGER NOT NULL CHECK (amount > 0),
  status       TEXT NOT NULL CHECK (status IN ('pending', 'confirmed')),
  created_at   INTEGER NOT NULL,
  confirmed_at INTEGER
);
CREATE TABLE wallet_withdrawals (
  id         INTEGER PRIMARY KEY,
  player_id  TEXT NOT NULL,
  amount     INTEGER NOT NULL CHECK (amount > 0),
  status     TEXT NOT NULL DEFAULT 'pending',
  created_at INTEGER NOT NULL
);
CREATE TABLE tournaments (
  id           INTEGER PRIMARY KEY,
  fee          INTEGER NOT NULL CHECK (fee >= 0),
  first_prize  INTEGER NOT NULL CHECK (first_prize >= 0),
  second_prize INTEGER NOT NULL CHECK (second_prize >= 0),
  max_players  INTEGER NOT NULL CHECK (max_players >= 2),
  start_date   TEXT NOT NULL,
  start_time   TEXT NOT NULL,
  starts_at    INTEGER NOT NULL,
  created_at   INTEGER NOT NULL
);
CREATE TABLE tournament_players (
  tournament_id INTEGER NOT NULL REFERENCES tournaments (id),
  player_id     TEXT NOT NULL,
  seq           INTEGER NOT NULL,
  joined_at     INTEGER NOT NULL,
  PRIMARY KEY (tournament_id, player_id)
);
CREATE TABLE tournament_rooms (
  tournament_id INTEGER NOT NULL REFERENCES tournaments (id),
  round_no      INTEGER NOT NULL,
  player_id     TEXT NOT NULL,
  room_id       TEXT NOT NULL,
  PRIMARY KEY (tournament_id, round_no, player_id)
);
)sql";

// The prizes the server paid by the referee's places: one row a player and match, so a match
// pays once; the game's own prize request for it is acknowledged once against its row.
inline constexpr std::string_view kMatchPrizesSchema = R"sql(
CREATE TABLE wallet_match_prizes (
  match_id     TEXT NOT NULL,
  player_id    TEXT NOT NULL,
  room         TEXT NOT NULL,
  place        INTEGER NOT NULL CHECK (place >= 1),
  prize        BIGINT NOT NULL CHECK (prize >= 0),
  acknowledged INTEGER NOT NULL DEFAULT 0,
  at           BIGINT NOT NULL,
  PRIMARY KEY (match_id, player_id)
);
CREATE INDEX wallet_match_prizes_player ON wallet_match_prizes (player_id, acknowledged);
)sql";

// The stakes the server took when refereed matches started: one row a player and match, so a
// match charges once and pays prizes only to those who paid; the game's own stake request for
// it is acknowledged once against its row. Prizes say what they were paid in.
inline constexpr std::string_view kMatchStakesSchema = R"sql(
CREATE TABLE wallet_match_stakes (
  match_id     TEXT NOT NULL,
  player_id    TEXT NOT NULL,
  room         TEXT NOT NULL,
  currency     TEXT NOT NULL CHECK (currency IN ('Coin', 'Cash')),
  stake        BIGINT NOT NULL CHECK (stake > 0),
  acknowledged INTEGER NOT NULL DEFAULT 0,
  at           BIGINT NOT NULL,
  PRIMARY KEY (match_id, player_id)
);
CREATE INDEX wallet_match_stakes_player ON wallet_match_stakes (player_id, acknowledged);
ALTER TABLE wallet_match_prizes ADD COLUMN currency TEXT NOT NULL DEFAULT 'Coin';
)sql";

}  // namespace vn::server::wallet
