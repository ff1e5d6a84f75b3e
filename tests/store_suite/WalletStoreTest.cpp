/*
 * Exercises the wallet store on both engines: balances with their ledger, rollback, concurrent
 * writers, payments, withdrawals and tournaments. Work is handed to run as a function on a
 * WalletTransaction, and its Commit answer decides whether the changes stay; an exception thrown
 * inside comes back as an Error. The Write, Balance and Open helpers wrap that call, and Count
 * checks the tables beside the store.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "StoreFixture.h"

namespace vn::server::test {
namespace {

using wallet::Access;
using wallet::Commit;
using wallet::WalletTransaction;

constexpr std::int64_t kNow = 1'700'000'000;

class WalletStoreTest : public StoreTest {
 protected:
  // An empty result means only that nothing failed: work that answers kNo is undone and still
  // returns no error.
  std::optional<Error> Write(const std::function<Commit(WalletTransaction&)>& work,
                             const std::string& request = "req") {
    return wallet().run(Access::kWrite, kNow, request, work);
  }
  // run returns only an error, so the balance leaves through the captured variable. An unknown
  // player gives nullopt, which differs from a balance of 0.
  std::optional<std::int64_t> Balance(const std::string& player) {
    std::optional<std::int64_t> balance;
    EXPECT_EQ(wallet().run(Access::kRead, kNow, "read",
                           [&](WalletTransaction& tx) {
                             balance = tx.balanceOf(player);
                             return Commit::kNo;
                           }),
              std::nullopt);
    return balance;
  }
  // Opening also writes the account's first ledger row, which the row counts below include. A
  // failed assertion leaves this helper only, not the test that called it.
  void Open(const std::string& player, std::int64_t balance) {
    ASSERT_EQ(Write([&](WalletTransaction& tx) {
                tx.openAccount({player, "Name", false, "", balance}, "open");
                return Commit::kYes;
              }),
              std::nullopt);
  }
};

TEST_P(WalletStoreTest, BalancesAre64BitAndEveryChangeWritesItsLedgerRow) {
  constexpr std::int64_t kLarge = 9'000'000'000'000'000'000;  // beyond 32 bits by far
  Open("p1", 15000);
  ASSERT_EQ(Write(
                [&](WalletTransaction& tx) {
                  tx.setBalance("p1", 15000, kLarge, "top-up");
                  return Commit::kYes;
                },
                "request-7"),
            std::nullopt);
  EXPECT_EQ(Balance("p1"), kLarge);
  EXPECT_EQ(Balance("nobody"), std::nullopt);
  // One row from opening the account and one from the top-up.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM wallet_ledger WHERE player_id = 'p1'"), 2);
  // The request id given to run ends up on the ledger row, so a change can be traced to its
  // request.
  EXPECT_EQ(Count("SELECT new_value FROM wallet_ledger WHERE request_id = 'request-7'"), kLarge);
  // A negative balance is refused by the database itself.
  EXPECT_TRUE(Write([&](WalletTransaction& tx) {
    tx.setBalance("p1", kLarge, -1, "bad");
    return Commit::kYes;
  }));
  EXPECT_EQ(Balance("p1"), kLarge);
}

TEST_P(WalletStoreTest, AWriteThatIsNotCommittedOrFailsLeavesNothing) {
  Open("p1", 100);
  struct Case {
    const char* what;
    bool throws;
  };
  // Both cases change the balance and add a withdrawal first, so there is something to undo in
  // more than one table.
  const Case cases[] = {{"declined", false}, {"thrown", true}};
  for (const Case& c : cases) {
    auto error = Write([&](WalletTransaction& tx) {
      tx.setBalance("p1", 100, 50, c.what);
      tx.addWithdrawal("p1", 50);
      if (c.throws) throw std::runtime_error("storage went away");
      return Commit::kNo;
    });
    // Declining is a normal outcome without an error; only the exception is reported as one.
    EXPECT_EQ(error.has_value(), c.throws) << c.what;
    EXPECT_EQ(Balance("p1"), 100) << c.what;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM wallet_ledger"), 1) << c.what;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM wallet_withdrawals"), 0) << c.what;
  }
}

TEST_P(WalletStoreTest, TheLedgerRefusesChangesFromAnyone) {
  Open("p1", 100);
  const char* changes[] = {"UPDATE wallet_ledger SET new_value = 0",
                           "DELETE FROM wallet_ledger WHERE player_id = 'p1'",
                           "DELETE FROM wallet_ledger"};
  for (const char* sql : changes) {
    auto refusal = Exec(sql);
    ASSERT_TRUE(refusal) << sql;
    // The message is checked as well, so that a statement failing for another reason, such as a
    // wrong table name, does not pass as a refusal.
    EXPECT_NE(refusal->find("append-only"), std::string::npos) << *refusal;
  }
  EXPECT_EQ(Count("SELECT new_value FROM wallet_ledger WHERE player_id = 'p1'"), 100);
}

// Request threads of several nodes move one balance at once; the one-writer rule keeps
// every read-then-write whole, so no change is lost.
TEST_P(WalletStoreTest, ConcurrentWritesLoseNoChange) {
  Open("p1", 0);
  constexpr int kThreads = 6;
  constexpr int kWritesEach = 20;
  {
    // A jthread joins when destroyed, so the end of this block waits for the writers before the
    // totals are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kWritesEach; ++i) {
          EXPECT_EQ(Write([](WalletTransaction& tx) {
                      // The read and the write share one transaction; if another writer could come
                      // between them, old would be stale. The dereference relies on p1 having been
                      // opened above.
                      const std::int64_t old = *tx.balanceOf("p1");
                      tx.setBalance("p1", old, old + 1, "credit");
                      return Commit::kYes;
                    }),
                    std::nullopt);
        }
      });
    }
  }
  EXPECT_EQ(Balance("p1"), kThreads * kWritesEach);
  // 6 × 20 = 120 credits, plus the opening row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM wallet_ledger"), kThreads * kWritesEach + 1);
  // Credits of 1 applied one after another start from 0, 1, 2 up to 119, each once. Two writers
  // that both read 5 would both write 6 and leave a repeated old value.
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT old_value) FROM wallet_ledger WHERE what = 'credit'"),
            kThreads * kWritesEach);
}

// Writes that fail or decline while others run beside them (in one commit, where the
// store groups them) take only themselves back: every other credit lands with its row.
TEST_P(WalletStoreTest, AFailingWriteAmongConcurrentOnesUndoesOnlyItself) {
  Open("p1", 0);
  constexpr int kThreads = 6;
  constexpr int kWritesEach = 30;
  std::atomic<int> credited{0};
  std::atomic<int> failed{0};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop changes it while the threads run; the counters
      // outlive the threads, so references are fine.
      threads.emplace_back([&, t] {
        for (int i = 0; i < kWritesEach; ++i) {
          // The kinds rotate, and 30 writes divide evenly by 3, so each thread makes 10 of each
          // kind. At the same i, neighbouring threads have different kinds.
          const int kind = (t + i) % 3;  // 0 credits, 1 declines, 2 throws
          auto error = Write([&](WalletTransaction& tx) {
            const std::int64_t old = *tx.balanceOf("p1");
            // The label separates the rows that must survive from those that must vanish, so the
            // ledger can be counted for each.
            tx.setBalance("p1", old, old + 1, kind == 0 ? "credit" : "undone");
            tx.addWithdrawal("p1", 1);
            if (kind == 2) throw std::runtime_error("this request alone breaks");
            return kind == 0 ? Commit::kYes : Commit::kNo;
          });
          EXPECT_EQ(error.has_value(), kind == 2);
          // Counted after Write returns and not inside the work, so the total does not depend on
          // how often the store calls the function.
          if (kind == 0) ++credited;
          if (error) ++failed;
        }
      });
    }
  }
  // 6 × 30 / 3 = 60 writes throw; the 60 that decline are not failures.
  EXPECT_EQ(failed.load(), kThreads * kWritesEach / 3);
  EXPECT_EQ(Balance("p1"), credited.load());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM wallet_ledger WHERE what = 'credit'"), credited.load());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM wallet_ledger WHERE what = 'undone'"), 0);
  // Each write added a withdrawal, so only those of the credited writes may remain.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM wallet_withdrawals"), credited.load());
}

TEST_P(WalletStoreTest, PaymentsConfirmOnceAndWithdrawalsStayPending) {
  Open("p1", 100);
  ASSERT_EQ(Write([](WalletTransaction& tx) {
              tx.addPayment("pay-1", "p1", 500);
              tx.addWithdrawal("p1", 30);
              tx.addWithdrawal("p1", 20);
              return Commit::kYes;
            }),
            std::nullopt);
  std::vector<bool> confirmations;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Write([&](WalletTransaction& tx) {
                // Both transactions commit, but only the first changes the payment; the false
                // answer tells a caller not to credit it again.
                confirmations.push_back(tx.confirmPayment("pay-1"));
                return Commit::kYes;
              }),
              std::nullopt);
  }
  EXPECT_EQ(confirmations, (std::vector<bool>{true, false}));
  wallet().run(Access::kRead, kNow, "r", [](WalletTransaction& tx) {
    auto payment = tx.payment("pay-1");
    // The optional is tested first, so a missing payment fails the expectation without being
    // dereferenced.
    EXPECT_TRUE(payment && payment->confirmed && payment->amount == 500);
    EXPECT_EQ(tx.payment("pay-2"), std::nullopt);
    EXPECT_FALSE(tx.confirmPayment("pay-2"));
    // 30 + 20 still pending; a player without withdrawals gets 0.
    EXPECT_EQ(tx.pendingWithdrawals("p1"), 50);
    EXPECT_EQ(tx.pendingWithdrawals("p2"), 0);
    auto list = tx.withdrawals();
    EXPECT_EQ(list.size(), 2u);
    // ASSERT macros return void and cannot be used in a lambda that returns Commit, so the size is
    // tested again before indexing.
    if (list.size() == 2) {
      EXPECT_LT(list[0].id, list[1].id);
      EXPECT_EQ(list[0].amount, 30);
      EXPECT_EQ(list[0].status, "pending");
      EXPECT_EQ(list[0].createdAt, kNow);
    }
    return Commit::kNo;
  });
}

TEST_P(WalletStoreTest, TournamentsKeepTheirOrderPlayersAndRooms) {
  std::int64_t later = 0, sooner = 0, alsoSooner = 0;
  ASSERT_EQ(Write([&](WalletTransaction& tx) {
              // The tournament that starts last is added first, so a list in insertion order would
              // fail below. The other two start together, which leaves their order to the
              // tie-break.
              later = tx.addTournament({100, 300, 0, 8, "2030-01-02", "18:30"}, 2000);
              sooner = tx.addTournament({50, 80, 20, 4, "2030-01-01", "10:00"}, 1000);
              alsoSooner = tx.addTournament({0, 10, 0, 2, "2030-01-01", "10:00"}, 1000);
              // Joined out of alphabetical order, to show that players come back in the order they
              // joined.
              for (const char* p : {"c", "a", "b"}) tx.addPlayer(sooner, p);
              tx.addRoomSeat(sooner, 1, "c", "room-1");
              tx.addRoomSeat(sooner, 1, "a", "room-1");
              tx.addRoomSeat(sooner, 2, "c", "room-9");
              return Commit::kYes;
            }),
            std::nullopt);
  wallet().run(Access::kRead, kNow, "r", [&](WalletTransaction& tx) {
    // The limit applies after sorting by start: the two early ones are returned, the equal starts
    // in the order added, and the later one is cut off.
    auto list = tx.tournaments(2);
    EXPECT_EQ(list.size(), 2u);
    if (list.size() == 2) {
      EXPECT_EQ(list[0].id, sooner);
      EXPECT_EQ(list[1].id, alsoSooner);
    }
    auto t = tx.tournament(later);
    EXPECT_TRUE(t);
    if (t) {
      EXPECT_EQ(t->settings.fee, 100);
      EXPECT_EQ(t->settings.firstPrize, 300);
      EXPECT_EQ(t->settings.maxPlayers, 8);
      EXPECT_EQ(t->settings.startTime, "18:30");
      EXPECT_EQ(t->startsAt, 2000);
    }
    EXPECT_EQ(tx.tournament(later + alsoSooner + 100), std::nullopt);
    EXPECT_EQ(tx.players(sooner), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(tx.joinedCount(sooner), 3);
    EXPECT_EQ(tx.joinedCount(later), 0);
    EXPECT_TRUE(tx.hasJoined(sooner, "a"));
    EXPECT_FALSE(tx.hasJoined(later, "a"));
    // Round 1 has two seats but is listed once.
    EXPECT_EQ(tx.rounds(sooner), (std::vector<int>{1, 2}));
    EXPECT_EQ(tx.roomOf(sooner, 1, "a"), "room-1");
    // Only "c" was seated in round 2, so "a" has no room there although they joined the
    // tournament.
    EXPECT_EQ(tx.roomOf(sooner, 2, "a"), std::nullopt);
    return Commit::kNo;
  });
  // Joining twice is refused by the database.
  EXPECT_TRUE(Write([&](WalletTransaction& tx) {
    // "a" joined in the first write, so this one comes back as an error.
    tx.addPlayer(sooner, "a");
    return Commit::kYes;
  }));
}

INSTANTIATE_TEST_SUITE_P(Engines, WalletStoreTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres), engineName);

}  // namespace
}  // namespace vn::server::test
