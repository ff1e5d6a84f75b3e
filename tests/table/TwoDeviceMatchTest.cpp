// Two devices in one room: each runs its own online table; the two people and two bots play
// a match through the loopback room, and both devices end with the same board, places and
// prizes. Forged and malformed events change nothing.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "platform/engine/Debug.h"

#include "platform/automation/TestGame.h"
#include "platform/engine/Random.h"
#include "table/LoopbackRoom.h"
#include "table/TablePrefab.h"

namespace vn {
namespace {

constexpr double kMaxMatchSeconds = 3 * 3600;

class RecordingWallet : public MatchWallet {
 public:
  std::vector<std::string> sent;
  void DeductBalance(const std::string& id, const std::string& amount) override {
    sent.push_back("DeductWallet " + id + " " + amount);
  }
  void UpdateBalance(const std::string& id, const std::string& amount) override {
    sent.push_back("UpdateBalance " + id + " " + amount);
  }
  void getPrizeListData(std::function<void(std::optional<PrizeRows>)> done) override {
    done(PrizeRows{{2, 80, 0}, {4, 60, 20}});
  }
};

// The room's shared bot script, as matchmaking leaves it in the match state.
void FillBotScript(GameManager& match) {
  std::uint32_t x = 12345;
  for (int i = 0; i < rules::kBotScriptLength; ++i) {
    x = x * 1103515245u + 12345u;
    match.botDiceValues.push_back(static_cast<int>((x >> 16) % 6) + 1);
    match.botDelays.push_back(2.0f + 0.005f * static_cast<float>(i % 100));
  }
}

std::string Record(const GameManager& match, std::string_view key) {
  const auto it = match.myPlayerData.data->find(key);
  return it == match.myPlayerData.data->end() ? std::string() : it->second.value;
}

struct Device {
  std::string id;
  LoopbackClient* client = nullptr;
  GameGUIController* table = nullptr;
  // Each device has its own match state, as two phones would.
  GameManager match;
  RecordingWallet wallet;
};

class TwoDeviceMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Random::InitState(seed());
    room.AttachToWorld();
    devices[0].id = "alice";
    devices[1].id = "bob";
    for (Device& d : devices) d.client = &room.Join(d.id);
    World::BuildScope scope;
    for (int k = 0; k < 2; ++k) Build(devices[k], devices[1 - k].id, k);
  }
  void TearDown() override { room.DetachFromWorld(); }
  // The seed of every draw: colours, bot statistics, and so the whole course of the match.
  virtual unsigned seed() const { return 5; }

  void Build(Device& d, const std::string& other, int k) {
    GameManager& m = d.match;
    m.myPlayerData = MyPlayerData(
        UserDataRecords{{"Coins", {"5000"}}, {"GamesPlayed", {"3"}}, {"TotalEarnings", {"0"}}});
    m.mode = MyGameMode::Quick;
    m.type = MyGameType::FourPlayer;
    m.requiredPlayers = 4;
    m.payoutCoins = 1000;
    m.nameMy = d.id;
    m.opponentsIDs = {other, "x_BOT", "m_BOT"};
    m.opponentsNames = {other, "X", "M"};
    FillBotScript(m);
    GameObject* canvas = GameObject::Create(k == 0 ? "CanvasA" : "CanvasB");
    canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
    GameGUIController* t = BuildTable(canvas, TableKind::Online);
    t->matchState = &m;
    t->realtime = d.client;
    t->ludo->realtime = d.client;
    t->wallet = &d.wallet;
    d.table = t;
  }

  // The people tap their own dice and the first pawn they may move.
  void PlayFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.25) {
      for (Device& d : devices) {
        GameGUIController* table = d.table;
        if (table->FinishWindowActive) continue;
        if (Button* b = table->PlayersDices[0]->gameObject()->GetComponent<Button>(); b && b->CanBeTapped()) {
          b->Tap();
        }
        for (LudoPawnController* pawn : table->boardObjects.pawns[0]) {
          Button* b = pawn->gameObject()->GetComponent<Button>();
          if (b && b->CanBeTapped() && b->Tap()) break;
        }
      }
      game.world().Advance(0.25);
      if (devices[0].table->FinishWindowActive && devices[1].table->FinishWindowActive) return;
    }
  }

  // Declared first so that it outlives the tables that hold its clients.
  LoopbackRoom room;
  Device devices[2];
  TestGame game;
};

// Seeds whose matches once ended apart: a turn hand-back overtaking a mirrored landing, and
// the last person's report overtaking another device's bot turn.
class TwoDeviceWholeMatchTest : public TwoDeviceMatchTest,
                                public ::testing::WithParamInterface<unsigned> {
 protected:
  unsigned seed() const override { return GetParam(); }
};

TEST_P(TwoDeviceWholeMatchTest, BothDevicesKeepTheSameBoardPlacesAndPrizes) {
  game.world().Advance(0.5);
  GameGUIController& a = *devices[0].table;
  GameGUIController& b = *devices[1].table;
  ASSERT_TRUE(a.AllPlayersReady && b.AllPlayersReady);
  // One turn order on both devices, each showing itself at position 0.
  ASSERT_EQ(a.seatCount(), 4);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(a.seatAt(s).id, b.seatAt(s).id);
  EXPECT_EQ(a.seatPositions[a.myIndex], 0);
  EXPECT_EQ(b.seatPositions[b.myIndex], 0);
  EXPECT_EQ(devices[0].match.playerObjects, a.playerObjects);
  EXPECT_EQ(devices[0].match.myPlayerIndex, a.myIndex);
  EXPECT_EQ(a.firstPlacePrize, 2400);
  EXPECT_EQ(a.secondPlacePrize, 800);
  EXPECT_EQ(Record(devices[0].match, "Coins"), "4000");
  EXPECT_EQ(Record(devices[0].match, "GamesPlayed"), "4");
  EXPECT_EQ(devices[0].wallet.sent.front(), "DeductWallet alice 1000");

  // The whole match: rolls, moves and bot turns mirrored between the devices, to the end.
  PlayFor(kMaxMatchSeconds);
  ASSERT_TRUE(a.FinishWindowActive && b.FinishWindowActive)
      << "no result: turn at seat " << a.currentPlayerIndex << " / " << b.currentPlayerIndex;
  room.Pump();
  std::vector<std::string> placesA, placesB;
  for (int s : a.playersFinished) placesA.push_back(a.seatAt(s).id);
  for (int s : b.playersFinished) placesB.push_back(b.seatAt(s).id);
  EXPECT_EQ(placesA, placesB);
  int onBoard = 0;
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 4; ++i) {
      const auto p = rules::pawnId(s, i);
      if (a.ludo->board().pawn(p).travelling || b.ludo->board().pawn(p).travelling) continue;
      EXPECT_EQ(a.ludo->board().pawn(p).currentPosition, b.ludo->board().pawn(p).currentPosition)
          << "seat " << s << " pawn " << i;
      onBoard += a.ludo->board().pawn(p).isOnBoard() ? 1 : 0;
    }
  }
  EXPECT_GT(onBoard, 0) << "nobody moved";
  EXPECT_EQ(a.firstPlacePrize, b.firstPlacePrize);
  EXPECT_EQ(a.secondPlacePrize, b.secondPlacePrize);
  // A stake was paid: the results window shows both prizes.
  const GameFinishWindowController& window = *a.GameFinishWindow;
  EXPECT_TRUE(window.PrizeMainObjects[0]->activeSelf());
  EXPECT_TRUE(window.PrizeMainObjects[1]->activeSelf());
  EXPECT_EQ(window.prizeText[0]->text, std::to_string(a.firstPlacePrize));
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwoDeviceWholeMatchTest, ::testing::Values(1u, 3u, 5u));

TEST_F(TwoDeviceMatchTest, ForgedAndMalformedEventsChangeNothing) {
  game.world().Advance(0.5);
  GameGUIController& a = *devices[0].table;
  const int current = a.currentPlayerIndex;
  const int bobSeat = a.GetPlayerPosition("bob");
  const int aliceSeat = a.GetPlayerPosition("alice");
  const int bobActor = devices[1].client->LocalActorNumber();
  struct Case {
    std::uint8_t code;
    EventContent content;
  };
  const Case cases[] = {
      // Bob claims to end alice's turn, or a seat out of range, or sends text for an int.
      {172, std::int32_t{aliceSeat}},
      {172, std::int32_t{7}},
      {172, std::string("1")},
      // Bob reports alice as finished.
      {178, std::string("alice")},
      {178, std::string("nobody")},
      // Board events for a seat that is not bob's, malformed, or out of range.
      {50, std::string("4;" + std::to_string(aliceSeat))},
      {51, std::string("0;" + std::to_string(aliceSeat) + ";6")},
      {51, std::string("x;1;6")},
      {50, std::string("9;" + std::to_string(bobSeat))},
      {52, std::string(std::to_string(aliceSeat) + ";0")},
  };
  for (const Case& c : cases) {
    a.OnEvent(c.code, c.content, bobActor);
    a.ludo->OnEvent(c.code, c.content, bobActor);
  }
  EXPECT_EQ(a.currentPlayerIndex, current);
  EXPECT_TRUE(a.playersFinished.empty());
  EXPECT_EQ(a.ActivePlayersInRoom, 4);
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_FALSE(a.ludo->board().pawn(rules::pawnId(s, i)).isOnBoard() &&
                   a.ludo->board().pawn(rules::pawnId(s, i)).travelling);
    }
  }
}

TEST_F(TwoDeviceMatchTest, ASeatThatLeavesGoesHomeAndIsSkipped) {
  game.world().Advance(0.5);
  GameGUIController& a = *devices[0].table;
  room.Leave("bob");
  a.OnPlayerLeftRoom("bob");
  const int bobSeat = a.GetPlayerPosition("bob");
  EXPECT_FALSE(a.panelOf(bobSeat)->Active);
  EXPECT_EQ(a.ActivePlayersInRoom, 3);
  EXPECT_NE(a.currentPlayerIndex, bobSeat);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(a.ludo->board().pawn(rules::pawnId(bobSeat, i)).isOnBoard());
}

}  // namespace
}  // namespace vn
