// The finished matches' tables in the server's database: one row a match with its record,
// and one row a player and match for "My matches". Rows are numbered in the order they were
// written, which is the order the retention keeps them by.
#pragma once

#include <string_view>

namespace vn::server::realtime {

inline constexpr std::string_view kMatchRecordsSchema = R"sql(
CREATE TABLE match_records (
  id       INTEGER PRIMARY KEY,
  match_id TEXT NOT NULL UNIQUE,
  room     TEXT NOT NULL,
  mode     TEXT NOT NULL,
  stake    INTEGER NOT NULL,
  currency TEXT NOT NULL,
  ended_at INTEGER NOT NULL,
  seats    TEXT NOT NULL,
  record   TEXT NOT NULL
);
CREATE TABLE match_players (
  player_id TEXT NOT NULL,
  record_id INTEGER NOT NULL REFERENCES match_records (id) ON DELETE CASCADE,
  place     INTEGER NOT NULL,
  PRIMARY KEY (player_id, record_id)
);
CREATE INDEX match_players_record ON match_players (record_id);
)sql";

inline constexpr std::string_view kMatchRecordsPgSchema = R"sql(
CREATE TABLE match_records (
  id       BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  match_id TEXT NOT NULL UNIQUE,
  room     TEXT NOT NULL,
  mode     TEXT NOT NULL,
  stake    BIGINT NOT NULL,
  currency TEXT NOT NULL,
  ended_at BIGINT NOT NULL,
  seats    TEXT NOT NULL,
  record   TEXT NOT NULL
);
CREATE TABLE match_players (
  player_id TEXT NOT NULL,
  record_id BIGINT NOT NULL REFERENCES match_records (id) ON DELETE CASCADE,
  place     INTEGER NOT NULL,
  PRIMARY KEY (player_id, record_id)
);
CREATE INDEX match_players_record ON match_players (record_id);
)sql";

}  // namespace vn::server::realtime
