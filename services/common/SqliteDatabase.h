// One SQLite database file shared by the request threads: a small pool of connections
// (WAL, foreign keys, busy timeout) and a schema brought up to date by numbered migrations.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "services/common/Result.h"

namespace vn::server {

// Migration `version` turns a schema at version - 1 into version; they run in order,
// each in its own transaction, and the reached version is kept in `PRAGMA user_version`.
struct Migration {
  int version;
  std::string_view sql;
};

// How hard a commit waits for the disk. `Full` survives power loss; `Normal` survives a
// crash or kill of the process (the operating system still holds the write-ahead log).
enum class Durability { Full, Normal };

// A prepared statement kept by its connection and handed out again for the same SQL
// text; reset and cleared when the handle ends, so that no statement holds a read
// snapshot open between requests.
class CachedStatement {
 public:
  explicit CachedStatement(SQLite::Statement& s) : s_(&s) {}
  // After a failed step reset() would throw that step's error again, out of a destructor
  // that may already run for that very exception; tryReset() only reports it.
  ~CachedStatement() {
    s_->tryReset();
    s_->clearBindings();  // cannot fail: sqlite3_clear_bindings always answers OK
  }
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  SQLite::Statement* operator->() { return s_; }
  SQLite::Statement& operator*() { return *s_; }

 private:
  SQLite::Statement* s_;
};

struct SqliteConnection {
  std::unique_ptr<SQLite::Database> db;
  // Keyed by the address of the SQL text: callers pass string literals.
  std::unordered_map<const char*, std::unique_ptr<SQLite::Statement>> statements;
};

// What a grouped write asks for at its end: keep what it wrote, or undo it alone.
enum class WriteEnd { Keep, Undo };

class SqliteDatabase {
 public:
  class Lease {
   public:
    Lease(SqliteDatabase& owner, std::unique_ptr<SqliteConnection> connection);
    // The group writer's own connection: lent, never returned to the pool.
    Lease(SqliteDatabase& owner, SqliteConnection& writer);
    ~Lease();
    Lease(Lease&&) noexcept = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    SQLite::Database& db();
    SQLite::Database* operator->() { return &db(); }
    SqliteDatabase& owner() { return *owner_; }
    // `sql` must be a string literal (or otherwise live as long as the database).
    CachedStatement statement(const char* sql);

   private:
    SqliteConnection& connection();

    SqliteDatabase* owner_;
    std::unique_ptr<SqliteConnection> connection_;
    SqliteConnection* lent_ = nullptr;
  };

  using GroupedWrite = std::function<WriteEnd(Lease&)>;
  // Told how a grouped write ended: null once its group committed, else what it threw or
  // why its group could not commit.
  using WriteDone = std::function<void(std::exception_ptr)>;

  // Opens (creating if needed) and migrates. A database whose version is newer than the
  // last migration is refused: this build would not know its tables.
  static Result<std::unique_ptr<SqliteDatabase>> open(const std::filesystem::path& file,
                                                      std::span<const Migration> migrations,
                                                      int connections,
                                                      Durability durability = Durability::Full);

  // Waits for a free connection; it returns to the pool when the lease ends.
  Lease acquire();

  int schemaVersion();

  // Runs `work` on the writer's connection inside the next group transaction, beside the
  // writes queued with it, and returns once that transaction has committed: one commit, and
  // one wait for the disk, for the whole group. Each write runs inside a savepoint of its
  // own: a write that throws or answers Undo leaves nothing behind and the others still
  // commit. Rethrows what `work` threw; throws when the group could not commit. `work` must
  // not open a transaction of its own, and the caller holds no lease while it waits.
  void write(GroupedWrite work);

  // As write(), but returns at once: `done` runs on the writer's thread when the write has
  // ended, so that no request thread waits for the group (more writes then gather in one
  // commit). `done` must be short, must not throw and must never wait for another write;
  // it may hand work to other threads.
  void writeThen(GroupedWrite work, WriteDone done);

  // Returns once every write handed over so far has ended and its caller has been told:
  // at shutdown, before the threads its callers answer on go away.
  void waitForWrites();

  // Held by every writing transaction of this process, so that our own writers queue here
  // instead of meeting SQLite's lock, whose busy handler backs off by sleeping.
  std::mutex& writeMutex() { return writeMutex_; }

  // Stops the checkpoint thread and closes every connection; no lease may be out.
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Called by SQLite after each commit with the write-ahead log's length in pages.
  void walGrew(int pages);

 private:
  // Who tells a write how it ended: a caller waiting in write() is woken by the writer
  // itself; the others are told by the answering thread, so that the writer can start the
  // next group while a group's answers go out.
  enum class Answer { kByWriter, kByAnswerer };
  struct PendingWrite {
    GroupedWrite work;
    WriteDone done;
    Answer answer = Answer::kByAnswerer;
    // A write whose group lost its transaction to another write's failure runs again.
    int attempts = 0;
    std::exception_ptr error;
  };
  using Pending = std::unique_ptr<PendingWrite>;
  // Answers the write (or hands it to the answering thread) and lets it go.
  void finish(Pending& w, std::exception_ptr error);
  void tell(Pending w);
  void enqueue(Pending w);
  void runAnswers();

  SqliteDatabase() = default;
  void runCheckpoints();
  void runGroupWrites();
  // One transaction over `group`; the writes that broke it are answered and taken out,
  // and those it rolled back with them are left in `group` to run again.
  void commitGroup(std::vector<Pending>& group);
  void release(std::unique_ptr<SqliteConnection> connection);

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<SqliteConnection>> idle_;
  std::mutex writeMutex_;

  // Copying the log back into the database runs on a thread of its own, so that no request
  // waits for it (SQLite would otherwise do it inside the commit that crossed the mark).
  std::unique_ptr<SQLite::Database> checkpointConnection_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWanted_;
  bool checkpointRequested_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;

  // Grouped writes wait here for the writer thread, which runs them on a connection of its
  // own, outside the pool.
  std::unique_ptr<SqliteConnection> writerConnection_;
  std::mutex groupMutex_;
  std::condition_variable groupWanted_;
  std::vector<Pending> groupQueue_;
  bool groupStopping_ = false;
  std::thread groupWriter_;

  // Writes that ended, waiting for the answering thread to tell their callers.
  std::mutex answerMutex_;
  std::condition_variable answersWanted_;
  std::vector<Pending> answerQueue_;
  bool answersStopping_ = false;
  std::thread answerer_;

  // Writes handed over and not yet told how they ended.
  std::mutex unfinishedMutex_;
  std::condition_variable allFinished_;
  int unfinished_ = 0;
};

// BEGIN IMMEDIATE: a writing transaction takes the write lock up front, so that two
// writers wait on the busy timeout instead of failing on a lock upgrade.
class WriteTransaction {
 public:
  // Every writer of a pooled connection comes through here: it queues on the pool's
  // write mutex first.
  explicit WriteTransaction(SqliteDatabase::Lease& lease);
  // Only for a connection outside any pool (migrations): no in-process write lock, so a
  // pooled connection passed here would meet other writers in SQLite's sleeping busy handler.
  explicit WriteTransaction(SQLite::Database& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit();

 private:
  std::unique_lock<std::mutex> writeLock_;
  SQLite::Database& db_;
  bool done_ = false;
};

}  // namespace vn::server
