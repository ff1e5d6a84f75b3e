// Server dice in a real room: the digest is published when the room is made, both devices
// see the same rolls with their counters, the revealed seed verifies every roll (also through
// vornelle-sim --verify), and no player can roll for itself, choose the bot script or change
// the dice keys and contributions after the fact.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>

#include "RealtimeFixture.h"
#include "board/sim/MatchVerifier.h"
#include "protocol/dice/DiceProof.h"
#include "protocol/dice/MatchRecord.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "services/realtime/MatchRecords.h"
#include "tests/support/Programs.h"

namespace vn::test {
namespace {

namespace dice = protocol::dice;

class ServerDiceTest : public RealtimeRoomFixture {
 protected:
  // alice made the room (asking for a bot script of her own choosing), bob joined.
  void SetUp() override {
    RealtimeRoomFixture::SetUp();
    a = connect("alice");
    b = connect("bob");
    rt::CreateRoom options;
    options.name = "dice0001";
    options.maxPlayers = 2;
    options.properties = {{"m", std::string("ClassicTwoPlayer1000")},
                          {"bt", std::string(kChosenScript)}};
    aliceJoined = create(*a, options);
    bobJoined = joinByName(*b, "dice0001", {a.get()});
  }

  void contribute(RtPlayer& p, const std::string& hex) {
    p.send(rt::SetPlayerProperties{{{rt::kContributionKey, hex}}});
    for (RtPlayer* q : {a.get(), b.get()}) q->expect<rt::PlayerPropertiesChanged>();
  }

  // A refused request reaches only its sender: the other player's next report is the marker.
  void expectRefusedAlone(RtPlayer& sender, RtPlayer& other, std::string_view code) {
    EXPECT_EQ(sender.errorCode(), code);
    sender.send(rt::RaiseEvent{200, std::int32_t{1}, rt::Receivers::Others, true});
    EXPECT_EQ(other.expect<rt::EventReport>().code, 200);
  }

  static constexpr const char* kChosenScript = "6,6,6;0.5,0.5,0.5";
  std::unique_ptr<RtPlayer> a, b;
  rt::JoinedRoom aliceJoined, bobJoined;
};

std::string text(const rt::Properties& props, const char* key) {
  auto it = props.find(key);
  return it == props.end() ? "" : std::get<std::string>(it->second);
}

TEST_F(ServerDiceTest, BothDevicesSeeTheSameRollsAndTheRevealVerifiesEveryOne) {
  const std::string digest = text(aliceJoined.room.properties, rt::kDiceDigestKey);
  ASSERT_EQ(digest.size(), 64u);
  EXPECT_EQ(text(bobJoined.room.properties, rt::kDiceDigestKey), digest);
  const std::string botScript = text(aliceJoined.room.properties, rt::kBotScriptKey);
  EXPECT_NE(botScript, kChosenScript);
  EXPECT_EQ(text(bobJoined.room.properties, rt::kBotScriptKey), botScript);

  const std::string ca = dice::drawContribution(), cb = dice::drawContribution();
  contribute(*b, cb);  // bob first: the order is the actors', not the arrival's
  contribute(*a, ca);

  constexpr int kRolls = 40;
  std::vector<dice::RecordedRoll> seen[2];
  for (int n = 1; n <= kRolls; ++n) {
    RtPlayer& roller = n % 2 ? *a : *b;
    RtPlayer& watcher = n % 2 ? *b : *a;
    const int seat = n % 2 ? 0 : 1;
    roller.send(rt::RequestRoll{seat});
    for (int device = 0; device < 2; ++device) {
      RtPlayer& p = device == 0 ? *a : *b;
      const auto rolled = p.expect<rt::DiceRolled>();
      EXPECT_EQ(rolled.counter, n);
      EXPECT_EQ(rolled.seat, seat);
      EXPECT_EQ(rolled.actor, seat + 1);
      seen[device].push_back({rolled.counter, rolled.seat, rolled.value});
    }
    // The board event the other devices have always read, stamped with the roller.
    const auto event = watcher.expect<rt::EventReport>();
    EXPECT_EQ(event.code, 50);
    EXPECT_EQ(event.sender, seat + 1);
    EXPECT_EQ(std::get<std::string>(event.content),
              std::to_string(seen[0].back().value) + ";" + std::to_string(seat));
  }
  EXPECT_EQ(seen[0], seen[1]);

  b->send(rt::RevealDice{});
  const auto revealed = a->expect<rt::DiceRevealed>();
  const auto revealedToBob = b->expect<rt::DiceRevealed>();
  EXPECT_EQ(revealedToBob.seed, revealed.seed);
  EXPECT_EQ(revealed.digest, digest);
  EXPECT_EQ(revealed.rolls, kRolls);
  EXPECT_EQ(revealed.contributions, (std::vector<std::string>{ca, cb}));

  dice::MatchRecord record;
  record.room = "dice0001";
  record.digest = digest;  // as published when the room was made, not as revealed
  record.seed = revealed.seed;
  record.contributions = revealed.contributions;
  record.playerTime = 20;
  record.botScript = botScript;
  record.rolls = seen[1];
  const auto verification = sim::verifyMatch(record);
  EXPECT_TRUE(verification.ok()) << verification.summary();
  EXPECT_EQ(verification.summary(), "all 40 rolls verified");

  // Anyone can check the record with the simulator; a tampered seed fails it.
  TempDir dir("vn-dice-record");
  struct Case {
    const char* what;
    std::string seed;
    int exitCode;
    std::string line;
  };
  std::string otherSeed = revealed.seed;
  otherSeed[0] = otherSeed[0] == 'a' ? 'b' : 'a';
  const Case cases[] = {
      {"the genuine record", revealed.seed, 0, "all 40 rolls verified"},
      {"a tampered seed", otherSeed, 1, "the seed does not match the published digest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record.seed = c.seed;
    const auto path = dir.path() / "record.json";
    std::ofstream(path) << dice::encodeMatchRecord(record);
    Process sim(SimBinary(), {"--verify", path.string()});
    EXPECT_EQ(sim.ReadLine().value_or(""), c.line);
    EXPECT_EQ(sim.Wait(), c.exitCode);
  }

  // The seed is out: no more rolls in this room.
  a->send(rt::RequestRoll{0});
  expectRefusedAlone(*a, *b, rt::errors::kDiceClosed);
}

TEST_F(ServerDiceTest, NoPlayerRollsForItselfOrTouchesTheDiceKeys) {
  const std::string digest = text(aliceJoined.room.properties, rt::kDiceDigestKey);
  // A modified client that tells the others its own roll is refused; nobody sees it, before
  // the room's first server roll as after it.
  a->send(rt::RaiseEvent{50, std::string("6;0"), rt::Receivers::Others, true});
  expectRefusedAlone(*a, *b, rt::errors::kServerDice);

  const std::string good = dice::drawContribution();
  struct Case {
    const char* what;
    rt::Request request;
    std::string_view code;
  };
  const Case cases[] = {
      {"a new digest", rt::SetRoomProperties{{{"dd", std::string(64, '0')}}}, rt::errors::kReadOnly},
      {"no digest", rt::SetRoomProperties{{{"dd", nullptr}}}, rt::errors::kReadOnly},
      {"a chosen bot script", rt::SetRoomProperties{{{"m", std::string("x")}, {"bt", std::string(kChosenScript)}}},
       rt::errors::kReadOnly},
      {"a short contribution", rt::SetPlayerProperties{{{"dc", std::string("abcd")}}},
       rt::errors::kBadRequest},
      {"an upper-case contribution", rt::SetPlayerProperties{{{"dc", std::string(64, 'A')}}},
       rt::errors::kBadRequest},
      {"a number for a contribution", rt::SetPlayerProperties{{{"dc", std::int64_t{7}}}},
       rt::errors::kBadRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a->send(c.request);
    expectRefusedAlone(*a, *b, c.code);
  }

  contribute(*a, good);
  // A contribution is given once, and none after the first roll.
  a->send(rt::SetPlayerProperties{{{"dc", dice::drawContribution()}}});
  expectRefusedAlone(*a, *b, rt::errors::kBadRequest);
  a->send(rt::SetPlayerProperties{{{"dc", nullptr}}});
  expectRefusedAlone(*a, *b, rt::errors::kBadRequest);
  b->send(rt::RequestRoll{1});
  for (RtPlayer* p : {a.get(), b.get()}) EXPECT_EQ(p->expect<rt::DiceRolled>().counter, 1);
  EXPECT_EQ(a->expect<rt::EventReport>().code, 50);
  b->send(rt::SetPlayerProperties{{{"dc", dice::drawContribution()}}});
  expectRefusedAlone(*b, *a, rt::errors::kBadRequest);
  a->send(rt::RaiseEvent{50, std::string("6;0"), rt::Receivers::Others, true});
  expectRefusedAlone(*a, *b, rt::errors::kServerDice);
  b->socket.send(R"({"type":"raiseEvent","code":50,"content":"6;1","receivers":"all"})");
  expectRefusedAlone(*b, *a, rt::errors::kServerDice);

  // A newcomer sees the digest published at the start, unchanged.
  auto c = connect("carol");
  c->send(rt::JoinRoom{"dice0001"});
  const auto full = c->expect<rt::OperationFailed>();
  EXPECT_EQ(full.error.code, rt::errors::kRoomFull);
  b->send(rt::RevealDice{});
  for (RtPlayer* p : {a.get(), b.get()}) {
    const auto revealed = p->expect<rt::DiceRevealed>();
    EXPECT_EQ(revealed.digest, digest);
    EXPECT_EQ(revealed.contributions, std::vector<std::string>{good});
  }
}

// The page as a headless browser leaves it once its scripts ran (loopback only).
std::string browserPage(const std::string& url, const std::filesystem::path& profile) {
  Process chromium("/usr/bin/chromium",
                   {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-extensions", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--no-default-browser-check",
                    "--user-data-dir=" + profile.string(), "--virtual-time-budget=20000",
                    "--dump-dom", url});
  std::string dom;
  for (int lines = 0; lines < 10'000; ++lines) {
    auto line = chromium.ReadLine(std::chrono::seconds(60));
    if (!line) break;
    dom += *line + "\n";
  }
  chromium.Wait(std::chrono::seconds(30));
  return dom;
}

// What the page says: the text of its result line.
std::string resultLine(const std::string& dom) {
  const auto at = dom.find("id=\"result\"");
  if (at == std::string::npos) return "";
  const auto start = dom.find('>', at) + 1;
  return dom.substr(start, dom.find('<', start) - start);
}

TEST_F(ServerDiceTest, TheVerifyPageRecomputesEveryRollInABrowser) {
  contribute(*a, dice::drawContribution());
  contribute(*b, dice::drawContribution());
  constexpr int kRolls = 30;
  dice::MatchRecord record;
  for (int n = 1; n <= kRolls; ++n) {
    a->send(rt::RequestRoll{n % 2});
    const auto rolled = a->expect<rt::DiceRolled>();
    record.rolls.push_back({rolled.counter, rolled.seat, rolled.value});
    b->expect<rt::DiceRolled>();
    b->expect<rt::EventReport>();
  }
  a->send(rt::RevealDice{});
  const auto revealed = a->expect<rt::DiceRevealed>();
  ASSERT_EQ(revealed.match.size(), 32u);
  EXPECT_EQ(revealed.match, revealed.digest.substr(0, 32));

  const std::string base = "http://127.0.0.1:" + std::to_string(port()) + "/verify/";
  TempDir profile("vn-verify-browser");
  EXPECT_EQ(resultLine(browserPage(base + revealed.match, profile.path())),
            "all 30 rolls verified");

  // A record given after "#" is checked instead: the page names the roll that fails.
  record.match = revealed.match;
  record.digest = revealed.digest;
  record.seed = revealed.seed;
  record.contributions = revealed.contributions;
  record.rolls[6].value = record.rolls[6].value % 6 + 1;
  std::string escaped;
  for (unsigned char c : dice::encodeMatchRecord(record)) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    escaped += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(buf);
  }
  EXPECT_EQ(resultLine(browserPage(base + "#" + escaped, profile.path())),
            "roll 7 (seat 1, value " + std::to_string(record.rolls[6].value) +
                ") does not match the seed");
  EXPECT_EQ(resultLine(browserPage(base + std::string(32, '0'), profile.path())),
            "no record of this match is kept");
}

}  // namespace
}  // namespace vn::test

namespace vn::test {
namespace {

TEST(MatchRecordsTest, KeepsRecentMatchesOnceAndForgetsTheOldestFirst) {
  namespace realtime = server::realtime;
  realtime::MatchRecords records;
  auto recordNumbered = [](std::size_t n, std::string room) {
    dice::MatchRecord r;
    char id[33];
    std::snprintf(id, sizeof id, "%032zx", n);
    r.match = id;
    r.room = std::move(room);
    r.digest = r.seed = std::string(64, '0');
    return r;
  };
  records.add(recordNumbered(0, "first"));
  // A second record under a revealed match's id changes nothing.
  records.add(recordNumbered(0, "forged"));
  EXPECT_NE(records.find(recordNumbered(0, "").match).value_or("").find("\"first\""),
            std::string::npos);
  for (std::size_t n = 1; n <= realtime::kMatchRecordsKept; ++n) records.add(recordNumbered(n, "r"));
  EXPECT_FALSE(records.find(recordNumbered(0, "").match));
  EXPECT_TRUE(records.find(recordNumbered(1, "").match));
  EXPECT_TRUE(records.find(recordNumbered(realtime::kMatchRecordsKept, "").match));
  EXPECT_FALSE(records.find("not a match id"));
}

}  // namespace
}  // namespace vn::test
