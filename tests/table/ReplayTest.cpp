// A stored match played back: the recorded events come on the game's clock at 1x, 2x and 4x,
// a pause holds them, a table that is not ready holds the recorded match with it; a whole
// match recorded from a room and replayed ends on the recorded board and places; a record
// that is malformed or whose dice do not follow from its seed does not play.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "TableFixture.h"
#include "board/rules/BotScript.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "protocol/dice/DiceProof.h"
#include "table/ReplayTable.h"

namespace vn {
namespace {

using nlohmann::json;

// Builds a bare record for pacing tests: only the times differ, while code, content and sender are
// the same throughout. Times are taken in the order given and are not sorted.
std::vector<ReplayEvent> EventsAt(std::initializer_list<std::int64_t> times) {
  std::vector<ReplayEvent> events;
  for (std::int64_t at : times) {
    ReplayEvent e;
    // Counted before the push, so sequence numbers run 1, 2, 3 and so on.
    e.seq = static_cast<std::int64_t>(events.size()) + 1;
    e.atMs = at;
    e.code = static_cast<std::uint8_t>(EnumPhoton::ReadyToPlay);
    e.content = std::int32_t{0};
    e.actor = 1;
    events.push_back(e);
  }
  return events;
}

// Plays six events, at 0, 1, 2, 3, 5 and 8 seconds, to a listener that only counts them. A test
// sets heldAt to an event's time to make the table refuse that event, and so controls readiness
// without building a board.
class ReplayPacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset here as well as in the declaration, because a test may call SetUp again in its body to
    // start over with a new room.
    heard = 0;
    room = std::make_unique<ReplayRoom>(EventsAt({0, 1000, 2000, 3000, 5000, 8000}),
                                        std::map<std::string, int>{}, "viewer");
    // The listener and the readiness check are in place before the room joins the world, so even
    // the event at 0 ms is checked and counted.
    room->Subscribe([this](std::uint8_t, const EventContent&, int) { ++heard; });
    room->SetReady([this](const ReplayEvent& e) { return e.atMs != heldAt; });
    room->AttachToWorld();
  }
  void Advance(double realSeconds) { game.world().Advance(realSeconds); }

  TestGame game;
  std::unique_ptr<ReplayRoom> room;
  int heard = 0;
  // No event has a negative time, so -1 holds nothing back.
  std::int64_t heldAt = -1;
};

TEST_F(ReplayPacingTest, EventsComeAtTheirRecordedTimesScaledByTheSpeed) {
  struct Case {
    float speed;
    double realSeconds;
    std::size_t delivered;  // events at or before speed * realSeconds
  };
  // The clock reaches speed times seconds: 1 x 1.5 s is 1500 ms and passes the events at 0 and
  // 1000; 2 x 1.5 s is 3000 ms and includes the event at exactly 3000, making 4; 4 x 1.5 s is 6000
  // ms, making 5; 4 x 2.1 s is 8400 ms and takes all 6.
  const Case cases[] = {{1, 1.5, 2}, {2, 1.5, 4}, {4, 1.5, 5}, {4, 2.1, 6}};
  for (const Case& c : cases) {
    // The test framework has already run SetUp once; running it again gives each case a room whose
    // clock starts at 0 and a count of 0.
    SetUp();
    ASSERT_TRUE(room->SetSpeed(c.speed));
    EXPECT_FLOAT_EQ(Time::timeScale(), c.speed) << "the dice and pawns run faster too";
    Advance(c.realSeconds);
    EXPECT_EQ(room->delivered(), c.delivered) << c.speed << "x for " << c.realSeconds << " s";
    EXPECT_EQ(heard, static_cast<int>(c.delivered));
    // Time's scale belongs to the whole game, so the room has to put it back when it goes;
    // otherwise the next case, or the next screen, would start at this case's speed.
    room.reset();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1) << "the game's speed comes back";
  }
  SetUp();
  // A speed that is not offered is refused, and the room keeps the one it had.
  EXPECT_FALSE(room->SetSpeed(3));
  EXPECT_FLOAT_EQ(room->speed(), 1);
}

TEST_F(ReplayPacingTest, APauseHoldsTheEventsAndTheGameUntilPlayGoesOn) {
  Advance(1.5);
  ASSERT_EQ(room->delivered(), 2u);
  room->SetPaused(true);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  Advance(30);
  EXPECT_EQ(room->delivered(), 2u);
  // The tolerance allows for the size of the world's steps; the 30 paused seconds must add
  // nothing.
  EXPECT_NEAR(room->clockMs(), 1500, 20);
  room->SetSpeed(4);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0) << "a new speed while paused stays paused";
  room->SetPaused(false);
  Advance(0.2);  // 1500 + 800 ms
  // The third event also proves that the speed chosen during the pause took hold: 0.2 s at 4x goes
  // from 1500 to 2300 ms and passes the event at 2000, while at 1x the clock would stand at 1700
  // and the count at 2.
  EXPECT_EQ(room->delivered(), 3u);
}

TEST_F(ReplayPacingTest, ATableThatIsNotReadyHoldsTheRecordedMatchWithIt) {
  heldAt = 2000;
  // The clock gets to 2000 ms after two seconds and then waits for three, which has to stay under
  // kReplayStallSeconds or the event would be forced through. Had the clock run on to 5000, the
  // events at 2000, 3000 and 5000 would all come at once on release.
  Advance(5);
  EXPECT_EQ(room->delivered(), 2u);
  EXPECT_DOUBLE_EQ(room->clockMs(), 2000) << "the replay waits at the held event";
  heldAt = -1;
  Advance(0.05);
  EXPECT_EQ(room->delivered(), 3u);
  // What follows keeps its recorded spacing: the next event is a second later, not at once.
  Advance(0.9);
  // From 2000 ms the clock has moved 0.05 + 0.9 s to about 2950, just short of the event at 3000;
  // the next 0.2 s takes it past.
  EXPECT_EQ(room->delivered(), 3u);
  Advance(0.2);
  EXPECT_EQ(room->delivered(), 4u);
}

TEST_F(ReplayPacingTest, AnEventTheTableNeverTakesIsDeliveredAfterTheStallBound) {
  heldAt = 1000;
  // The hold begins one second in, so after this advance the event has waited two seconds less
  // than the bound, and the next two seconds bring the wait up to it. The last check is "at least
  // 2" because later events may follow once the clock is free.
  Advance(kReplayStallSeconds - 1);
  EXPECT_EQ(room->delivered(), 1u);
  Advance(2);
  EXPECT_GE(room->delivered(), 2u) << "a record the board cannot follow still ends";
}

// --- a whole match, recorded from the room and played back

struct Recorded {
  ReplayRecord record;
  std::vector<std::vector<int>> pawns;  // by seat, each pawn's path position
};

// Reads path positions from the rules board and not from where pawns are drawn, so a recorded and
// a replayed table can be compared while animations differ.
std::vector<std::vector<int>> PawnsOf(const GameGUIController& t) {
  std::vector<std::vector<int>> pawns;
  for (int s = 0; s < t.seatCount(); ++s) {
    pawns.emplace_back();
    for (int k = 0; k < rules::kPawnsPerSeat; ++k)
      pawns.back().push_back(t.ludo->board().pawn(rules::pawnId(s, k)).currentPosition);
  }
  return pawns;
}

// Turns seat numbers into player ids, the form in which a record keeps its places.
std::vector<std::string> PlacesOf(const GameGUIController& t, const std::vector<int>& seats) {
  std::vector<std::string> ids;
  for (int s : seats) ids.push_back(t.seatAt(s).id);
  return ids;
}

// Two people and two bots play a whole match in the loopback room; a listener in the room
// keeps every event with its time and sender, as the server's log does.
Recorded PlayAndRecord(testing::TableFixture& fixture, MyGameMode mode) {
  Recorded out;
  ReplayRecord& r = out.record;
  // The listener is an extra member of the room and not a seat, so it hears what the room sends
  // without taking part in the match.
  LoopbackClient& listener = fixture.room.Join("listener");
  listener.Subscribe([&](std::uint8_t code, const EventContent& content, int sender) {
    ReplayEvent e;
    e.seq = static_cast<std::int64_t>(r.events.size()) + 1;
    e.atMs = static_cast<std::int64_t>(Time::time() * 1000);
    e.code = code;
    e.content = content;
    e.actor = sender;
    r.events.push_back(e);
  });
  fixture.PlayFor(testing::kMaxMatchSeconds);
  fixture.room.Pump();
  const GameGUIController& a = fixture.table(0);
  EXPECT_TRUE(a.FinishWindowActive);
  // The cast goes through the number, so MyGameMode and rules::GameMode must list the modes with
  // the same values; reordering one of them would record the wrong mode.
  r.mode = static_cast<rules::GameMode>(static_cast<int>(mode));
  // The first seat, the seats, the places, the bot script and the pawns are all read from device
  // 0, so they share one seat numbering.
  r.firstSeat = fixture.device(0).match.firstPlayerInGame;
  for (int s = 0; s < a.seatCount(); ++s)
    r.seats.push_back({s, a.seatAt(s).id, a.seatAt(s).name, a.seatAt(s).isBot});
  r.places = PlacesOf(a, a.playersFinished());
  rules::BotScript script;
  const GameManager& m = fixture.device(0).match;
  for (int i = 0; i < rules::kBotScriptLength; ++i) {
    script.diceValues[i] = m.botDiceValues[i];
    script.delays[i] = m.botDelays[i];
  }
  r.proof.botScript = rules::botScriptText(script);
  out.pawns = PawnsOf(a);
  return out;
}

class WholeReplayTest : public ::testing::TestWithParam<MyGameMode> {};

TEST_P(WholeReplayTest, AReplayAt4xEndsOnTheRecordedBoardAndPlaces) {
  testing::TableSetUp setUp;
  setUp.people = {"alice", "bob"};
  setUp.bots = {"x_BOT", "m_BOT"};
  setUp.mode = GetParam();
  testing::TableFixture fixture(setUp);
  const Recorded recorded = PlayAndRecord(fixture, setUp.mode);
  ASSERT_EQ(recorded.record.places.size(), 4u);
  ASSERT_GT(recorded.record.events.size(), 20u);
  // The replay is built in the same world, so both live tables go, and the world moves a step,
  // before its own Canvas is created.
  for (GameObject* c : {GameObject::Find("Canvas0"), GameObject::Find("Canvas1")})
    GameObject::Destroy(c);
  fixture.game.world().Advance(0.1);

  // The server stamps each event when it arrives, and this device may play the bots and the
  // pawns slower than those stamps run: the replay waits for its table.
  ReplayRecord record = recorded.record;
  // Squeezes the times to a third, so an event recorded at 9000 ms falls due at 3000. Whole-number
  // division keeps the order but can give neighbours the same time, so only the wait for the table
  // keeps moves from piling up.
  for (ReplayEvent& e : record.events) e.atMs /= 3;
  // Empties the log so that the search for dropped events further down sees only lines written
  // from the replay on.
  Debug::Clear();
  // A separate profile object rather than the shared instance, so setting the viewer's name does
  // not touch the game's own state.
  GameManager profile;
  profile.nameMy = "alice";
  auto session = SetUpReplay(record, "alice", profile);
  ASSERT_TRUE(session) << session.error;
  ReplayGameGUIController* replay = nullptr;
  {
    // The scope has its own block so that it closes once the table is complete and before the
    // world advances again.
    World::BuildScope scope;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
    replay = BuildReplayTable(canvas, *session.value);
  }
  fixture.game.world().Advance(0.1);
  ASSERT_TRUE(fixture.game.Ok("click Canvas/ReplayControls/Speed4xButton"));
  EXPECT_EQ(json::parse(DescribeReplay())["speed"], 4);
  // Nothing on the replay's table takes a tap.
  EXPECT_FALSE(fixture.game.Ok("click Canvas/Dice0"));
  // The limit is in real seconds, hence the division by 4; each step of 0.25 s moves the replay by
  // about one second of match time.
  for (double t = 0; t < testing::kMaxMatchSeconds / 4 && !replay->FinishWindowActive; t += 0.25)
    fixture.game.world().Advance(0.25);
  ASSERT_TRUE(replay->FinishWindowActive) << DescribeReplay();
  const json described = json::parse(DescribeReplay());
  EXPECT_EQ(described["delivered"], described["events"]);
  // playersFinished is the order the replayed board arrived at by its own moves, and resultOrder
  // is the order the results are listed in. For a whole match both must equal the record; checking
  // only the second could hide a board that went astray.
  EXPECT_EQ(PlacesOf(*replay, replay->playersFinished()), recorded.record.places)
      << "the board itself gives the recorded places";
  EXPECT_EQ(PlacesOf(*replay, replay->resultOrder()), recorded.record.places);
  EXPECT_EQ(PawnsOf(*replay), recorded.pawns);
  const std::vector<std::string> log = Debug::Last(Debug::kRingLines);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("event dropped") != l.npos; }),
            0)
      << "every recorded roll, move and hand-back was shown";
  // The results window lists the recorded places, first place first.
  const GameFinishWindowController& window = *replay->GameFinishWindow;
  // resultOrder holds seat numbers, which can index the record's seats directly because
  // PlayAndRecord stored them in seat order.
  EXPECT_EQ(window.Names[0]->text, recorded.record.seats[replay->resultOrder()[0]].name);
  EXPECT_FALSE(window.PrizeMainObjects[0]->activeSelf()) << "a replay pays no prizes";
  // The table goes, and the game runs at its own speed again.
  EXPECT_FLOAT_EQ(Time::timeScale(), 4);
  // The speed is still 4 with the results up; it is read again only after the session has been
  // released, the canvas destroyed and the world moved a step.
  session.value.reset();
  GameObject::Destroy(GameObject::Find("Canvas"));
  fixture.game.world().Advance(0.1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

// The record ends while a person's turn is open (his device left the match): once the recorded
// end has passed, the results window shows the recorded places.
TEST(CutReplayTest, ARecordThatStopsMidMatchEndsWithTheRecordedPlaces) {
  testing::TableSetUp setUp;
  setUp.bots = {"x_BOT", "m_BOT"};
  testing::TableFixture fixture(setUp);
  ReplayRecord record = PlayAndRecord(fixture, setUp.mode).record;
  for (GameObject* c : {GameObject::Find("Canvas0"), GameObject::Find("Canvas1")})
    GameObject::Destroy(c);
  fixture.game.world().Advance(0.1);
  // Only the events are cut. The places still name all four players, an order this shortened match
  // cannot reach by play.
  record.events.resize(record.events.size() / 3);
  record.startedAt = 1'000'000;
  // The end lies two seconds after the last event kept. The replay has no final move to go by, so
  // this recorded end is what lets it finish.
  record.endedAt = record.startedAt + record.events.back().atMs + 2000;
  auto session = SetUpReplay(record, "bob", GameManager());
  ASSERT_TRUE(session) << session.error;
  ReplayGameGUIController* replay = nullptr;
  {
    World::BuildScope scope;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
    replay = BuildReplayTable(canvas, *session.value);
  }
  double waited = 0;
  for (; waited < 600 && !replay->FinishWindowActive; waited += 0.25)
    fixture.game.world().Advance(0.25);
  ASSERT_TRUE(replay->FinishWindowActive) << DescribeReplay();
  // With a last kept event at 60000 ms, for example, the results must be up within 62000 ms plus
  // the grace time plus 30 seconds. The loop's own limit of 600 s only stops a replay that never
  // ends.
  EXPECT_LT(waited * 1000, record.endedAt - record.startedAt + kReplayEndGraceMs + 30'000)
      << "no longer than a bot turn after the recorded end";
  EXPECT_LT(replay->playersFinished().size(), 4u) << "the board did not end by itself";
  EXPECT_EQ(PlacesOf(*replay, replay->resultOrder()), record.places);
  EXPECT_EQ(replay->GameFinishWindow->Names[0]->text, record.seats[replay->resultOrder()[0]].name);
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeReplayTest,
                         ::testing::Values(MyGameMode::Quick, MyGameMode::Classic));

// --- records that do not play

std::string ValidRecordText() {
  namespace dice = protocol::dice;
  // The digest, the hex text and the rolls below are all worked out from this one fixed seed, so
  // the record is consistent without stored constants.
  dice::Seed seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(i * 7);
  json rolls = json::array();
  json events = json::array();
  for (int n = 1; n <= 3; ++n) {
    const int value = dice::rollValue(seed, n, {});
    rolls.push_back({{"counter", n}, {"seat", 0}, {"value", value}});
    // Sequence numbers 2, 4 and 6 rise but leave gaps, so a valid record need not number its
    // events without holes. The gap also lets a case below give the second event 1 and so put it
    // behind the first.
    events.push_back({{"seq", 2 * n},
                      {"at", 1000 * n},
                      {"code", 50},
                      {"content", std::to_string(value) + ";0"},
                      {"actor", 1}});
  }
  return json{{"room", "r1"},
              {"match", "0123456789abcdef0123456789abcdef"},
              {"digest", dice::seedDigest(seed)},
              {"seed", dice::toHex(seed)},
              {"contributions", json::array()},
              {"rolls", rolls},
              {"mode", "Classic"},
              {"firstSeat", 0},
              {"stake", 100},
              {"currency", "coins"},
              {"seats",
               {{{"seat", 0}, {"id", "alice"}, {"name", "Alice"}, {"bot", false}},
                {{"seat", 1}, {"id", "bob"}, {"name", "Bob"}, {"bot", false}}}},
              {"events", events},
              {"places", {"alice", "bob"}}}
      .dump();
}

// Every case starts from a newly parsed valid record and makes one kind of change, so a refusal
// can be traced to that change. The refusal text is a fragment that has to appear in the error,
// which shows that the right check turned the record down.
TEST(ReplayRecordTest, ARecordPlaysOnlyWhenItReadsAndItsDiceCheckOut) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* refusal;  // empty: it plays
  };
  const Case cases[] = {
      {"as stored", [](json&) {}, ""},
      {"a roll the seed does not give",
       [](json& j) { j["rolls"][1]["value"] = j["rolls"][1]["value"].get<int>() % 6 + 1; },
       "do not check out"},
      {"a roll event that is not the server's roll",
       [](json& j) {
         // The remainder by 6 plus 1 gives a different face each time: 3 becomes 4 and 6 becomes
         // 1. The rolls themselves stay as they were and still follow from the seed, so only the
         // comparison of event and roll can refuse this record.
         const int v = j["rolls"][2]["value"].get<int>() % 6 + 1;
         j["events"][2]["content"] = std::to_string(v) + ";0";
       },
       "is not the server's roll"},
      {"a roll left out of the events", [](json& j) { j["events"].erase(2); }, "leave out"},
      {"no events", [](json& j) { j.erase("events"); }, "keeps no moves"},
      {"a match too long to keep its moves", [](json& j) { j["events"] = json::array(); },
       "keeps no moves"},
      {"an unknown mode", [](json& j) { j["mode"] = "Blitz"; }, "mode"},
      {"one seat", [](json& j) { j["seats"].erase(1); }, "two to four"},
      {"seats out of turn order",
       [](json& j) { std::swap(j["seats"][0]["id"], j["seats"][1]["id"]); }, "turn order"},
      {"a place naming no seat", [](json& j) { j["places"][0] = "carol"; }, "a place"},
      {"events out of order", [](json& j) { j["events"][1]["seq"] = 1; }, "order"},
      {"an event's content too long",
       [](json& j) { j["events"][0]["content"] = std::string(2000, '1'); }, "too long"},
      {"the dice alone, as older records",
       [](json& j) {
         // Taking all four keys away gets a different answer from taking only the events: a record
         // with dice alone is told apart from one that has lost its moves.
         for (const char* k : {"mode", "seats", "events", "places"}) j.erase(k);
       },
       "dice alone"},
      {"a bot seat without a bot's id", [](json& j) { j["seats"][1]["bot"] = true; }, "bot"},
  };
  GameManager profile;
  for (const Case& c : cases) {
    json j = json::parse(ValidRecordText());
    c.change(j);
    auto prepared = PrepareReplay(j.dump(), "alice", profile);
    if (std::string(c.refusal).empty()) {
      ASSERT_TRUE(prepared) << c.what << ": " << prepared.error;
      EXPECT_EQ((*prepared.value)->diceSummary, "all 3 rolls verified");
      // ValidRecordText gives every event to actor 1 and every roll to seat 0, so alice in that
      // seat is matched with actor 1, while bob has no event from which a number could be found.
      EXPECT_EQ((*prepared.value)->room->ActorOf("alice"), 1);
      EXPECT_EQ((*prepared.value)->room->ActorOf("bob"), -1) << "bob never acted";
    } else {
      EXPECT_FALSE(prepared) << c.what;
      EXPECT_NE(prepared.error.find(c.refusal), std::string::npos)
          << c.what << ": " << prepared.error;
    }
  }
}

}  // namespace
}  // namespace vn
