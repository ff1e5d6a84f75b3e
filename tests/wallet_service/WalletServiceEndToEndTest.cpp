/*
 * Runs the embedded server with a database in a temporary directory and sends it what the game
 * sends, through the game's own wallet client. A test starts the server, logs in and stores the
 * session ticket where the client fetches it; changing that ticket is how a test acts as somebody
 * else. The helpers poll the HTTP client until an answer or a deadline. Stored results are checked
 * through the balance, a second wallet service on the same database file, or plain SQL. The last
 * test presses the payment page's button in a real browser.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "protocol/BackendMessages.h"
#include "services/app/EmbeddedServer.h"
#include "services/app/Schema.h"
#include "services/common/Config.h"
#include "services/wallet/SqliteWalletStore.h"
#include "services/wallet/WalletService.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/WsTestClient.h"
#include "wallet/WalletClient.h"

namespace vn {
namespace {

using wallet::ExchangeOwner;
namespace wire = protocol::backend;

// The real server on a loopback port with its database file, the game's own wallet client,
// and accounts made as a device login makes them.
class WalletEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    client_.reset();
    server_.reset();
  }
  void Start(server::EmbeddedServerOptions options = {}) {
    options.dataDir = dir_;
    server_ = std::make_unique<server::EmbeddedServer>(options);
    // A value returned by start() is the error. The client is made afterwards because its
    // addresses come from the server's url().
    ASSERT_FALSE(server_->start().has_value());
    client_ = std::make_unique<wallet::WalletClient>(
        http_, wallet::WalletEndpoints{Url("/wallet"), Url("/wallet/betting")},
        [this](std::string_view line) { log_.emplace_back(line); });
    // Reads the member at the time of the call, so a test changes the signed-in player by
    // assigning ticket_.
    client_->SetSessionTicketSource([this] { return ticket_; });
  }
  std::string Url(std::string_view path) const { return server_->url() + std::string(path); }

  bool PollUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) http_.Poll();
    // Asked once more so that an answer brought by the last poll before the deadline still counts.
    return done();
  }
  net::HttpResult Post(const std::string& url, const std::string& json) {
    std::optional<net::HttpResult> result;
    http_.PostJson(url, json, [&](net::HttpResult r) { result = std::move(r); });
    EXPECT_TRUE(PollUntil([&] { return result.has_value(); }));
    // When the deadline passes, the caller gets a result with status 0, which a check for 200
    // turns into a failure.
    return result.value_or(net::HttpResult{"no answer", 0, {}});
  }
  // Logging in gives the player id and the session ticket but leaves ticket_ alone; the test has
  // to store the ticket itself before it sends wallet requests for that player.
  wire::LoginResult Login(const std::string& device) {
    net::HttpResult r =
        Post(Url(wire::kLoginWithCustomId),
             nlohmann::json(wire::LoginWithCustomIdRequest{"vornelle", device, true}).dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return nlohmann::json::parse(r.body).get<wire::LoginResult>();
  }
  // Sends one wallet operation and waits for its reply.
  template <class Reply>
  std::optional<Reply> Await(const std::function<bool(std::function<void(const Reply&)>)>& send) {
    std::optional<Reply> reply;
    // A request the client refuses to send brings no callback, so there is nothing to wait for. An
    // empty result means either that or a passed deadline.
    if (!send([&](const Reply& r) { reply = r; })) return std::nullopt;
    PollUntil([&] { return reply.has_value(); });
    return reply;
  }
  // Needs the player's own ticket in ticket_. The text for a missing reply cannot equal an amount,
  // so the caller's comparison fails with a readable value.
  std::string BalanceOf(const std::string& player) {
    auto reply = Await<wallet::BalanceReply>([&](auto done) {
      return client_->GetWalletBalance(player, ExchangeOwner::Forever(), done);
    });
    return reply ? reply->balance : "<no reply>";
  }
  // The wallet service as the operator commands open it, on the same database file.
  std::unique_ptr<server::wallet::WalletService> OperatorService() {
    // The running server uses this same file, so a tournament created here can be joined through
    // the client, and what the client's requests stored can be read back here. Each call opens the
    // file anew.
    auto db = server::SqliteDatabase::open(dir_ / server::kDatabaseFileName,
                                           server::serverMigrations(), 1);
    EXPECT_TRUE(db.ok());
    if (!db) return nullptr;
    return std::make_unique<server::wallet::WalletService>(
        std::make_shared<server::wallet::SqliteWalletStore>(std::move(db.value())),
        std::make_shared<server::SystemClock>(), server::wallet::WalletConfig{});
  }

  // Declared first and so destroyed last: dir_ refers to its path, and the server's database lies
  // in it until the server is gone.
  const test::TempDir dirOwner_{"vn-wallet-e2e"};
  const std::filesystem::path& dir_ = dirOwner_.path();
  net::HttpClient http_;
  std::unique_ptr<server::EmbeddedServer> server_;
  std::unique_ptr<wallet::WalletClient> client_;
  std::string ticket_;
  std::vector<std::string> log_;
};

TEST_F(WalletEndToEnd, TheGamesRequestsAreAnswered) {
  Start();
  const auto forever = ExchangeOwner::Forever();
  const wire::LoginResult login = Login("device-1");
  const std::string p1 = login.playFabId;
  ticket_ = login.sessionTicket;

  std::optional<wallet::WalletReply> created;
  client_->SaveUserToDatabase(p1, "Ann \"Q\" \\", "true", "fb-1", forever,
                              [&](const wallet::WalletReply& r) { created = r; });
  ASSERT_TRUE(PollUntil([&] { return created.has_value(); })) << testing::PrintToString(log_);
  EXPECT_EQ(created->status, 0) << created->message;

  std::optional<wallet::PaymentUrlReply> payment;
  client_->getPaymentUrl(p1, "20", forever, [&](const wallet::PaymentUrlReply& r) { payment = r; });
  ASSERT_TRUE(PollUntil([&] { return payment.has_value(); }));
  ASSERT_EQ(payment->status, 0) << payment->message;
  std::optional<net::HttpResult> paid;
  for (int i = 0; i < 2; ++i) {  // a second confirmation credits nothing
    paid.reset();
    // An empty form posted to the page's address is the confirmation, so no browser is needed
    // here.
    http_.PostForm(payment->paymentUrl, {}, [&](net::HttpResult r) { paid = std::move(r); });
    ASSERT_TRUE(PollUntil([&] { return paid.has_value(); }));
    EXPECT_EQ(paid->status, 200) << paid->ErrorText();
  }
  // 15000 from opening the wallet plus 20 credited once: 15020 and not 15040.
  EXPECT_EQ(BalanceOf(p1), "15020");

  std::optional<wallet::BettingListReply> betting;
  client_->GetBettingList(forever, [&](const wallet::BettingListReply& r) { betting = r; });
  ASSERT_TRUE(PollUntil([&] { return betting.has_value(); }));
  ASSERT_EQ(betting->rows.size(), 8u);
  EXPECT_EQ(betting->rows[0].bettingAmount, "500");

  std::optional<wallet::WinnerPercentageReply> prizes;
  client_->getPrizeListData(forever, [&](const wallet::WinnerPercentageReply& r) { prizes = r; });
  ASSERT_TRUE(PollUntil([&] { return prizes.has_value(); }));
  // The percentage applies to the whole pot. For two players the pot is 1000 * 2 = 2000 and 80
  // percent gives 1600, which is 2000 - 400; for four it is 4000 and 30 percent gives 1200, which
  // is 2000 - 800.
  wallet::PrizePercentages p = wallet::PercentagesFromRows(prizes->rows);
  // With these percentages a 1000 stake pays what the table shows before any reply.
  EXPECT_EQ(p.winner1Two * 1000 * 2 / 100, 2 * 1000 - 40 * 1000 / 100);
  EXPECT_EQ(p.winner1Four * 1000 * 4 / 100, 2 * 1000 - 80 * 1000 / 100);
  EXPECT_EQ(p.winner2Four, 0);

  std::optional<wallet::WalletReply> joined;
  // The database is new and has no tournaments, so this is refused. A refusal is an answer: the
  // callback gets it and the log stays empty.
  client_->JoinTournament("1", p1, forever, [&](const wallet::WalletReply& r) { joined = r; });
  ASSERT_TRUE(PollUntil([&] { return joined.has_value(); }));
  EXPECT_NE(joined->status, 0);
  EXPECT_EQ(joined->message, "No such tournament.");
  EXPECT_TRUE(log_.empty()) << testing::PrintToString(log_);
}

// Player ids are public: without the player's own session ticket nothing is read, opened,
// moved or joined in his name.
TEST_F(WalletEndToEnd, RequestsForAPlayerNeedThatPlayersTicket) {
  Start();
  const wire::LoginResult alice = Login("device-alice");
  const wire::LoginResult bob = Login("device-bob");
  const std::string victim = alice.playFabId;
  const auto forever = ExchangeOwner::Forever();
  // The first number is the entry fee: the join at the end takes 100 and leaves 14900 of 15000.
  auto tournament = OperatorService()->createTournament({100, 300, 0, 4, "2030-01-01", "00:00"});
  ASSERT_TRUE(tournament.ok());
  const std::string tid = std::to_string(tournament.value());

  using Send = std::function<bool(std::function<void(const wallet::WalletReply&)>)>;
  struct Case {
    std::string name;
    Send send;
  };
  // Operations that name no player are left out. The order matters, because the test later picks
  // entry 0 to open the wallet and entry 7 to join. One callback type serves them all, as every
  // reply here can be read as a WalletReply.
  const Case requests[] = {
      {"CreateNewUser",
       [&](auto done) {
         return client_->SaveUserToDatabase(victim, "V", "true", "s", forever, done);
       }},
      {"GetBalance", [&](auto done) { return client_->GetWalletBalance(victim, forever, done); }},
      {"UpdateBalance match",
       [&](auto done) { return client_->UpdateBalance(victim, "999999999", forever, done); }},
      {"UpdateBalance top-up",
       [&](auto done) { return client_->getPaymentUrl(victim, "500", forever, done); }},
      {"DeductWallet",
       [&](auto done) { return client_->DeductBalance(victim, "15000", forever, done); }},
      {"WithdrawalRequest",
       [&](auto done) { return client_->SendWithdrawalRequest(victim, "15000", forever, done); }},
      {"TournamentDetails",
       [&](auto done) { return client_->GetTournamentList(victim, forever, done); }},
      {"Tournamentjoinplayer",
       [&](auto done) { return client_->JoinTournament(tid, victim, forever, done); }},
      {"TouramentRoomCreate",
       [&](auto done) { return client_->TouramentRoomCreate(tid, victim, "1", forever, done); }},
  };
  std::string forged = alice.sessionTicket;
  // Changes the last character to one it surely is not, so the ticket keeps its length but differs
  // from the real one.
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  const std::string tickets[] = {"", bob.sessionTicket, "not a ticket", forged,
                                 std::string(300, 'A')};

  // Opened first by its owner, so that a refused request has coins it could have moved.
  ticket_ = alice.sessionTicket;
  auto opened = Await<wallet::WalletReply>(requests[0].send);
  ASSERT_TRUE(opened && opened->status == 0) << testing::PrintToString(log_);

  // Five tickets times nine operations make 45 refusals, sent one after another with the wallet
  // already open.
  for (const std::string& ticket : tickets) {
    for (const Case& c : requests) {
      SCOPED_TRACE(c.name + " with ticket '" + ticket.substr(0, 12) + "'");
      ticket_ = ticket;
      auto reply = Await<wallet::WalletReply>(c.send);
      ASSERT_TRUE(reply.has_value()) << testing::PrintToString(log_);
      EXPECT_EQ(reply->status, 6) << reply->message;
    }
  }
  ticket_ = alice.sessionTicket;
  EXPECT_EQ(BalanceOf(victim), "15000");
  auto operatorView = OperatorService();
  EXPECT_TRUE(operatorView->withdrawals().empty());
  ASSERT_EQ(operatorView->tournaments().size(), 1u);
  EXPECT_EQ(operatorView->tournaments()[0].joined, 0);
  {
    SQLite::Database db((dir_ / server::kDatabaseFileName).string());
    // The one ledger row is the opening of the wallet, and the refused top-ups left no payment
    // behind.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM wallet_ledger").getInt(), 1);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM wallet_payments").getInt(), 0);
  }
  // Her own ticket moves her coins (the entry fee); a stake only the server's match takes.
  auto joined = Await<wallet::WalletReply>(requests[7].send);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->status, 0) << joined->message;
  EXPECT_EQ(BalanceOf(victim), "14900");
}

// Behind a proxy the Host header is whatever the client wrote: the payment page address
// comes from the configured public address alone.
TEST_F(WalletEndToEnd, PaymentAddressComesFromConfiguration) {
  Start({.publicUrl = "https://pay.vornelle.test"});
  const wire::LoginResult login = Login("device-1");
  ticket_ = login.sessionTicket;
  // The request is written by hand and posted directly, because the test sets the Host header
  // itself.
  const std::string topUp = R"({"methodName":"UpdateBalance","PlayerID":")" + login.playFabId +
                            R"(", "coinvalue":"50", "ispg":"1"})";
  for (const std::string host : {"", "evil.example", "evil.example/phish?x=", "127.0.0.1:1"}) {
    SCOPED_TRACE(host);
    net::RequestOptions options;
    options.headers = {{std::string(wire::kSessionTicketHeader), login.sessionTicket}};
    if (!host.empty()) options.headers.emplace_back("Host", host);
    std::optional<net::HttpResult> result;
    http_.PostForm(
        Url("/wallet"), {{"Request", topUp}}, [&](net::HttpResult r) { result = std::move(r); },
        options);
    ASSERT_TRUE(PollUntil([&] { return result.has_value(); }));
    ASSERT_EQ(result->status, 200) << result->ErrorText();
    auto reply = nlohmann::json::parse(result->body);
    EXPECT_EQ(reply.value("status", -1), 0) << result->body;
    const std::string url = reply.value("PaymentUrl", "");
    // Searching at position 0 only asks whether the address begins with the configured one.
    EXPECT_EQ(url.rfind("https://pay.vornelle.test/wallet/pay/", 0), 0u) << url;
  }
}

// A database held locked by another process delays wallet writes, never the server's
// network threads: the health check answers while the stake waits for the lock.
TEST_F(WalletEndToEnd, StorageWaitsDoNotHoldNetworkThreads) {
  // With a single network thread, one handler that blocked on the database would keep the health
  // check from being answered.
  Start({.threads = 1});
  const wire::LoginResult login = Login("device-1");
  ticket_ = login.sessionTicket;
  auto opened = Await<wallet::WalletReply>([&](auto done) {
    return client_->SaveUserToDatabase(login.playFabId, "A", "true", "s", ExchangeOwner::Forever(),
                                       done);
  });
  ASSERT_TRUE(opened && opened->status == 0);
  // Done before the lock is taken, since creating a tournament is itself a write.
  auto tournament = OperatorService()->createTournament({100, 300, 0, 4, "2030-01-01", "00:00"});
  ASSERT_TRUE(tournament.ok());

  auto locker = std::make_unique<SQLite::Database>((dir_ / server::kDatabaseFileName).string(),
                                                   SQLite::OPEN_READWRITE);
  // IMMEDIATE takes the write lock at once instead of at the first write, so the entry fee cannot
  // be stored until the rollback below.
  locker->exec("BEGIN IMMEDIATE");
  // The entry fee is the write that waits for the lock.
  std::optional<wallet::WalletReply> deducted;
  client_->JoinTournament(std::to_string(tournament.value()), login.playFabId,
                          ExchangeOwner::Forever(),
                          [&](const wallet::WalletReply& r) { deducted = r; });
  // Give the one network thread the stake to work on before the health check arrives.
  for (int i = 0; i < 20; ++i) http_.Poll();
  std::optional<net::HttpResult> health;
  http_.Get(Url("/health"), [&](net::HttpResult r) { health = std::move(r); });
  // Ends on whichever answer comes first, so that a join answered too early shows in the checks
  // below instead of being missed.
  ASSERT_TRUE(PollUntil([&] { return health.has_value() || deducted.has_value(); }));
  EXPECT_TRUE(health.has_value());
  EXPECT_FALSE(deducted.has_value()) << "the stake was answered while the database was locked";
  if (health) {
    EXPECT_EQ(health->status, 200);
  }
  // Reads still find a free database connection while the stake holds one.
  std::optional<net::HttpResult> data;
  net::RequestOptions signedIn;
  signedIn.headers = {{std::string(wire::kSessionTicketHeader), login.sessionTicket}};
  http_.PostJson(
      Url(wire::kGetUserData), nlohmann::json(wire::GetUserDataRequest{}).dump(),
      [&](net::HttpResult r) { data = std::move(r); }, signedIn);
  ASSERT_TRUE(PollUntil([&] { return data.has_value() || deducted.has_value(); }));
  EXPECT_TRUE(data.has_value());
  EXPECT_FALSE(deducted.has_value()) << "the stake was answered while the database was locked";
  if (data) {
    EXPECT_EQ(data->status, 200) << data->body;
  }
  // Releases the lock with nothing changed, and the waiting write can go on.
  locker->exec("ROLLBACK");
  locker.reset();
  ASSERT_TRUE(PollUntil([&] { return deducted.has_value(); }));
  EXPECT_EQ(deducted->status, 0) << deducted->message;
  EXPECT_EQ(BalanceOf(login.playFabId), "14900");
}

// A headless Chromium driven over its DevTools protocol: one command at a time, the events
// that arrive meanwhile kept for the waits that want them. Every wait ends at a deadline.
class Browser {
 public:
  static std::optional<std::string> Program() {
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
      if (std::filesystem::exists(path)) return std::string(path);
    }
    return std::nullopt;
  }

  // exec puts Chromium in the shell's place, so process_ is the browser itself, and 2>&1 merges
  // its error output into the lines read below. Port 0 lets the system choose a free port, which
  // is why the address must be read back.
  Browser(const std::string& program, const std::filesystem::path& profile)
      : process_("/bin/sh", {"-c", "exec '" + program +
                                       "' --headless=new --no-sandbox --disable-gpu "
                                       "--no-first-run --remote-debugging-port=0 "
                                       "--user-data-dir='" +
                                       profile.string() + "' about:blank 2>&1"}) {
    // Chromium names its DevTools address on standard error once it listens.
    constexpr std::string_view kListening = "DevTools listening on ws://127.0.0.1:";
    // Other output may come first, so lines are skipped until the address appears. An early return
    // leaves socket_ null, which open() reports as a failed start.
    for (int i = 0; i < 200; ++i) {
      auto line = process_.ReadLine(std::chrono::seconds(30));
      if (!line) return;
      auto at = line->find(kListening);
      if (at == std::string::npos) continue;
      // With a line that ends in 9222/devtools/browser/ab, the port is 9222 and the path is
      // /devtools/browser/ab.
      std::string rest = line->substr(at + kListening.size());
      const auto slash = rest.find('/');
      if (slash == std::string::npos) return;
      socket_ = std::make_unique<test::WsTestClient>(
          static_cast<std::uint16_t>(std::stoi(rest.substr(0, slash))), rest.substr(slash));
      break;
    }
  }
  ~Browser() {
    // Asks for an orderly end when there is a connection; the wait is limited to ten seconds
    // either way.
    if (socket_ && socket_->open()) Command("Browser.close", nlohmann::json::object());
    process_.Wait(std::chrono::seconds(10));
  }
  bool open() const { return socket_ && socket_->open(); }

  // Opens a page and answers true once it has a session for that page.
  bool OpenPage() {
    auto target = Command("Target.createTarget", {{"url", "about:blank"}});
    if (!target) return false;
    // With flatten the page's messages share this one socket and are told apart by sessionId.
    auto attached = Command("Target.attachToTarget",
                            {{"targetId", target->value("targetId", "")}, {"flatten", true}});
    if (!attached) return false;
    session_ = attached->value("sessionId", "");
    // Without Page.enable the browser sends no Page.loadEventFired, and WaitForLoad would have
    // nothing to find.
    return Command("Page.enable", nlohmann::json::object(), session_).has_value();
  }
  bool Navigate(const std::string& url) {
    // Cleared before the command, not after: the load event may arrive while Command waits for its
    // reply, and an older one must not count as this load.
    events_.clear();
    if (!Command("Page.navigate", {{"url", url}}, session_)) return false;
    return WaitForLoad();
  }
  // The value of a script run in the page (a promise is awaited).
  nlohmann::json Evaluate(const std::string& expression) {
    auto result = Command(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session_);
    if (!result) return nullptr;
    // A script without a value, like a failed command, gives JSON null.
    return (*result)["result"].value("value", nlohmann::json());
  }
  // Presses a button as a tap would and waits for the page that the press loads.
  bool ClickAndWaitForLoad(const std::string& elementId) {
    events_.clear();
    // The closing true shows that the click ran; with no such element the script throws and the
    // result is something else.
    if (Evaluate("document.getElementById('" + elementId + "').click(); true") != true) {
      return false;
    }
    return WaitForLoad();
  }

 private:
  std::optional<nlohmann::json> Command(const std::string& method, const nlohmann::json& params,
                                        const std::string& session = {}) {
    if (!open()) return std::nullopt;
    const int id = ++lastId_;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty()) message["sessionId"] = session;
    if (!socket_->send(message.dump())) return std::nullopt;
    for (int i = 0; i < 1000; ++i) {
      auto text = socket_->receive();
      if (!text) return std::nullopt;
      auto reply = nlohmann::json::parse(*text, nullptr, false);
      // Events carry no id and read as 0, while ids start at 1, so an event is not taken for the
      // reply. It is kept for WaitForLoad.
      if (reply.value("id", 0) != id) {
        events_.push_back(std::move(reply));
        continue;
      }
      if (reply.contains("error")) return std::nullopt;
      return reply.value("result", nlohmann::json::object());
    }
    return std::nullopt;
  }
  bool WaitForLoad() {
    auto loaded = [&](const nlohmann::json& e) {
      // The session has to match too, so another page's load does not end the wait.
      return e.value("method", "") == "Page.loadEventFired" && e.value("sessionId", "") == session_;
    };
    for (int i = 0; i < 1000; ++i) {
      // Kept events are looked through first, since the load may have arrived during the last
      // command; only then is the socket read.
      for (const auto& e : events_) {
        if (loaded(e)) return true;
      }
      auto text = socket_->receive();
      if (!text) return false;
      events_.push_back(nlohmann::json::parse(*text, nullptr, false));
    }
    return false;
  }

  // Declared before socket_, so the connection is closed before the process object goes.
  test::Process process_;
  std::unique_ptr<test::WsTestClient> socket_;
  std::string session_;
  int lastId_ = 0;
  std::vector<nlohmann::json> events_;
};

// The payment page as a player meets it: opened in a real browser, confirmed with its
// button, then confirmed again: the top-up is credited once.
TEST_F(WalletEndToEnd, PaymentPageInABrowserCreditsOnce) {
  auto program = Browser::Program();
  if (!program) GTEST_SKIP() << "no chromium installed (scripts/install-deps installs it)";
  Start();
  const wire::LoginResult login = Login("device-1");
  ticket_ = login.sessionTicket;
  auto opened = Await<wallet::WalletReply>([&](auto done) {
    return client_->SaveUserToDatabase(login.playFabId, "A", "true", "s", ExchangeOwner::Forever(),
                                       done);
  });
  ASSERT_TRUE(opened && opened->status == 0);
  auto payment = Await<wallet::PaymentUrlReply>([&](auto done) {
    return client_->getPaymentUrl(login.playFabId, "20", ExchangeOwner::Forever(), done);
  });
  ASSERT_TRUE(payment && payment->status == 0);

  // A local object, so the browser is asked to close and waited for before the fixture stops the
  // server and removes the directory that holds the profile.
  Browser browser(*program, dirOwner_.Sub("browser"));
  ASSERT_TRUE(browser.open()) << "chromium did not start";
  ASSERT_TRUE(browser.OpenPage());
  ASSERT_TRUE(browser.Navigate(payment->paymentUrl));
  EXPECT_EQ(browser.Evaluate("document.title"), "Confirm payment");
  EXPECT_EQ(BalanceOf(login.playFabId), "15000") << "opening the page credited it";

  ASSERT_TRUE(browser.ClickAndWaitForLoad("pay"));
  EXPECT_EQ(browser.Evaluate("document.title"), "Paid");
  EXPECT_EQ(BalanceOf(login.playFabId), "15020");

  // The same confirmation sent again from the page, and the page opened again.
  nlohmann::json again =
      browser.Evaluate("fetch(location.href, {method: 'POST'}).then(r => r.text())");
  // fetch posts to the page's own address without the button, so the refusal has to come from the
  // server and not from the page.
  EXPECT_NE(again.get<std::string>().find("Already paid"), std::string::npos) << again;
  ASSERT_TRUE(browser.Navigate(payment->paymentUrl));
  EXPECT_EQ(browser.Evaluate("document.title"), "Already paid");
  EXPECT_EQ(browser.Evaluate("document.getElementById('pay') === null"), true);
  // After one press, one repeated post and one more visit there is still a single credit of 20.
  EXPECT_EQ(BalanceOf(login.playFabId), "15020");
}

}  // namespace
}  // namespace vn
