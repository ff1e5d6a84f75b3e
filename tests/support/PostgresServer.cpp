/*
 * Finds the installed server programs, builds a fresh cluster in a new directory and starts it,
 * running each tool as a child process and judging it by its exit status. SharedPostgres keeps one
 * such server in a static slot, which a gtest environment empties after the tests. Tests then ask
 * that server for databases of their own, so they can share it without sharing tables.
 */
#include "tests/support/PostgresServer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <pqxx/pqxx>
#include <vector>

#include "tests/support/Process.h"

extern char** environ;

namespace vn::test {

namespace {

// Start gives the directory to these ids and Run switches to the same ones; if they differed,
// initdb could not write there.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr int kPortAttempts = 3;
constexpr const char* kUser = "vornelle";

// The newest installed server version's programs (/usr/lib/postgresql/N/bin).
std::filesystem::path findBinDir() {
  std::filesystem::path best;
  int bestVersion = -1;
  std::error_code ec;
  // With `ec` a missing directory gives an empty loop instead of an exception, and the empty path
  // returned tells Start that nothing is installed.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const auto bin = entry.path() / "bin";
    if (!std::filesystem::exists(bin / "initdb") || !std::filesystem::exists(bin / "pg_ctl"))
      continue;
    // Compared as numbers, so 15 beats 9, which a comparison of names would get wrong. A name that
    // is no number counts as 0.
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > bestVersion) {
      bestVersion = version;
      best = bin;
    }
  }
  return best;
}

std::unique_ptr<PostgresServer>& sharedSlot() {
  static std::unique_ptr<PostgresServer> server;
  return server;
}

// Stops the server while gtest finishes its run, rather than leaving that to the destruction of
// statics at program exit.
class StopSharedPostgres : public ::testing::Environment {
 public:
  void TearDown() override { sharedSlot().reset(); }
};

}  // namespace

int PostgresServer::Run(const std::string& program, const std::vector<std::string>& args) const {
  std::vector<std::string> argStore;
  // setpriv changes the ids and then becomes the given program, so the exit status collected below
  // is that of the program itself.
  if (::geteuid() == 0) {
    argStore = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                "--regid=" + std::to_string(kNoGroup), "--clear-groups", "--"};
  }
  argStore.push_back((binDir_ / program).string());
  argStore.insert(argStore.end(), args.begin(), args.end());
  // argv points into the strings of argStore, so it is built only after the last of them has been
  // added.
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string log = (dir_ / "tool.log").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Appending keeps the output of successive tools in one log. The next action sends standard
  // error to the same place, so it must come after this one.
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
  // The unprivileged user may not be able to enter the test's working directory.
  posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A tool that was killed by a signal answers -1, as one that could not be started does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<PostgresServer> PostgresServer::Start(std::string* error) {
  std::unique_ptr<PostgresServer> s(new PostgresServer());
  s->binDir_ = findBinDir();
  if (s->binDir_.empty()) {
    *error = "no PostgreSQL server programs under /usr/lib/postgresql (scripts/install-deps)";
    return nullptr;
  }
  // Directly under /tmp, which every user may enter, unlike the test's own temporary tree.
  std::string pattern = "/tmp/vn-pg-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    *error = "cannot make a directory under /tmp";
    return nullptr;
  }
  s->dir_ = pattern;
  // Must come before initdb, which already runs as the unprivileged user and creates `data` inside
  // this directory.
  if (::geteuid() == 0 && ::chown(s->dir_.c_str(), kNobody, kNoGroup) != 0) {
    *error = "cannot hand " + s->dir_.string() + " to nobody";
    return nullptr;
  }
  const std::string data = (s->dir_ / "data").string();
  if (s->Run("initdb", {"-D", data, "-U", kUser, "-A", "trust", "-E", "UTF8", "--locale=C",
                        "--no-sync", "--no-instructions"}) != 0) {
    *error = "initdb failed; see " + (s->dir_ / "tool.log").string();
    return nullptr;
  }
  // The port was free when it was looked up, but another process may take it before the server
  // binds it. Each attempt therefore picks a new one, up to kPortAttempts times.
  for (int attempt = 0; attempt < kPortAttempts && !s->started_; ++attempt) {
    s->port_ = FreeLoopbackPort();
    // Durability on disk is not what these tests check; fsync off keeps them fast.
    const std::string options = "-p " + std::to_string(s->port_) + " -k " + s->dir_.string() +
                                " -c listen_addresses=127.0.0.1 -c fsync=off"
                                " -c full_page_writes=off -c max_connections=200";
    // -w: pg_ctl returns once the server accepts connections (or gives up after -t).
    s->started_ = s->Run("pg_ctl", {"-D", data, "-l", (s->dir_ / "server.log").string(), "-o",
                                    options, "-w", "-t", "60", "start"}) == 0;
  }
  if (!s->started_) {
    *error = "pg_ctl start failed; see " + (s->dir_ / "server.log").string();
    return nullptr;
  }
  return s;
}

PostgresServer::~PostgresServer() {
  // An immediate stop skips the orderly shutdown, which costs nothing as the data is deleted next.
  // The server must be down before its files go. An object whose Start failed early has started_
  // false, and perhaps no directory either.
  if (started_) Run("pg_ctl", {"-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"});
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// The address carries no password because initdb set up "trust" authentication. Whether the
// database exists is not checked.
std::string PostgresServer::Url(const std::string& database) const {
  return std::string("postgresql://") + kUser + "@127.0.0.1:" + std::to_string(port_) + "/" +
         database;
}

std::string PostgresServer::CreateDatabase() {
  // The counter makes names unique within this server: vn_test_1, then vn_test_2. It has no lock,
  // so calls must not overlap.
  const std::string name = "vn_test_" + std::to_string(++databases_);
  pqxx::connection admin(Url("postgres"));
  // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the nontransaction.
  pqxx::nontransaction tx(admin);
  tx.exec("CREATE DATABASE " + tx.quote_name(name));
  return Url(name);
}

PostgresServer* SharedPostgres(std::string* error) {
  static std::string startError;
  static bool tried = false;
  // The start is tried once per program. After a failure each later call answers null with the
  // stored reason, instead of spending the time on another attempt.
  if (!tried) {
    tried = true;
    ::testing::AddGlobalTestEnvironment(new StopSharedPostgres());
    sharedSlot() = PostgresServer::Start(&startError);
  }
  if (!sharedSlot()) *error = startError;
  return sharedSlot().get();
}

}  // namespace vn::test
