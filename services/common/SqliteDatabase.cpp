#include "services/common/SqliteDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "services/common/Limits.h"

namespace vn::server {

SqliteDatabase::Lease::Lease(SqliteDatabase& owner, std::unique_ptr<SqliteConnection> connection)
    : owner_(&owner), connection_(std::move(connection)) {}

SqliteDatabase::Lease::Lease(SqliteDatabase& owner, SqliteConnection& writer)
    : owner_(&owner), lent_(&writer) {}

SqliteDatabase::Lease::~Lease() {
  if (connection_) owner_->release(std::move(connection_));
}

SQLite::Database& SqliteDatabase::Lease::db() { return *connection().db; }

SqliteConnection& SqliteDatabase::Lease::connection() { return lent_ ? *lent_ : *connection_; }

CachedStatement SqliteDatabase::Lease::statement(const char* sql) {
  SqliteConnection& c = connection();
  auto& slot = c.statements[sql];
  if (!slot) slot = std::make_unique<SQLite::Statement>(*c.db, sql);
  return CachedStatement(*slot);
}

namespace {

std::unique_ptr<SQLite::Database> openConnection(const std::filesystem::path& file,
                                                 Durability durability) {
  // A pooled connection is used by one thread at a time, so SQLite's own per-connection
  // mutex is not needed.
  auto db = std::make_unique<SQLite::Database>(
      file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
  db->setBusyTimeout(static_cast<int>(limits::kDatabaseBusyTimeout.count()));
  db->exec("PRAGMA journal_mode=WAL");
  db->exec(durability == Durability::Full ? "PRAGMA synchronous=FULL"
                                          : "PRAGMA synchronous=NORMAL");
  db->exec("PRAGMA foreign_keys=ON");
  return db;
}

int onWalCommit(void* context, sqlite3*, const char*, int pages) {
  static_cast<SqliteDatabase*>(context)->walGrew(pages);
  return SQLITE_OK;
}

void attachToPool(SQLite::Database& db, SqliteDatabase& pool) {
  db.exec("PRAGMA wal_autocheckpoint=0");
  sqlite3_wal_hook(db.getHandle(), &onWalCommit, &pool);
}

// The database holds password hashes and session tokens: only the server's own user may
// read it, whatever the directory or umask. SQLite gives its journal files the main file's
// mode, so making that one first, owner-only, covers them too.
std::optional<Error> restrictToOwner(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error{"cannot open database " + file.string() + ": " + std::strerror(errno)};
  const bool ok = ::fchmod(fd, 0600) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok) return Error{"cannot protect database " + file.string() + ": " + std::strerror(err)};
  for (const char* suffix : {"-wal", "-shm"}) {
    const auto companion = file.string() + suffix;
    if (::chmod(companion.c_str(), 0600) != 0 && errno != ENOENT) {
      return Error{"cannot protect " + companion + ": " + std::strerror(errno)};
    }
  }
  return std::nullopt;
}

int readVersion(SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); }

}  // namespace

Result<std::unique_ptr<SqliteDatabase>> SqliteDatabase::open(const std::filesystem::path& file,
                                                             std::span<const Migration> migrations,
                                                             int connections,
                                                             Durability durability) {
  // Memory statistics take a process-wide lock on every allocation; nothing reads them.
  // This only takes effect before SQLite's first use in the process, and is ignored after.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  if (auto error = restrictToOwner(file)) return *error;
  std::unique_ptr<SqliteDatabase> pool(new SqliteDatabase());
  try {
    auto first = openConnection(file, durability);
    const int latest = migrations.empty() ? 0 : migrations.back().version;
    if (readVersion(*first) > latest) {
      return Error{"database " + file.string() + " has schema version " +
                   std::to_string(readVersion(*first)) + ", newer than this server's " +
                   std::to_string(latest)};
    }
    for (const Migration& m : migrations) {
      WriteTransaction tx(*first);
      // Read inside the write lock: two servers starting at once migrate only once.
      if (readVersion(*first) >= m.version) continue;
      first->exec(std::string(m.sql));
      first->exec("PRAGMA user_version=" + std::to_string(m.version));
      tx.commit();
    }
    attachToPool(*first, *pool);
    pool->idle_.push_back(
        std::make_unique<SqliteConnection>(SqliteConnection{std::move(first), {}}));
    for (int i = 1; i < connections; ++i) {
      auto db = openConnection(file, durability);
      attachToPool(*db, *pool);
      pool->idle_.push_back(
          std::make_unique<SqliteConnection>(SqliteConnection{std::move(db), {}}));
    }
    auto writer = openConnection(file, durability);
    attachToPool(*writer, *pool);
    pool->writerConnection_ =
        std::make_unique<SqliteConnection>(SqliteConnection{std::move(writer), {}});
    pool->checkpointConnection_ = openConnection(file, durability);
    pool->checkpointer_ = std::thread([p = pool.get()] { p->runCheckpoints(); });
    pool->answerer_ = std::thread([p = pool.get()] { p->runAnswers(); });
    pool->groupWriter_ = std::thread([p = pool.get()] { p->runGroupWrites(); });
  } catch (const std::exception& e) {
    return Error{"cannot open database " + file.string() + ": " + e.what()};
  }
  return pool;
}

SqliteDatabase::~SqliteDatabase() {
  {
    std::lock_guard lock(groupMutex_);
    groupStopping_ = true;
  }
  groupWanted_.notify_one();
  if (groupWriter_.joinable()) groupWriter_.join();
  // After the writer: every write it ran is answered before the answerer stops.
  {
    std::lock_guard lock(answerMutex_);
    answersStopping_ = true;
  }
  answersWanted_.notify_one();
  if (answerer_.joinable()) answerer_.join();
  {
    std::lock_guard lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWanted_.notify_one();
  if (checkpointer_.joinable()) checkpointer_.join();
}

void SqliteDatabase::walGrew(int pages) {
  if (pages < limits::kWalCheckpointPages) return;
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointRequested_ = true;
  }
  checkpointWanted_.notify_one();
}

void SqliteDatabase::runCheckpoints() {
  std::unique_lock lock(checkpointMutex_);
  for (;;) {
    checkpointWanted_.wait(lock, [this] { return checkpointRequested_ || stopping_; });
    if (stopping_) return;
    checkpointRequested_ = false;
    lock.unlock();
    // PASSIVE: copies what no reader still needs and never blocks readers or writers.
    sqlite3_wal_checkpoint_v2(checkpointConnection_->getHandle(), nullptr,
                              SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
  }
}

SqliteDatabase::Lease SqliteDatabase::acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty(); });
  auto connection = std::move(idle_.back());
  idle_.pop_back();
  return Lease(*this, std::move(connection));
}

void SqliteDatabase::release(std::unique_ptr<SqliteConnection> connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  }
  available_.notify_one();
}

void SqliteDatabase::write(GroupedWrite work) {
  std::promise<void> ended;
  std::future<void> done = ended.get_future();
  enqueue(std::make_unique<PendingWrite>(PendingWrite{std::move(work),
                                                      [&ended](std::exception_ptr error) {
                                                        if (error) {
                                                          ended.set_exception(error);
                                                        } else {
                                                          ended.set_value();
                                                        }
                                                      },
                                                      Answer::kByWriter, 0, nullptr}));
  done.get();
}

void SqliteDatabase::writeThen(GroupedWrite work, WriteDone done) {
  enqueue(std::make_unique<PendingWrite>(
      PendingWrite{std::move(work), std::move(done), Answer::kByAnswerer, 0, nullptr}));
}

void SqliteDatabase::enqueue(Pending w) {
  {
    std::lock_guard lock(unfinishedMutex_);
    ++unfinished_;
  }
  {
    std::lock_guard lock(groupMutex_);
    groupQueue_.push_back(std::move(w));
  }
  groupWanted_.notify_one();
}

void SqliteDatabase::tell(Pending w) {
  try {
    w->done(w->error);
  } catch (...) {
    // A caller's report must not stop the thread that tells it; the write has ended.
  }
  // Let go of what the report holds (a reply holds its connection) before the write
  // counts as finished: waitForWrites() promises that nothing of it is left.
  w.reset();
  std::lock_guard lock(unfinishedMutex_);
  if (--unfinished_ == 0) allFinished_.notify_all();
}

void SqliteDatabase::waitForWrites() {
  std::unique_lock lock(unfinishedMutex_);
  allFinished_.wait(lock, [this] { return unfinished_ == 0; });
}

void SqliteDatabase::finish(Pending& w, std::exception_ptr error) {
  Pending ended = std::move(w);
  ended->error = std::move(error);
  if (ended->answer == Answer::kByWriter) {
    tell(std::move(ended));
    return;
  }
  {
    std::lock_guard lock(answerMutex_);
    answerQueue_.push_back(std::move(ended));
  }
  answersWanted_.notify_one();
}

void SqliteDatabase::runAnswers() {
  std::vector<Pending> batch;
  std::unique_lock lock(answerMutex_);
  for (;;) {
    answersWanted_.wait(lock, [this] { return !answerQueue_.empty() || answersStopping_; });
    if (answerQueue_.empty()) return;
    batch.swap(answerQueue_);
    lock.unlock();
    for (Pending& w : batch) tell(std::move(w));
    batch.clear();
    lock.lock();
  }
}

void SqliteDatabase::runGroupWrites() {
  std::vector<Pending> group;
  std::unique_lock lock(groupMutex_);
  for (;;) {
    groupWanted_.wait(lock, [this] { return !groupQueue_.empty() || groupStopping_; });
    // Writes still queued at the end are run before the writer stops: their callers wait.
    if (groupQueue_.empty()) return;
    const std::size_t n = std::min(groupQueue_.size(), limits::kGroupCommitMaxWrites);
    group.assign(std::make_move_iterator(groupQueue_.begin()),
                 std::make_move_iterator(groupQueue_.begin() + static_cast<std::ptrdiff_t>(n)));
    groupQueue_.erase(groupQueue_.begin(), groupQueue_.begin() + static_cast<std::ptrdiff_t>(n));
    lock.unlock();
    while (!group.empty()) commitGroup(group);
    lock.lock();
  }
}

void SqliteDatabase::commitGroup(std::vector<Pending>& group) {
  // The group's own statements are prepared once and kept, like every other statement.
  Lease lease(*this, *writerConnection_);
  SQLite::Database& db = lease.db();
  sqlite3* handle = db.getHandle();
  auto failAll = [this, &group](std::exception_ptr error) {
    for (Pending& w : group) finish(w, error);
    group.clear();
  };
  // Our other writers (single transactions) queue on the same lock.
  std::unique_lock writeLock(writeMutex_);
  try {
    lease.statement("BEGIN IMMEDIATE")->exec();
  } catch (...) {
    writeLock.unlock();
    failAll(std::current_exception());
    return;
  }
  std::vector<std::exception_ptr> errors(group.size());
  for (std::size_t i = 0; i < group.size(); ++i) {
    PendingWrite& w = *group[i];
    ++w.attempts;
    WriteEnd end = WriteEnd::Undo;
    try {
      lease.statement("SAVEPOINT grouped_write")->exec();
      end = w.work(lease);
    } catch (...) {
      errors[i] = std::current_exception();
    }
    if (sqlite3_get_autocommit(handle) != 0) {
      // The failure ended the whole transaction (a full disk, an I/O error): the writes
      // before this one were rolled back with it. This one is answered; the others run
      // again in a fresh transaction, a bounded number of times.
      writeLock.unlock();
      if (!errors[i]) {
        errors[i] = std::make_exception_ptr(SQLite::Exception("the group transaction ended"));
      }
      std::vector<Pending> again;
      for (std::size_t j = 0; j < group.size(); ++j) {
        if (j == i) {
          finish(group[j], errors[i]);
        } else if (group[j]->attempts >= limits::kGroupCommitAttempts) {
          finish(group[j], errors[i]);
        } else {
          again.push_back(std::move(group[j]));
        }
      }
      group = std::move(again);
      return;
    }
    try {
      if (end == WriteEnd::Undo || errors[i]) lease.statement("ROLLBACK TO grouped_write")->exec();
      lease.statement("RELEASE grouped_write")->exec();
    } catch (...) {
      try {
        db.exec("ROLLBACK");
      } catch (...) {
        // Already gone.
      }
      writeLock.unlock();
      failAll(std::current_exception());
      return;
    }
  }
  try {
    lease.statement("COMMIT")->exec();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (sqlite3_get_autocommit(handle) == 0) {
      try {
        db.exec("ROLLBACK");
      } catch (...) {
        // Already gone.
      }
    }
    writeLock.unlock();
    failAll(error);
    return;
  }
  writeLock.unlock();
  // Durable now (as durable as the connection's synchronous setting makes a commit).
  for (std::size_t i = 0; i < group.size(); ++i) finish(group[i], errors[i]);
  group.clear();
}

int SqliteDatabase::schemaVersion() {
  auto lease = acquire();
  return readVersion(lease.db());
}

WriteTransaction::WriteTransaction(SQLite::Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

WriteTransaction::WriteTransaction(SqliteDatabase::Lease& lease)
    : writeLock_(lease.owner().writeMutex()), db_(lease.db()) {
  db_.exec("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
      // The transaction is already gone (the statement that failed ended it).
    }
  }
}

void WriteTransaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace vn::server
