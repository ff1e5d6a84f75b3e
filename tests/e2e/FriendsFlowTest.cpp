// Friends, the profile editor and presence over the real server: two headless game processes
// (one profile directory each: one device) meet at a private table, become friends from the
// table, follow each other's presence from the menu's friends window, meet again through a
// challenge, see an edited name at the next table, and part as friends.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/GameQueries.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

using e2e::Text;
using e2e::Active;

using nlohmann::json;

// Game time is virtual and runs as fast as frames go, while answers arrive in real time.
constexpr double kWait = 900;

class FriendsFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<test::ServerProgram>(root_.Sub("server"));
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
  }

  std::unique_ptr<test::GameProgram> Start(const std::string& name, int seed) {
    return std::make_unique<test::GameProgram>(
        root_.Sub(name),
        std::vector<std::string>{"--server", server_->url(), "--seed", std::to_string(seed)});
  }
  // A device signed in as a guest, in the menu.
  std::unique_ptr<test::GameProgram> Device(const std::string& name, int seed) {
    auto game = Start(name, seed);
    EXPECT_TRUE(game->Send("click //guestLoginButton")["ok"]);
    EXPECT_TRUE(game->Until("scene MenuScene", kWait)) << game->Send("log 30").dump();
    return game;
  }
  static std::string Name(test::GameProgram& game) {
    return game.Send("gm")["gm"].value("nameMy", "");
  }
  // The table's panel of the other seat: the one whose name plate is filled.
  static std::string OpponentPanel(test::GameProgram& game) {
    for (int q = 1; q < 4; ++q) {
      const std::string panel = "Canvas/Player" + std::to_string(q);
      if (Active(game, panel + "/MainObject") && !Text(game, panel + "/Name").empty()) return panel;
    }
    return "<no opponent panel>";
  }
  // The creator opens a private room, the guest joins it by its code, the creator starts.
  static void MeetAtPrivateTable(test::GameProgram& creator, test::GameProgram& guest) {
    ASSERT_TRUE(creator.Send("click //PrivateRoomMenuButton")["ok"]);
    ASSERT_TRUE(creator.Until("log Betting list:", kWait));
    ASSERT_TRUE(creator.Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
    ASSERT_TRUE(creator.Until("log OnCreatedRoom", kWait));
    const std::string code = Text(creator, "//RoomIDText");
    guest.Send("advance 1");
    ASSERT_TRUE(guest.Send("click //PrivateRoomMenuButton")["ok"]);
    ASSERT_TRUE(guest.Send("click //EnterCodeButton")["ok"]);
    ASSERT_TRUE(guest.Send("type //inputField " + code)["ok"]);
    ASSERT_TRUE(guest.Send("click //joinButton")["ok"]);
    ASSERT_TRUE(guest.Until("log OnJoinedRoom", kWait)) << guest.Send("log 30").dump();
    StartTogether(creator, guest);
  }
  static void StartTogether(test::GameProgram& creator, test::GameProgram& guest) {
    ASSERT_TRUE(creator.Until("active //OppoAvatar0", kWait)) << creator.Send("log 30").dump();
    ASSERT_TRUE(creator.Send("click //startButtonPrivate")["ok"]);
    ASSERT_TRUE(creator.Until("scene GameScene", kWait));
    ASSERT_TRUE(guest.Until("scene GameScene", kWait)) << guest.Send("log 30").dump();
    creator.Send("advance 1");
    guest.Send("advance 1");
  }
  // Leaves the table the way a player does, through whichever window asks.
  static bool BackToMenu(test::GameProgram& game) {
    for (int i = 0; i < 20; ++i) {
      if (game.Send("scene")["scene"] == "MenuScene") return true;
      if (!game.Send("click //LeaveQuestion/Window/LeaveButton")["ok"] &&
          !game.Send("click //GameFinishWindow/Window/LeaveButton")["ok"])
        game.Send("click Canvas/LeaveButton");
      game.Send("advance 1");
    }
    return game.Until("scene MenuScene", 30);
  }
  // A asks B from a private table; B accepts; both go back to the menu.
  static void BecomeFriends(test::GameProgram& a, test::GameProgram& b) {
    MeetAtPrivateTable(a, b);
    const std::string panel = OpponentPanel(a);
    ASSERT_EQ(Text(a, panel + "/Name"), Name(b));
    ASSERT_TRUE(a.Send("click " + panel + "/MainObject")["ok"]);
    ASSERT_TRUE(a.Send("click //PlayerInfoWindow/Window/AddFriendButton")["ok"]);
    ASSERT_TRUE(a.WaitFor("log Added friend successfully")) << a.Send("log 30").dump();
    EXPECT_TRUE(a.Until("active //invitiationDialog/addedFriendWindow", 1));
    ASSERT_TRUE(b.WaitFor("active //invitiationDialog/window")) << b.Send("log 30").dump();
    EXPECT_EQ(Text(b, "//invitiationDialog/window/text"), Name(a) + " want to add you to Friends");
    ASSERT_TRUE(b.Send("click //invitiationDialog/window/acceptButton")["ok"]);
    ASSERT_TRUE(b.WaitFor("log Added friend successfully"));
    ASSERT_TRUE(BackToMenu(a));
    ASSERT_TRUE(BackToMenu(b));
  }
  // Opens the friends window and waits until its first friend shows `name`.
  static bool FriendListed(test::GameProgram& game, const std::string& name) {
    if (!Active(game, "//fbFriendsMenu")) game.Send("click //FriendsButton");
    return game.WaitFor("text //PlayFabFriend0/FriendName " + name);
  }

  // A device signed in through the social network as seeded person `index` (0: Mira).
  std::unique_ptr<test::GameProgram> SocialDevice(const std::string& name, int seed, int index,
                                                  const std::string& password) {
    auto game = Start(name, seed);
    EXPECT_TRUE(game->Send("click //facebookLoginButton")["ok"]);
    EXPECT_TRUE(game->WaitFor("exists //SocialPerson" + std::to_string(index)));
    EXPECT_TRUE(game->Send("click //SocialPerson" + std::to_string(index))["ok"]);
    game->Send("type //socialPassword " + password);
    EXPECT_TRUE(game->Send("click //socialAllowButton")["ok"]);
    EXPECT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
    return game;
  }
  // The "Coins" record of the account whose player name is `name`, from the server's file.
  std::string CoinsOf(const std::string& name) {
    SQLite::Database db((root_.Sub("server") / "vornelle.sqlite").string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db,
                        "SELECT c.value FROM user_data c JOIN user_data n ON n.account_id = "
                        "c.account_id WHERE n.key = 'PlayerName' AND n.value = ? AND c.key = "
                        "'Coins'");
    q.bind(1, name);
    return q.executeStep() ? q.getColumn(0).getString() : std::string();
  }

  test::TempDir root_{"vn-friends-e2e"};
  std::unique_ptr<test::ServerProgram> server_;
};

TEST_F(FriendsFlowTest, FriendsFromTheTableFollowPresenceMeetByChallengeAndPart) {
  auto a = Device("a", 71);
  auto b = Device("b", 72);
  const std::string nameA = Name(*a), nameB = Name(*b);
  ASSERT_FALSE(nameA.empty());
  ASSERT_NE(nameA, nameB);

  ASSERT_NO_FATAL_FAILURE(BecomeFriends(*a, *b));

  // Both list each other, online.
  ASSERT_TRUE(FriendListed(*a, nameB)) << a->Send("log 30").dump();
  ASSERT_TRUE(FriendListed(*b, nameA)) << b->Send("log 30").dump();
  EXPECT_TRUE(a->WaitFor("text //PlayFabFriend0/statusIndicatorText Online"));
  EXPECT_TRUE(b->WaitFor("text //PlayFabFriend0/statusIndicatorText Online"));

  // B's game ends: A sees him go offline; B starts again (the stored login): online again.
  EXPECT_EQ(b->Quit(), 0);
  b.reset();
  EXPECT_TRUE(a->WaitFor("text //PlayFabFriend0/statusIndicatorText Offline"))
      << a->Send("log 30").dump();
  b = Start("b", 73);
  ASSERT_TRUE(b->WaitFor("scene MenuScene")) << b->Send("log 30").dump();
  EXPECT_TRUE(a->WaitFor("text //PlayFabFriend0/statusIndicatorText Online"))
      << a->Send("log 30").dump();
  ASSERT_TRUE(a->Send("click //fbFriendsMenu/Window/hideFriendsButton")["ok"]);

  // A renames himself: a name with ";" is refused, a good one saved and shown in the menu.
  ASSERT_TRUE(a->Send("click //playerAvatar")["ok"]);
  ASSERT_TRUE(a->Until("active //EditProfileWindow", 1));
  EXPECT_EQ(Text(*a, "//changeName/Text"), nameA);
  ASSERT_TRUE(a->Send("type //changeName Mira;Castell")["ok"]);
  ASSERT_TRUE(a->Send("click //EditProfileWindow/Window/SaveProfileButton")["ok"]);
  EXPECT_TRUE(a->Until("active //nameRuleText", 1));
  EXPECT_EQ(Name(*a), nameA) << "a refused name was kept";
  ASSERT_TRUE(a->Send("click //AvatarButton_3")["ok"]);
  ASSERT_TRUE(a->Send("type //changeName Captain Mira  ")["ok"]);
  ASSERT_TRUE(a->Send("click //EditProfileWindow/Window/SaveProfileButton")["ok"]);
  EXPECT_TRUE(a->Until("inactive //EditProfileWindow", 1));
  EXPECT_EQ(Name(*a), "Captain Mira");
  EXPECT_EQ(Text(*a, "//playerName"), "Captain Mira");
  ASSERT_TRUE(a->WaitFor("log Data updated successfull"));

  // A challenges B from the list: a private room is made and B, invited, lands in it.
  ASSERT_TRUE(FriendListed(*a, nameB));
  ASSERT_TRUE(a->Send("click //PlayFabFriend0/InviteFriendButton")["ok"]);
  ASSERT_TRUE(a->WaitFor("log Send invitation to: ")) << a->Send("log 30").dump();
  EXPECT_FALSE(Active(*a, "//fbFriendsMenu"));
  const std::string room = Text(*a, "//RoomIDText");
  ASSERT_TRUE(b->WaitFor("active //InvitationDialog/window")) << b->Send("log 30").dump();
  ASSERT_TRUE(b->Send("click //InvitationDialog/window/acceptButton")["ok"]);
  ASSERT_TRUE(b->WaitFor("log Joined room: " + room)) << b->Send("log 30").dump();
  StartTogether(*a, *b);
  // The next match shows A's new name at B's table.
  EXPECT_EQ(Text(*b, OpponentPanel(*b) + "/Name"), "Captain Mira");
  ASSERT_TRUE(BackToMenu(*a));
  ASSERT_TRUE(BackToMenu(*b));

  // A removes B after the confirmation; B keeps A.
  ASSERT_TRUE(FriendListed(*a, nameB));
  ASSERT_TRUE(a->Send("click //PlayFabFriend0/DeleteFriend")["ok"]);
  EXPECT_EQ(Text(*a, "//confirmDialogText"), "Remove " + nameB + " from your friends?");
  ASSERT_TRUE(a->Send("click //confirmDialogButton")["ok"]);
  ASSERT_TRUE(a->WaitFor("log Removed friend successfully"));
  EXPECT_TRUE(a->Until("inactive //PlayFabFriend0", 1));
  ASSERT_TRUE(a->Send("click //fbFriendsMenu/Window/hideFriendsButton")["ok"]);
  ASSERT_TRUE(a->Send("click //FriendsButton")["ok"]);
  ASSERT_TRUE(a->WaitFor("log Friends count: 0"));
  EXPECT_TRUE(a->Until("gone //PlayFabFriend0", 1));
  EXPECT_TRUE(FriendListed(*b, "Captain Mira")) << "the removal is one-directional";
}

TEST_F(FriendsFlowTest, ASocialPlayerSeesFriendsWhoPlayFirstAndEarnsOnceForEachPersonInvited) {
  // Jonas has played once; Anouk never has.
  SocialDevice("jonas", 91, 1, "jonas-social")->Quit();
  auto mira = SocialDevice("mira", 92, 0, "mira-social");
  ASSERT_TRUE(mira->Send("click //FriendsButton")["ok"]);
  ASSERT_TRUE(mira->WaitFor("text //PlayFabFriend0/FriendName Jonas Pike"))
      << mira->Send("log 30").dump();
  ASSERT_TRUE(mira->WaitFor("text //PlayFabFriend0/statusIndicatorText Offline"));
  ASSERT_TRUE(mira->WaitFor("text //FacebookFriend1/FriendName Anouk Verlaan"))
      << mira->Send("log 30").dump();
  EXPECT_TRUE(mira->Until("gone //FacebookFriend2", 1)) << "only friends who do not play";
  // The search ignores case and matches anywhere; an empty search shows every named item.
  ASSERT_TRUE(mira->Send("type //filterInputField VERL")["ok"]);
  EXPECT_FALSE(Active(*mira, "//PlayFabFriend0"));
  EXPECT_TRUE(Active(*mira, "//FacebookFriend1"));
  ASSERT_TRUE(mira->Send("type //filterInputField ")["ok"]);
  EXPECT_TRUE(Active(*mira, "//PlayFabFriend0"));

  const std::string before = CoinsOf("Mira Castell");
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(mira->Send("click //FacebookFriend1/InviteFriendButton")["ok"]);
  ASSERT_TRUE(mira->WaitFor("log Invitation sent: request")) << mira->Send("log 30").dump();
  const std::string rewarded = std::to_string(std::stoll(before) + 250);
  // The coins are written after the invitation's answer: frames run until the record changed.
  for (int frame = 0; frame < 2000 && CoinsOf("Mira Castell") == before; ++frame)
    mira->Send("advance 0.05");
  EXPECT_EQ(CoinsOf("Mira Castell"), rewarded);
  // Inviting the same person again is sent but earns nothing.
  ASSERT_TRUE(mira->Send("click //FacebookFriend1/InviteFriendButton")["ok"]);
  ASSERT_TRUE(mira->WaitFor("log Invitation reward already paid for 100003"));
  mira->Send("advance 2");
  EXPECT_EQ(CoinsOf("Mira Castell"), rewarded);
}

}  // namespace
}  // namespace vn
