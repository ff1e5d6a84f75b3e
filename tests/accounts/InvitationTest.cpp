/*
 * Tests the private-room invitation from its text form to the dialog, and the friend-request
 * dialog at the table. The table tests call ParseInvitation and InvitationText directly; the
 * dialog tests build a small object tree by hand, feed messages in, and read the window state and
 * GameManager back. GameManager is a shared instance, so the match set-up or backend given to it
 * is put back at the end. The dialog tests step the world once before the first message, because
 * Start registers the dialog.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "accounts/Invitation.h"
#include "accounts/PhotonChatListener.h"
#include "accounts/PhotonChatListener2.h"
#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/World.h"
#include "platform/services/InMemoryBackend.h"
#include "platform/store/Device.h"
#include "platform/ui/Text.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

// One message and what it should parse to; when room holds no value, stake and name are not
// compared.
struct ParseCase {
  std::string text;
  std::optional<std::string> room;  // nullopt: not an invitation
  int32_t stake = 0;
  std::string name;
  const char* why;
};

TEST(InvitationTest, OnlyFourFieldsWithADecimalStakeAreAnInvitation) {
  // A message has exactly four fields: marker, name, stake, room. The row with "A;1000;evil" as
  // its name splits into six; reading just the first four would take stake 1000 and room "evil"
  // instead of 500 and "room-7". The stake is plain digits, so "+5", "1e3" and " 10" fail, and
  // 99999999999 is past the 32-bit limit of 2147483647.
  const ParseCase cases[] = {
      {"INVITE_TO_PLAY_PRIVATE;Ann;1000;room-7", "room-7", 1000, "Ann", "well formed"},
      {"INVITE_TO_PLAY_PRIVATE;;0;r", "r", 0, "", "empty name, no stake"},
      {"INVITE_TO_PLAY_PRIVATE;A;1000;evil;500;room-7", std::nullopt, 0, "", "a name with ;"},
      {"INVITE_TO_PLAY_PRIVATE;Ann;1000", std::nullopt, 0, "", "three fields"},
      {"INVITE_TO_PLAY_PRIVATE;Ann;-5;room", std::nullopt, 0, "", "negative stake"},
      {"INVITE_TO_PLAY_PRIVATE;Ann;+5;room", std::nullopt, 0, "", "signed stake"},
      {"INVITE_TO_PLAY_PRIVATE;Ann;1e3;room", std::nullopt, 0, "", "stake not decimal"},
      {"INVITE_TO_PLAY_PRIVATE;Ann; 10;room", std::nullopt, 0, "", "stake with a space"},
      {"INVITE_TO_PLAY_PRIVATE;Ann;99999999999;room", std::nullopt, 0, "", "stake beyond 32 bits"},
      {"INVITE_TO_PLAY_PRIVATE;Ann;10;", std::nullopt, 0, "", "no room"},
      {"hello;Ann;10;room", std::nullopt, 0, "", "no marker"},
      {"x INVITE_TO_PLAY_PRIVATE x;Bo;10;r2", "r2", 10, "Bo", "marker anywhere in field 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.text);
    const std::optional<Invitation> parsed = ParseInvitation(c.text);
    // Fatal on a mismatch, so past the next line both optionals hold a value and may be
    // dereferenced.
    ASSERT_EQ(parsed.has_value(), c.room.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->room, *c.room);
    EXPECT_EQ(parsed->stake, c.stake);
    EXPECT_EQ(parsed->name, c.name);
  }
  // A semicolon would split the name into two fields; a line break is refused as well, and
  // InvitationText replaces both with a comma.
  EXPECT_FALSE(IsInvitationSafeName("A;B"));
  EXPECT_FALSE(IsInvitationSafeName("A\nB"));
  EXPECT_TRUE(IsInvitationSafeName("Guest012345"));
}

TEST(InvitationTest, AnInvitationIsSentOnlyForARoomAndItsNameCannotShiftTheFields) {
  struct Case {
    std::string name;
    std::string message;
    std::optional<std::string> sent;
  };
  // The message is "stake;room": exactly two fields, a decimal stake and a room that is not empty,
  // so "100;" and "100" send nothing. In a name, a semicolon or line break becomes a comma, so
  // "A;nn" still leaves the sent text with four fields.
  const Case cases[] = {
      {"Ann", "100;12345678", "INVITE_TO_PLAY_PRIVATE;Ann;100;12345678"},
      {"Ann", "0;T1-R1-ab", "INVITE_TO_PLAY_PRIVATE;Ann;0;T1-R1-ab"},
      {"Ann", "100;", std::nullopt},  // no private room of his own
      {"Ann", "100", std::nullopt},
      {"Ann", ";room", std::nullopt},
      {"Ann", "", std::nullopt},
      {"Ann", "1x;room", std::nullopt},
      {"Ann", "100;room;more", std::nullopt},
      {"A;nn", "100;room", "INVITE_TO_PLAY_PRIVATE;A,nn;100;room"},
      {"A\nnn", "100;room", "INVITE_TO_PLAY_PRIVATE;A,nn;100;room"},
  };
  for (const Case& c : cases) EXPECT_EQ(InvitationText(c.name, c.message), c.sent) << c.message;
}

// The menu's invitation dialog on a world with its own device store; the manager is not
// connected, so a join goes nowhere.
class InvitationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Device::Open(dir.path());
    // The objects are built inside this scope, which closes when SetUp returns, before a test
    // takes its first Step.
    World::BuildScope scope;
    GameObject* managerObject = GameObject::Create(PlayFabManager::kObjectName);
    manager = managerObject->AddComponent<PlayFabManager>();
    manager->PlayFabId = "ME";
    GameObject* dialog = GameObject::Create("InvitationDialog");
    listener = dialog->AddComponent<PhotonChatListener>();
    window = GameObject::Create("window", dialog);
    listener->window = window;
    listener->text = GameObject::Create("text", window);
    listener->text->AddComponent<Text>("");
    listener->payoutCoinsText = GameObject::Create("payoutCoinsText", window);
    listener->payoutCoinsText->AddComponent<Text>("");
    window->SetActive(false);
  }
  // GameManager outlives the fixture, so the values an accept changes go back here; otherwise the
  // next test would start as a private match joined by id.
  void TearDown() override {
    gm.type = MyGameType::TwoPlayer;
    gm.payoutCoins = 15000000;
    gm.JoinedByID = false;
    gm.myPlayerData = MyPlayerData();
    Device::Close();
  }
  void Step() { world.Step(0.02f); }
  std::string Shown() { return listener->text->GetComponent<Text>()->text; }

  test::TempDir dir{"vn-invitation"};
  // The world is given the clock's address, so the clock is declared first and destroyed after it.
  VirtualClock clock;
  World world{&clock};
  GameManager& gm = GameManager::Instance();
  PlayFabManager* manager = nullptr;
  PhotonChatListener* listener = nullptr;
  GameObject* window = nullptr;
};

TEST_F(InvitationDialogTest, AnInvitationShowsUnlessItIsTheOwnEchoSwitchedOffOrMalformed) {
  Step();  // Start registers the dialog
  ASSERT_EQ(gm.invitationDialog.get(), listener->gameObject());
  gm.payoutCoins = 500;
  manager->OnPrivateMessage("ME", "INVITE_TO_PLAY_PRIVATE;Me;100;mine", "");
  EXPECT_FALSE(window->activeSelf()) << "the service's copy of the own message";
  manager->OnPrivateMessage("A1", "INVITE_TO_PLAY_PRIVATE;A;evil;9;room", "");
  EXPECT_FALSE(window->activeSelf()) << "five fields";
  // 1 under this key switches invitations off and 0 switches them on, so the same message is
  // refused here and shown after the reset below.
  PlayerPrefs().SetInt(StaticStrings::PrivateRoomKey, 1);
  manager->OnPrivateMessage("A1", "INVITE_TO_PLAY_PRIVATE;Ann;1000;room-7", "");
  EXPECT_FALSE(window->activeSelf()) << "invitations switched off";
  PlayerPrefs().SetInt(StaticStrings::PrivateRoomKey, 0);
  manager->OnPrivateMessage("A1", "INVITE_TO_PLAY_PRIVATE;Ann;1000;room-7", "");
  ASSERT_TRUE(window->activeSelf());
  EXPECT_EQ(Shown(), "Ann invite you to private room.");
  EXPECT_EQ(listener->payoutCoinsText->GetComponent<Text>()->text, "1000");
  EXPECT_EQ(listener->roomName, "room-7");
  EXPECT_EQ(gm.payoutCoins, 500) << "showing an invitation keeps the own match's stake";
}

TEST_F(InvitationDialogTest, ARejectOnlyClosesTheDialogAndAnAcceptTakesTheInvitedStake) {
  Step();
  gm.type = MyGameType::TwoPlayer;
  gm.payoutCoins = 500;
  manager->OnPrivateMessage("A1", "INVITE_TO_PLAY_PRIVATE;Ann;1000;room-7", "");
  // Showing and rejecting must both leave the earlier set-up in place: type TwoPlayer and stake
  // 500, not the invited 1000.
  listener->hideDialog("rejected");
  EXPECT_FALSE(window->activeSelf());
  EXPECT_EQ(gm.type, MyGameType::TwoPlayer) << "a reject leaves the match set-up alone";
  EXPECT_EQ(gm.payoutCoins, 500);
  EXPECT_FALSE(gm.JoinedByID);
  EXPECT_FALSE(listener->leftRoom);

  gm.myPlayerData = MyPlayerData(UserDataRecords{{"Coins", {"5000"}}});
  // The reject closed the dialog, so the invitation has to arrive again before it can be accepted.
  manager->OnPrivateMessage("A1", "INVITE_TO_PLAY_PRIVATE;Ann;1000;room-7", "");
  listener->hideDialog(std::string(PhotonChatListener::kAccepted));
  EXPECT_FALSE(window->activeSelf());
  EXPECT_EQ(gm.type, MyGameType::Private);
  EXPECT_TRUE(gm.JoinedByID);
  EXPECT_EQ(gm.payoutCoins, 1000);
}

// The table's friend-request dialog: shown only for this seat and while requests are on;
// accepting adds the friend and confirms whatever the backend says; a reject sends nothing.
TEST(FriendRequestTest, TheDialogShowsOnlyForThisSeatAndConfirmsEveryAnswer) {
  test::TempDir dir("vn-friend-request");
  Device::Open(dir.path());
  VirtualClock clock;
  World world(&clock);
  GameManager& gm = GameManager::Instance();
  auto backend = std::make_shared<InMemoryBackend>(world);
  gm.backendClient = backend;
  backend->SignIn(backend->AddAccount({}));
  const std::string requester = backend->AddAccount({});
  PhotonChatListener2* dialog = nullptr;
  {
    World::BuildScope scope;
    GameObject* holder = GameObject::Create("FriendRequestDialog");
    dialog = holder->AddComponent<PhotonChatListener2>();
    dialog->window = GameObject::Create("window", holder);
    dialog->text = GameObject::Create("text", dialog->window.get());
    dialog->text->AddComponent<Text>("");
    dialog->addedFriendWindow = GameObject::Create("addedFriendWindow", holder);
    dialog->window->SetActive(false);
    dialog->addedFriendWindow->SetActive(false);
  }
  world.Step(0.02f);
  EXPECT_EQ(gm.invitationDialog.get(), dialog->gameObject());

  // Three fields: the requester's id, the name to show and the id of the seat that is meant, which
  // must equal the second argument of OnAddFriendEvent.
  const std::string request = requester + ";Ann;ME";
  dialog->OnAddFriendEvent(requester + ";Ann;SOMEONE", "ME");
  EXPECT_FALSE(dialog->window->activeSelf()) << "meant for another seat";
  dialog->OnAddFriendEvent(requester + ";A;nn;ME", "ME");
  EXPECT_FALSE(dialog->window->activeSelf()) << "four fields";
  PlayerPrefs().SetInt(StaticStrings::FriendsRequestesKey, 1);
  dialog->OnAddFriendEvent(request, "ME");
  EXPECT_FALSE(dialog->window->activeSelf()) << "friend requests switched off";
  PlayerPrefs().SetInt(StaticStrings::FriendsRequestesKey, 0);

  dialog->OnAddFriendEvent(request, "ME");
  ASSERT_TRUE(dialog->window->activeSelf());
  EXPECT_EQ(dialog->text->GetComponent<Text>()->text, "Ann want to add you to Friends");
  dialog->hideDialog("");
  EXPECT_FALSE(dialog->window->activeSelf());
  EXPECT_TRUE(backend->requests().empty()) << "a reject sends nothing";

  dialog->OnAddFriendEvent(request, "ME");
  // Makes accept's request fail; the Step after it lets the failure arrive before the confirmation
  // window is looked at.
  backend->FailEveryRequest(BackendError{"refused", "no", {}});
  dialog->accept();
  world.Step(0.02f);
  EXPECT_TRUE(dialog->addedFriendWindow->activeSelf()) << "confirmed after a refusal too";
  // The count covers the whole test, so the ignored events and the reject added nothing to
  // accept's one request.
  EXPECT_EQ(backend->requests().size(), 1u);
  // GameManager would otherwise keep the backend built on this test's local world after that world
  // is gone.
  gm.backendClient.reset();
  Device::Close();
}

}  // namespace
}  // namespace vn
