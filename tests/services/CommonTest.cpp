// Server secret, token signing and the migrated SQLite store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "TestClient.h"
#include "services/common/Config.h"
#include "services/common/ExpiringTable.h"
#include "services/common/PostgresDatabase.h"
#include "services/common/RedisClient.h"
#include "services/common/SqliteDatabase.h"
#include "services/common/TokenSigner.h"

namespace vn::server {
namespace {

// The data directory is a child of the temporary one that the test does not create, so the first
// call has to make both it and the secret file. The second call must read the same secret back,
// since whatever was signed with the first would otherwise stop verifying after a restart.
TEST(ServerSecret, CreatedPrivateAndKeptAcrossStarts) {
  test::TempDir parent;
  const auto dataDir = parent.path() / "data";
  auto first = loadOrCreateSecret(dataDir);
  ASSERT_TRUE(first) << first.error().message;
  struct stat st {};
  ASSERT_EQ(::stat((dataDir / kSecretFileName).c_str(), &st), 0);
  // st_mode also carries the file type, so the mask keeps just the nine permission bits for the
  // comparison.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dataDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto second = loadOrCreateSecret(dataDir);
  ASSERT_TRUE(second);
  EXPECT_EQ(first.value(), second.value());
}

TEST(ServerSecret, TruncatedFileIsAnErrorNotReplaced) {
  test::TempDir dir;
  // The temporary stream closes at the end of the statement, so the five bytes are on disk before
  // the load reads them. The size check below then shows that the file was neither rewritten nor
  // extended.
  std::ofstream(dir.path() / kSecretFileName) << "short";
  auto secret = loadOrCreateSecret(dir.path());
  EXPECT_FALSE(secret);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / kSecretFileName), 5u);
}

TEST(ListenAddress, Parses) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  // Port 0 is a valid address to listen on and the brackets of an IPv6 host are stripped. A
  // missing port, a port above 65535, trailing characters after the digits and an empty host are
  // each refused.
  const Case cases[] = {
      {"127.0.0.1:0", true, "127.0.0.1", 0},
      {"0.0.0.0:8080", true, "0.0.0.0", 8080},
      {"[::1]:9000", true, "::1", 9000},
      {"127.0.0.1", false, "", 0},
      {"127.0.0.1:70000", false, "", 0},
      {"127.0.0.1:12x", false, "", 0},
      {":80", false, "", 0},
  };
  for (const Case& c : cases) {
    auto r = parseListenAddress(c.text);
    ASSERT_EQ(r.ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(r->host, c.host);
      EXPECT_EQ(r->port, c.port);
    }
  }
}

// The current time is passed to verify, so expiry is tested against kNow and not the real clock.
// The secret has to stay declared before the signer: members are initialised in declaration order,
// and the signer is built from it.
class TokenTest : public ::testing::Test {
 protected:
  ServerSecret secret{1, 2, 3};
  TokenSigner signer{secret, "realtime"};
  static constexpr std::int64_t kNow = 1'700'000'000;
};

TEST_F(TokenTest, VerifiesOnlyUntamperedUnexpiredTokensOfItsApplication) {
  const std::string token = signer.sign({"u-123", "vornelle", kNow + 60});
  auto claims = signer.verify(token, kNow, "vornelle");
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->userId, "u-123");
  EXPECT_EQ(claims->appId, "vornelle");

  std::string flipped = token;
  // Writes an A, or a B where an A already stands, so the token is certain to change whatever
  // character it had there.
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  ServerSecret otherSecret{9};
  struct Case {
    const char* what;
    std::optional<TokenClaims> result;
  };
  // Each result is computed while the table is built. The token expires at kNow + 60 and is
  // already refused at exactly that second, so the last valid second is kNow + 59. The last three
  // rows name no application, so their refusal cannot come from a mismatch of application.
  const Case cases[] = {
      {"expired", signer.verify(token, kNow + 60, "vornelle")},
      {"other application", signer.verify(token, kNow, "other")},
      {"tampered payload", signer.verify(flipped, kNow, "vornelle")},
      {"other purpose", TokenSigner(secret, "chat").verify(token, kNow, "vornelle")},
      {"other secret", TokenSigner(otherSecret, "realtime").verify(token, kNow, "vornelle")},
      {"garbage", signer.verify("v1.!!!.???", kNow, std::nullopt)},
      {"empty", signer.verify("", kNow, std::nullopt)},
      {"mac cut short", signer.verify(token.substr(0, token.size() - 2), kNow, std::nullopt)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.what;
}

// Kept as two steps so that a test can create a file at version 1 with the first alone and upgrade
// it later with both. SQLite adds a NOT NULL column only with a default that is not null, since
// existing rows need a value for it.
constexpr Migration kMigrations[] = {
    {1, "CREATE TABLE a (id INTEGER PRIMARY KEY, v TEXT NOT NULL);"},
    {2, "ALTER TABLE a ADD COLUMN w TEXT NOT NULL DEFAULT '';"},
};

TEST(ExpiringTable, EntriesLastWhileHeldAndFreeTheirSlotAfter) {
  ExpiringTable<int> table(2);
  int made = 0;
  // The counter numbers each value made, so a value tells how often the factory had run when it
  // was created.
  auto make = [&] { return std::make_shared<int>(++made); };
  auto a = table.findOrMake("a", make);
  auto b = table.findOrMake("b", make);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(table.findOrMake("a", make), a) << "a live entry is found, not made again";
  EXPECT_EQ(table.findOrMake("c", make), nullptr) << "full while both are held";
  // Dropping the last outside pointer is what frees the slot; the table itself must not keep the
  // entry alive.
  a.reset();
  auto c = table.findOrMake("c", make);
  ASSERT_TRUE(c);
  // a was 1 and b was 2, so 3 shows that neither finding the live a nor refusing c while full ran
  // the factory.
  EXPECT_EQ(*c, 3);
  EXPECT_EQ(table.live(), 2u);
  b.reset();
  EXPECT_EQ(*table.findOrMake("b", make), 4) << "a forgotten name starts afresh";
}

// Opens one file three times. The first open stops at version 1 and stores a row, the second
// upgrades to version 2, and the third knows only version 1 and must refuse the newer file. The
// inner blocks close each database before the next open.
TEST(SqliteDatabase, MigratesOnceAndRefusesNewerSchema) {
  test::TempDir dir;
  const auto file = dir.path() / "db.sqlite";
  {
    auto db = SqliteDatabase::open(file, std::span(kMigrations).first(1), 2);
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(db.value()->schemaVersion(), 1);
    auto lease = db.value()->acquire();
    lease->exec("INSERT INTO a (v) VALUES ('kept')");
  }
  {
    auto db = SqliteDatabase::open(file, kMigrations, 2);
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(db.value()->schemaVersion(), 2);
    auto lease = db.value()->acquire();
    // Reading w fails unless the second migration ran, and the result shows that the row written
    // under version 1 survived it.
    EXPECT_EQ(lease->execAndGet("SELECT v || w FROM a").getString(), "kept");
    EXPECT_EQ(lease->execAndGet("PRAGMA journal_mode").getString(), "wal");
    // SQLite keeps foreign key enforcement per connection and not in the file, so this checks that
    // open sets it on the connections it hands out.
    EXPECT_EQ(lease->execAndGet("PRAGMA foreign_keys").getInt(), 1);
  }
  auto older = SqliteDatabase::open(file, std::span(kMigrations).first(1), 1);
  EXPECT_FALSE(older);
}

TEST(SqliteDatabase, FilesAreOwnerOnlyWhateverTheUmaskOrAnEarlierMode) {
  test::TempDir dir;
  const auto fresh = dir.path() / "fresh.sqlite";
  const auto loose = dir.path() / "loose.sqlite";
  std::ofstream{loose};  // made beforehand by an operator, readable by everyone
  ASSERT_EQ(::chmod(loose.c_str(), 0644), 0);
  // Under this mask a file created with the usual 0666 would end up 0644, so the 0600 expected
  // below has to come from the open itself.
  const mode_t previous = ::umask(022);
  for (const auto& file : {fresh, loose}) {
    auto db = SqliteDatabase::open(file, kMigrations, 1);
    ASSERT_TRUE(db) << db.error().message;
    // The write brings the -wal and -shm files into being. They are checked while the database is
    // still open, because SQLite normally removes them when the last connection closes.
    db.value()->acquire()->exec("INSERT INTO a (v) VALUES ('x')");
    for (const auto& path : {file.string(), file.string() + "-wal", file.string() + "-shm"}) {
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
  }
  ::umask(previous);
}

TEST(SqliteDatabase, FailedTransactionLeavesNothing) {
  test::TempDir dir;
  auto db = SqliteDatabase::open(dir.path() / "db.sqlite", kMigrations, 1);
  ASSERT_TRUE(db);
  auto lease = db.value()->acquire();
  try {
    // The second insert throws before commit is reached, so leaving the try block destroys the
    // transaction uncommitted and the first row must go with it.
    WriteTransaction tx(lease.db());
    lease->exec("INSERT INTO a (v) VALUES ('half')");
    lease->exec("INSERT INTO a (v) VALUES (NULL)");  // violates NOT NULL
    tx.commit();
  } catch (const SQLite::Exception&) {
  }
  EXPECT_EQ(lease->execAndGet("SELECT COUNT(*) FROM a").getInt(), 0);
}

// Writes from many request threads share group transactions. A write that fails or asks to
// be undone leaves nothing and fails alone; every other write is committed (seen by another
// connection) by the time its call returns.
TEST(SqliteDatabase, GroupedWritesCommitBeforeTheyReturnAndFailAlone) {
  test::TempDir dir;
  auto opened = SqliteDatabase::open(dir.path() / "db.sqlite", kMigrations, 4);
  ASSERT_TRUE(opened) << opened.error().message;
  SqliteDatabase& db = *opened.value();
  enum class Kind { Keep, Fails, Undone };
  constexpr int kThreads = 8;
  constexpr int kWrites = 40;
  struct Tally {
    int kept = 0, failed = 0, unexpected = 0, unseen = 0;
  };
  // One tally per thread needs no lock. The vector has its full size before the threads start, so
  // the references they capture stay valid.
  std::vector<Tally> tallies(kThreads);
  {
    // Destroying a jthread joins it, so the end of this block waits for every writer before the
    // tallies are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&db, &tally = tallies[static_cast<std::size_t>(t)], t] {
        for (int k = 0; k < kWrites; ++k) {
          // Of each four writes, remainders 0 and 3 are kept, 1 fails and 2 is undone. Forty
          // writes thus give 20 kept, 10 failed and 10 undone per thread.
          const Kind kind = k % 4 == 1 ? Kind::Fails : k % 4 == 2 ? Kind::Undone : Kind::Keep;
          // Thread and index make the value unique, such as 3-17, so counting it later yields 1 or
          // 0 for this write alone.
          const std::string value = std::to_string(t) + "-" + std::to_string(k);
          try {
            db.write([&](SqliteDatabase::Lease& w) {
              auto insert = w.statement("INSERT INTO a (v) VALUES (?)");
              insert->bind(1, value);
              insert->exec();
              // The valid row is already inserted when this one throws, so the failure has to take
              // that row back as well.
              if (kind == Kind::Fails) w->exec("INSERT INTO a (v) VALUES (NULL)");
              return kind == Kind::Undone ? WriteEnd::Undo : WriteEnd::Keep;
            });
            if (kind == Kind::Fails) ++tally.unexpected;
            if (kind == Kind::Keep) ++tally.kept;
            auto reader = db.acquire();
            auto q = reader.statement("SELECT COUNT(*) FROM a WHERE v = ?");
            q->bind(1, value);
            q->executeStep();
            if (q->getColumn(0).getInt() != (kind == Kind::Keep ? 1 : 0)) ++tally.unseen;
          } catch (const SQLite::Exception&) {
            if (kind == Kind::Fails) {
              ++tally.failed;
            } else {
              ++tally.unexpected;
            }
          }
        }
      });
    }
  }
  int kept = 0;
  for (const Tally& t : tallies) {
    EXPECT_EQ(t.failed, kWrites / 4) << "every failing write is reported";
    EXPECT_EQ(t.unexpected, 0);
    EXPECT_EQ(t.unseen, 0) << "a write's call returns after its commit, and an undone or "
                              "failed write leaves nothing";
    kept += t.kept;
  }
  // A separate connection counts the whole table, so any row left by a failed or undone write
  // would push the count above kept.
  SQLite::Database outside((dir.path() / "db.sqlite").string(), SQLite::OPEN_READONLY);
  EXPECT_EQ(outside.execAndGet("SELECT COUNT(*) FROM a").getInt(), kept);
  // Eight threads of 40 writes, half of them kept, make 160 rows.
  EXPECT_EQ(kept, kThreads * kWrites / 2);
}

// Database and Redis addresses appear in log lines with their passwords blanked out.
TEST(ServerAddresses, PasswordsNeverReachTheLog) {
  struct Case {
    std::string url, shown;
  };
  // The password runs from the first colon after the user name to the last @, so one that contains
  // both characters is blanked whole. The query is dropped entirely, as it can carry a password
  // too, and text that is not an address is replaced and not echoed.
  const Case databases[] = {
      {"postgresql://vn:secret@db:5432/vornelle", "postgresql://vn:***@db:5432/vornelle"},
      {"postgres://vn@db/vornelle", "postgres://vn@db/vornelle"},
      {"postgresql://vn:p@ss:w@rd@db/x", "postgresql://vn:***@db/x"},
      {"postgresql://db/x?password=secret&sslmode=require", "postgresql://db/x"},
      {"postgresql://vn:secret@db", "postgresql://vn:***@db"},
      {"not a url", "(not a database address)"},
  };
  for (const Case& c : databases) EXPECT_EQ(redactedDatabaseUrl(c.url), c.shown) << c.url;
  EXPECT_TRUE(isPostgresUrl("postgresql://db/x"));
  EXPECT_FALSE(isPostgresUrl("sqlite:///x"));
  // Here everything before the @ is replaced, the colon included, unlike the database form, which
  // keeps the user name.
  EXPECT_EQ(redactedRedisUrl("redis://:secret@cache:6379/2"), "redis://***@cache:6379/2");
  EXPECT_EQ(redactedRedisUrl("redis://cache:6379"), "redis://cache:6379");
}

TEST(ServerAddresses, RedisAddressesAreParsedOrRefused) {
  struct Case {
    std::string url;
    bool ok;
    std::string host;
    int port, database;
    std::string password;
  };
  // A missing port becomes 6379 and a missing or empty path database 0. Port 0 is refused here,
  // though parseListenAddress takes it, because this address is one to connect to.
  const Case cases[] = {
      {"redis://127.0.0.1:6380", true, "127.0.0.1", 6380, 0, ""},
      {"redis://cache", true, "cache", 6379, 0, ""},
      {"redis://:pw@cache:7000/3", true, "cache", 7000, 3, "pw"},
      {"redis://user:pw@cache:7000/", true, "cache", 7000, 0, "pw"},
      {"http://cache:6379", false, "", 0, 0, ""},
      {"redis://cache:0", false, "", 0, 0, ""},
      {"redis://cache:70000", false, "", 0, 0, ""},
      {"redis://cache:63x9", false, "", 0, 0, ""},
      {"redis://:6379", false, "", 0, 0, ""},
      {"redis://cache/db", false, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    auto a = parseRedisUrl(c.url);
    ASSERT_EQ(a.ok(), c.ok) << c.url;
    // A refused result holds no address, so the fields below may be read only for accepted rows.
    if (!c.ok) continue;
    EXPECT_EQ(a->host, c.host) << c.url;
    EXPECT_EQ(a->port, c.port) << c.url;
    EXPECT_EQ(a->database, c.database) << c.url;
    EXPECT_EQ(a->password, c.password) << c.url;
  }
}

}  // namespace
}  // namespace vn::server
