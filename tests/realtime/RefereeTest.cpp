// The room's referee over the real server: raw players play a whole match by the rules while
// the referee follows it from the server's dice and their moves (bots included), refuses rolls
// out of turn, a second roll in a turn and moves the drawn value does not allow, and reveals
// the seed by itself when the match is over.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "RealtimeFixture.h"
#include "board/rules/BoardEvents.h"
#include "board/rules/BotMatch.h"
#include "board/rules/MissedTurns.h"
#include "board/sim/MatchVerifier.h"
#include "platform/net/HttpClient.h"
#include "protocol/BackendMessages.h"
#include "protocol/dice/MatchRecord.h"
#include "protocol/realtime/MatchEventCodes.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "protocol/realtime/SeatOrder.h"
#include "services/common/Config.h"
#include "tests/support/Process.h"
#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"
#include "wallet/WalletClient.h"

namespace vn::test {
namespace {

namespace dice = protocol::dice;

constexpr int kStartGame = static_cast<int>(EnumPhoton::StartGame);
constexpr int kStartWithBots = static_cast<int>(EnumPhoton::StartWithBots);
constexpr int kNextPlayerTurn = static_cast<int>(EnumPhoton::NextPlayerTurn);
constexpr int kPawnMove = static_cast<int>(rules::EnumGame::PawnMove);

std::string text(const rt::Properties& props, const char* key) {
  auto it = props.find(key);
  return it == props.end() ? "" : std::get<std::string>(it->second);
}

class RefereeTest : public RealtimeRoomFixture {
 protected:
  // The next report of `p`, an event; every event relayed is noted under its number.
  rt::EventReport seen(RtPlayer& p) {
    const auto event = p.expect<rt::EventReport>();
    relayed[event.seq] = event;
    return event;
  }

  // Everyone in the room but `sender` receives the event `code` next.
  void othersSee(RtPlayer* sender, int code) {
    for (RtPlayer* p : players) {
      if (p != sender) {
        EXPECT_EQ(seen(*p).code, code);
      }
    }
  }

  // A refused request reaches only its sender: the others' next report is the marker.
  void expectRefusedAlone(RtPlayer& sender, std::string_view code) {
    EXPECT_EQ(sender.errorCode(), code);
    sender.send(rt::RaiseEvent{200, std::int32_t{1}, rt::Receivers::All, true});
    for (RtPlayer* p : players) EXPECT_EQ(seen(*p).code, 200);
  }

  RtPlayer* playerOfSeat(int seat) {
    auto it = bySeat.find(seat);
    return it == bySeat.end() ? nullptr : it->second;
  }

  // Plays the match to its end as the tables would, on a replica of the rules core: the seat
  // in turn asks for its roll and moves its first movable pawn; bot seats play from the room's
  // script here as on every device. Refused requests from modified clients are tried on the
  // way. Returns the rolls every player saw.
  std::vector<dice::RecordedRoll> playToTheEnd(rules::Match& m, const rules::BotScript& script) {
    std::vector<dice::RecordedRoll> rolls;
    int botCounter = 0;
    bool probedSpam = false, probedMove = false, probedTurn = false;
    for (int guard = 0; guard < 5'000 && !m.isOver(); ++guard) {
      const int seat = m.seatInTurn();
      RtPlayer* p = playerOfSeat(seat);
      if (!p) {  // a bot seat
        const rules::BotRoll roll = rules::playBotRoll(m, script, botCounter);
        if (roll.step == rules::TurnStep::PassTurn) m.passTurn();
        continue;
      }
      if (seat == idleSeat) {
        // Its timer runs out: it hands the turn back unplayed, and the sixth time every table
        // removes the seat without a word to the room.
        if (idleMisses == rules::kMaxChances) {
          m.removeSeat(seat);
          continue;
        }
        ++idleMisses;
        p->send(rt::RaiseEvent{kNextPlayerTurn, std::int32_t{seat}, rt::Receivers::Others, true});
        othersSee(p, kNextPlayerTurn);
        m.passTurn();
        continue;
      }
      if (!probedTurn && players.size() > 1) {
        probedTurn = true;
        RtPlayer* other = players[0] == p ? players[1] : players[0];
        struct Case {
          const char* what;
          int seat;
        } cases[] = {{"its own seat out of turn", 1 - seat}, {"the seat in turn", seat}};
        for (const Case& c : cases) {
          SCOPED_TRACE(c.what);
          other->send(rt::RequestRoll{c.seat});
          expectRefusedAlone(*other, rt::errors::kNotYourTurn);
        }
      }
      p->send(rt::RequestRoll{seat});
      int value = 0;
      for (RtPlayer* q : players) {
        const auto rolled = q->expect<rt::DiceRolled>();
        EXPECT_EQ(rolled.seat, seat);
        value = rolled.value;
        if (q == p) rolls.push_back({rolled.counter, rolled.seat, rolled.value});
      }
      othersSee(p, 50);
      if (!probedSpam) {
        probedSpam = true;
        p->send(rt::RequestRoll{seat});
        expectRefusedAlone(*p, rt::errors::kRollPending);
      }
      const rules::DiceReaction reaction = m.onDice(value);
      rules::TurnStep step = rules::TurnStep::PassTurn;
      if (reaction.choice == rules::DiceChoice::Automatic ||
          reaction.choice == rules::DiceChoice::Choose) {
        const rules::PawnId pawn = reaction.choice == rules::DiceChoice::Automatic
                                       ? reaction.pawn
                                       : reaction.movable[0];
        if (!probedMove) {
          probedMove = true;
          const int other = value == 6 ? 5 : value + 1;
          struct Case {
            const char* what;
            rules::PawnMoveEvent move;
            std::string_view code;
          } cases[] = {
              {"another value than drawn", {pawn.pawn, seat, other}, rt::errors::kIllegalMove},
              {"another seat's pawn",
               {pawn.pawn, (seat + 1) % m.seatCount(), value},
               rt::errors::kNotYourTurn},
          };
          for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            p->send(rt::RaiseEvent{kPawnMove, rules::encodePawnMove(c.move), rt::Receivers::Others,
                                   true});
            expectRefusedAlone(*p, c.code);
          }
        }
        p->send(rt::RaiseEvent{kPawnMove, rules::encodePawnMove({pawn.pawn, seat, value}),
                               rt::Receivers::Others, true});
        othersSee(p, kPawnMove);
        step = m.move(pawn, value).step;
      } else {
        // With no move, a move is refused and reaches nobody.
        p->send(rt::RaiseEvent{kPawnMove, rules::encodePawnMove({0, seat, value}),
                               rt::Receivers::Others, true});
        expectRefusedAlone(*p, rt::errors::kIllegalMove);
      }
      if (step == rules::TurnStep::RollAgain || step == rules::TurnStep::MatchOver) continue;
      p->send(rt::RaiseEvent{kNextPlayerTurn, std::int32_t{seat}, rt::Receivers::Others, true});
      othersSee(p, kNextPlayerTurn);
      m.passTurn();
    }
    EXPECT_TRUE(m.isOver());
    return rolls;
  }

  // The reveal comes to every player by itself at the end and verifies every roll.
  rt::DiceRevealed expectRevealVerifies(const rt::JoinedRoom& joined,
                                        const std::vector<dice::RecordedRoll>& rolls) {
    rt::DiceRevealed revealed;
    for (RtPlayer* p : players) revealed = p->expect<rt::DiceRevealed>();
    EXPECT_EQ(revealed.rolls, static_cast<std::int64_t>(rolls.size()));
    dice::MatchRecord record;
    record.room = joined.room.name;
    record.digest = text(joined.room.properties, rt::kDiceDigestKey);
    record.seed = revealed.seed;
    record.contributions = revealed.contributions;
    record.playerTime = 20;
    record.botScript = text(joined.room.properties, rt::kBotScriptKey);
    record.rolls = rolls;
    const auto verification = sim::verifyMatch(record);
    EXPECT_TRUE(verification.ok()) << verification.summary();
    return revealed;
  }

  std::vector<RtPlayer*> players;
  std::map<int, RtPlayer*> bySeat;
  int idleSeat = -1;  // a seat whose player never plays
  int idleMisses = 0;
  std::map<std::int64_t, rt::EventReport> relayed;
};

TEST_F(RefereeTest, TwoPlayersPlayToTheEndWhileTheRefereeRefusesWhatTheRulesDoNotAllow) {
  auto a = connect("alice");
  auto b = connect("bob");
  rt::CreateRoom options;
  options.name = "ref00001";
  options.maxPlayers = 2;
  options.properties = {{"m", std::string("ClassicTwoPlayer0")}, {"fp", std::int64_t{1}}};
  const auto joined = create(*a, options);
  joinByName(*b, "ref00001", {a.get()});
  players = {a.get(), b.get()};
  bySeat = {{0, a.get()}, {1, b.get()}};  // the ids sorted; "fp" gives bob the first roll

  // Before the match starts the room is not refereed; from its start, the seed waits for
  // the end and a turn is bob's.
  a->send(rt::RaiseEvent{kStartGame, std::monostate{}, rt::Receivers::Others, true});
  othersSee(a.get(), kStartGame);
  a->send(rt::RevealDice{});
  expectRefusedAlone(*a, rt::errors::kMatchNotOver);

  rules::Match m(rules::GameMode::Classic, 2, 1);
  const auto rolls = playToTheEnd(m, {});
  expectRevealVerifies(joined, rolls);
  a->send(rt::RequestRoll{0});
  expectRefusedAlone(*a, rt::errors::kDiceClosed);
}

TEST_F(RefereeTest, ASeatThatMissedFiveTurnsIsRemovedWhenItIdlesOnceMore) {
  auto a = connect("alice");
  auto b = connect("bob");
  rt::CreateRoom options;
  options.name = "ref00004";
  options.maxPlayers = 2;
  options.properties = {{"m", std::string("ClassicTwoPlayer0")}, {"fp", std::int64_t{0}}};
  const auto joined = create(*a, options);
  joinByName(*b, "ref00004", {a.get()});
  players = {a.get(), b.get()};
  bySeat = {{0, a.get()}, {1, b.get()}};
  idleSeat = 0;
  a->send(rt::RaiseEvent{kStartGame, std::monostate{}, rt::Receivers::Others, true});
  othersSee(a.get(), kStartGame);

  rules::Match m(rules::GameMode::Classic, 2, 0);
  const auto rolls = playToTheEnd(m, {});
  ASSERT_EQ(idleMisses, rules::kMaxChances);
  // Bob acts on alice's sixth turn: the referee removes her as the tables did, the match is
  // over with bob first, and no roll is drawn any more.
  b->send(rt::RequestRoll{1});
  expectRevealVerifies(joined, rolls);
  EXPECT_EQ(b->errorCode(), rt::errors::kDiceClosed);
}

TEST_F(RefereeTest, TheRefereePlaysTheBotsFromTheServersScriptAsEveryDeviceDoes) {
  auto a = connect("alice");
  rt::CreateRoom options;
  options.name = "ref00002";
  options.maxPlayers = 4;
  options.properties = {{"m", std::string("QuickFourPlayer0")},
                        {"bt", std::string("6,6,6;0.5,0.5,0.5")},
                        {"fp", std::int64_t{2}}};
  const auto joined = create(*a, options);
  players = {a.get()};
  const auto script = rules::extractBotMoves(text(joined.room.properties, rt::kBotScriptKey));
  ASSERT_TRUE(script) << script.error;

  a->send(rt::RaiseEvent{kStartWithBots, std::monostate{}, rt::Receivers::Others, true});
  a->send(rt::RaiseEvent{kStartGame, std::monostate{}, rt::Receivers::Others, true});
  // "_BOT0" to "_BOT2" sort before "alice": she sits in the last seat, the bots roll first.
  bySeat = {{3, a.get()}};
  rules::Match m(rules::GameMode::Quick, 4, 2);
  const auto rolls = playToTheEnd(m, *script.value);
  EXPECT_FALSE(rolls.empty());
  expectRevealVerifies(joined, rolls);
}

// The game's own wallet client and backend logins against the same server.
class RefereeMoneyTest : public RefereeTest {
 protected:
  void SetUp() override {
    RefereeTest::SetUp();
    base = "http://127.0.0.1:" + std::to_string(port());
    wallet = std::make_unique<vn::wallet::WalletClient>(
        http, vn::wallet::WalletEndpoints{base + "/wallet", base + "/wallet/betting"});
    wallet->SetSessionTicketSource([this] { return tickets[asPlayer]; });
  }
  bool pollUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) http.Poll();
    return done();
  }
  std::string login(const std::string& device) {
    namespace wire = protocol::backend;
    std::optional<net::HttpResult> result;
    http.PostJson(base + std::string(wire::kLoginWithCustomId),
                  nlohmann::json(wire::LoginWithCustomIdRequest{"vornelle", device, true}).dump(),
                  [&](net::HttpResult r) { result = std::move(r); });
    EXPECT_TRUE(pollUntil([&] { return result.has_value(); }));
    const auto login = nlohmann::json::parse(result->body).get<wire::LoginResult>();
    tickets[login.playFabId] = login.sessionTicket;
    return login.playFabId;
  }
  template <class Reply, class Send>
  Reply await(const std::string& player, Send send) {
    asPlayer = player;
    std::optional<Reply> reply;
    EXPECT_TRUE(send([&](const Reply& r) { reply = r; }));
    EXPECT_TRUE(pollUntil([&] { return reply.has_value(); }));
    return reply.value_or(Reply{});
  }
  std::string balanceOf(const std::string& player) {
    return await<vn::wallet::BalanceReply>(player,
                                           [&](auto done) {
                                             return wallet->GetWalletBalance(
                                                 player, vn::wallet::ExchangeOwner::Forever(),
                                                 done);
                                           })
        .balance;
  }
  // DeductWallet, as the game sends it when its table opens.
  int stateStake(const std::string& player, const std::string& stake) {
    return static_cast<int>(await<vn::wallet::WalletReply>(player, [&](auto done) {
                              return wallet->DeductBalance(
                                  player, stake, vn::wallet::ExchangeOwner::Forever(), done);
                            }).status);
  }
  // The ledger rows labelled `what`: player, then new minus old value.
  std::vector<std::pair<std::string, std::int64_t>> ledger(const std::string& what) {
    SQLite::Database db((dir_ / server::kDatabaseFileName).string());
    SQLite::Statement q(db,
                        "SELECT player_id, new_value - old_value FROM wallet_ledger WHERE what = ? "
                        "ORDER BY id");
    q.bind(1, what);
    std::vector<std::pair<std::string, std::int64_t>> rows;
    while (q.executeStep()) rows.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getInt64());
    return rows;
  }
  // The match form of UpdateBalance, as the game sends it after a first place.
  int claimPrize(const std::string& player, const std::string& total) {
    return static_cast<int>(await<vn::wallet::WalletReply>(player, [&](auto done) {
                              return wallet->UpdateBalance(
                                  player, total, vn::wallet::ExchangeOwner::Forever(), done);
                            }).status);
  }

  net::HttpClient http;
  std::string base;
  std::unique_ptr<vn::wallet::WalletClient> wallet;
  std::map<std::string, std::string> tickets;
  std::string asPlayer;
};

TEST_F(RefereeMoneyTest, TheWalletPaysTheRefereesPlacesOnceAndNoPlayerSetsHisOwnBalance) {
  const std::string ids[] = {login("device-a"), login("device-b")};
  for (const std::string& id : ids) {
    const auto opened = await<vn::wallet::WalletReply>(id, [&](auto done) {
      return wallet->SaveUserToDatabase(id, "P", "false", "", vn::wallet::ExchangeOwner::Forever(),
                                        done);
    });
    ASSERT_EQ(opened.status, 0) << opened.message;
  }
  auto a = connect(ids[0]);
  auto b = connect(ids[1]);
  rt::CreateRoom options;
  options.name = "ref00003";
  options.maxPlayers = 2;
  options.properties = {{"m", std::string("ClassicTwoPlayer100")}, {"fp", std::int64_t{0}}};
  const auto joined = create(*a, options);
  joinByName(*b, "ref00003", {a.get()});
  players = {a.get(), b.get()};
  const std::vector<int> order = SeatOrder({ids[0], ids[1]});
  std::map<int, std::string> idOfSeat;
  for (int seat = 0; seat < 2; ++seat) {
    idOfSeat[seat] = ids[order[seat]];
    bySeat[seat] = order[seat] == 0 ? a.get() : b.get();
  }

  // The creator cannot raise the stake or change its currency once the others joined.
  for (const rt::Properties& change :
       {rt::Properties{{"m", std::string("ClassicTwoPlayer5000")}},
        rt::Properties{{"pw", std::string("Cash")}}, rt::Properties{{"m", nullptr}}}) {
    a->send(rt::SetRoomProperties{change});
    expectRefusedAlone(*a, rt::errors::kReadOnly);
  }
  // Before any match a player who states his own new balance or stake is refused.
  EXPECT_EQ(claimPrize(ids[0], "999999999"), 4);
  EXPECT_EQ(stateStake(ids[0], "100"), 4);
  a->send(rt::RaiseEvent{kStartGame, std::monostate{}, rt::Receivers::Others, true});
  othersSee(a.get(), kStartGame);
  // The match's start takes both stakes at once, before the tables tell their own.
  EXPECT_TRUE(pollUntil([&] { return balanceOf(ids[1]) == "14900"; })) << balanceOf(ids[1]);
  EXPECT_EQ(balanceOf(ids[0]), "14900");
  struct Stated {
    std::string player;
    std::string stake;
    int status;
  };
  const Stated stated[] = {{ids[0], "100", 0}, {ids[0], "100", 4}, {ids[1], "99", 4},
                           {ids[1], "100", 0}};
  for (const Stated& s : stated) EXPECT_EQ(stateStake(s.player, s.stake), s.status) << s.stake;
  EXPECT_EQ(balanceOf(ids[0]) + " " + balanceOf(ids[1]), "14900 14900");

  rules::Match m(rules::GameMode::Classic, 2, 0);
  const auto revealed = expectRevealVerifies(joined, playToTheEnd(m, {}));
  const std::string winner = idOfSeat[m.places()[0]];
  const std::string loser = idOfSeat[m.places()[1]];

  // The pot of 2 × 100 pays first place 80 %, into the winner's wallet, with one ledger row.
  EXPECT_TRUE(pollUntil([&] { return balanceOf(winner) == "15060"; })) << balanceOf(winner);
  EXPECT_EQ(balanceOf(loser), "14900");
  // Asking for the reveal again settles nothing again.
  a->send(rt::RevealDice{});
  EXPECT_EQ(a->expect<rt::DiceRevealed>().match, revealed.match);
  // The winner's own request is acknowledged once and moves nothing; no other is believed.
  struct Claim {
    std::string player;
    int status;
  };
  const Claim claims[] = {{winner, 0}, {winner, 4}, {loser, 4}};
  for (const Claim& c : claims) EXPECT_EQ(claimPrize(c.player, "999999999"), c.status);
  EXPECT_EQ(balanceOf(winner), "15060");
  EXPECT_EQ(balanceOf(loser), "14900");
  const std::string label = " room ref00003 match " + revealed.match;
  EXPECT_EQ(ledger("MatchPrize" + label), (std::vector<std::pair<std::string, std::int64_t>>{
                                              {winner, 160}}))
      << "the match paid once";
  const auto stakes = ledger("MatchStake" + label);
  ASSERT_EQ(stakes.size(), 2u) << "each stake taken once";
  for (const auto& [player, change] : stakes) EXPECT_EQ(change, -100) << player;
}

// A player who cannot pay his stake leaves the room as the match starts, and nobody is
// charged: no pot is played for that a player did not pay into.
TEST_F(RefereeMoneyTest, APlayerWhoCannotPayLeavesTheRoomAndNobodyIsCharged) {
  const std::string rich = login("device-rich");
  const std::string broke = login("device-broke");  // no wallet and no coins in his profile
  const auto opened = await<vn::wallet::WalletReply>(rich, [&](auto done) {
    return wallet->SaveUserToDatabase(rich, "R", "true", "", vn::wallet::ExchangeOwner::Forever(),
                                      done);
  });
  ASSERT_EQ(opened.status, 0) << opened.message;
  auto a = connect(rich);
  auto b = connect(broke);
  rt::CreateRoom options;
  options.name = "ref00004";
  options.maxPlayers = 2;
  options.properties = {{"m", std::string("ClassicTwoPlayer100")}, {"fp", std::int64_t{0}}};
  create(*a, options);
  const auto joined = joinByName(*b, "ref00004", {a.get()});
  players = {a.get(), b.get()};
  a->send(rt::RaiseEvent{kStartGame, std::monostate{}, rt::Receivers::Others, true});
  othersSee(a.get(), kStartGame);
  EXPECT_EQ(b->errorCode(), rt::errors::kStakeUnpaid);
  b->expect<rt::LeftRoom>();
  EXPECT_EQ(a->expect<rt::PlayerLeft>().actor, joined.actor);
  EXPECT_EQ(balanceOf(rich), "15000");
  // The match id is the head of the seed's digest, known from the start.
  const std::string match = text(joined.room.properties, rt::kDiceDigestKey).substr(0, 32);
  EXPECT_TRUE(ledger("MatchStake room ref00004 match " + match).empty());
}

// Finished matches in the database: the record the room stored once, and each player's list.
class StoredMatchTest : public RefereeMoneyTest {
 protected:
  // A GET with a session ticket (none when empty): its status and its text.
  std::pair<long, std::string> get(const std::string& path, const std::string& ticket) {
    net::RequestOptions options;
    if (!ticket.empty()) options.headers = {{"X-Session-Ticket", ticket}};
    std::optional<net::HttpResult> result;
    http.Get(
        base + path, [&](net::HttpResult r) { result = std::move(r); }, options);
    EXPECT_TRUE(pollUntil([&] { return result.has_value(); }));
    if (!result) return {0, ""};
    return {result->status, result->body};
  }
  nlohmann::json myMatches(const std::string& player) {
    const auto [status, body] = get("/matches/mine", tickets[player]);
    EXPECT_EQ(status, 200) << body;
    return nlohmann::json::parse(body, nullptr, false).value("matches", nlohmann::json::array());
  }
  void setPublicName(const std::string& player, const std::string& name) {
    namespace wire = protocol::backend;
    net::RequestOptions options;
    options.headers = {{"X-Session-Ticket", tickets[player]}};
    std::optional<net::HttpResult> result;
    http.PostJson(
        base + std::string(wire::kUpdateUserData),
        nlohmann::json(wire::UpdateUserDataRequest{{{"PlayerName", name}}, {}, "Public"}).dump(),
        [&](net::HttpResult r) { result = std::move(r); }, options);
    ASSERT_TRUE(pollUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->status, 200) << result->body;
  }
  std::int64_t count(const char* sql) {
    SQLite::Database db((dir_ / server::kDatabaseFileName).string());
    return db.execAndGet(sql).getInt64();
  }
};

TEST_F(StoredMatchTest, AFinishedMatchIsStoredOnceAsRelayedAndListedForEachOfItsPlayers) {
  const std::string ids[] = {login("device-a"), login("device-b")};
  setPublicName(ids[0], "Mira Castell");
  auto a = connect(ids[0]);
  auto b = connect(ids[1]);
  rt::CreateRoom options;
  options.name = "rec00001";
  options.maxPlayers = 2;
  options.properties = {{"m", std::string("QuickTwoPlayer0")}, {"fp", std::int64_t{1}}};
  const auto joined = create(*a, options);
  joinByName(*b, "rec00001", {a.get()});
  players = {a.get(), b.get()};
  const std::vector<int> order = SeatOrder({ids[0], ids[1]});
  std::vector<std::string> idOfSeat;
  for (int seat = 0; seat < 2; ++seat) {
    idOfSeat.push_back(ids[order[seat]]);
    bySeat[seat] = order[seat] == 0 ? a.get() : b.get();
  }
  a->send(rt::RaiseEvent{kStartGame, std::monostate{}, rt::Receivers::Others, true});
  othersSee(a.get(), kStartGame);
  // A quick match: short enough that two players answering at once stay under the
  // connection's message rate.
  rules::Match m(rules::GameMode::Quick, 2, 1);
  const auto rolls = playToTheEnd(m, {});
  const auto revealed = expectRevealVerifies(joined, rolls);
  std::vector<std::string> places;
  for (std::int8_t seat : m.places()) places.push_back(idOfSeat[seat]);

  // Each player's list shows the match once the storage threads wrote it.
  nlohmann::json listed;
  EXPECT_TRUE(pollUntil([&] { return !(listed = myMatches(ids[1])).empty(); }));
  for (int seat = 0; seat < 2; ++seat) {
    SCOPED_TRACE(seat);
    const nlohmann::json mine = myMatches(idOfSeat[seat]);
    ASSERT_EQ(mine.size(), 1u) << mine;
    EXPECT_EQ(mine[0]["match"], revealed.match);
    EXPECT_EQ(mine[0]["room"], "rec00001");
    EXPECT_EQ(mine[0]["mode"], "Quick");
    EXPECT_EQ(mine[0]["stake"], 0);
    EXPECT_EQ(mine[0]["currency"], "coins");
    EXPECT_EQ(mine[0]["place"], m.placeOf(seat));
    for (int s = 0; s < 2; ++s) {
      const std::string name = idOfSeat[s] == ids[0] ? "Mira Castell" : "";
      EXPECT_EQ(mine[0]["seats"][s],
                nlohmann::json({{"seat", s}, {"id", idOfSeat[s]}, {"name", name}, {"bot", false}}));
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM match_records"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM match_players"), 2);

  // The record holds the proof, the set-up, every event the players were sent from the start,
  // in order, and the referee's places.
  const auto [status, text] = get("/verify/" + revealed.match + ".json", "");
  ASSERT_EQ(status, 200);
  auto parsed = dice::parseMatchRecord(text);
  ASSERT_TRUE(std::holds_alternative<dice::MatchRecord>(parsed)) << std::get<std::string>(parsed);
  const auto& record = std::get<dice::MatchRecord>(parsed);
  EXPECT_TRUE(sim::verifyMatch(record).ok());
  EXPECT_EQ(record.rolls, rolls);
  EXPECT_EQ(record.mode, "Quick");
  EXPECT_EQ(record.firstSeat, 1);
  EXPECT_LE(record.startedAt, record.endedAt);
  EXPECT_EQ(record.places, places);
  // Anyone can check the stored record with the simulator, as the proof alone before.
  TempDir dir("vn-stored-record");
  const auto path = dir.path() / "record.json";
  std::ofstream(path) << text;
  Process simulator(SimBinary(), {"--verify", path.string()});
  EXPECT_EQ(simulator.ReadLine().value_or(""),
            "all " + std::to_string(rolls.size()) + " rolls verified");
  EXPECT_EQ(simulator.Wait(), 0);
  ASSERT_EQ(record.events.size(), relayed.size());
  auto event = record.events.begin();
  std::int64_t at = 0;
  for (const auto& [seq, sent] : relayed) {
    SCOPED_TRACE(seq);
    EXPECT_EQ(event->seq, seq);
    EXPECT_EQ(event->code, sent.code);
    EXPECT_EQ(event->content, sent.content);
    EXPECT_EQ(event->actor, sent.sender);
    EXPECT_GE(event->at, at);
    at = event->at;
    ++event;
  }

  // Only the player's own live session lists his matches, and only as many as he may ask for.
  std::string forged = tickets[ids[0]];
  forged[forged.size() / 2] = forged[forged.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string ticket;
    std::string path;
    long status;
  } cases[] = {
      {"no ticket", "", "/matches/mine", 401},
      {"a forged ticket", forged, "/matches/mine", 401},
      {"a ticket of no session", std::string(43, 'A'), "/matches/mine", 401},
      {"no match", tickets[ids[0]], "/matches/mine?limit=0", 400},
      {"too many", tickets[ids[0]], "/matches/mine?limit=51", 400},
      {"not a number", tickets[ids[0]], "/matches/mine?limit=1x", 400},
      {"one", tickets[ids[0]], "/matches/mine?limit=1", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [answered, body] = get(c.path, c.ticket);
    EXPECT_EQ(answered, c.status) << body;
    const auto reply = nlohmann::json::parse(body, nullptr, false);
    EXPECT_EQ(reply.contains("matches"), c.status == 200) << body;
    EXPECT_EQ(reply.contains("error"), c.status != 200) << body;
  }
}

}  // namespace
}  // namespace vn::test
