// Server secret, token signing and the migrated SQLite store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "TestClient.h"
#include "services/common/Config.h"
#include "services/common/ExpiringTable.h"
#include "services/common/SqliteDatabase.h"
#include "services/common/TokenSigner.h"

namespace vn::server {
namespace {

TEST(ServerSecret, CreatedPrivateAndKeptAcrossStarts) {
  test::TempDir parent;
  const auto dataDir = parent.path() / "data";
  auto first = loadOrCreateSecret(dataDir);
  ASSERT_TRUE(first) << first.error().message;
  struct stat st {};
  ASSERT_EQ(::stat((dataDir / kSecretFileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dataDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto second = loadOrCreateSecret(dataDir);
  ASSERT_TRUE(second);
  EXPECT_EQ(first.value(), second.value());
}

TEST(ServerSecret, TruncatedFileIsAnErrorNotReplaced) {
  test::TempDir dir;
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
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  ServerSecret otherSecret{9};
  struct Case {
    const char* what;
    std::optional<TokenClaims> result;
  };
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

constexpr Migration kMigrations[] = {
    {1, "CREATE TABLE a (id INTEGER PRIMARY KEY, v TEXT NOT NULL);"},
    {2, "ALTER TABLE a ADD COLUMN w TEXT NOT NULL DEFAULT '';"},
};

TEST(ExpiringTable, EntriesLastWhileHeldAndFreeTheirSlotAfter) {
  ExpiringTable<int> table(2);
  int made = 0;
  auto make = [&] { return std::make_shared<int>(++made); };
  auto a = table.findOrMake("a", make);
  auto b = table.findOrMake("b", make);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(table.findOrMake("a", make), a) << "a live entry is found, not made again";
  EXPECT_EQ(table.findOrMake("c", make), nullptr) << "full while both are held";
  a.reset();
  auto c = table.findOrMake("c", make);
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, 3);
  EXPECT_EQ(table.live(), 2u);
  b.reset();
  EXPECT_EQ(*table.findOrMake("b", make), 4) << "a forgotten name starts afresh";
}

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
    EXPECT_EQ(lease->execAndGet("SELECT v || w FROM a").getString(), "kept");
    EXPECT_EQ(lease->execAndGet("PRAGMA journal_mode").getString(), "wal");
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
  const mode_t previous = ::umask(022);
  for (const auto& file : {fresh, loose}) {
    auto db = SqliteDatabase::open(file, kMigrations, 1);
    ASSERT_TRUE(db) << db.error().message;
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
    WriteTransaction tx(lease.db());
    lease->exec("INSERT INTO a (v) VALUES ('half')");
    lease->exec("INSERT INTO a (v) VALUES (NULL)");  // violates NOT NULL
    tx.commit();
  } catch (const SQLite::Exception&) {
  }
  EXPECT_EQ(lease->execAndGet("SELECT COUNT(*) FROM a").getInt(), 0);
}

}  // namespace
}  // namespace vn::server
