/*
 * Runs one wallet command from the command line and returns the process exit code. The arguments
 * are parsed into local variables first, then the database is opened, and the one chosen command
 * goes through WalletService, so it works on the server's own data with the service's rules.
 * Results go to standard output; errors after parsing go to standard error with exit code 1.
 */
#include "services/wallet/OperatorCommands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "services/common/Clock.h"
#include "services/common/Config.h"
#include "services/wallet/SqliteWalletStore.h"
#include "services/wallet/WalletLimits.h"
#include "services/wallet/WalletService.h"

namespace vn::server::wallet {

// These words must match the subcommands added to `app` in runOperatorCommand(); a new top-level
// command has to be added in both places. With no word after the program name, argv[1] is not
// looked at.
bool isOperatorCommand(int argc, char** argv) {
  if (argc < 2) return false;
  std::string_view command = argv[1];
  return command == "tournament" || command == "withdrawals";
}

int runOperatorCommand(int argc, char** argv, const std::filesystem::path& defaultDataDir,
                       std::span<const Migration> migrations) {
  CLI::App app{"vornelle-server wallet operator commands"};
  app.require_subcommand(1);
  // --data-dir may stand before or after the command words.
  app.fallthrough();
  std::string dataDir = defaultDataDir.string();
  app.add_option("--data-dir", dataDir, "the server's data directory")->capture_default_str();

  auto* tournament = app.add_subcommand("tournament", "tournaments");
  tournament->require_subcommand(1);
  // create, list and round take this setting over when they are added, so it has to come before
  // them.
  tournament->fallthrough();
  NewTournament settings;
  auto* create = tournament->add_subcommand("create", "create a tournament");
  // The options write straight into `settings` during parse(), so it must live until then. A
  // second prize that is not given keeps the default of NewTournament.
  create->add_option("--fee", settings.fee, "entry fee in coins")->required();
  create->add_option("--first-prize", settings.firstPrize, "first prize")->required();
  create->add_option("--second-prize", settings.secondPrize, "second prize");
  create->add_option("--max-players", settings.maxPlayers, "players who may join")->required();
  create->add_option("--start-date", settings.startDate, "YYYY-MM-DD (UTC)")->required();
  create->add_option("--start-time", settings.startTime, "HH:MM (UTC)")->required();
  auto* list = tournament->add_subcommand("list", "list tournaments");
  std::int64_t roundTournament = 0;
  std::vector<std::string> roundPlayers;
  auto* round = tournament->add_subcommand("round", "pair players for the next round");
  round->add_option("id", roundTournament, "tournament id")->required();
  // Takes all the words left after the id: "round 7 a b c d" gives tournament 7 and four players.
  round->add_option("players", roundPlayers, "player ids, two to a room")->required();
  auto* withdrawals = app.add_subcommand("withdrawals", "withdrawal requests");
  withdrawals->require_subcommand(1);
  withdrawals->fallthrough();
  auto* withdrawalList = withdrawals->add_subcommand("list", "list withdrawal requests");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives as a ParseError; exit() prints the help or the error and
    // gives the matching exit code.
    return app.exit(e);
  }

  std::filesystem::path dir = dataDir;
  std::error_code ec;
  // With `ec` a failure does not throw; a directory that could not be made shows when the database
  // is opened.
  std::filesystem::create_directories(dir, ec);
  auto db = SqliteDatabase::open(dir / kDatabaseFileName, migrations, limits::kDatabaseConnections);
  if (!db) {
    std::cerr << "vornelle-server: " << db.error().message << "\n";
    return 1;
  }
  WalletService service(std::make_shared<SqliteWalletStore>(std::move(db.value())),
                        std::make_shared<SystemClock>(), WalletConfig{});

  // The parser insists on one subcommand at both levels, so one of these branches runs and no
  // final else is needed.
  if (create->parsed()) {
    auto id = service.createTournament(settings);
    if (!id) {
      std::cerr << "vornelle-server: " << id.error().message << "\n";
      return 1;
    }
    // std::int64_t is long on some platforms and long long on others; the cast makes it fit %lld
    // on both.
    std::printf("tournament %lld created\n", static_cast<long long>(id.value()));
  } else if (list->parsed()) {
    std::printf("id\tfee\tfirst\tsecond\tjoined/max\tstart\tround\n");
    for (const TournamentInfo& t : service.tournaments()) {
      std::printf("%lld\t%lld\t%lld\t%lld\t%d/%d\t%s %s\t%d\n", static_cast<long long>(t.id),
                  static_cast<long long>(t.settings.fee),
                  static_cast<long long>(t.settings.firstPrize),
                  static_cast<long long>(t.settings.secondPrize), t.joined, t.settings.maxPlayers,
                  t.settings.startDate.c_str(), t.settings.startTime.c_str(), t.currentRound);
    }
  } else if (round->parsed()) {
    auto number = service.createRound(roundTournament, roundPlayers);
    if (!number) {
      std::cerr << "vornelle-server: " << number.error().message << "\n";
      return 1;
    }
    std::printf("round %d of tournament %lld created\n", number.value(),
                static_cast<long long>(roundTournament));
  } else if (withdrawalList->parsed()) {
    // The columns are separated by tabs, and with no requests the heading is printed alone.
    std::printf("id\tplayer\tamount\tstatus\tcreated\n");
    for (const WithdrawalInfo& w : service.withdrawals()) {
      std::printf("%lld\t%s\t%lld\t%s\t%lld\n", static_cast<long long>(w.id), w.playerId.c_str(),
                  static_cast<long long>(w.amount), w.status.c_str(),
                  static_cast<long long>(w.createdAt));
    }
  }
  return 0;
}

}  // namespace vn::server::wallet
