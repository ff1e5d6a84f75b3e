// Matchmaking's own decisions: the key a search uses, the private room codes, what another
// player's profile records make of that player, and how the matchmaking screen counts.
#include <gtest/gtest.h>

#include <string>

#include "foundation/GameManager.h"
#include "platform/automation/TestGame.h"
#include "accounts/PlayFabManager.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "table/MatchEvents.h"
#include "table/ControlAvatars.h"
#include "table/Matchmaking.h"

namespace vn {
namespace {

// The key is the mode's name, the seat type's name and the stake in decimal, run together with no
// separator. A stake of 0 is still written, so quick two-player searches share "QuickTwoPlayer0"
// and not a key that ends early.
TEST(MatchmakingKeyTest, ModeSeatsAndStakeMakeTheKey) {
  struct Case {
    MyGameMode mode;
    MyGameType type;
    int stake;
    const char* key;
  };
  for (const Case& c : {Case{MyGameMode::Classic, MyGameType::FourPlayer, 1000, "ClassicFourPlayer1000"},
                        Case{MyGameMode::Classic, MyGameType::TwoPlayer, 1000, "ClassicTwoPlayer1000"},
                        Case{MyGameMode::Quick, MyGameType::TwoPlayer, 0, "QuickTwoPlayer0"},
                        Case{MyGameMode::Master, MyGameType::FourPlayer, 100, "MasterFourPlayer100"}}) {
    EXPECT_EQ(MatchmakingKey(c.mode, c.type, c.stake), c.key);
  }
}

TEST(PrivateRoomCodeTest, CodesAreEightDigitsAndMayStartWithZero) {
  // A fixed seed makes the 400 codes the same on every run, so the check for a leading zero cannot
  // pass one day and fail the next.
  Random::InitState(7);
  bool leadingZero = false;
  for (int i = 0; i < 400; ++i) {
    const std::string code = NewPrivateRoomCode();
    ASSERT_EQ(code.size(), 8u) << code;
    ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    // One code that starts with 0 is enough. A code printed without padding would already fail the
    // length check above; codes drawn only from 10000000 upwards would pass both asserts in the
    // loop and be caught here alone.
    leadingZero = leadingZero || code[0] == '0';
  }
  EXPECT_TRUE(leadingZero) << "no code of 400 started with 0";
}

// The table has three sprites, so only "0" to "2" name one. One past the end, a negative number, a
// number too large for 32 bits, text that is no number, an empty value and a missing record all
// fall back to the first sprite.
TEST(OpponentProfileTest, RemoteRecordsNeverIndexPastTheAvatarTable) {
  const std::vector<Sprite> table = {"avatar0", "avatar1", "avatar2"};
  struct Case {
    const char* avatarIndex;  // nullptr: no record
    const char* avatar;
  };
  for (const Case& c : {Case{"2", "avatar2"}, Case{"0", "avatar0"}, Case{"3", "avatar0"},
                        Case{"-1", "avatar0"}, Case{"99999999999", "avatar0"},
                        Case{"x1", "avatar0"}, Case{"", "avatar0"}, Case{nullptr, "avatar0"}}) {
    UserDataRecords records;
    records["LoggedType"].value = "Guest";
    records["PlayerName"].value = "Ann";
    // The record is left out altogether for nullptr: operator[] would create it with an empty
    // value, which is the separate "" case.
    if (c.avatarIndex) records["AvatarIndex"].value = c.avatarIndex;
    const OpponentProfile p = ReadOpponentProfile(&records, table);
    EXPECT_EQ(p.avatar, c.avatar) << (c.avatarIndex ? c.avatarIndex : "no record");
    EXPECT_EQ(p.name, "Ann");
  }
  // A failed read still gives a player to show.
  const OpponentProfile none = ReadOpponentProfile(nullptr, table);
  // A null records pointer stands for the failed read; it must give the fallback name and the
  // first avatar, not a crash or a blank player.
  EXPECT_EQ(none.name, kFallbackOpponentName);
  EXPECT_EQ(none.avatar, "avatar0");
  // A name too long for the screen is cut.
  UserDataRecords longName;
  longName["PlayerName"].value = std::string(5000, 'n');
  // Only the upper bound is fixed, 64 bytes out of the 5000 given.
  EXPECT_LE(ReadOpponentProfile(&longName, table).name.size(), 64u);
}

// Both http and https pass, with or without a port. Refused are other schemes, a scheme with no
// host after it, an address with a space in it, and one of 5010 characters.
TEST(OpponentProfileTest, OnlyHttpPictureAddressesAreTaken) {
  struct Case {
    std::string url;
    bool taken;
  };
  for (const Case& c : {Case{"https://pictures.example/a.png", true},
                        Case{"http://127.0.0.1:8080/social/picture/1", true},
                        Case{"file:///etc/passwd", false}, Case{"ftp://x/y", false},
                        Case{"https://", false}, Case{"https://a b/c", false},
                        Case{"javascript:alert(1)", false},
                        Case{"https://x/" + std::string(5000, 'a'), false}}) {
    UserDataRecords records;
    // "fb" is no index into the table, so the avatar is the default one in every case, whether or
    // not the address is taken.
    records["AvatarIndex"].value = "fb";
    records["PlayerAvatarUrl"].value = c.url;
    const OpponentProfile p = ReadOpponentProfile(&records, {"avatar0"});
    EXPECT_EQ(p.pictureUrl.has_value(), c.taken) << c.url.substr(0, 60);
    EXPECT_EQ(p.avatar, "avatar0") << "a social picture shows the default until it is drawn";
  }
}

// Brings up the four-player matchmaking screen in a test world, with the local player as the only
// one counted. The two pointers are filled by SetUp and do not own what they point to.
class MatchScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameManager& gm = GameManager::Instance();
    // GameManager is shared by the whole process, so what an earlier test left is cleared first.
    // The type is set after that, or the reset could undo it, and before the canvas is built for
    // it.
    gm.resetAllData();
    gm.type = MyGameType::FourPlayer;
    GameObject* canvas = GameObject::Create("Canvas");
    my = BuildMatchPlayersCanvas(canvas);
    game.Run("advance 0.1");
    screen = gm.controlAvatars.get();
    ASSERT_NE(screen, nullptr) << "the screen registers itself when the scene starts";
    my->MatchPlayer();
    // The local player is the one counted here, so the first opponent to join brings the count to
    // 2.
    gm.currentPlayersCount = 1;
  }
  TestGame game;
  SetMyData* my = nullptr;
  ControlAvatars* screen = nullptr;
};

// A leave lowers the count only for a slot whose player PlayerJoined has reported. The count goes
// from 1 to 2 with the join in slot 0, stays 2 through the leaves of slots 1, -1 and 3, and
// returns to 1 when slot 0 leaves. Four seats leave three opponent slots, 0 to 2, so 3 is the
// first one past the end.
TEST_F(MatchScreenTest, ALeaveOfAPlayerNeverReportedOrInNoSlotLeavesTheCountAlone) {
  GameManager& gm = GameManager::Instance();
  EXPECT_EQ(gm.requiredPlayers, 4);
  // PlayerJoined is given only the slot and the id, so the name has to be in GameManager before
  // the call for the screen to show "One".
  gm.opponentsIDs[0] = "p1";
  gm.opponentsNames[0] = "One";
  screen->PlayerJoined(0, "p1");
  EXPECT_EQ(gm.currentPlayersCount, 2);
  EXPECT_TRUE(game.Ok("until active //OppoAvatar0 0"));
  EXPECT_EQ(game.Run("dump //OppoName0 0")["node"]["components"][0].value("text", ""), "One");
  // Slot 1 holds a person whose profile is still on its way: not counted, not counted down.
  gm.opponentsIDs[1] = "p2";
  screen->PlayerDisconnected(1);
  EXPECT_EQ(gm.currentPlayersCount, 2);
  EXPECT_FALSE(gm.opponentsIDs[1].has_value()) << "the slot is free for the next player";
  screen->PlayerDisconnected(-1);
  screen->PlayerDisconnected(3);
  EXPECT_EQ(gm.currentPlayersCount, 2);
  screen->PlayerDisconnected(0);
  EXPECT_EQ(gm.currentPlayersCount, 1);
  EXPECT_FALSE(game.Ok("until active //OppoAvatar0 0"));
}

TEST_F(MatchScreenTest, ShareCodePutsTheInvitationWithTheCodeOnTheClipboard) {
  // The code begins with 0, so it has to travel as text all the way; as a number it would lose a
  // digit.
  screen->updateRoomID("04512345");
  EXPECT_EQ(GameManager::Instance().privateRoomID, "04512345");
  screen->ShareCode();
  const std::string& text = game.world().clipboardText();
  // The space before the code and the blank line after it show that it stands by itself in the
  // message; the wording around it is left open.
  EXPECT_NE(text.find(" 04512345\n\n"), std::string::npos) << text;
  EXPECT_TRUE(game.Ok("until active //shareNote 0"));
}

// Start events from the master client (and a private room's start) may arrive more than once;
// the match scene loads once, and only a new room starts it again.
TEST(MatchStartTest, TwoStartEventsLoadTheMatchSceneOnce) {
  TestGame game;
  GameManager& gm = GameManager::Instance();
  gm.resetAllData();
  int loads = 0;
  // The registered scene builds nothing and only counts, so loads tells how often the scene was
  // really loaded.
  SceneManager::RegisterScene("GameScene", [&loads] { ++loads; });
  GameObject* services = GameObject::Create(PlayFabManager::kObjectName);
  services->AddComponent<PlayFabManager>();
  auto* mm = services->AddComponent<Matchmaking>();
  game.Run("advance 0.1");
  // All three starts arrive before the clock moves, so the repeats must be turned away while the
  // first load may still be pending. The private room's start shares that guard with the ordinary
  // one.
  mm->OnEvent(static_cast<int>(EnumPhoton::StartGame), std::monostate{}, 1);
  mm->OnEvent(static_cast<int>(EnumPhoton::BeginPrivateGame), std::monostate{}, 1);
  mm->OnEvent(static_cast<int>(EnumPhoton::StartGame), std::monostate{}, 1);
  game.Run("advance 0.1");
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(gm.GameScene, "GameScene");
  EXPECT_TRUE(gm.gameSceneStarted);
  // Readiness that arrives before the table exists is kept, once per sender.
  mm->OnEvent(static_cast<int>(EnumPhoton::ReadyToPlay), std::int32_t{0}, 2);
  mm->OnEvent(static_cast<int>(EnumPhoton::ReadyToPlay), std::int32_t{0}, 2);
  EXPECT_EQ(gm.readyPlayersCount, 2);
  // The reset plays the part of a new room. The Matchmaking object stays the same, so whatever
  // blocks a repeated start has to be cleared by this reset for loads to go from 1 to 2.
  gm.resetAllData();
  mm->OnEvent(static_cast<int>(EnumPhoton::StartGame), std::monostate{}, 1);
  game.Run("advance 0.1");
  EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace vn
