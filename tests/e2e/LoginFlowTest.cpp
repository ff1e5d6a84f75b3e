// Login over the real server: headless game processes (one profile directory each: one
// device) against one vornelle-server on a loopback port, driven through automation, with
// the server's own database read to see what reached the backend.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/GameQueries.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

using e2e::Text;
using e2e::Active;

using nlohmann::json;

// Fixture that gives a test its own server and database under one temporary root. A test starts
// devices by name, drives them through automation, and opens the server's SQLite file directly to
// compare what the screen says with what was stored. Devices are locals of the test body, so they
// are gone before the fixture takes the server down.
class LoginFlowTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no device is started with a URL
  // that leads nowhere.
  void SetUp() override {
    serverDir_ = root_.Sub("server");
    server_ = std::make_unique<test::ServerProgram>(serverDir_);
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
  }

  // The name picks the profile directory, so a second call with the same name is the same device
  // started again, with the login it stored. Quit the earlier process first, or two games share
  // one profile. The seed is fixed to keep runs alike; `extra` goes after the common arguments.
  std::unique_ptr<test::GameProgram> Device(const std::string& name,
                                            std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--server", server_->url(), "--seed", "3"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<test::GameProgram>(root_.Sub(name), args);
  }
  // Joins the path of the directory that Device() hands to the game under this name, for tests
  // that read the files a game leaves there.
  std::filesystem::path DeviceDir(const std::string& name) const { return root_.path() / name; }

  // Opens a new connection on each call, read-only unless told otherwise, so a check cannot change
  // what the server stored. Neither this default nor OPEN_READWRITE creates a missing file:
  // SQLiteCpp throws instead, and the test fails.
  SQLite::Database Db(int flags = SQLite::OPEN_READONLY) const {
    return SQLite::Database((serverDir_ / "vornelle.sqlite").string(), flags);
  }
  // Takes a snapshot, so call it again after the game has moved on. The map is returned by value
  // and callers index it with [], which turns a missing record into an empty string and a failed
  // comparison instead of an exception.
  std::map<std::string, std::string> Records(const std::string& account) const {
    SQLite::Database db = Db();
    SQLite::Statement q(db, "SELECT key, value FROM user_data WHERE account_id = ?");
    q.bind(1, account);
    std::map<std::string, std::string> out;
    while (q.executeStep()) out[q.getColumn(0).getString()] = q.getColumn(1).getString();
    return out;
  }
  // Takes the first column of the first row, which suits SELECT COUNT(*) because that gives a row
  // even for an empty table. Inside the fixture this name hides e2e::Count, which counts log lines
  // instead.
  int Count(const std::string& sql) const {
    SQLite::Database db = Db();
    return db.execAndGet(sql).getInt();
  }
  // The account's wallet: name|social|social id|balance|what its ledger's rows say.
  std::string WalletOf(const std::string& account) const {
    SQLite::Database db = Db();
    // The ledger part joins its rows with commas, so a second booking would read
    // "CreateNewUser,..." and an exact comparison also proves there was one booking. In SQL a NULL
    // part makes the whole || chain NULL, which is what group_concat gives for an account without
    // ledger rows.
    SQLite::Statement q(db,
                        "SELECT a.name || '|' || a.is_social || '|' || a.social_id || '|' || "
                        "a.balance || '|' || (SELECT group_concat(what) FROM wallet_ledger l "
                        "WHERE l.player_id = a.player_id) FROM wallet_accounts a "
                        "WHERE a.player_id = ?");
    q.bind(1, account);
    // An account with no wallet gives an empty string; the social login test polls on that until
    // the wallet appears.
    return q.executeStep() ? q.getColumn(0).getString() : std::string();
  }
  // Leads from the `unique_identifier` in a device's preferences to the account the backend made
  // for it. An unknown id gives an empty string, so assert on the result before using it as a key.
  std::string AccountOfCustomId(const std::string& customId) const {
    SQLite::Database db = Db();
    SQLite::Statement q(db, "SELECT account_id FROM custom_ids WHERE custom_id = ?");
    q.bind(1, customId);
    return q.executeStep() ? q.getColumn(0).getString() : "";
  }
  // The e-mail counterpart of AccountOfCustomId(), with the same empty answer for an address that
  // has no login.
  std::string AccountOfEmail(const std::string& email) const {
    SQLite::Database db = Db();
    SQLite::Statement q(db, "SELECT account_id FROM email_logins WHERE email = ?");
    q.bind(1, email);
    return q.executeStep() ? q.getColumn(0).getString() : "";
  }
  // Reads the file in one go through its stream buffer. A file that cannot be opened gives an
  // empty string, not an error.
  static std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Tokens and session tickets are long runs of URL-safe base64; no log line may hold one.
  static void ExpectNoSecretsIn(const std::string& log, const std::string& password = "") {
    // The character class includes the hyphen, so a 36-character device id on its own stays below
    // the limit of 40, while 32 bytes in unpadded base64 make 43 characters and match. Being
    // static, the pattern is compiled once.
    static const std::regex secret("[A-Za-z0-9_-]{40,}");
    std::smatch m;
    EXPECT_FALSE(std::regex_search(log, m, secret)) << "a token-like text is logged: " << m.str();
    // Guests have no password, and find("") reports position 0, which would fail the check for a
    // log that holds nothing wrong.
    if (!password.empty()) {
      EXPECT_EQ(log.find(password), std::string::npos) << "password logged";
    }
  }

  // Declared first and therefore destroyed last: the server object goes before the directory that
  // holds its database.
  test::TempDir root_{"vn-login-e2e"};
  std::filesystem::path serverDir_;
  // Held by pointer so that a test can put a new server over the same directory in its place.
  std::unique_ptr<test::ServerProgram> server_;
};

// Starts one profile twice. Between the starts the stored coins are changed to 4321, a value the
// first-login data does not contain, so a second write of that data would show as 5000 again.
TEST_F(LoginFlowTest, AGuestStartCreatesTheAccountAndTheNextStartLogsInWithoutTheLoginScreen) {
  std::string account;
  {
    auto game = Device("phone");
    EXPECT_EQ(game->Send("scene")["scene"], "LoginSplash");
    EXPECT_TRUE(Active(*game, "//loginCanvas")) << "no stored login: the login screen shows";
    EXPECT_FALSE(Active(*game, "//splashCanvas"));
    EXPECT_EQ(Text(*game, "//guestLoginCoinText"), "5000");
    EXPECT_EQ(Text(*game, "//fbLoginCoinText"), "15000");
    EXPECT_TRUE(game->Send("click //guestLoginButton")["ok"]);
    ASSERT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();

    const json prefs = game->Send("prefs")["prefs"];
    EXPECT_EQ(prefs.value("LoggedType", ""), "Guest");
    // The id is made on the device and kept in its preferences; it is what lets the second start
    // reach the same account.
    const std::string customId = prefs.value("unique_identifier", "");
    EXPECT_EQ(customId.size(), 36u);
    account = AccountOfCustomId(customId);
    // Fatal because the records, the display name and the later update are all looked up by this
    // account.
    ASSERT_FALSE(account.empty()) << "the backend knows the device's id";

    auto records = Records(account);
    // regex_match has to cover the whole name: "Guest" and six digits from 0 to 8. Guest120458
    // passes, Guest129458 does not because of the 9. A missing record reads as an empty string and
    // fails too.
    EXPECT_TRUE(std::regex_match(records["PlayerName"], std::regex("Guest[0-8]{6}")))
        << records["PlayerName"];
    EXPECT_EQ(records["Coins"], "5000");
    EXPECT_EQ(records["Cash"], "100000");
    EXPECT_EQ(records["AvatarIndex"], "0");
    EXPECT_EQ(records["TitleFirstLogin"], "1");
    EXPECT_EQ(records["LoggedType"], "Guest");
    EXPECT_EQ(records["GamesPlayed"], "0");
    // Two names are kept apart: the backend's display name equals the account id, while the name
    // players see is the PlayerName record.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM display_names WHERE name = '" + account + "'"), 1)
        << "the display name is the player id";

    EXPECT_EQ(Text(*game, "//playerName"), records["PlayerName"]);
    // The label groups thousands with a space; the record holds the bare digits.
    EXPECT_EQ(Text(*game, "//coinsText"), "5 000");
    // The process has to end here, since the second start below opens the same profile directory.
    EXPECT_EQ(game->Quit(), 0);
  }
  // The account plays on: its coins change on the backend between the two starts.
  {
    // The block closes this writing connection before the next game starts, so it holds no lock
    // the server could run into.
    SQLite::Database db = Db(SQLite::OPEN_READWRITE);
    SQLite::Statement q(
        db, "UPDATE user_data SET value = '4321' WHERE account_id = ? AND key = 'Coins'");
    q.bind(1, account);
    // exec() returns the number of changed rows; 1 proves the Coins record existed and was hit.
    ASSERT_EQ(q.exec(), 1);
  }
  {
    // The same name gives the same profile, now with LoggedType and the device id in its
    // preferences, and no button is clicked in this block.
    auto game = Device("phone");
    EXPECT_FALSE(Active(*game, "//loginCanvas")) << "a stored login shows no login screen";
    EXPECT_TRUE(Active(*game, "//splashCanvas"));
    ASSERT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
    EXPECT_EQ(Text(*game, "//coinsText"), "4 321") << "the first-login data is not written again";
    EXPECT_EQ(Records(account)["Coins"], "4321");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), 1) << "the same account, not a new one";
    EXPECT_EQ(game->Quit(), 0);
  }
  // Read after both processes have quit, so the log is no longer being written.
  ExpectNoSecretsIn(ReadAll(DeviceDir("phone") / "vornelle.log"));
}

// Shows that the TitleFirstLogin record decides whether the starting data is written. With the
// record removed, a login treats the account as new and replaces the 7 coins with 5000.
TEST_F(LoginFlowTest, AnAccountWithoutFirstLoginDataGetsItOnItsNextLogin) {
  {
    auto game = Device("old");
    game->Send("click //guestLoginButton");
    ASSERT_TRUE(game->WaitFor("scene MenuScene"));
    EXPECT_EQ(game->Quit(), 0);
  }
  // As if made elsewhere: no "TitleFirstLogin", some other coins.
  {
    SQLite::Database db = Db(SQLite::OPEN_READWRITE);
    // No account filter is needed: the fixture's database is new for this test and one device has
    // logged in.
    db.exec("DELETE FROM user_data WHERE key = 'TitleFirstLogin'");
    db.exec("UPDATE user_data SET value = '7' WHERE key = 'Coins'");
  }
  auto game = Device("old");
  ASSERT_TRUE(game->WaitFor("log First login for this title. Set initial data"));
  ASSERT_TRUE(game->WaitFor("scene MenuScene"));
  // The menu can open before the backend has answered the write, so the database is read after
  // this line is logged. The text must match the game's log letter for letter, spelling included.
  EXPECT_TRUE(game->WaitFor("log Data updated successfull"));
  SQLite::Database db = Db();
  EXPECT_EQ(db.execAndGet("SELECT value FROM user_data WHERE key = 'Coins'").getString(), "5000");
  EXPECT_EQ(db.execAndGet("SELECT value FROM user_data WHERE key = 'TitleFirstLogin'").getString(),
            "1");
}

// Follows one e-mail account over three devices: it is registered on the first, signed in to on
// the second with a wrong and then the right password, and sent a recovery mail from the third.
// The order matters, as the later blocks need the account made in the first.
TEST_F(LoginFlowTest, RegistrationRefusesBadInputThenRegistersLogsInAndSendsRecoveryMail) {
  const std::string password = "s3cret-pass";
  {
    auto game = Device("registering");
    ASSERT_TRUE(game->Send("click //IDLoginButtonPressed")["ok"]);
    EXPECT_FALSE(Active(*game, "//loginCanvas"));
    ASSERT_TRUE(game->Send("click //showRegisterDialog")["ok"]);
    // One refused form; `what` names the failing case in the test output.
    struct Case {
      const char* what;
      const char* email;
      const char* password;
      const char* nickname;
    };
    // Each row breaks a single rule and keeps the other fields valid, so a refusal points at that
    // rule. The first address differs from the accepted one below just in its capital A.
    const Case refused[] = {
        {"upper-case first letter", "Ann@example.com", "s3cret-pass", "Ann"},
        {"five-character password", "ann@example.com", "12345", "Ann"},
        {"no nickname", "ann@example.com", "s3cret-pass", ""},
        {"nickname with a field separator", "ann@example.com", "s3cret-pass", "A;1000;room"},
    };
    for (const Case& c : refused) {
      SCOPED_TRACE(c.what);
      // Typing replaces what a field held, and the three fields are filled again in each round, so
      // no case inherits a value from the one before. The empty nickname is sent as a command that
      // ends in a space.
      game->Send(std::string("type //regiterEmail ") + c.email);
      game->Send(std::string("type //registerPassword ") + c.password);
      game->Send(std::string("type //registerNickname ") + c.nickname);
      ASSERT_TRUE(game->Send("click //RegisterNewAccountWithID")["ok"]);
      EXPECT_TRUE(Active(*game, "//registerInvalidInput"));
      EXPECT_EQ(Text(*game, "//registerInvalidInput"), "Invalid input specified");
    }
    // Asked of the server's database, which shows that the form was refused on the device and no
    // account was made along the way.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), 0) << "nothing reached the backend";

    game->Send("type //regiterEmail ann@example.com");
    game->Send("type //registerPassword " + password);
    game->Send("type //registerNickname Ann");
    ASSERT_TRUE(game->Send("click //RegisterNewAccountWithID")["ok"]);
    ASSERT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
    EXPECT_EQ(Text(*game, "//playerName"), "Ann");
    const json prefs = game->Send("prefs")["prefs"];
    EXPECT_EQ(prefs.value("LoggedType", ""), "EmailAccount");
    EXPECT_EQ(prefs.value("email_account", ""), "ann@example.com");
    // Searches the whole dump rather than one key, so the password would be found under whatever
    // name it was stored.
    EXPECT_EQ(prefs.dump().find(password), std::string::npos) << "no password in the preferences";
    const std::string account = AccountOfEmail("ann@example.com");
    ASSERT_FALSE(account.empty());
    auto records = Records(account);
    EXPECT_EQ(records["PlayerName"], "Ann");
    EXPECT_EQ(records["LoggedType"], "EmailAccount");
    EXPECT_EQ(records["Coins"], "5000");
    EXPECT_EQ(game->Quit(), 0);
  }
  {
    // A new profile holds no login, so reaching the account from here depends on the address and
    // password alone.
    auto game = Device("other-phone");
    game->Send("click //IDLoginButtonPressed");
    game->Send("type //loginEmail ann@example.com");
    game->Send("type //loginPassword wrong-password");
    ASSERT_TRUE(game->Send("click //LoginWithEmailAccount")["ok"]);
    ASSERT_TRUE(game->WaitFor("active //loginInvalidEmailorPassword"));
    EXPECT_FALSE(game->Send("prefs")["prefs"].contains("LoggedType"))
        << "a refused login stores no login kind";
    // Only the password is typed again: the address is still in its field after the refusal.
    game->Send("type //loginPassword " + password);
    ASSERT_TRUE(game->Send("click //LoginWithEmailAccount")["ok"]);
    ASSERT_TRUE(game->WaitFor("scene MenuScene"));
    EXPECT_EQ(Text(*game, "//playerName"), "Ann") << "the same account on another device";
    EXPECT_EQ(game->Quit(), 0);
  }
  {
    auto game = Device("forgetful");
    game->Send("click //IDLoginButtonPressed");
    ASSERT_TRUE(game->Send("click //showForgetPasswordDialog")["ok"]);
    game->Send("type //resetPasswordEmail nobody@example.com");
    game->Send("click //resetPassword");
    EXPECT_TRUE(game->WaitFor(
        "text //resetPasswordInformationText Account with specified email doesn't exist"));
    // The refusal reads red, the sent mail green.
    auto answerColour = [&game] {
      // Gives the colour array of the label's Text component, or a JSON null when there is none;
      // the is_array() checks catch that before a channel is indexed.
      const nlohmann::json node = game->Send("dump //resetPasswordInformationText 0");
      for (const auto& c : node["node"]["components"])
        if (c.value("type", "") == "Text") return c["color"];
      return nlohmann::json();
    };
    const nlohmann::json refused = answerColour();
    ASSERT_TRUE(refused.is_array());
    // Compares red (index 0) with green (index 1) instead of exact values, so a change of shade
    // does not break the test. A colour starting 0.9, 0.2 counts as red, one starting 0.2, 0.8 as
    // green.
    EXPECT_GT(refused[0].get<double>(), refused[1].get<double>()) << refused.dump();
    game->Send("type //resetPasswordEmail ann@example.com");
    game->Send("click //resetPassword");
    EXPECT_TRUE(game->WaitFor(
        "text //resetPasswordInformationText Email sent to your address. Check your inbox"));
    const nlohmann::json sent = answerColour();
    ASSERT_TRUE(sent.is_array());
    EXPECT_GT(sent[1].get<double>(), sent[0].get<double>()) << sent.dump();
    // Exactly one mail is queued for the known address, although two requests were sent: the first
    // one was for an address without an account.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM mail_outbox WHERE recipient = 'ann@example.com'"), 1);
    EXPECT_EQ(game->Quit(), 0);
  }
  // These are the two devices on which the password was typed; their logs are searched for it as
  // well as for token-like runs.
  for (const char* device : {"registering", "other-phone"})
    ExpectNoSecretsIn(ReadAll(DeviceDir(device) / "vornelle.log"), password);
}

// The same account signed in on two devices: the one replaced says so and stays off the chat,
// so the two do not take the account from each other forever.
TEST_F(LoginFlowTest, TheReplacedDeviceShowsTheAccountIsInUseElsewhereAndStopsReconnecting) {
  auto first = Device("first");
  first->Send("click //guestLoginButton");
  ASSERT_TRUE(first->WaitFor("scene MenuScene"));
  // Waits until the first-login data has been written, so the second device meets a finished
  // account and does not overlap with that write.
  ASSERT_TRUE(first->WaitFor("log Data updated successfull"));
  first->Send("advance 1");
  // The starting point for the later check: the notice is hidden while the account is in use on
  // one device.
  EXPECT_FALSE(Active(*first, "//inUseElsewhereText"));
  // A second device with the first one's stored login (a copied profile).
  std::filesystem::copy(DeviceDir("first") / "prefs.json", root_.Sub("second") / "prefs.json");
  // Started after the copy, because the stored login is looked for at start-up. With the same
  // device id in its preferences it signs in to the first one's account.
  auto second = Device("second");
  ASSERT_TRUE(second->WaitFor("scene MenuScene")) << second->Send("log 30").dump();
  EXPECT_TRUE(first->WaitFor("active //inUseElsewhereText")) << first->Send("log 30").dump();
  // Both run on for a while: the replaced one does not come back and take the account again.
  first->Send("advance 120");
  // Game time moves in the process that is told to advance, so the two take turns. The replaced
  // device gets 120 s before and 120 s after this step, time in which a reconnect would show.
  second->Send("advance 120");
  first->Send("advance 120");
  // Here running into the limit of 5 is the success: the line must not turn up.
  EXPECT_FALSE(second->Until("log This user connected again elsewhere", 5))
      << "the second device was never replaced in turn";
  EXPECT_EQ(first->Quit(), 0);
  EXPECT_EQ(second->Quit(), 0);
}

// Kills the server under a signed-in guest and brings it back on the same port and database. The
// game process lives through it, so its own retry has to restore the login without a click.
TEST_F(LoginFlowTest, AServerThatGoesAwayReturnsToTheLoginSceneAndTheStoredLoginRunsWhenItIsBack) {
  // Noted before the kill, since the running game keeps the URL it got on its command line and
  // would not find a server on another port.
  const std::uint16_t port = server_->port();
  auto game = Device("phone");
  game->Send("click //guestLoginButton");
  ASSERT_TRUE(game->WaitFor("scene MenuScene"));
  // SIGKILL gives the server no chance to close its connections in order. A process ended by a
  // signal is reported as 128 plus the signal number, here 128 + 9 = 137.
  EXPECT_EQ(server_->process().Signal(SIGKILL), 128 + SIGKILL);
  ASSERT_TRUE(game->WaitFor("scene LoginSplash")) << game->Send("log 30").dump();
  // A short step lets the newly loaded scene choose between splash and login screen.
  game->Send("advance 0.1");
  EXPECT_TRUE(Active(*game, "//splashCanvas")) << "the stored login shows the splash";
  // Has to be seen before the server returns; otherwise the login below could be a first attempt
  // and would prove no retry.
  EXPECT_TRUE(game->WaitFor("log Login failed")) << "it tries while the server is away";
  // The old process is already dead when the new one starts, so the port can be taken again. The
  // same directory carries the accounts over.
  server_ = std::make_unique<test::ServerProgram>(serverDir_, port);
  ASSERT_EQ(server_->port(), port);
  ASSERT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
  // The restarted server still knows the account and the game still sends the same device id, so
  // no second account is made.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM accounts"), 1) << "the same account again";
  EXPECT_EQ(game->Quit(), 0);
}

// Returns the account a social id is linked to, or an empty string when it is not linked. It takes
// an open connection, so callers pass a new Db() to see the current state.
std::string SocialLinkOwner(const SQLite::Database& db, const std::string& socialId) {
  SQLite::Statement q(db, "SELECT account_id FROM social_links WHERE social_user_id = ?");
  q.bind(1, socialId);
  return q.executeStep() ? q.getColumn(0).getString() : "";
}

// A social login through the stand-in's sign-in window: cancel changes nothing; signing in as
// one of its people makes a social account; a guest who links that person takes the link over.
TEST_F(LoginFlowTest, SocialLoginCancelThenSignInThenAGuestLinksTheSamePerson) {
  // Lives outside the block so that it outlasts the first device's process.
  std::string socialAccount;
  {
    auto game = Device("social");
    ASSERT_TRUE(game->Send("click //facebookLoginButton")["ok"]);
    ASSERT_TRUE(game->WaitFor("exists //SocialPerson1"));
    ASSERT_TRUE(game->Send("click //socialCancelButton")["ok"]);
    // The click that opened the sign-in window must not leave the login screen blocked: after a
    // cancel both buttons take clicks again.
    EXPECT_TRUE(game->Until("interactable //guestLoginButton", 1));
    EXPECT_TRUE(game->Until("interactable //facebookLoginButton", 1));
    EXPECT_FALSE(game->Send("prefs")["prefs"].contains("LoggedType")) << "a cancel stores nothing";
    EXPECT_TRUE(Active(*game, "//loginCanvas"));

    ASSERT_TRUE(game->Send("click //facebookLoginButton")["ok"]);
    ASSERT_TRUE(game->WaitFor("exists //SocialPerson1"));
    ASSERT_TRUE(game->Send("click //SocialPerson1")["ok"]);  // the stand-in's second person
    game->Send("type //socialPassword jonas-social");
    ASSERT_TRUE(game->Send("click //socialAllowButton")["ok"]);
    ASSERT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
    EXPECT_EQ(Text(*game, "//playerName"), "Jonas Pike");
    EXPECT_EQ(Text(*game, "//coinsText"), "15 000");
    EXPECT_TRUE(game->WaitFor("log Profile picture loaded"))
        << "the stand-in's picture is downloaded and decoded";
    EXPECT_EQ(game->Send("prefs")["prefs"].value("LoggedType", ""), "Facebook");
    EXPECT_FALSE(Active(*game, "//FacebookLinkButton")) << "nothing to link any more";
    // The row index counts from 0, so SocialPerson1 is the person with id 100002, and
    // SocialPerson0, used in the failed-link test, has 100001.
    socialAccount = SocialLinkOwner(Db(), "100002");
    ASSERT_FALSE(socialAccount.empty());
    auto records = Records(socialAccount);
    EXPECT_EQ(records["FacebookID"], "100002");
    EXPECT_EQ(records["LoggedType"], "Facebook");
    // A social account stores the text "fb" here, where a guest's record holds a number such as 0.
    EXPECT_EQ(records["AvatarIndex"], "fb");
    EXPECT_EQ(records["PlayerName"], "Jonas Pike");
    EXPECT_EQ(records["Coins"], "15000");
    // The new account registered its wallet once, with the coins it starts with.
    std::string wallet;
    // The wallet is registered some time after the menu opens, so the database is polled with 0.05
    // s of game time between looks. The limit is 4000 x 0.05 = 200 s; after that the comparison
    // below fails with an empty string.
    for (int frames = 0; frames < 4000 && wallet.empty(); ++frames) {
      wallet = WalletOf(socialAccount);
      if (wallet.empty()) game->Send("advance 0.05");
    }
    // Read by field: name, 1 for a social account, social id, balance, and a ledger holding one
    // booking.
    EXPECT_EQ(wallet, "Jonas Pike|1|100002|15000|CreateNewUser");
    EXPECT_EQ(game->Quit(), 0);
  }
  // A separate profile, hence a separate account. The social person is already linked at this
  // point, which makes this a takeover and not a first link.
  auto guest = Device("guest");
  guest->Send("click //guestLoginButton");
  ASSERT_TRUE(guest->WaitFor("scene MenuScene"));
  const std::string guestAccount =
      AccountOfCustomId(guest->Send("prefs")["prefs"].value("unique_identifier", ""));
  ASSERT_FALSE(guestAccount.empty());
  ASSERT_TRUE(guest->Send("click //FacebookLinkButton")["ok"]);
  ASSERT_TRUE(guest->WaitFor("exists //SocialPerson1"));
  guest->Send("click //SocialPerson1");
  guest->Send("type //socialPassword jonas-social");
  guest->Send("click //socialAllowButton");
  ASSERT_TRUE(guest->WaitFor("log Social account linked")) << guest->Send("log 30").dump();
  EXPECT_TRUE(guest->Until("inactive //FacebookLinkButton", 1));
  EXPECT_EQ(guest->Send("scene")["scene"], "MenuScene") << "linking stays in the menu";
  // The lookup now gives the guest's account where it gave the social account before.
  EXPECT_EQ(SocialLinkOwner(Db(), "100002"), guestAccount) << "the link moved to the guest";
  EXPECT_EQ(guest->Send("prefs")["prefs"].value("LoggedType", ""), "Facebook");
  // The link's record write is answered a few frames later.
  std::map<std::string, std::string> records;
  // Indexing the still empty map yields an empty string, so the loop runs at least once. It
  // advances first and reads afterwards, again for at most 200 s of game time.
  for (int frames = 0; frames < 4000 && records["FacebookID"].empty(); ++frames) {
    guest->Send("advance 0.05");
    records = Records(guestAccount);
  }
  EXPECT_EQ(records["FacebookID"], "100002");
  EXPECT_EQ(records["AvatarIndex"], "fb");
  // Linking keeps the guest's own balance; the 15000 a new social account starts with is not
  // applied.
  EXPECT_EQ(records["Coins"], "5000") << "the guest's coins plus the link reward of 0";
  EXPECT_EQ(WalletOf(guestAccount), "") << "a guest registers no wallet";
  EXPECT_EQ(guest->Quit(), 0);
}

// A link the backend refuses leaves the device a guest device: its next start must not go
// into another account and strand the guest's progress.
TEST_F(LoginFlowTest, AFailedLinkKeepsTheGuestLoginStored) {
  // A guest signs in normally and then loses its session on the backend, so the sign-in window
  // still works but the link request that follows is refused.
  auto guest = Device("guest");
  guest->Send("click //guestLoginButton");
  ASSERT_TRUE(guest->WaitFor("scene MenuScene"));
  {
    SQLite::Database db = Db(SQLite::OPEN_READWRITE);
    // Removes the sessions of the whole server, which here means the single device of this test.
    db.exec("DELETE FROM sessions");  // the backend no longer knows this device's session
  }
  ASSERT_TRUE(guest->Send("click //FacebookLinkButton")["ok"]);
  ASSERT_TRUE(guest->WaitFor("exists //SocialPerson0"));
  guest->Send("click //SocialPerson0");
  guest->Send("type //socialPassword mira-social");
  guest->Send("click //socialAllowButton");
  ASSERT_TRUE(guest->WaitFor("log Link failed")) << guest->Send("log 30").dump();
  // The stored kind steers the next start. Had it become "Facebook" before the backend agreed, the
  // device would sign in as that person and not return to the guest's account.
  EXPECT_EQ(guest->Send("prefs")["prefs"].value("LoggedType", ""), "Guest");
  EXPECT_TRUE(Active(*guest, "//FacebookLinkButton"));
  // The refused request left no half-made link behind.
  EXPECT_EQ(SocialLinkOwner(Db(), "100001"), "");
  EXPECT_EQ(guest->Quit(), 0);
}

// A private-room invitation from one device to another over the real chat and realtime
// services: a reject only closes the dialog; an accept puts the invited player in the room.
TEST_F(LoginFlowTest, AnInvitationShowsOnTheOtherDeviceAndAcceptingJoinsTheInvitersRoom) {
  // Both processes run side by side against one server, and a wait on one of them is often for
  // something the other has sent.
  auto inviter = Device("inviter");
  auto invited = Device("invited");
  for (auto* game : {inviter.get(), invited.get()}) {
    game->Send("click //guestLoginButton");
    ASSERT_TRUE(game->WaitFor("scene MenuScene"));
    // Invitations travel over the chat, so both ends must be subscribed before the first one is
    // sent.
    ASSERT_TRUE(game->WaitFor("log Chat subscribed"));
  }
  const std::string invitedId =
      AccountOfCustomId(invited->Send("prefs")["prefs"].value("unique_identifier", ""));
  const std::string inviterName = Text(*inviter, "//playerName");

  // The number after the account id is the payout offered; the invited player's dialog shows it as
  // plain digits.
  ASSERT_TRUE(inviter->Send("invite " + invitedId + " 1000")["ok"]);
  ASSERT_TRUE(inviter->WaitFor("log Send invitation to: " + invitedId));
  ASSERT_TRUE(invited->WaitFor("active //InvitationDialog/window"));
  EXPECT_EQ(Text(*invited, "//InvitationDialog/window/text"),
            inviterName + " invite you to private room.");
  EXPECT_EQ(Text(*invited, "//payoutCoinsText"), "1000");
  // Gives the inviter's own message time to come back, since a look taken at once would find no
  // dialog either way.
  inviter->Send("advance 1");
  EXPECT_FALSE(Active(*inviter, "//InvitationDialog/window")) << "the own echo is ignored";
  ASSERT_TRUE(invited->Send("click //rejectButton")["ok"]);
  EXPECT_FALSE(Active(*invited, "//InvitationDialog/window"));
  invited->Send("advance 1");
  // Passes when the limit runs out without the line. It comes before the second invitation, whose
  // accept does lead to a join.
  EXPECT_FALSE(invited->Until("log Trying to join room", 1)) << "a reject joins nothing";

  // A second invitation from the same player must open the dialog again, so a reject does not
  // block later ones.
  ASSERT_TRUE(inviter->Send("invite " + invitedId + " 1000")["ok"]);
  ASSERT_TRUE(inviter->WaitFor("log Send invitation to: " + invitedId));
  ASSERT_TRUE(invited->WaitFor("active //InvitationDialog/window"));
  ASSERT_TRUE(invited->Send("click //acceptButton")["ok"]);
  // The inviter's room is a private room like any other: an 8-digit code.
  const std::string room = inviter->Send("gm")["gm"].value("privateRoomID", "");
  // Fatal, because the waits below search for this code. It also covers the "" default, for which
  // the digit check on the next line would hold trivially.
  ASSERT_EQ(room.size(), 8u) << room;
  EXPECT_TRUE(std::all_of(room.begin(), room.end(), [](char c) { return c >= '0' && c <= '9'; }));
  EXPECT_TRUE(invited->WaitFor("log Joined room: " + room)) << invited->Send("log 30").dump();
  // Looks at the join from the other side: the inviter sees this very account enter, not just
  // somebody.
  EXPECT_TRUE(inviter->WaitFor("log Player entered room: " + invitedId));
  EXPECT_EQ(inviter->Quit(), 0);
  EXPECT_EQ(invited->Quit(), 0);
}

// Presence: a backend friend's coming online and going offline reach the follower.
TEST_F(LoginFlowTest, AFollowedFriendsPresenceIsReportedWhenItChanges) {
  // The follower runs twice. Its first start serves to create the account, because a friend row
  // needs the ids of both sides; it then quits so that its second start finds the row in place.
  std::string followerId;
  {
    auto follower = Device("follower");
    follower->Send("click //guestLoginButton");
    ASSERT_TRUE(follower->WaitFor("scene MenuScene"));
    followerId = AccountOfCustomId(follower->Send("prefs")["prefs"].value("unique_identifier", ""));
    EXPECT_EQ(follower->Quit(), 0);
  }
  auto friendGame = Device("friend");
  friendGame->Send("click //guestLoginButton");
  // The friend must be on the chat before the follower comes back, so that the follower can be
  // told it is online.
  ASSERT_TRUE(friendGame->WaitFor("log Chat subscribed"));
  const std::string friendId =
      AccountOfCustomId(friendGame->Send("prefs")["prefs"].value("unique_identifier", ""));
  {
    SQLite::Database db = Db(SQLite::OPEN_READWRITE);
    // The friendship is written straight into the table, as one row from the follower to the
    // friend.
    SQLite::Statement q(db,
                        "INSERT INTO friends (account_id, friend_id, added_at) VALUES (?, ?, 0)");
    q.bind(1, followerId);
    q.bind(2, friendId);
    ASSERT_EQ(q.exec(), 1);
  }
  auto follower = Device("follower");
  // Status 2 is what the follower is told while the friend is connected, and 0 after the friend
  // has quit.
  ASSERT_TRUE(follower->WaitFor("log Status change for: " + friendId + " to: 2"))
      << follower->Send("log 30").dump();
  EXPECT_EQ(friendGame->Quit(), 0);
  EXPECT_TRUE(follower->WaitFor("log Status change for: " + friendId + " to: 0"));
  EXPECT_EQ(follower->Quit(), 0);
}

// Stored e-mail credentials that the backend no longer takes: the e-mail dialog comes back
// with the message and the address, and the device forgets the login.
TEST_F(LoginFlowTest, RefusedStoredEmailCredentialsShowTheEmailDialogAtStartUp) {
  {
    // Registers through the dialog to leave stored credentials in the profile. The single steps
    // are not checked; a failed one shows up as the menu not opening.
    auto game = Device("phone");
    game->Send("click //IDLoginButtonPressed");
    game->Send("click //showRegisterDialog");
    game->Send("type //regiterEmail bo@example.com");
    game->Send("type //registerPassword first-pass");
    game->Send("type //registerNickname Bo");
    game->Send("click //RegisterNewAccountWithID");
    ASSERT_TRUE(game->WaitFor("scene MenuScene"));
    EXPECT_EQ(game->Quit(), 0);
  }
  {
    SQLite::Database db = Db(SQLite::OPEN_READWRITE);
    // Removes the backend's e-mail logins while the device keeps its own copy, so the two disagree
    // at the next start.
    db.exec("DELETE FROM email_logins");  // as if the address were signed up anew elsewhere
  }
  auto game = Device("phone");
  // Nothing is clicked in this second start: the stored login runs by itself and is refused.
  ASSERT_TRUE(game->WaitFor("active //loginInvalidEmailorPassword")) << game->Send("log 30").dump();
  EXPECT_TRUE(Active(*game, "//idLoginDialog"));
  EXPECT_FALSE(Active(*game, "//splashCanvas"));
  const json field = game->Send("dump //loginEmail 0")["node"]["components"];
  bool addressShown = false;
  // The input field's object has several components and the one with the text is not known by
  // position, so the flag collects a match from whichever holds the address.
  for (const auto& c : field) addressShown |= c.value("text", "") == "bo@example.com";
  EXPECT_TRUE(addressShown) << field.dump();
  // With the kind forgotten, the next start does not run into the same refusal again.
  EXPECT_FALSE(game->Send("prefs")["prefs"].contains("LoggedType"));
  EXPECT_EQ(game->Send("scene")["scene"], "LoginSplash");
  EXPECT_EQ(game->Quit(), 0);
}

// A first login that cannot reach the server says so on the login screen, stores nothing and
// leaves the buttons usable.
TEST_F(LoginFlowTest, AGuestLoginWithoutTheServerSaysSoAndStoresNothing) {
  // The server is stopped before the device starts, yet Device() still passes its URL, so the game
  // calls a port where nobody listens.
  EXPECT_EQ(server_->process().Signal(SIGKILL), 128 + SIGKILL);
  auto game = Device("offline");
  ASSERT_TRUE(game->Send("click //guestLoginButton")["ok"]);
  ASSERT_TRUE(game->WaitFor("active //loginStatusText"));
  EXPECT_EQ(Text(*game, "//loginStatusText"), "Cannot reach the game service. Try again.");
  EXPECT_TRUE(Active(*game, "//ConnectionLost/canvas")) << "the connection-lost window";
  ASSERT_TRUE(Active(*game, "//ConnectionLost/canvas/TryAgainButton"));
  ASSERT_TRUE(game->Send("click //ConnectionLost/canvas/TryAgainButton")["ok"]);
  // Try again closes the window and leaves the player on the login screen, with the guest button
  // ready for a new attempt.
  EXPECT_FALSE(Active(*game, "//ConnectionLost/canvas"));
  EXPECT_TRUE(Active(*game, "//loginCanvas"));
  EXPECT_TRUE(game->Until("interactable //guestLoginButton", 1));
  EXPECT_FALSE(game->Send("prefs")["prefs"].contains("LoggedType"));
  EXPECT_EQ(game->Quit(), 0);
}

// A device without network says so at start; the window's only action is to quit.
TEST_F(LoginFlowTest, ADeviceWithoutNetworkShowsTheConnectionLostWindowWhoseOnlyActionIsQuit) {
  // The server is up in this test; the missing network comes from the device's own switch.
  auto game = Device("flight-mode", {"--no-network"});
  ASSERT_TRUE(game->WaitFor("active //ConnectionLost/canvas")) << game->Send("log 20").dump();
  // In contrast to the unreachable server of the previous test, trying again is not offered here.
  EXPECT_FALSE(Active(*game, "//ConnectionLost/canvas/TryAgainButton"));
  EXPECT_TRUE(game->Send("click //ConnectionLost/canvas/QuitButton")["ok"]);
  // The button itself ends the process, so the test waits for the exit code and does not send a
  // quit of its own.
  EXPECT_EQ(game->process().Wait(), 0) << "quit ends the game";
}

// Switching user from the menu logs out and forgets the device's login and password.
TEST_F(LoginFlowTest, SwitchingUserForgetsTheStoredLoginAndShowsTheLoginScreen) {
  // Uses an e-mail account because that kind leaves a password on the device, which gives the
  // switch something to erase.
  auto game = Device("phone");
  game->Send("click //IDLoginButtonPressed");
  game->Send("click //showRegisterDialog");
  game->Send("type //regiterEmail cy@example.com");
  game->Send("type //registerPassword cy-password");
  game->Send("type //registerNickname Cy");
  game->Send("click //RegisterNewAccountWithID");
  ASSERT_TRUE(game->WaitFor("scene MenuScene"));
  // Proves that the password was in this file beforehand; without that, not finding it after the
  // switch would say nothing.
  ASSERT_NE(ReadAll(DeviceDir("phone") / "credentials.json").find("cy-password"), std::string::npos)
      << "kept in the protected store while signed in";
  ASSERT_TRUE(game->Send("click //SwitchUserButton")["ok"]);
  ASSERT_TRUE(game->WaitFor("scene LoginSplash"));
  game->Send("advance 0.1");
  EXPECT_TRUE(Active(*game, "//loginCanvas"));
  EXPECT_FALSE(Active(*game, "//splashCanvas"));
  // The whole preference store is emptied, the stored address included, not just the login kind.
  EXPECT_TRUE(game->Send("prefs")["prefs"].empty()) << game->Send("prefs").dump();
  EXPECT_EQ(ReadAll(DeviceDir("phone") / "credentials.json").find("cy-password"), std::string::npos)
      << "the stored password is gone";
  EXPECT_EQ(game->Quit(), 0);
  // A new process reads the profile from disk, so this shows that the login was forgotten there
  // and not just in the running game's memory.
  auto again = Device("phone");
  again->Send("advance 0.1");
  EXPECT_TRUE(Active(*again, "//loginCanvas")) << "the next start asks for a login";
  EXPECT_EQ(again->Quit(), 0);
}

}  // namespace
}  // namespace vn
