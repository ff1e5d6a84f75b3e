/*
 * These tests drive the wallet service through the game's form messages and through direct calls
 * for matches, tournaments and payment pages, then check statuses, balances and ledger rows. Most
 * are tables of steps run in order on one database, so a row's expected balance builds on the rows
 * before it and reordering them changes the numbers. In the replies, 0 is success, 1 a request
 * that is malformed or sent to the wrong endpoint, 2 a balance read without a wallet, 3 too few
 * free coins, 4 a refusal by the rules and 6 a player without a session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WalletServiceFixture.h"

namespace vn::server::wallet::test {
namespace {

// Walks one player from no wallet to a pending withdrawal. The opening request asks for 99999999
// and still gets 15000, so the stated cash does not set the balance. The withdrawal of 10000
// leaves the balance at 15000 but only 5000 of it free, which is why a further 5001 is refused
// with 3.
TEST_F(WalletServiceTest, BalanceMessagesSucceedAndRefuse) {
  struct Step {
    std::string request;
    int status;
    std::string balanceAfter;  // alice's, "<none>" without a wallet
  };
  const std::string id = R"("PlayerID":"alice")";
  const Step steps[] = {
      {R"({"methodName":"GetBalance",)" + id + "}", 2, "<none>"},
      {R"({"methodName":"DeductWallet",)" + id + R"(,"Amount":"10"})", 4, "<none>"},
      {R"({"methodName":"CreateNewUser",)" + id +
           R"(, "Name":"Ann \"Q\" \\", "Cash":"99999999", "Is_Social":"true", "SocialID":"f1"})",
       0, "15000"},
      {R"({"methodName":"CreateNewUser",)" + id +
           R"(, "Name":"A", "Cash":"15000", "Is_Social":"true", "SocialID":"f1"})",
       4, "15000"},
      // No session of that player: nothing is opened.
      {R"({"methodName":"CreateNewUser","PlayerID":"mallory", "Name":"M", "Cash":"1", "Is_Social":"true", "SocialID":"x"})",
       6, "15000"},
      // A player does not take his own stake: no match took one from him.
      {R"({"methodName":"DeductWallet",)" + id + R"(,"Amount":"1000"})", 4, "15000"},
      // A player does not state his own balance: no first place of his awaits payment.
      {R"({"methodName":"UpdateBalance",)" + id + R"(,"coinvalue":"16000", "ispg":"0"})", 4,
       "15000"},
      {R"({"methodName":"WithdrawalRequest",)" + id + R"(,"Amount":"10000"})", 0, "15000"},
      // Pending requests count against the balance.
      {R"({"methodName":"WithdrawalRequest",)" + id + R"(,"Amount":"5001"})", 3, "15000"},
      {R"({"methodName":"GetBalance","PlayerID":"mallory"})", 6, "15000"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    Json r = Send(step.request);
    EXPECT_EQ(StatusOf(r), step.status) << r.dump();
    EXPECT_TRUE(r.contains("message"));
    // Read after refused steps too, so a refusal that moved coins would show at the step that
    // caused it.
    EXPECT_EQ(Balance("alice"), step.balanceAfter);
  }
  // Every balance change left one ledger row with the old and new values.
  auto lease = db_->acquire();
  SQLite::Statement q(lease.db(),
                      "SELECT what, old_value, new_value FROM wallet_ledger WHERE player_id = "
                      "'alice' ORDER BY id");
  std::vector<std::string> ledger;
  while (q.executeStep()) {
    ledger.push_back(q.getColumn(0).getString() + " " + q.getColumn(1).getString() + "->" +
                     q.getColumn(2).getString());
  }
  // One row for the whole walk: the pending withdrawal and the refused steps changed no balance
  // and so left none.
  EXPECT_EQ(ledger, (std::vector<std::string>{"CreateNewUser 0->15000"}));
  // The database itself rejects the deletion, even on a direct connection that bypasses the
  // service.
  EXPECT_THROW(lease.db().exec("DELETE FROM wallet_ledger"), SQLite::Exception);
  // A fatal check, because the next lines index the first element.
  ASSERT_EQ(service_->withdrawals().size(), 1u);
  EXPECT_EQ(service_->withdrawals()[0].status, "pending");
  EXPECT_EQ(service_->withdrawals()[0].amount, 10000);
}

// A refereed match pays its places once, to the players who paid their stake, and the game's
// own prize request for it is acknowledged once without moving money again.
TEST_F(WalletServiceTest, RefereedMatchesPayTheirPlacesOnceAndTheGamesPrizeRequestIsAcknowledged) {
  // Dave gets no wallet here; the last case depends on that.
  for (const char* p : {"alice", "bob", "carol"}) CreateWallet(p);
  struct Case {
    const char* what;
    // The places run from first to last, and names such as "_BOT1" fill seats without a wallet.
    RefereedMatch match;
    std::string balances;  // alice, bob, carol
  };
  // 2 seats: first takes 80 % of the pot; 4 seats: 30 %, second nothing by default.
  const Case cases[] = {
      {"two seats", {"room1", "m1", 100, 2, {"bob", "alice"}}, "14900 15060 15000"},
      {"the same match again", {"room1", "m1", 100, 2, {"bob", "alice"}}, "14900 15060 15000"},
      {"four seats with bots", {"room2", "m2", 1000, 4, {"_BOT1", "carol", "alice", "_BOT2"}},
       "13900 15060 14000"},
      {"four seats", {"room3", "m3", 1000, 4, {"carol", "_BOT1", "alice", "bob"}},
       "12900 14060 14200"},
      // Dave cannot pay: nobody is charged, and nobody is paid from a pot nobody paid into.
      {"a player without a wallet", {"room4", "m4", 100, 2, {"alice", "dave"}},
       "12900 14060 14200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stake has to be taken before settling, since prizes are paid only for a match that was
    // charged. Both calls are repeated for room1, and neither moves coins the second time.
    service_->chargeMatch({c.match.room, c.match.match, c.match.stake, c.match.currency,
                           c.match.places});
    service_->settleMatch(c.match);
    EXPECT_EQ(Balance("alice") + " " + Balance("bob") + " " + Balance("carol"), c.balances);
  }
  auto lease = db_->acquire();
  SQLite::Statement q(lease.db(),
                      "SELECT player_id || ' ' || what || ' ' || old_value || '->' || new_value "
                      "FROM wallet_ledger WHERE what LIKE 'MatchPrize%' ORDER BY id");
  std::vector<std::string> paid;
  while (q.executeStep()) paid.push_back(q.getColumn(0).getString());
  // Two rows for five settlements: the repeat of m1, the bot's win in m2 and the uncharged m4 left
  // none. Bob's old value of 14900 shows that his stake was taken before the prize came.
  EXPECT_EQ(paid, (std::vector<std::string>{"bob MatchPrize room room1 match m1 14900->15060",
                                            "carol MatchPrize room room3 match m3 13000->14200"}));

  // The winners' own requests after their first place: acknowledged once each, money unmoved.
  struct Request {
    const char* player;
    int status;
  };
  // Each first place allows one acknowledgement. Bob's second request is refused because his only
  // win is used up, and alice is refused because she never came first.
  const Request requests[] = {{"bob", 0}, {"bob", 4}, {"carol", 0}, {"alice", 4}};
  for (const Request& r : requests) {
    SCOPED_TRACE(r.player);
    const Json reply = Send(R"({"methodName":"UpdateBalance","PlayerID":")" + std::string(r.player) +
                            R"(","coinvalue":"999999", "ispg":"0"})");
    EXPECT_EQ(StatusOf(reply), r.status) << reply.dump();
  }
  // Unchanged from the last case, so the claimed 999999 was not credited even where the reply was
  // 0.
  EXPECT_EQ(Balance("alice") + " " + Balance("bob") + " " + Balance("carol"), "12900 14060 14200");
}

// A started match takes every player's stake once, all or none: coins from the wallet (one
// opened from the profile's coins for a guest) and the "Coins" record beside it, cash from the
// "Cash" record. The game's own stake request is acknowledged once when it agrees.
TEST_F(WalletServiceTest, AStartedMatchTakesEveryStakeOnceAllOrNone) {
  CreateWallet("alice");
  // Alice has a wallet and profile records side by side, both at 15000, so a coin stake must lower
  // the two together.
  Profile("alice", "15000", "700");
  Profile("bob", "5000", "100");  // a guest: no wallet yet
  CreateWallet("carol");
  // Leaves carol 15000 - 14950 = 50 free coins, too few for the stake of 100 in the r4 case.
  ASSERT_EQ(StatusOf(Send(R"({"methodName":"WithdrawalRequest","PlayerID":"carol","Amount":"14950"})")),
            0);
  struct Case {
    const char* what;
    StartedMatch match;
    // The players chargeMatch reports as unable to pay. An empty list means the match is paid for,
    // also when the charge is a repeat.
    std::vector<std::string> unpaid;
    std::string after;  // alice's and bob's wallet/"Coins"/"Cash"
  };
  const auto coin = Currency::kCoin;
  const auto cash = Currency::kCash;
  // Coins and cash are kept apart: the 500 coins of r1 lower the wallet and "Coins", the 100 cash
  // of r2 only "Cash". Bob's cash then stands at 0, so the stake of 1 in r3 fails for him and
  // alice keeps her 600. In r5 dave is listed first and in r4 carol last, so the result does not
  // hang on the position of the player who cannot pay.
  const Case cases[] = {
      {"coins", {"r1", "m1", 500, coin, {"alice", "bob"}}, {}, "14500/14500/700 4500/4500/100"},
      {"the same match again", {"r1", "m1", 500, coin, {"alice", "bob"}}, {},
       "14500/14500/700 4500/4500/100"},
      {"cash", {"r2", "m2", 100, cash, {"bob", "alice", "_BOT2"}}, {},
       "14500/14500/600 4500/4500/0"},
      {"bob has no cash left: nobody pays", {"r3", "m3", 1, cash, {"alice", "bob"}}, {"bob"},
       "14500/14500/600 4500/4500/0"},
      {"a pending withdrawal is not staked", {"r4", "m4", 100, coin, {"alice", "carol"}},
       {"carol"}, "14500/14500/600 4500/4500/0"},
      {"no wallet and no profile", {"r5", "m5", 100, coin, {"dave", "alice"}}, {"dave"},
       "14500/14500/600 4500/4500/0"},
  };
  // Gives one text with alice first, such as "14500/14500/700 4500/4500/100", so that a single
  // comparison covers both players and all three amounts.
  auto state = [&] {
    std::string out;
    for (const char* p : {"alice", "bob"}) {
      if (!out.empty()) out += " ";
      out += Balance(p) + "/" + Record(p, "Coins") + "/" + Record(p, "Cash");
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Checked before the state, because the balance reads that follow must see the result of this
    // charge.
    EXPECT_EQ(service_->chargeMatch(c.match), c.unpaid);
    EXPECT_EQ(state(), c.after);
  }
  // The tables' own stake requests: one that agrees with a coin stake taken is acknowledged
  // once; any other is refused. None moves money.
  struct Request {
    const char* player;
    const char* amount;
    int status;
  };
  // Bob's wrong amount of 400 is refused without using up his acknowledgement, so his 500 still
  // succeeds afterwards. Alice's second 500 fails because r1 was her only coin stake.
  const Request requests[] = {
      {"alice", "500", 0}, {"alice", "500", 4}, {"bob", "400", 4}, {"bob", "500", 0},
      {"alice", "100", 4},  // a cash stake is no wallet's
  };
  for (const Request& r : requests) {
    SCOPED_TRACE(std::string(r.player) + " " + r.amount);
    const Json reply = Send(R"({"methodName":"DeductWallet","PlayerID":")" +
                            std::string(r.player) + R"(","Amount":")" + r.amount + R"("})");
    EXPECT_EQ(StatusOf(reply), r.status) << reply.dump();
  }
  EXPECT_EQ(state(), "14500/14500/600 4500/4500/0");

  // Prizes by the places, in the match's currency; a match that charged nobody pays nobody.
  service_->settleMatch({"r1", "m1", 500, 2, {"bob", "alice"}, coin});
  // The cash pot is 2 * 100 = 200, so alice's "Cash" goes from 600 to 600 + 160 = 760, and her
  // wallet stays as it was.
  service_->settleMatch({"r2", "m2", 100, 2, {"alice", "bob"}, cash});
  // r3 was refused when it was charged, so there is no pot and alice's first place earns nothing.
  service_->settleMatch({"r3", "m3", 1, 2, {"alice", "bob"}, cash});
  // A second settlement of r1 must not pay bob's 800 again.
  service_->settleMatch({"r1", "m1", 500, 2, {"bob", "alice"}, coin});
  // Bob's coins are 4500 + 80 % of 1000 = 5300, in the wallet and in "Coins" alike.
  EXPECT_EQ(state(), "14500/14500/760 5300/5300/0");
  // Bob's cash stake in r2 has no row, as this ledger follows the coin wallet only. The opening
  // row accounts for the 5000 he brought from his profile, so the chain of old and new values has
  // no gap.
  EXPECT_EQ(Ledger("bob"), (std::vector<std::string>{
                               "OpenedFromProfile 0->5000", "MatchStake room r1 match m1 5000->4500",
                               "MatchPrize room r1 match m1 4500->5300"}));
}

// A guest never opens a wallet: his first balance read and top-up start from his coins.
TEST_F(WalletServiceTest, AGuestsCoinsSurviveHisFirstBalanceReadAndTopUp) {
  Profile("bob", "5000", "100");
  // The guest sees his profile's coins, not the 15000 of a newly created wallet.
  EXPECT_EQ(Balance("bob"), "5000");
  EXPECT_EQ(Balance("dave"), "<none>") << "no wallet and no coins to show";
  const Json page =
      Send(R"({"methodName":"UpdateBalance","PlayerID":"bob", "coinvalue":"20", "ispg":"1"})");
  // Fatal on failure, since the payment address in this reply is needed below.
  ASSERT_EQ(StatusOf(page), 0) << page.dump();
  const std::string url = page.value("PaymentUrl", "");
  int status = 0;
  // The payment's id is the last path segment, and confirming it is what credits the coins.
  service_->paymentPage(url.substr(url.rfind('/') + 1), PageAction::kConfirm, &status);
  EXPECT_EQ(status, 200);
  // The top-up is added to the 5000 coins he had, and the "Coins" record follows the wallet.
  EXPECT_EQ(Balance("bob") + "/" + Record("bob", "Coins"), "5020/5020");
  // A single opening row: the balance read and the top-up together opened the wallet once.
  EXPECT_EQ(Ledger("bob"),
            (std::vector<std::string>{"OpenedFromProfile 0->5000", "TopUp 5000->5020"}));
}

// Coins claimed by a pending withdrawal cannot be staked or paid as an entry fee as well.
TEST_F(WalletServiceTest, PendingWithdrawalsAreNotSpentTwice) {
  CreateWallet("alice");
  CreateWallet("bob");
  // The entry fee is 100, for 4 players at most. The start lies years after the fixture's clock,
  // so joining stays open throughout.
  auto created = service_->createTournament({100, 300, 0, 4, "2030-01-01", "00:00"});
  ASSERT_TRUE(created.ok()) << created.error().message;
  const std::string tid = std::to_string(created.value());
  auto withdraw = [](const std::string& p, const std::string& amount) {
    return R"({"methodName":"WithdrawalRequest","PlayerID":")" + p + R"(","Amount":")" + amount +
           R"("})";
  };
  // A match's stake, taken when it starts (not a request of the game).
  auto deduct = [](const std::string&, const std::string& amount) { return "stake " + amount; };
  auto join = [&](const std::string& p) {
    return R"({"methodName":"Tournamentjoinplayer", "T_ID":)" + tid + R"(, "T_joinstr":")" + p +
           R"("})";
  };
  struct Step {
    std::string player;
    std::string request;
    int status;
    std::string balanceAfter;
  };
  // What counts is the balance less pending withdrawals. Alice claims all 15000, so not even 1
  // coin can be staked. Bob claims 10000 and has 5000 free: the stake of 4900 leaves 100, the
  // entry fee takes exactly those, and after that 1 coin is refused although his balance still
  // reads 10000.
  const Step steps[] = {
      {"alice", withdraw("alice", "15000"), 0, "15000"},
      {"alice", deduct("alice", "15000"), 3, "15000"},
      {"alice", deduct("alice", "1"), 3, "15000"},
      {"alice", join("alice"), 3, "15000"},
      {"alice", withdraw("alice", "1"), 3, "15000"},
      {"bob", withdraw("bob", "10000"), 0, "15000"},
      {"bob", deduct("bob", "4900"), 0, "10100"},
      {"bob", join("bob"), 0, "10000"},
      {"bob", deduct("bob", "1"), 3, "10000"},
      {"bob", withdraw("bob", "1"), 3, "10000"},
  };
  int matches = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    // Requests begin with a brace, so the prefix cannot be mistaken for one. It is six characters
    // long, hence the substr(6) for the amount.
    if (step.request.starts_with("stake ")) {
      // Every stake gets a new match id, because a repeated one would count as already charged and
      // take nothing.
      const StartedMatch match{"room", "m" + std::to_string(++matches),
                               std::stoll(step.request.substr(6)), Currency::kCoin,
                               {step.player}};
      // chargeMatch returns names and not a status, so an unpaid player is mapped to 3 to share
      // the table's status column.
      EXPECT_EQ(service_->chargeMatch(match).empty() ? 0 : 3, step.status);
    } else {
      Json r = Send(step.request);
      EXPECT_EQ(StatusOf(r), step.status) << r.dump();
    }
    EXPECT_EQ(Balance(step.player), step.balanceAfter);
  }
  // Only the two accepted withdrawals are stored; the refused ones leave no entry.
  EXPECT_EQ(service_->withdrawals().size(), 2u);
}

// The fixture's Config sets no prize shares or stakes, so the values expected here are the
// defaults of WalletConfig. Both lists are answered without a ticket, as the requests name no
// player.
TEST_F(WalletServiceTest, ListsComeFromConfiguration) {
  Json prizes = Send(R"({"methodName":"WinnerPercentage"})");
  EXPECT_EQ(StatusOf(prizes), 0);
  EXPECT_EQ(prizes["data"], Json::parse(R"([
      {"Player":2,"Winner1Percentage":80,"Winner2Percentage":0},
      {"Player":4,"Winner1Percentage":30,"Winner2Percentage":0}])"));

  Json betting = Send(R"({"methodName":"BettingList"})", /*betting=*/true);
  // Fatal on failure, because element 7 is read below. A reply without "data" would give a null of
  // size 0 and stop the test here.
  ASSERT_EQ(betting["data"].size(), 8u);
  EXPECT_EQ(betting["data"][0], Json::parse(R"({"ID":"1","BettingAmount":"500"})"));
  EXPECT_EQ(betting["data"][7]["BettingAmount"], "5000000");
  // The betting endpoint does not take wallet messages: the same request at the wallet endpoint
  // would give 2, as alice has no wallet here.
  EXPECT_EQ(StatusOf(Send(R"({"methodName":"GetBalance","PlayerID":"alice"})", true)), 1);
}

// The request only creates a payment and returns its page. Coins arrive when the page is
// confirmed, and a second confirmation adds nothing.
TEST_F(WalletServiceTest, TopUpIsCreditedOnce) {
  CreateWallet("alice");
  Json r =
      Send(R"({"methodName":"UpdateBalance","PlayerID":"alice", "coinvalue":"50", "ispg":"1"})");
  ASSERT_EQ(StatusOf(r), 0) << r.dump();
  std::string url = r.value("PaymentUrl", "");
  const std::string prefix = "https://vornelle.test/wallet/pay/";
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix, which has to be there before it is cut off below.
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  std::string payment = url.substr(prefix.size());
  EXPECT_EQ(Balance("alice"), "15000");

  int status = 0;
  // Showing the page must leave the balance alone, so that merely opening or reloading it credits
  // nothing.
  EXPECT_NE(service_->paymentPage(payment, PageAction::kShow, &status).find("50 coins"),
            std::string::npos);
  EXPECT_EQ(Balance("alice"), "15000");
  service_->paymentPage(payment, PageAction::kConfirm, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Balance("alice"), "15050");
  // The second confirmation is answered with a notice, and the balance stays at 15000 + 50 =
  // 15050.
  EXPECT_NE(service_->paymentPage(payment, PageAction::kConfirm, &status).find("Already paid"),
            std::string::npos);
  EXPECT_EQ(Balance("alice"), "15050");

  // Ids that belong to no payment, whether empty, two or 32 characters long, get 404 even with the
  // confirm action.
  for (const std::string& bad :
       std::vector<std::string>{"", "00", std::string(32, 'g'), std::string(32, '0')}) {
    service_->paymentPage(bad, PageAction::kConfirm, &status);
    EXPECT_EQ(status, 404) << bad;
  }
  EXPECT_EQ(Balance("alice"), "15050");
  // Without a configured public address no payment page is handed out at all.
  WalletConfig unaddressed = Config();
  unaddressed.publicBaseUrl.clear();
  // A second service on the same database and clock, so alice and her wallet are known to it and
  // the missing address is the only difference.
  WalletService service(std::make_shared<SqliteWalletStore>(db_), clock_, unaddressed);
  const std::string topUp =
      R"({"methodName":"UpdateBalance","PlayerID":"alice", "coinvalue":"5", "ispg":"1"})";
  // Send always talks to the fixture's service, so the form and the ticket are put together by
  // hand here.
  Json refused = service.handleForm(FormOf(topUp), "ticket-alice", Endpoint::kWallet);
  EXPECT_EQ(StatusOf(refused), 4) << refused.dump();
  EXPECT_FALSE(refused.contains("PaymentUrl"));
}

// Follows one tournament of three seats from joining, through its start, to a second round. The
// order matters: joins have to come before the clock moves, and rooms can be had only after it.
TEST_F(WalletServiceTest, TournamentJoinChargesOnceAndPairsRooms) {
  for (const char* p : {"alice", "bob", "carol", "dave"}) CreateWallet(p);
  // The clock stands at 2023-11-14 22:13:20 UTC.
  auto created = service_->createTournament({100, 300, 0, 3, "2023-11-15", "00:00"});
  ASSERT_TRUE(created.ok()) << created.error().message;
  const std::string tid = std::to_string(created.value());
  // T_ID goes out as a JSON number when joining and as a string when asking for a room. The
  // service insists on each form, as the malformed requests at the end of the file show.
  auto join = [&](const std::string& p) {
    return Send(R"({"methodName":"Tournamentjoinplayer", "T_ID":)" + tid + R"(, "T_joinstr":")" +
                p + R"("})");
  };
  auto room = [&](const std::string& p, const std::string& round) {
    return Send(R"({"methodName":"TouramentRoomCreate", "T_ID":")" + tid + R"(", "PlayerID":")" +
                p + R"(", "RoundNo":")" + round + R"("})");
  };
  // This reply spells its list "Data" with a capital, unlike the "data" of the other lists.
  auto rounds = [&] {
    return Send(R"({"methodName":"TournamentRoundDetails", "T_ID":)" + tid + "}")["Data"];
  };

  EXPECT_EQ(StatusOf(join("alice")), 0);
  EXPECT_EQ(Balance("alice"), "14900");
  // Joining again is refused with a message to show, and the fee of 100 is not taken a second
  // time.
  Json again = join("alice");
  EXPECT_EQ(StatusOf(again), 4);
  EXPECT_FALSE(again.value("message", "").empty());
  EXPECT_EQ(Balance("alice"), "14900");
  EXPECT_EQ(StatusOf(join("bob")), 0);
  EXPECT_EQ(StatusOf(join("carol")), 0);
  EXPECT_EQ(StatusOf(join("dave")), 4);  // full
  EXPECT_EQ(Balance("dave"), "15000");
  // The missing session is reported as 6 even though the tournament is full by now.
  EXPECT_EQ(StatusOf(join("mallory")), 6);

  EXPECT_TRUE(rounds().empty());
  EXPECT_EQ(StatusOf(room("alice", "1")), 4);  // not started

  // The start at 00:00 is 6400 seconds after 22:13:20, so 7200 seconds put the clock at 00:13:20,
  // just past it.
  clock_->advance(7200);
  ASSERT_EQ(rounds(), Json::parse(R"([{"RoundNo":"1"}])"));
  // Three players make one pair and one player left over: alice and bob share a room, carol gets
  // another. Asking again returns the same room, so a client may repeat the request.
  Json a = room("alice", "1"), b = room("bob", "1"), c = room("carol", "1");
  ASSERT_EQ(StatusOf(a), 0);
  EXPECT_EQ(a["RoomID"], b["RoomID"]);
  EXPECT_EQ(room("alice", "1")["RoomID"], a["RoomID"]);
  EXPECT_NE(c["RoomID"], a["RoomID"]);
  // Dave never joined, so he gets no room.
  EXPECT_EQ(StatusOf(room("dave", "1")), 4);
  // Round 2 does not exist until the operator creates it below.
  EXPECT_EQ(StatusOf(room("alice", "2")), 4);
  EXPECT_EQ(StatusOf(join("dave")), 4);  // started

  // Dave did not join, yet he can list the tournament. Numbers come back as strings here, T_ID
  // included.
  Json list = Send(R"({"methodName":"TournamentDetails", "PlayerID":"dave"})");
  ASSERT_EQ(list["data"].size(), 1u);
  EXPECT_EQ(list["data"][0], Json::parse(R"({"T_ID":")" + tid + R"(","T_Bet":"100",
      "FirstPrize":"300","SecondPrize":"0","T_maxjoin":"3","MatchStartDate":"2023-11-15",
      "MatchStartTime":"00:00","T_joinuser":"3","RoundNo":"1"})"));

  // The operator names who goes on, and the round number follows from the rounds so far: 1 becomes
  // 2.
  auto second = service_->createRound(created.value(), {"carol", "alice"});
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second.value(), 2);
  EXPECT_EQ(room("alice", "2")["RoomID"], room("carol", "2")["RoomID"]);
  // A round is refused if it names someone outside the tournament or lists a player twice.
  EXPECT_FALSE(service_->createRound(created.value(), {"dave"}).ok());
  EXPECT_FALSE(service_->createRound(created.value(), {"bob", "bob"}).ok());
  // An id that is well formed but unknown gives 4, while a T_ID of 0 counts as malformed and gives
  // 1.
  EXPECT_EQ(StatusOf(Send(R"({"methodName":"TournamentRoundDetails", "T_ID":999})")), 4);
}

// The first case is the smallest accepted tournament, with no fee, no prizes and two seats. The
// next four each spoil one value of it: a negative fee, a single seat, a day February does not
// have, and an hour past 23:59. The last has words for both date and time.
TEST_F(WalletServiceTest, OperatorInputIsChecked) {
  struct Case {
    NewTournament t;
    bool ok;
  };
  const Case cases[] = {
      {{0, 0, 0, 2, "2030-01-01", "00:00"}, true},  {{-1, 0, 0, 2, "2030-01-01", "00:00"}, false},
      {{0, 0, 0, 1, "2030-01-01", "00:00"}, false}, {{0, 0, 0, 2, "2030-02-30", "00:00"}, false},
      {{0, 0, 0, 2, "2030-01-01", "24:00"}, false}, {{0, 0, 0, 2, "tomorrow", "noon"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(service_->createTournament(c.t).ok(), c.ok) << c.t.startDate << " " << c.t.startTime;
  }
}

TEST_F(WalletServiceTest, MalformedRequestsChangeNothing) {
  CreateWallet("alice");
  // With a wallet and a tournament in place the snapshot has rows that a wrongly accepted request
  // could alter.
  service_->createTournament({100, 300, 0, 4, "2030-01-01", "00:00"});
  const std::string before = Snapshot();
  // Holds 65 characters, which is too long for the "Name" field it is used in below.
  const std::string name64(65, 'n');
  // Passed to handleForm as they are, since FormOf can only build a well-formed body. They cover a
  // missing, empty, repeated or additional field, text that is not JSON and a broken percent
  // escape; "%7B%7D" is an empty object.
  const std::vector<std::string> forms = {
      "",
      "Request=",
      "Request=not%20json",
      "Other=1",
      "Request=%7B%7D&Request=%7B%7D",
      "Request=%7B%7D&Extra=1",
      "Request=%ZZ",
  };
  for (const std::string& form : forms) {
    // The ticket is a valid one, so status 1 comes from the form and not from a missing session.
    Json r = service_->handleForm(form, "ticket-alice", Endpoint::kWallet);
    EXPECT_EQ(StatusOf(r), 1) << form;
  }
  // Amounts must be strings holding a plain positive whole number, so "-5", "1.5", "1e3", "0", "
  // 5" and the bare number 100 all fail. Unknown fields and wrong JSON types are refused too.
  // Requests without a usable PlayerID carry no valid ticket and still expect 1 rather than 6, so
  // the shape is checked before the session.
  const std::vector<std::string> requests = {
      R"([{"methodName":"GetBalance","PlayerID":"alice"}])",
      R"({"methodName":"Nope"})",
      R"({"PlayerID":"alice"})",
      R"({"methodName":"GetBalance","PlayerID":"alice","status":"0"})",
      R"({"methodName":"GetBalance"})",
      R"({"methodName":"GetBalance","PlayerID":7})",
      R"({"methodName":"GetBalance","PlayerID":"al\"ice"})",
      R"({"methodName":"GetBalance","PlayerID":""})",
      R"({"methodName":"DeductWallet","PlayerID":"alice","Amount":"-5"})",
      R"({"methodName":"DeductWallet","PlayerID":"alice","Amount":"1.5"})",
      R"({"methodName":"DeductWallet","PlayerID":"alice","Amount":"1e3"})",
      R"({"methodName":"DeductWallet","PlayerID":"alice","Amount":"0"})",
      R"({"methodName":"DeductWallet","PlayerID":"alice","Amount":100})",
      R"({"methodName":"UpdateBalance","PlayerID":"alice","coinvalue":"10000000000000", "ispg":"0"})",
      R"({"methodName":"UpdateBalance","PlayerID":"alice","coinvalue":"5", "ispg":"2"})",
      R"({"methodName":"UpdateBalance","PlayerID":"alice", "coinvalue":"0", "ispg":"1"})",
      R"({"methodName":"WithdrawalRequest","PlayerID":"alice","Amount":" 5"})",
      R"({"methodName":"CreateNewUser","PlayerID":"bob", "Name":")" + name64 +
          R"(", "Cash":"1", "Is_Social":"true", "SocialID":"x"})",
      R"({"methodName":"CreateNewUser","PlayerID":"bob", "Name":"a\nb", "Cash":"1", "Is_Social":"true", "SocialID":"x"})",
      R"({"methodName":"CreateNewUser","PlayerID":"bob", "Name":"b", "Cash":"1", "Is_Social":"yes", "SocialID":"x"})",
      R"({"methodName":"Tournamentjoinplayer", "T_ID":"1", "T_joinstr":"alice"})",
      R"({"methodName":"Tournamentjoinplayer", "T_ID":-1, "T_joinstr":"alice"})",
      R"({"methodName":"Tournamentjoinplayer", "T_ID":1.5, "T_joinstr":"alice"})",
      R"({"methodName":"TournamentRoundDetails", "T_ID":0})",
      R"({"methodName":"TouramentRoomCreate", "T_ID":"1", "PlayerID":"alice", "RoundNo":"one"})",
      R"({"methodName":"TouramentRoomCreate", "T_ID":1, "PlayerID":"alice", "RoundNo":"1"})",
      R"({"methodName":"GetBalance","PlayerID":"alice")",
      std::string(64, '['),
  };
  for (const std::string& request : requests) {
    Json r = Send(request);
    EXPECT_EQ(StatusOf(r), 1) << request << " -> " << r.dump();
    EXPECT_FALSE(r.value("message", "").empty());
  }
  // Compared once after all requests: a failure here means that one of them wrote something,
  // whatever status it returned.
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace vn::server::wallet::test
