// The room's referee over the real server: raw players play a whole match by the rules while
// the referee follows it from the server's dice and their moves (bots included), refuses rolls
// out of turn, a second roll in a turn and moves the drawn value does not allow, and reveals
// the seed by itself when the match is over.
#include <gtest/gtest.h>

#include <map>

#include "RealtimeFixture.h"
#include "board/rules/BoardEvents.h"
#include "board/rules/BotMatch.h"
#include "board/sim/MatchVerifier.h"
#include "protocol/dice/MatchRecord.h"
#include "protocol/realtime/MatchEventCodes.h"
#include "protocol/realtime/RealtimeWireLimits.h"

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
  // Everyone in the room but `sender` receives the event `code` next.
  void othersSee(RtPlayer* sender, int code) {
    for (RtPlayer* p : players) {
      if (p != sender) {
        EXPECT_EQ(p->expect<rt::EventReport>().code, code);
      }
    }
  }

  // A refused request reaches only its sender: the others' next report is the marker.
  void expectRefusedAlone(RtPlayer& sender, std::string_view code) {
    EXPECT_EQ(sender.errorCode(), code);
    sender.send(rt::RaiseEvent{200, std::int32_t{1}, rt::Receivers::All, true});
    for (RtPlayer* p : players) EXPECT_EQ(p->expect<rt::EventReport>().code, 200);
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
                                       : reaction.movable.view()[0];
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
  void expectRevealVerifies(const rt::JoinedRoom& joined,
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
  }

  std::vector<RtPlayer*> players;
  std::map<int, RtPlayer*> bySeat;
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

}  // namespace
}  // namespace vn::test
