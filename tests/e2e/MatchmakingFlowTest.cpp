// Matchmaking over the real server: headless game processes (one profile directory each:
// one device) sign in as guests against one vornelle-server on a loopback port, search or
// open rooms from the menu through automation, and play their matches on the virtual clock.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/support/PostgresServer.h"
#include "tests/e2e/GameQueries.h"
#include "tests/support/Programs.h"
#include "tests/support/RedisServer.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

using e2e::Text;
using e2e::Active;
using e2e::Count;
using e2e::PlayLocalSeat;
using e2e::PlayToTheEnd;

using nlohmann::json;

// Game time is virtual and runs as fast as frames go, while answers arrive in real time: a
// generous game-time bound still ends each wait within seconds.
constexpr double kWait = 900;

class MatchmakingFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<test::ServerProgram>(root_.Sub("server"));
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
  }

  // A device signed in as a guest, in the menu (of the server at `url`, or the one server).
  std::unique_ptr<test::GameProgram> Device(const std::string& name, int seed,
                                            const std::string& url = {}) {
    auto game = std::make_unique<test::GameProgram>(
        root_.Sub(name), std::vector<std::string>{"--server", url.empty() ? server_->url() : url,
                                                  "--seed", std::to_string(seed)});
    EXPECT_TRUE(game->Send("click //guestLoginButton")["ok"]);
    EXPECT_TRUE(game->Until("scene MenuScene", kWait)) << game->Send("log 30").dump();
    return game;
  }
  // The coin-stake screen for 2 or 4 seats (0: a private room), at the stake `steps` above
  // the lowest of the wallet service's betting list.
  static void Choose(test::GameProgram& game, int seats, int steps) {
    const std::string button = seats == 2   ? "TwoPlayerMenuButton"
                               : seats == 4 ? "FourPlayerMenuButton"
                                            : "PrivateRoomMenuButton";
    EXPECT_TRUE(game.Send("click //" + button)["ok"]);
    EXPECT_TRUE(game.Until("log Betting list:", kWait)) << "the stakes come from the service";
    for (int i = 0; i < steps; ++i)
      EXPECT_TRUE(game.Send("click //GameConfigurationScreen/Window/Stake/PlusButton")["ok"]);
  }
  static void Search(test::GameProgram& game, int seats, int steps) {
    Choose(game, seats, steps);
    EXPECT_TRUE(game.Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  }
  // A free match against the computer: a search at stake 0 that bots fill.
  static void SearchFree(test::GameProgram& game, int seats) {
    EXPECT_TRUE(game.Send("click //VsComputerMenuButton")["ok"]);
    if (seats == 4) {
      EXPECT_TRUE(game.Send("toggle //vsComputerCanvas/Window/PlayersToggles/FourPlayer on")["ok"]);
    }
    EXPECT_TRUE(game.Send("click //vsComputerCanvas/Window/PlayButton")["ok"]);
  }
  // Joins a private room through the code dialog of the coin-stake screen.
  // The lobby's room list reaches a device through its frames: a second of game time takes in
  // what the server announced before.
  static void JoinByCode(test::GameProgram& game, const std::string& code) {
    game.Send("advance 1");
    EXPECT_TRUE(game.Send("click //PrivateRoomMenuButton")["ok"]);
    EXPECT_TRUE(game.Send("click //EnterCodeButton")["ok"]);
    EXPECT_TRUE(game.Send("type //inputField " + code)["ok"]);
    EXPECT_TRUE(game.Send("click //joinButton")["ok"]);
  }
  // What the results window shows, row by row: every text in it.
  // The proof page's address names the device's own server, so it is left out here.
  static std::vector<std::string> Results(test::GameProgram& game) {
    std::vector<std::string> texts;
    std::function<void(const json&)> walk = [&](const json& node) {
      if (!node.value("activeInHierarchy", node.value("active", false))) return;
      if (node.value("name", "") == "ProofLink") return;
      for (const auto& c : node.value("components", json::array()))
        if (c.value("type", "") == "Text") texts.push_back(node.value("name", "") + "=" +
                                                           c.value("text", ""));
      for (const auto& child : node.value("children", json::array())) walk(child);
    };
    const json dump = game.Send("dump Canvas/GameFinishWindow/Window 6");
    walk(dump["node"]);
    return texts;
  }

  // The results window says the device checked every roll the server drew, and links the proof.
  void ExpectEveryRollVerified(test::GameProgram& game) {
    ASSERT_TRUE(game.Until("active Canvas/GameFinishWindow/Window/DiceCheck", 30))
        << game.Send("log 30").dump();
    const std::string check = Text(game, "Canvas/GameFinishWindow/Window/DiceCheck");
    EXPECT_TRUE(check.starts_with("all ") && check.ends_with(" rolls verified")) << check;
    EXPECT_NE(check, "all 0 rolls verified");
    const std::string link = Text(game, "Canvas/GameFinishWindow/Window/ProofLink");
    const std::string page = "http://127.0.0.1:" + std::to_string(server_->port()) + "/verify/";
    EXPECT_TRUE(link.starts_with(page) && link.size() > page.size()) << link;
    // A tap on it opens the page in the browser.
    ASSERT_TRUE(game.Send("click Canvas/GameFinishWindow/Window/ProofLink")["ok"]);
    const json opened = game.Send("browser")["opened"];
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().get<std::string>(), link);
  }

  test::TempDir root_{"vn-matchmaking-e2e"};
  std::unique_ptr<test::ServerProgram> server_;
};

TEST_F(MatchmakingFlowTest, TwoPlayersWithTheSameKeyMeetAndPlayToTheSamePlacesAndPrizes) {
  auto a = Device("a", 11);
  auto b = Device("b", 12);
  auto other = Device("other", 13);
  auto cash = Device("cash", 14);
  Search(*a, 2, 0);
  ASSERT_TRUE(a->Until("active //matchPlayersCanvas", kWait));
  ASSERT_TRUE(a->Until("log OnCreatedRoom", kWait)) << a->Send("log 30").dump();
  // Another stake is another key: that device makes its own room.
  Search(*other, 2, 1);
  ASSERT_TRUE(other->Until("log OnCreatedRoom", kWait)) << other->Send("log 30").dump();
  // The same key played for cash is another pot: that device makes its own room too.
  Choose(*cash, 2, 0);
  ASSERT_TRUE(cash->Send("click //GameConfigurationScreen/Window/CloseButton")["ok"]);
  ASSERT_TRUE(cash->Send("click //CashMenuButton")["ok"]);
  ASSERT_TRUE(cash->Send("click //GameCashConfigurationScreen/Window/PlayButton")["ok"]);
  ASSERT_TRUE(cash->Until("log OnCreatedRoom", kWait)) << cash->Send("log 30").dump();
  EXPECT_EQ(Count(*cash, "Create Room: ClassicTwoPlayer500"), 1) << cash->Send("log 30").dump();
  Search(*b, 2, 0);
  ASSERT_TRUE(b->Until("log OnJoinedRoom", kWait)) << b->Send("log 30").dump();
  EXPECT_EQ(Count(*b, "OnCreatedRoom"), 0) << "b joined a's room instead of making one";
  ASSERT_TRUE(a->Until("scene GameScene", 10)) << a->Send("log 40").dump();
  ASSERT_TRUE(b->Until("scene GameScene", 10)) << b->Send("log 40").dump();
  EXPECT_EQ(Count(*a, "New player joined"), 1);
  EXPECT_EQ(Count(*other, "New player joined"), 0) << "the other key's room got a player";
  EXPECT_EQ(Count(*cash, "New player joined"), 0) << "a coin player joined the cash room";
  // The person came before the bot timer: no bots in this match.
  EXPECT_EQ(Count(*a, "Close room - add bots"), 0);

  ASSERT_TRUE(PlayToTheEnd({a.get(), b.get()}));
  // The server drew every roll, refereed the match and revealed its seed at the end; each
  // device recomputed every roll it saw and shows where the proof is.
  ExpectEveryRollVerified(*a);
  ExpectEveryRollVerified(*b);
  const auto resultsA = Results(*a);
  EXPECT_FALSE(resultsA.empty());
  EXPECT_EQ(resultsA, Results(*b)) << "the two devices show different places, prizes or checks";
  EXPECT_EQ(Count(*a, "Board event dropped"), 0);
  EXPECT_EQ(Count(*b, "Board event dropped"), 0);
}

// Two players who press play at the same moment both find no open room; each looks once more
// after a short random wait before making one, so the later one finds the earlier one's room.
TEST_F(MatchmakingFlowTest, TwoPlayersPressingPlayAtTheSameMomentMeetInOneRoom) {
  auto a = Device("a", 41);
  auto b = Device("b", 42);
  Choose(*a, 2, 0);
  Choose(*b, 2, 0);
  ASSERT_TRUE(a->Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  ASSERT_TRUE(b->Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  ASSERT_TRUE(a->Until("log No open room: looking again", kWait)) << a->Send("log 30").dump();
  ASSERT_TRUE(b->Until("log No open room: looking again", kWait)) << b->Send("log 30").dump();
  // B's game time stands still while A looks again, finds nothing and makes the room.
  ASSERT_TRUE(a->Until("log OnCreatedRoom", kWait));
  ASSERT_TRUE(b->Until("log OnJoinedRoom", kWait)) << b->Send("log 30").dump();
  EXPECT_EQ(Count(*b, "Create Room"), 0) << "B made a room of its own";
  ASSERT_TRUE(a->Until("scene GameScene", 10)) << a->Send("log 40").dump();
  ASSERT_TRUE(b->Until("scene GameScene", 10)) << b->Send("log 40").dump();
  EXPECT_EQ(Count(*a, "Close room - add bots"), 0) << "they met: no bots";
}

TEST_F(MatchmakingFlowTest, APlayerAloneGetsBotsAfterTwentySecondsAndPlaysToTheEnd) {
  auto a = Device("alone", 21);
  SearchFree(*a, 4);
  ASSERT_TRUE(a->Until("log OnCreatedRoom", kWait));
  ASSERT_TRUE(a->Until("active //OppoProgressBar0", 1));
  // Going to the background while waiting flushes the room's outgoing commands and says so.
  a->Send("background on");
  a->Send("background off");
  EXPECT_EQ(Count(*a, "Application pause"), 1);
  EXPECT_EQ(Count(*a, "Application resume"), 1);
  // Just before the timer nothing has come; just after, the room fills with bots.
  a->Send("advance 19");
  EXPECT_EQ(Count(*a, "Close room - add bots"), 0);
  ASSERT_TRUE(a->Until("log Close room - add bots", 2));
  ASSERT_TRUE(a->Until("active //OppoAvatar2", 3 + 2 + 0.9 + 0.5));
  for (int slot = 0; slot < 3; ++slot)
    EXPECT_TRUE(Text(*a, "//OppoName" + std::to_string(slot)).starts_with("Guest"));
  ASSERT_TRUE(a->Until("scene GameScene", 3.5)) << a->Send("log 30").dump();
  ASSERT_TRUE(PlayToTheEnd({a.get()}));
  EXPECT_FALSE(Results(*a).empty());
  // The referee played the bots from the room's script as this device did.
  ExpectEveryRollVerified(*a);
}

TEST_F(MatchmakingFlowTest, APrivateRoomIsJoinedByItsCodeAndStartedByItsCreator) {
  auto creator = Device("creator", 31);
  auto guest = Device("guest", 32);
  Choose(*creator, 0, 0);
  ASSERT_TRUE(creator->Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  EXPECT_EQ(Text(*creator, "//RoomIDText"), "Fetching...");
  ASSERT_TRUE(creator->Until("log OnCreatedRoom", kWait));
  const std::string code = Text(*creator, "//RoomIDText");
  ASSERT_EQ(code.size(), 8u) << code;
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
  EXPECT_FALSE(creator->Send("click //startButtonPrivate")["ok"]) << "usable with one player";

  // A code one character short cannot be sent.
  ASSERT_TRUE(guest->Send("click //PrivateRoomMenuButton")["ok"]);
  ASSERT_TRUE(guest->Send("click //EnterCodeButton")["ok"]);
  ASSERT_TRUE(guest->Send("type //inputField " + code.substr(0, 7))["ok"]);
  EXPECT_TRUE(Active(*guest, "//confirmationText"));
  EXPECT_FALSE(guest->Send("click //joinButton")["ok"]);
  EXPECT_EQ(Count(*guest, "Rooms count"), 0);
  guest->Send("advance 1");
  ASSERT_TRUE(guest->Send("type //inputField " + code)["ok"]);
  ASSERT_TRUE(guest->Send("click //joinButton")["ok"]);
  ASSERT_TRUE(guest->Until("log Joined by id!", 1)) << guest->Send("log 30").dump();
  ASSERT_TRUE(guest->Until("log OnJoinedRoom", kWait));
  ASSERT_TRUE(creator->Until("active //OppoAvatar0", kWait));
  ASSERT_TRUE(creator->Send("click //startButtonPrivate")["ok"]);
  ASSERT_TRUE(creator->Until("scene GameScene", 3.5));
  ASSERT_TRUE(guest->Until("scene GameScene", kWait));
  ASSERT_TRUE(PlayToTheEnd({creator.get(), guest.get()}));
  ExpectEveryRollVerified(*creator);
  ExpectEveryRollVerified(*guest);
  EXPECT_EQ(Results(*creator), Results(*guest));
}

TEST_F(MatchmakingFlowTest, WhenAPrivateRoomsCreatorLeavesBeforeTheStartTheOthersSeeRoomClosed) {
  auto creator = Device("creator", 41);
  auto guest = Device("guest", 42);
  Choose(*creator, 0, 0);
  ASSERT_TRUE(creator->Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  ASSERT_TRUE(creator->Until("log OnCreatedRoom", kWait));
  const std::string code = Text(*creator, "//RoomIDText");
  JoinByCode(*guest, code);
  ASSERT_TRUE(guest->Until("log OnJoinedRoom", kWait));
  ASSERT_TRUE(creator->Until("active //OppoAvatar0", kWait));
  ASSERT_TRUE(creator->Send("click //CancelButton")["ok"]);
  ASSERT_TRUE(guest->Until("active //FailedToJoinRoomWindow", kWait)) << guest->Send("log 30").dump();
  EXPECT_EQ(Text(*guest, "//FailedToJoinRoomText"), "Room closed");
  EXPECT_EQ(guest->Send("scene")["scene"], "MenuScene");
}

TEST_F(MatchmakingFlowTest, WhenTheMasterLeavesDuringTheWaitTheNewMastersTimerFillsTheRoom) {
  auto master = Device("master", 51);
  auto next = Device("next", 52);
  SearchFree(*master, 4);
  ASSERT_TRUE(master->Until("log OnCreatedRoom", kWait));
  SearchFree(*next, 4);
  ASSERT_TRUE(next->Until("log OnJoinedRoom", kWait));
  ASSERT_TRUE(master->Until("active //OppoAvatar0", kWait));
  // The master's game ends (its connection with it), maybe before the other device even
  // had its profile: the one left becomes master and its own timer brings the bots.
  master->Quit();
  ASSERT_TRUE(next->Until("log Im new master client", kWait)) << next->Send("log 30").dump();
  ASSERT_TRUE(next->Until("log Close room - add bots", 20.5)) << next->Send("log 40").dump();
  ASSERT_TRUE(next->Until("scene GameScene", 3 + 3 + 0.9 + 3.5)) << next->Send("log 40").dump();
  EXPECT_EQ(Count(*next, "Close room - add bots"), 1);
}

TEST_F(MatchmakingFlowTest, FourPlayersFillAFourSeatRoomWithNoBots) {
  std::vector<std::unique_ptr<test::GameProgram>> games;
  for (int k = 0; k < 4; ++k) games.push_back(Device("d" + std::to_string(k), 61 + k));
  for (auto& g : games) {
    Search(*g, 4, 0);
    ASSERT_TRUE(g->Until("log OnJoinedRoom", kWait)) << g->Send("log 30").dump();
  }
  for (auto& g : games) {
    ASSERT_TRUE(g->Until("scene GameScene", 10)) << g->Send("log 40").dump();
    EXPECT_EQ(Count(*g, "OnCreatedRoom"), g == games.front() ? 1 : 0);
    EXPECT_EQ(Count(*g, "Close room - add bots"), 0);
    EXPECT_EQ(Count(*g, "Scene loaded: GameScene"), 1);
  }
  // Every device seats the same four people in the same turn order, none of them a bot.
  auto seatIds = [](test::GameProgram& g) {
    std::vector<std::string> ids;
    g.Send("advance 0.5");
    const json gm = g.Send("gm");
    for (const auto& seat : gm["gm"]["playerObjects"]) ids.push_back(seat.value("id", ""));
    return ids;
  };
  const std::vector<std::string> first = seatIds(*games[0]);
  ASSERT_EQ(first.size(), 4u);
  for (const std::string& id : first) EXPECT_EQ(id.find("_BOT"), std::string::npos) << id;
  for (auto& g : games) EXPECT_EQ(seatIds(*g), first);
}

// Two nodes on one PostgreSQL and one Redis: each device signs in on its own node; the
// second device's search finds the first's room on the other node, its game follows the
// service there, and the two play the match to the end.
class NodesMatchmakingFlowTest : public MatchmakingFlowTest {
 protected:
  void SetUp() override {
    std::string error;
    redis_ = test::RedisServer::Start(&error);
    ASSERT_NE(redis_, nullptr) << error;
    test::PostgresServer* postgres = test::SharedPostgres(&error);
    ASSERT_NE(postgres, nullptr) << error;
    const std::string database = postgres->CreateDatabase();
    // One server secret for both nodes, as a deployment hands it out.
    std::string secret(32, '\0');
    std::random_device random;
    for (char& c : secret) c = static_cast<char>(random());
    for (const char* node : {"node-a", "node-b"}) {
      const auto dir = root_.Sub(node);
      std::ofstream(dir / "server.secret", std::ios::binary) << secret;
      std::filesystem::permissions(dir / "server.secret", std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
      nodes_.push_back(std::make_unique<test::ServerProgram>(
          dir, 0, std::vector<std::string>{"--database", database, "--redis", redis_->url()}));
      ASSERT_NE(nodes_.back()->port(), 0) << node << " did not say where it listens";
    }
  }

  // GET of a node's address: the status and the body.
  std::pair<long, std::string> Get(int node, const std::string& path) {
    const std::string url = "http://127.0.0.1:" + std::to_string(nodes_[node]->port()) + path;
    std::string body;
    long status = 0;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
          static_cast<std::string*>(out)->append(data, size * n);
          return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(curl) == CURLE_OK) {
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    }
    curl_easy_cleanup(curl);
    return {status, body};
  }

  // The full record of `match` as `node` serves it; the room's node writes it to the
  // database on its storage threads just after the reveal, so the first reads may find none.
  std::pair<long, std::string> StoredRecord(int node, const std::string& match) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::pair<long, std::string> got;
    for (int tries = 0; tries < 2'000; ++tries) {
      got = Get(node, "/verify/" + match + ".json");
      if (got.first == 200 && json::parse(got.second, nullptr, false).contains("events")) break;
      if (std::chrono::steady_clock::now() > deadline) break;
    }
    return got;
  }

  std::unique_ptr<test::RedisServer> redis_;
  std::vector<std::unique_ptr<test::ServerProgram>> nodes_;
};

TEST_F(NodesMatchmakingFlowTest, DevicesOnTwoNodesMeetThroughTheSearchAndPlayToTheEnd) {
  auto a = Device("a", 71, nodes_[0]->url());
  auto b = Device("b", 72, nodes_[1]->url());
  Search(*a, 2, 0);
  ASSERT_TRUE(a->Until("log OnCreatedRoom", kWait)) << a->Send("log 30").dump();
  Search(*b, 2, 0);
  ASSERT_TRUE(b->Until("log OnJoinedRoom", kWait)) << b->Send("log 30").dump();
  EXPECT_EQ(Count(*b, "OnCreatedRoom"), 0) << "b made a room of its own on its node";
  ASSERT_TRUE(a->Until("scene GameScene", 10)) << a->Send("log 40").dump();
  ASSERT_TRUE(b->Until("scene GameScene", 10)) << b->Send("log 40").dump();
  EXPECT_EQ(Count(*a, "Close room - add bots"), 0);
  ASSERT_TRUE(PlayToTheEnd({a.get(), b.get()}));
  // Both compare once the room's node revealed the dice to each of them.
  for (test::GameProgram* g : {a.get(), b.get()}) {
    EXPECT_TRUE(g->Until("active Canvas/GameFinishWindow/Window/DiceCheck", 30));
  }
  const auto results = Results(*a);
  EXPECT_FALSE(results.empty());
  EXPECT_EQ(results, Results(*b));

  // The match's record is in the database both nodes share: the node that never held the
  // room serves the same record, and its proof page, as the node that did.
  const std::string link = Text(*a, "Canvas/GameFinishWindow/Window/ProofLink");
  const std::string match = link.substr(link.rfind('/') + 1);
  ASSERT_EQ(match.size(), 32u) << link;
  const auto [roomsStatus, roomsRecord] = StoredRecord(0, match);
  const auto [otherStatus, otherRecord] = StoredRecord(1, match);
  EXPECT_EQ(roomsStatus, 200) << roomsRecord;
  EXPECT_EQ(otherStatus, 200) << otherRecord;
  EXPECT_EQ(otherRecord, roomsRecord);
  const json record = json::parse(otherRecord, nullptr, false);
  EXPECT_EQ(record.value("match", ""), match);
  EXPECT_EQ(record.value("places", json::array()).size(), 2u) << otherRecord;
  EXPECT_FALSE(record.value("events", json::array()).empty()) << otherRecord;
  const auto [pageStatus, page] = Get(1, "/verify/" + match);
  EXPECT_EQ(pageStatus, 200);
  EXPECT_NE(page.find(match), std::string::npos);
}

TEST_F(NodesMatchmakingFlowTest, APrivateCodeMadeOnOneNodeIsJoinedFromTheOther) {
  auto creator = Device("creator", 81, nodes_[0]->url());
  auto guest = Device("guest", 82, nodes_[1]->url());
  Choose(*creator, 0, 0);
  ASSERT_TRUE(creator->Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  ASSERT_TRUE(creator->Until("log OnCreatedRoom", kWait));
  const std::string code = Text(*creator, "//RoomIDText");
  JoinByCode(*guest, code);
  ASSERT_TRUE(guest->Until("log OnJoinedRoom", kWait)) << guest->Send("log 30").dump();
  ASSERT_TRUE(creator->Until("active //OppoAvatar0", kWait));
  ASSERT_TRUE(creator->Send("click //startButtonPrivate")["ok"]);
  ASSERT_TRUE(creator->Until("scene GameScene", 3.5));
  ASSERT_TRUE(guest->Until("scene GameScene", kWait));
  ASSERT_TRUE(PlayToTheEnd({creator.get(), guest.get()}));
  for (test::GameProgram* g : {creator.get(), guest.get()}) {
    EXPECT_TRUE(g->Until("active Canvas/GameFinishWindow/Window/DiceCheck", 30));
  }
  EXPECT_EQ(Results(*creator), Results(*guest));
}

}  // namespace
}  // namespace vn
