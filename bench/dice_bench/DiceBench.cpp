// How long checking a match record takes: the seed against the digest, every roll
// recomputed (HMAC-SHA256 each) and the bot script redrawn, for a long match of 600 rolls
// with four contributions; one roll drawn as the server draws it; and what the room's referee
// spends on a roll of a four-player match (the roll, the move it allows, the hand-back).
#include <benchmark/benchmark.h>

#include "board/sim/MatchVerifier.h"
#include "protocol/dice/DiceProof.h"
#include "protocol/dice/MatchRecord.h"
#include "board/rules/BoardEvents.h"
#include "protocol/realtime/MatchEventCodes.h"
#include "services/realtime/Referee.h"

namespace {

namespace dice = vn::protocol::dice;

dice::MatchRecord longMatch(int rolls) {
  const dice::Seed seed = dice::drawSeed();
  dice::MatchRecord r;
  r.digest = dice::seedDigest(seed);
  r.seed = dice::toHex(seed);
  for (int i = 0; i < 4; ++i) r.contributions.push_back(dice::drawContribution());
  r.playerTime = 20;
  r.botScript = vn::sim::botScriptFor(seed, 20);
  for (int n = 1; n <= rolls; ++n) {
    r.rolls.push_back({n, n % 4, dice::rollValue(seed, n, r.contributions)});
  }
  return r;
}

void BM_VerifyMatchRecord(benchmark::State& state) {
  const auto record = longMatch(static_cast<int>(state.range(0)));
  const std::string text = dice::encodeMatchRecord(record);
  for (auto _ : state) {
    // As `vornelle-sim --verify` does it: parse the text, then check everything.
    auto parsed = dice::parseMatchRecord(text);
    const auto v = vn::sim::verifyMatch(std::get<dice::MatchRecord>(parsed));
    if (!v.ok()) state.SkipWithError("a genuine record failed");
    benchmark::DoNotOptimize(v);
  }
  state.counters["rolls"] = double(record.rolls.size());
}
BENCHMARK(BM_VerifyMatchRecord)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_DrawOneRoll(benchmark::State& state) {
  const dice::Seed seed = dice::drawSeed();
  std::vector<std::string> contributions;
  for (int i = 0; i < 4; ++i) contributions.push_back(dice::drawContribution());
  std::int64_t counter = 0;
  for (auto _ : state) benchmark::DoNotOptimize(dice::rollValue(seed, ++counter, contributions));
}
BENCHMARK(BM_DrawOneRoll)->Unit(benchmark::kMicrosecond);

}  // namespace

// Whole four-player Classic matches followed by the referee, dice drawn from one seeded
// stream; the time per roll is the referee's share of a roll's work on the room's thread.
void BM_RefereeFollowsAMatch(benchmark::State& state) {
  namespace rt = vn::protocol::realtime;
  using Referee = vn::server::realtime::Referee;
  const std::vector<std::string> users = {"ann", "bea", "cid", "dan"};
  const rt::Properties props = {{"m", std::string("ClassicFourPlayer100")},
                                {"fp", std::int64_t{0}}};
  const Referee::RoomView room{users, 4, &props};
  dice::DrawStream draws(dice::drawSeed(), "bench");
  std::int64_t rolls = 0;
  for (auto _ : state) {
    Referee referee;
    referee.onEvent("ann", static_cast<int>(vn::EnumPhoton::StartGame), {}, room);
    for (int guard = 0; guard < 20'000 && !referee.isOver(); ++guard) {
      const vn::rules::Match& m = *referee.match();
      const int seat = m.seatInTurn();
      const std::string& user = referee.seatIds()[seat];
      if (referee.checkRoll(user, seat) != Referee::Verdict::Relay) {
        state.SkipWithError("a roll in turn was refused");
        break;
      }
      const int value = draws.range(1, 7);
      referee.onRolled(value);
      ++rolls;
      int pawn = -1;
      for (int k = 0; k < vn::rules::kPawnsPerSeat && pawn < 0; ++k) {
        if (vn::rules::canMove(m.board(), vn::rules::pawnId(seat, k), value)) pawn = k;
      }
      // A move that gives another roll leaves the turn with this seat.
      bool again = false;
      if (pawn >= 0) {
        referee.onEvent(user, static_cast<int>(vn::rules::EnumGame::PawnMove),
                        vn::rules::encodePawnMove({pawn, seat, value}), room);
        again = !referee.isOver() && referee.match()->seatInTurn() == seat &&
                referee.checkRoll(user, seat) == Referee::Verdict::Relay;
      }
      if (!again && !referee.isOver()) {
        referee.onEvent(user, static_cast<int>(vn::EnumPhoton::NextPlayerTurn),
                        std::int32_t{seat}, room);
      }
    }
    benchmark::DoNotOptimize(referee.places());
  }
  state.counters["rolls/match"] = benchmark::Counter(double(rolls) / double(state.iterations()));
  state.counters["per roll"] = benchmark::Counter(double(rolls), benchmark::Counter::kIsRate |
                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefereeFollowsAMatch)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
