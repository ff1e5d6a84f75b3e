/*
 * Each test runs a real WalletService over a SQLite file in its own temporary directory, so
 * nothing carries over from one test to the next. Requests take the path of the game's own: JSON
 * text is wrapped as a form by FormOf, paired with a ticket by TicketFor, and handed to handleForm
 * by Send. Other helpers read or write the same database directly, past the service, to prepare
 * profiles and to check what was stored.
 */
#pragma once
// A wallet service on a fresh database file, with a clock the test moves and a fixed set
// of signed-in players, each with a ticket of their own.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "services/app/Schema.h"
#include "services/common/Clock.h"
#include "services/common/Config.h"
#include "services/wallet/SqliteWalletStore.h"
#include "services/wallet/WalletService.h"

namespace vn::server::wallet::test {

using Json = nlohmann::json;

// The JSON is percent-encoded because a raw "&", "=" or "%" in it would be read as form syntax.
// curl allocates the escaped text, so it is copied into the form and then released with curl_free.
inline std::string FormOf(const std::string& requestText) {
  char* escaped =
      curl_easy_escape(nullptr, requestText.data(), static_cast<int>(requestText.size()));
  std::string form = "Request=" + std::string(escaped);
  curl_free(escaped);
  return form;
}

class WalletServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, which is why the pattern is a mutable string
    // and is copied to dir_ only after the call.
    std::string pattern = ::testing::TempDir() + "vn-wallet-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto db = SqliteDatabase::open(dir_ / kDatabaseFileName, serverMigrations(), 2);
    ASSERT_TRUE(db.ok()) << db.error().message;
    db_ = std::move(db.value());
    service_ =
        std::make_unique<WalletService>(std::make_shared<SqliteWalletStore>(db_), clock_, Config());
  }
  void TearDown() override {
    // The service works on a store built over db_, so it is dropped first, then the database, and
    // the directory goes last, when these pointers no longer hold its files in use.
    service_.reset();
    db_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Signed-in players hold the ticket "ticket-NAME"; "mallory" has none.
  static WalletConfig Config() {
    WalletConfig config;
    config.publicBaseUrl = "https://vornelle.test";
    config.sessionOwner = [](std::string_view ticket) -> std::optional<std::string> {
      static const std::set<std::string, std::less<>> known = {"alice", "bob", "carol", "dave"};
      constexpr std::string_view kPrefix = "ticket-";
      // substr clamps the length, so a ticket shorter than the prefix, even an empty one, compares
      // unequal here instead of throwing. "ticket-mallory" passes this check and fails at the
      // lookup below.
      if (ticket.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
      auto player = ticket.substr(kPrefix.size());
      if (!known.count(player)) return std::nullopt;
      return std::string(player);
    };
    return config;
  }
  // The ticket of the player a request names, as the game of that player would send it.
  static std::string TicketFor(const std::string& requestText) {
    // The false argument turns parse exceptions off: broken JSON gives a discarded value, which is
    // not an object, so the request still goes out, with an empty ticket.
    Json request = Json::parse(requestText, nullptr, false);
    if (!request.is_object()) return {};
    // Most messages name the player in "PlayerID", the tournament join in "T_joinstr". A value
    // that is not a string is passed over, so a request with "PlayerID":7 also travels without a
    // ticket.
    for (const char* key : {"PlayerID", "T_joinstr"}) {
      if (auto it = request.find(key); it != request.end() && it->is_string()) {
        return "ticket-" + it->get<std::string>();
      }
    }
    return {};
  }
  Json Send(const std::string& requestText, bool betting = false) {
    return service_->handleForm(FormOf(requestText), TicketFor(requestText),
                                betting ? Endpoint::kBettingList : Endpoint::kWallet);
  }
  // A reply without a status reads as -1, which no test expects, so it fails the comparison.
  static int StatusOf(const Json& reply) { return reply.value("status", -1); }

  // The name is spliced into the JSON unescaped, so it must not contain quotes or backslashes. The
  // reply is returned unchecked.
  Json CreateWallet(const std::string& player) {
    return Send(R"({"methodName":"CreateNewUser","PlayerID":")" + player +
                R"(", "Name":"N", "Cash":"15000", "Is_Social":"true", "SocialID":"s"})");
  }
  std::string Balance(const std::string& player) {
    Json r = Send(R"({"methodName":"GetBalance","PlayerID":")" + player + R"("})");
    return r.value("Balance", "<none>");
  }
  // A backend account with the coin and cash records of its profile.
  void Profile(const std::string& player, const std::string& coins, const std::string& cash) {
    // Written straight to the tables, with no wallet and no ledger row, so that the service meets
    // the player as a guest. An account row that exists already is kept.
    auto lease = db_->acquire();
    SQLite::Statement a(lease.db(),
                        "INSERT OR IGNORE INTO accounts (id, created_at) VALUES (?, 0)");
    a.bind(1, player);
    a.exec();
    for (const auto& [key, value] : {std::pair{"Coins", coins}, std::pair{"Cash", cash}}) {
      SQLite::Statement r(lease.db(),
                          "INSERT INTO user_data (account_id, key, value, permission, updated_at) "
                          "VALUES (?, ?, ?, 'Public', 0)");
      r.bind(1, player);
      r.bind(2, key);
      r.bind(3, value);
      r.exec();
    }
  }
  // Reads the stored value itself, so a test can compare it with the balance the service reports.
  std::string Record(const std::string& player, const std::string& key) {
    auto lease = db_->acquire();
    SQLite::Statement q(lease.db(),
                        "SELECT value FROM user_data WHERE account_id = ? AND key = ?");
    q.bind(1, player);
    q.bind(2, key);
    return q.executeStep() ? q.getColumn(0).getString() : "<none>";
  }
  // The player's ledger rows: what, old value -> new value.
  std::vector<std::string> Ledger(const std::string& player) {
    auto lease = db_->acquire();
    SQLite::Statement q(lease.db(),
                        "SELECT what || ' ' || old_value || '->' || new_value FROM wallet_ledger "
                        "WHERE player_id = ? ORDER BY id");
    q.bind(1, player);
    std::vector<std::string> rows;
    while (q.executeStep()) rows.push_back(q.getColumn(0).getString());
    return rows;
  }

  // Everything a request could change, as one comparable text.
  std::string Snapshot() {
    auto lease = db_->acquire();
    std::string out;
    // Each query has a fixed order, so two snapshots differ only when the rows do.
    for (const char* sql :
         {"SELECT player_id || ':' || balance FROM wallet_accounts ORDER BY player_id",
          "SELECT id || ':' || player_id || ':' || what || ':' || old_value || ':' || new_value "
          "FROM wallet_ledger ORDER BY id",
          "SELECT id || ':' || status FROM wallet_payments ORDER BY id",
          "SELECT id || ':' || amount FROM wallet_withdrawals ORDER BY id",
          "SELECT tournament_id || ':' || player_id FROM tournament_players ORDER BY 1",
          "SELECT tournament_id || ':' || round_no || ':' || player_id FROM tournament_rooms "
          "ORDER BY 1"}) {
      SQLite::Statement q(lease.db(), sql);
      while (q.executeStep()) out += q.getColumn(0).getString() + "\n";
      // The separator closes each table's part, also an empty one, so rows of neighbouring tables
      // cannot run together.
      out += "--\n";
    }
    return out;
  }

  std::filesystem::path dir_;
  // Shared with the service, so advancing it in a test moves the service's time as well.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<SqliteDatabase> db_;
  std::unique_ptr<WalletService> service_;
};

}  // namespace vn::server::wallet::test
