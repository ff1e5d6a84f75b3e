// The online table playing the rules the board's match decides: a frozen board and a capture
// (with its burst) as the table shows them, a seat removed for missed turns, the own information window, and
// match events decoded at the edge.
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "accounts/PhotonChatListener2.h"
#include "board/TableBanner.h"
#include "foundation/StaticStrings.h"
#include "platform/store/Device.h"
#include "table/MatchEvents.h"
#include "table/MissedTurns.h"
#include "tests/support/TempDir.h"

namespace vn::testing {
namespace {

// The local player against one bot: seat 0 is "alice", seat 1 "x_BOT"; alice rolls first.
class OneDeviceTable : public ::testing::Test {
 protected:
  explicit OneDeviceTable(MyGameMode mode = MyGameMode::Quick)
      : fixture_(TableSetUp{{"alice"}, {"x_BOT"}, mode, 1000, 5}) {
    fixture_.game.world().Advance(0.5);
  }
  GameGUIController& table() { return fixture_.table(0); }
  Device& device() { return fixture_.device(0); }
  void Advance(double seconds) { fixture_.game.world().Advance(seconds); }

  // Both seats' pawns stand where `place` puts them; the turn is alice's.
  void SetBoard(const std::function<void(rules::Board&)>& place) {
    rules::Board b(table().ludo->board().mode(), 2);
    place(b);
    table().ludo->match() = rules::Match(b, 0);
  }
  static void Put(rules::Board& b, int seat, int pawn, int pathIndex) {
    const rules::PawnId p = rules::pawnId(seat, pawn);
    b.pawn(p).currentPosition = static_cast<std::int8_t>(pathIndex);
    b.cell(b.cellOf(p)).pawns.push_back(p);
  }
  // Alice's dice shows `value` as if she had rolled it.
  void AliceRolls(int value) {
    GameDiceController* d = table().PlayersDices[0].get();
    ASSERT_TRUE(d->gameObject()->GetComponent<Button>()->CanBeTapped()) << "not alice's turn";
    d->RollDiceStart(value);
  }

  TableFixture fixture_;
};

TEST_F(OneDeviceTable, AFrozenBoardEndsTheMatchAndPaysByProgress) {
  ASSERT_EQ(table().seatAt(0).id, "alice");
  // Quick: every pawn waits right before its locked home column.
  SetBoard([](rules::Board& b) {
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < 4; ++i) Put(b, s, i, rules::kLastTrackIndex);
    }
  });
  AliceRolls(2);
  Advance(3);
  ASSERT_TRUE(table().FinishWindowActive) << "the frozen board never ended the match";
  EXPECT_EQ(table().playersFinished(), (std::vector<int>{0, 1})) << "equal progress: seat order";
  EXPECT_EQ(Record(device().match, "Coins"), std::to_string(4000 + table().firstPlacePrize));
  EXPECT_EQ(Record(device().match, "TwoPlayerWins"), "2");
}

class MasterTable : public OneDeviceTable {
 protected:
  MasterTable() : OneDeviceTable(MyGameMode::Master) {}
};

TEST_F(MasterTable, AFirstCaptureLiftsTheHomeLockAndRollsAgain) {
  GameObject* aliceLock = table().seatAt(0).homeLockObjects.get();
  GameObject* botLock = table().seatAt(1).homeLockObjects.get();
  ASSERT_TRUE(aliceLock->activeSelf() && botLock->activeSelf());
  // Alice's only pawn out meets the bot's pawn three cells on, off any protected cell.
  int meet = -1;
  SetBoard([&](rules::Board& b) {
    Put(b, 0, 0, 9);
    for (int k = 0; k <= rules::kLastTrackIndex; ++k) {
      if (b.pathCellOf(1, k) == b.pathCellOf(0, 12)) meet = k;
    }
    Put(b, 1, 0, meet);
  });
  ASSERT_GE(meet, 0);
  const int soundsBefore = static_cast<int>(Audio::played().size());
  AliceRolls(3);
  bool burstSeen = false;
  for (int frame = 0; frame < 50; ++frame) {
    Advance(0.05);
    burstSeen = burstSeen || GameObject::Find("CaptureBurst") != nullptr;
  }
  EXPECT_FALSE(table().ludo->board().pawn(rules::pawnId(1, 0)).isOnBoard()) << "captured";
  EXPECT_TRUE(burstSeen) << "no burst where the pawn was captured";
  EXPECT_EQ(GameObject::Find("CaptureBurst"), nullptr) << "the burst outlived its animation";
  EXPECT_FALSE(aliceLock->activeSelf()) << "the capture opened alice's home column";
  EXPECT_TRUE(botLock->activeSelf());
  EXPECT_EQ(table().currentPlayerIndex(), 0) << "a capture rolls again";
  EXPECT_TRUE(table().PlayersDices[0]->gameObject()->GetComponent<Button>()->CanBeTapped());
  EXPECT_GT(static_cast<int>(Audio::played().size()), soundsBefore);
}

TEST_F(OneDeviceTable, TheOwnInformationWindowShowsTheOwnRecordsAndTheEditButton) {
  PlayerInfoController& info = *table().PlayerInfoWindow;
  ASSERT_TRUE(table().PlayersAvatarsButton[0]->Tap());
  EXPECT_TRUE(info.window->activeSelf());
  EXPECT_EQ(info.playername->text, "alice");
  EXPECT_EQ(info.CurrentMoneyValue->text, "4000");
  EXPECT_TRUE(info.editProfileButton->activeSelf());
  EXPECT_FALSE(info.addFriendButton->activeSelf());
  info.Hide();
  ASSERT_TRUE(table().PlayersAvatarsButton[2]->Tap());
  EXPECT_EQ(info.playername->text, "x");
  EXPECT_FALSE(info.editProfileButton->activeSelf());
  EXPECT_TRUE(info.addFriendButton->activeSelf());
}

// Bob never plays: his timer runs out turn after turn on both devices.
TEST(TwoSeatMissedTurns, TheSixthMissRemovesTheIdleSeatAndTheOtherPlayerWins) {
  constexpr int kForgiven = 5;
  TableFixture f(TableSetUp{{"alice", "bob"}, {}, MyGameMode::Classic, 1000, 7});
  f.device(1).idle = true;
  f.game.world().Advance(0.5);
  GameGUIController& a = f.table(0);
  GameGUIController& b = f.table(1);
  const int bobSeat = a.GetPlayerPosition("bob");
  const int aliceSeat = a.GetPlayerPosition("alice");
  ASSERT_GT(f.device(1).match.readyPlayersCount, 1);
  // Five misses are forgiven and marked.
  for (int t = 0; t < 2000 && a.chances[bobSeat] < kForgiven; ++t) f.PlayFor(0.25);
  ASSERT_EQ(a.chances[bobSeat], kForgiven);
  EXPECT_TRUE(a.ludo->match().isPlaying(bobSeat));
  int red = 0;
  for (const Handle<Image>& marker : a.playersChances[a.seatPositions[bobSeat]]) {
    red += marker->color == a.colorRed ? 1 : 0;
  }
  EXPECT_EQ(red, kForgiven);
  // The next miss, the sixth, removes bob.
  for (int t = 0; t < 2000 && a.ludo->match().isPlaying(bobSeat) && a.chances[bobSeat] == kForgiven;
       ++t) {
    f.PlayFor(0.25);
  }
  EXPECT_EQ(a.chances[bobSeat], kForgiven);
  f.PlayFor(5);
  ASSERT_TRUE(a.FinishWindowActive);
  EXPECT_TRUE(a.ludo->match().hasLeft(bobSeat));
  EXPECT_EQ(a.playersFinished(), (std::vector<int>{aliceSeat}));
  EXPECT_EQ(Record(f.device(0).match, "Coins"), std::to_string(4000 + a.firstPlacePrize));
  EXPECT_EQ(Record(f.device(0).match, "TwoPlayerWins"), "2");
  const auto& sent = f.device(0).wallet.sent;
  EXPECT_EQ(std::count(sent.begin(), sent.end(),
                       "UpdateBalance alice " + std::to_string(4000 + a.firstPlacePrize)),
            1);
  // Bob's own device says why, then leaves the match unpaid, and its match state starts
  // afresh.
  f.game.world().Advance(TableBanner::kShowSeconds + 0.1);
  EXPECT_TRUE(b.ludo->match().hasLeft(bobSeat));
  EXPECT_EQ(Record(f.device(1).match, "Coins"), "4000");
  EXPECT_EQ(f.device(1).match.readyPlayersCount, 1);
  EXPECT_FALSE(f.device(1).match.opponentsIDs.front().has_value());
  EXPECT_EQ(f.device(0).match.readyPlayersCount, 2) << "alice stays at her results";
}

// A friend request from another seat shows on the device it names, and only while friend
// requests are on.
TEST(FriendRequests, ARequestShowsOnlyOnTheDeviceItNames) {
  const test::TempDir profile("vn-friend-request");
  vn::Device::Open(profile.path());
  TableFixture f(TableSetUp{{"alice", "bob"}, {}, MyGameMode::Classic, 0, 3});
  f.game.world().Advance(0.5);
  PhotonChatListener2& dialog = *f.table(0).invitiationDialog;
  GameObject& window = *dialog.window;
  auto bobSends = [&](const std::string& text) {
    f.device(1).client->RaiseEvent(177, text, RaiseEventOptions{});
    f.game.world().Advance(0.2);
  };
  bobSends("bob;Bob;carol");
  EXPECT_FALSE(window.activeSelf()) << "meant for another player";
  bobSends("alice;Alice;alice");
  EXPECT_FALSE(window.activeSelf()) << "a request in another seat's name";
  PlayerPrefs().SetInt(std::string(StaticStrings::FriendsRequestesKey), 1);
  bobSends("bob;Bob;alice");
  EXPECT_FALSE(window.activeSelf()) << "friend requests are switched off";
  PlayerPrefs().SetInt(std::string(StaticStrings::FriendsRequestesKey), 0);
  bobSends("bob;Bob;alice");
  ASSERT_TRUE(window.activeSelf());
  EXPECT_EQ(dialog.text->GetComponent<Text>()->text, "Bob want to add you to Friends");
  EXPECT_EQ(dialog.friendID, "bob");
  vn::Device::Close();
}

// A phrase or an emoji from another seat shows in that seat's bubble; an emoji index that
// names no picture, or a message in another seat's name, shows nothing.
TEST(ChatBubbles, AnotherSeatsPhrasesAndEmojiShowBesideItsAvatar) {
  TableFixture f(TableSetUp{{"alice", "bob"}, {}, MyGameMode::Classic, 0, 3});
  f.game.world().Advance(0.5);
  GameGUIController& a = f.table(0);
  const PlayerObject& bob = a.seatAt(a.GetPlayerPosition("bob"));
  GameObject& bubble = *bob.ChatBubble;
  auto bobSends = [&](std::uint8_t code, const std::string& text) {
    bubble.SetActive(false);
    f.device(1).client->RaiseEvent(code, text, RaiseEventOptions{});
    f.game.world().Advance(0.2);
  };
  bobSends(175, "Good Game;bob");
  ASSERT_TRUE(bubble.activeSelf());
  EXPECT_TRUE(bob.ChatBubbleText->activeSelf());
  EXPECT_FALSE(bob.ChatbubbleImage->activeSelf());
  EXPECT_EQ(bob.ChatBubbleText->GetComponent<Text>()->text, "Good Game");
  bobSends(176, "17;bob");
  ASSERT_TRUE(bubble.activeSelf());
  EXPECT_FALSE(bob.ChatBubbleText->activeSelf());
  EXPECT_EQ(bob.ChatbubbleImage->GetComponent<Image>()->sprite, "emoji17");
  for (const char* bad : {"-1;bob", "72;bob", "999;bob", "x;bob", ";bob", "3e1;bob"}) {
    bobSends(176, bad);
    EXPECT_FALSE(bubble.activeSelf()) << bad;
  }
  bobSends(175, "Free text of my own;bob");
  EXPECT_FALSE(bubble.activeSelf()) << "no phrase of the game";
  // Once bob's profile is known here, only the packs it owns show.
  PlayerObject& bobSeat = a.seatAt(a.GetPlayerPosition("bob"));
  bobSeat.data = MyPlayerData(UserDataRecords{{"Chats", {""}}, {"Emoji", {";'1'"}}});
  bobSends(175, "Never give up;bob");
  EXPECT_FALSE(bubble.activeSelf()) << "phrase pack 0 is not bob's";
  bobSends(176, "17;bob");
  EXPECT_FALSE(bubble.activeSelf()) << "emoji pack 1 is not bob's";
  bobSends(176, "30;bob");
  EXPECT_TRUE(bubble.activeSelf()) << "emoji pack 2 is bob's";
  bobSends(175, "Thanks;bob");
  EXPECT_TRUE(bubble.activeSelf()) << "a free phrase";
  bobSeat.data = MyPlayerData(UserDataRecords{{"Chats", {";'0'"}}});
  bobSends(175, "Never give up;bob");
  EXPECT_TRUE(bubble.activeSelf());
  bobSends(175, "Hi;alice");
  EXPECT_FALSE(a.seatAt(a.myIndex).ChatBubble->activeSelf()) << "a phrase in alice's name";
  // The bubble pops in, stays and is gone again after a few seconds.
  bobSends(175, "Hi;bob");
  f.game.world().Advance(3.5);
  EXPECT_FALSE(bubble.activeSelf());
}

TEST(MatchEventsTest, EventsAreDecodedOrRefusedAtTheEdge) {
  struct Case {
    std::uint8_t code;
    EventContent content;
    bool accepted;
    std::string message, sender;
  };
  const Case cases[] = {
      {175, std::string(";D;alice"), true, ";D", "alice"},
      {175, std::string("Good game;bob"), true, "Good game", "bob"},
      {176, std::string("999;bob"), true, "999", "bob"},
      {175, std::string("no sender"), false, "", ""},
      {175, std::int32_t{3}, false, "", ""},
      {175, std::string(300, 'x') + ";bob", false, "", ""},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseMatchEvent(c.code, c.content, 4);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(static_cast<bool>(*parsed), c.accepted) << c.message;
    if (!c.accepted) continue;
    const auto& chat = std::get<ChatEvent>(*parsed->value);
    EXPECT_EQ(chat.message, c.message);
    EXPECT_EQ(chat.senderId, c.sender);
  }
  const auto friendRequest = ParseMatchEvent(177, std::string("bob;B;o;b;alice"), 4);
  ASSERT_TRUE(friendRequest && *friendRequest);
  const auto& request = std::get<AddFriendEvent>(*friendRequest->value);
  EXPECT_EQ(request.requesterId, "bob");
  EXPECT_EQ(request.requesterName, "B;o;b");
  EXPECT_EQ(request.targetId, "alice");
  EXPECT_FALSE(*ParseMatchEvent(177, std::string("bob;alice"), 4));
  EXPECT_FALSE(*ParseMatchEvent(172, std::int32_t{4}, 4));
  EXPECT_TRUE(*ParseMatchEvent(172, std::int32_t{3}, 4));
  EXPECT_FALSE(*ParseMatchEvent(179, std::string("0"), 4));
  EXPECT_FALSE(ParseMatchEvent(50, std::string("4;1"), 4).has_value()) << "a board event";
}

}  // namespace
}  // namespace vn::testing
