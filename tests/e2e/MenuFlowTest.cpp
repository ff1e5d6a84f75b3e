// The main menu over the real server: a headless game process signs in as a guest and uses
// the settings, the rewarded video and the nickname dialog through automation; what reached
// the backend is read from the server's own database, what stays on the device from its
// preference file.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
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

// Frames to wait for a backend write to show in the database; each is one automation round
// trip, so the bound is a few seconds of real time.
constexpr int kMaxPolls = 300;

// Every test gets its own temporary root with one server and one device profile under it, so no
// balance, name or setting carries over between tests. The helpers act on the game through
// automation commands and open the server's SQLite file afresh, read-only, for each query, so the
// checks compare what the game shows with what the backend has stored.
class MenuFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serverDir_ = root_.Sub("server");
    server_ = std::make_unique<test::ServerProgram>(serverDir_);
    // A fatal failure in SetUp keeps the test body from running, so no game is started against a
    // server without a port.
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
  }
  // The profile directory is the same on each call, so a second Start() in one test is a restart
  // of the same device with its stored preferences. Let the first process end before calling it
  // again.
  std::unique_ptr<test::GameProgram> Start() {
    return std::make_unique<test::GameProgram>(
        root_.Sub("phone"), std::vector<std::string>{"--server", server_->url(), "--seed", "5"});
  }
  // A fresh guest in the menu; answers the account id.
  std::string SignInAsGuest(test::GameProgram& game) {
    // The checks here are EXPECT because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that answers a string.
    EXPECT_TRUE(game.Send("click //guestLoginButton")["ok"]);
    EXPECT_TRUE(game.WaitFor("scene MenuScene")) << game.Send("log 30").dump();
    game.Send("advance 0.5");
    SQLite::Database db((serverDir_ / "vornelle.sqlite").string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT account_id FROM custom_ids WHERE custom_id = ?");
    // The device's own identifier from its preferences is the link to the account. If either side
    // lacks it, the answer is an empty string, which callers that need the account must check
    // first.
    q.bind(1, game.Send("prefs")["prefs"].value("unique_identifier", ""));
    return q.executeStep() ? q.getColumn(0).getString() : "";
  }
  std::string Record(const std::string& account, const std::string& key) const {
    SQLite::Database db((serverDir_ / "vornelle.sqlite").string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT value FROM user_data WHERE account_id = ? AND key = ?");
    q.bind(1, account);
    q.bind(2, key);
    return q.executeStep() ? q.getColumn(0).getString() : "<none>";
  }
  // Runs frames until the record holds `value` (bounded); answers what it holds then.
  std::string AwaitRecord(test::GameProgram& game, const std::string& account,
                          const std::string& key, const std::string& value) const {
    // The record is read before any frame runs, so a value already there costs no game time. At
    // most 300 polls of 0.05 s pass, 15 s of game time. The last value read is returned rather
    // than a bool, so a failed comparison prints what was stored.
    std::string now = Record(account, key);
    for (int i = 0; i < kMaxPolls && now != value; ++i) {
      game.Send("advance 0.05");
      now = Record(account, key);
    }
    return now;
  }
  static bool IsOn(test::GameProgram& game, const std::string& path) {
    const json node = game.Send("dump " + path + " 0");
    for (const auto& c : node["node"]["components"])
      if (c.value("type", "") == "Toggle") return c.value("isOn", false);
    // Without this failure, a wrong path would read as "off" and satisfy a check that expects the
    // switch to be off.
    ADD_FAILURE() << "no toggle at " << path;
    return false;
  }
  // The fallback of -1 matches neither 0.0 nor 1.0, so an answer without a volume fails both the
  // muted and the audible checks.
  static double Volume(test::GameProgram& game) {
    return game.Send("sounds").value("volume", -1.0);
  }
  json PrefsFile() const {
    std::ifstream in(root_.path() / "phone" / "prefs.json");
    std::stringstream text;
    text << in.rdbuf();
    // Parsing runs with exceptions off: a missing or half-written file gives a discarded value
    // here instead of a parse error.
    return json::parse(text.str(), nullptr, false);
  }

  // Declared before server_ and therefore destroyed after it, so the directory object outlives the
  // server that works inside it.
  test::TempDir root_{"vn-menu-e2e"};
  std::filesystem::path serverDir_;
  std::unique_ptr<test::ServerProgram> server_;
};

// Pairs the name of a toggle in the settings window with the preference key it writes.
struct Switch {
  const char* toggle;
  const char* key;
};
// The keys are looked up letter for letter in the preferences; one that does not match reads as -1
// and fails the check. The stored value is inverted: 1 is off, 0 is on.
constexpr Switch kSwitches[] = {
    {"Sounds", "EnableSounds"},
    {"Vibrations", "EnableVibrations"},
    {"Notifications", "EnableNotifications"},
    {"FriendsRequests", "EnableFriendsRequestes"},
    {"PrivateRoomRequests", "EnablePrivateRoomRequestes"},
};

TEST_F(MenuFlowTest, SettingsAreStoredInvertedSurviveARestartAndTheSoundSwitchMutes) {
  {
    // The inner scope destroys this process before the second one starts on the same profile.
    auto game = Start();
    SignInAsGuest(*game);
    EXPECT_EQ(Volume(*game), 1.0) << "nothing stored: sound on";
    ASSERT_TRUE(game->Send("click //SettingsButton")["ok"]);
    game->Send("advance 0.5");
    for (const Switch& s : kSwitches)
      EXPECT_TRUE(IsOn(*game, std::string("//") + s.toggle)) << s.toggle;

    ASSERT_TRUE(game->Send("toggle //Sounds off")["ok"]);
    EXPECT_EQ(Volume(*game), 0.0) << "muted at once";
    EXPECT_EQ(game->Send("dump //SoundsRow/Icon 0")["node"]["components"][0].value("sprite", ""),
              "icon_sound_off");
    for (const Switch& s : kSwitches) {
      // Sounds was switched off above, so it is not toggled again, but its stored value is still
      // checked with the others.
      if (std::string(s.toggle) != "Sounds")
        game->Send(std::string("toggle //") + s.toggle + " off");
      EXPECT_EQ(game->Send("prefs")["prefs"].value(s.key, -1), 1) << s.key << ": 1 is off";
    }
    // One switch goes back on so that the restart meets a stored 0 among stored 1s. A start that
    // read every switch as off, or ignored the stored values, would then fail.
    ASSERT_TRUE(game->Send("toggle //Vibrations on")["ok"]);
    EXPECT_EQ(game->Send("prefs")["prefs"].value("EnableVibrations", -1), 0);
    // Stored on the device at once, before the game ends.
    EXPECT_EQ(PrefsFile().value("EnableSounds", -1), 1) << PrefsFile().dump();
    EXPECT_EQ(game->Quit(), 0);
  }
  auto game = Start();
  // No guest login is clicked this time: the stored profile alone has to bring the device to the
  // menu.
  ASSERT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
  game->Send("advance 0.5");
  EXPECT_EQ(Volume(*game), 0.0) << "the next start keeps the sound off";
  ASSERT_TRUE(game->Send("click //SettingsButton")["ok"]);
  game->Send("advance 0.5");
  for (const Switch& s : kSwitches) {
    EXPECT_EQ(IsOn(*game, std::string("//") + s.toggle), std::string(s.toggle) == "Vibrations")
        << s.toggle;
  }
  ASSERT_TRUE(game->Send("toggle //Sounds on")["ok"]);
  EXPECT_EQ(Volume(*game), 1.0);
  EXPECT_EQ(game->Quit(), 0);
}

TEST_F(MenuFlowTest, ARewardedVideoCreditsItsCoinsOnceAndOnlyWhenWatchedToTheEnd) {
  auto game = Start();
  const std::string account = SignInAsGuest(*game);
  ASSERT_FALSE(account.empty());
  // The later amounts build on this starting balance: 5000 + 250 = 5250.
  ASSERT_EQ(Record(account, "Coins"), "5000");
  ASSERT_TRUE(game->Send("click //VideoButton")["ok"]);
  game->Send("advance 0.5");
  EXPECT_EQ(Text(*game, "//rewardDialogText"), "1 Video = 250 Coins");
  EXPECT_EQ(Text(*game, "//videoRewardText"), "+250");

  // Closed early: nothing.
  ASSERT_TRUE(game->Send("click //ShowRewardedAd")["ok"]);
  ASSERT_TRUE(Active(*game, "//AdRewardedVideo"));
  // Two seconds in, the close button ends the video without a reward; the second attempt below
  // runs six seconds before closing.
  game->Send("advance 2");
  ASSERT_TRUE(game->Send("click //AdRewardedVideo/CloseAdButton")["ok"]);
  game->Send("advance 1");
  EXPECT_EQ(Record(account, "Coins"), "5000");
  EXPECT_FALSE(Active(*game, "//DialogGUI/dialog"));

  // Watched to the end: the reward once, however long the game runs on.
  ASSERT_TRUE(game->Send("click //VideoButton")["ok"]);
  game->Send("advance 0.5");
  ASSERT_TRUE(game->Send("click //ShowRewardedAd")["ok"]);
  game->Send("advance 6");
  ASSERT_TRUE(game->Send("click //AdRewardedVideo/CloseAdButton")["ok"]);
  // The credit reaches the database through the server in real time, so it is awaited instead of
  // read once.
  EXPECT_EQ(AwaitRecord(*game, account, "Coins", "5250"), "5250");
  const json played = game->Send("sounds")["played"];
  EXPECT_EQ(std::count(played.begin(), played.end(), "reward"), 1) << played.dump();
  EXPECT_TRUE(Active(*game, "//DialogGUI/dialog"));
  EXPECT_EQ(Text(*game, "//DialogGUI/dialog/Window/dialogText"), "You earned 250 coins!");
  // Five more seconds give a repeated credit time to appear; a second one would make the balance
  // 5500.
  game->Send("advance 5");
  EXPECT_EQ(Record(account, "Coins"), "5250");
  EXPECT_EQ(game->Quit(), 0);
}

TEST_F(MenuFlowTest, ANewNicknameIsCheckedThenShownToEveryoneAndKeptOnTheDevice) {
  auto game = Start();
  const std::string account = SignInAsGuest(*game);
  ASSERT_FALSE(account.empty());
  // Kept to prove further down that the coin code changes neither the stored name nor the one on
  // screen.
  const std::string guestName = Text(*game, "//playerName");
  ASSERT_TRUE(game->Send("click //showChangeDialog")["ok"]);
  game->Send("advance 0.5");
  ASSERT_TRUE(game->Send("click //changeUserName")["ok"]);
  game->Send("advance 0.5");
  EXPECT_TRUE(Active(*game, "//tooShortText")) << "an empty name is refused";
  EXPECT_TRUE(Active(*game, "//changeDialog/Window")) << "and the dialog stays";
  EXPECT_EQ(Text(*game, "//tooShortText"), "Type a nickname first");
  // A name that would break the ";"-separated invitations is refused too.
  ASSERT_TRUE(game->Send("type //inputNewName Ana;500")["ok"]);
  ASSERT_TRUE(game->Send("click //changeUserName")["ok"]);
  game->Send("advance 0.5");
  EXPECT_EQ(Text(*game, "//tooShortText"), "That nickname cannot be used");
  EXPECT_TRUE(Active(*game, "//changeDialog/Window"));

  // The developer coin code grants coins and leaves the name.
  ASSERT_TRUE(game->Send("type //inputNewName Magic:BonusGem")["ok"]);
  ASSERT_TRUE(game->Send("click //changeUserName")["ok"]);
  // 5000 + 1000000 = 1005000. Waiting for the coins first means the code has been handled by the
  // time the name is checked.
  EXPECT_EQ(AwaitRecord(*game, account, "Coins", "1005000"), "1005000");
  EXPECT_EQ(Record(account, "PlayerName"), guestName);
  EXPECT_EQ(Text(*game, "//playerName"), guestName);

  ASSERT_TRUE(game->Send("click //showChangeDialog")["ok"]);
  game->Send("advance 0.5");
  // The refusal from the earlier attempts must not still show when the dialog is opened again.
  EXPECT_FALSE(Active(*game, "//tooShortText"));
  ASSERT_TRUE(game->Send("type //inputNewName Ana Lee")["ok"]);
  ASSERT_TRUE(game->Send("click //changeUserName")["ok"]);
  // The name is followed through each place that keeps it: the server's record, the menu label,
  // the device's preferences and the running game's state. The space in it also shows that the
  // whole text was typed, not just its first word.
  EXPECT_EQ(AwaitRecord(*game, account, "PlayerName", "Ana Lee"), "Ana Lee");
  ASSERT_TRUE(game->Until("text //playerName Ana Lee", 5));
  EXPECT_EQ(game->Send("prefs")["prefs"].value("GuestPlayerName", ""), "Ana Lee");
  EXPECT_EQ(game->Send("gm")["gm"].value("nameMy", ""), "Ana Lee");
  EXPECT_EQ(game->Quit(), 0);
}

}  // namespace
}  // namespace vn
