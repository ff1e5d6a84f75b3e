#pragma once
// A board, its dice and its board controller on the virtual clock, seated at a small stand-in
// table that counts what the board asks of it. Pawns are put straight onto path indices.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "board/BoardPrefab.h"
#include "board/BoardTable.h"
#include "board/LudoGameController.h"
#include "foundation/GameManager.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/World.h"
#include "platform/ui/Button.h"

namespace vn::testing {

class FakeTable : public BoardTable {
 public:
  int me = 0;
  std::set<int> bots;
  std::map<int, int> seatOfActor;
  bool chancesDeducted = false;
  int finishTurns = 0, finishedGames = 0, pauses = 0, restarts = 0, deducted = 0, myTurnSounds = 0;
  mutable GameManager match;

  int MyPlayerIndex() const override { return me; }
  bool IsBotSeat(int seat) const override { return bots.contains(seat); }
  int SeatOfActor(int actor) const override {
    const auto it = seatOfActor.find(actor);
    return it == seatOfActor.end() ? -1 : it->second;
  }
  void SendFinishTurn() override { ++finishTurns; }
  void SeatFinished(int, bool mine) override { finishedGames += mine ? 1 : 0; }
  void PauseTimers() override { ++pauses; }
  void restartTimer() override { ++restarts; }
  void deductChances() override {
    ++deducted;
    chancesDeducted = true;
  }
  bool isChancesDeducted() const override { return chancesDeducted; }
  void PlayMyTurnSound() override { ++myTurnSounds; }
  void HideHomeLock(int) override {}
  GameManager& Match() const override { return match; }
};

struct BoardRig {
  TestGame game;
  FakeTable* table = nullptr;
  BoardObjects board;
  std::array<GameDiceController*, rules::kBoardPositions> dice{};
  LudoGameController* lc = nullptr;

  // Seat s sits at display position s; the local player has seat 0 and its dice.
  explicit BoardRig(TableKind kind, MyGameMode mode = MyGameMode::Classic, int seats = 4,
                    RealtimeEvents* realtime = nullptr) {
    {
      World::BuildScope scope;
      GameObject* canvas = GameObject::Create("Canvas");
      table = GameObject::Create("GameGUI")->AddComponent<FakeTable>();
      table->match.mode = mode;
      board = BuildBoard(canvas, {0, 0}, kind);
      GameObject* specific = GameObject::Create("GameSpecific");
      lc = kind == TableKind::Offline ? specific->AddComponent<OfflineLudoGameController>()
                                      : specific->AddComponent<LudoGameController>();
      lc->GameGui = table;
      lc->realtime = realtime;
      for (int q = 0; q < rules::kBoardPositions; ++q) {
        dice[q] = BuildDice(canvas, "Dice" + std::to_string(q), {-200.f + 130.f * q, -380});
        dice[q]->LudoController = lc;
        dice[q]->player = q;
        lc->dice[q] = dice[q];
        for (int i = 0; i < rules::kPawnsPerSeat; ++i)
          lc->pawnsByPosition[q][i] = board.pawns[q][i];
      }
      dice[0]->isMyDice = true;
      for (int c = 0; c < rules::kCellCount; ++c) lc->cells[c] = board.cells[c];
      std::vector<int> positions;
      for (int s = 0; s < seats; ++s) positions.push_back(s);
      EXPECT_TRUE(lc->SetUpBoard(positions));
    }
    game.world().Advance(0.1);
  }

  LudoPawnController& pawn(int seat, int i) const { return *lc->pawnOf(rules::pawnId(seat, i)); }
  const rules::Pawn& core(int seat, int i) const {
    return lc->board().pawn(rules::pawnId(seat, i));
  }

  // Stands a pawn on a path index, as if it had walked there.
  void Place(int seat, int i, int pathIndex) {
    rules::Board b = lc->board();
    const rules::PawnId p = rules::pawnId(seat, i);
    b.pawn(p).currentPosition = static_cast<std::int8_t>(pathIndex);
    b.cell(b.cellOf(p)).pawns.push_back(p);
    lc->match() = rules::Match(b, lc->match().seatInTurn());
    LudoPawnController& c = pawn(seat, i);
    c.rectTransform().anchoredPosition = c.path[pathIndex]->position();
  }

  // The turn passes round the table until it is `seat`'s.
  void SetSeatInTurn(int seat) {
    for (int k = 0; k < rules::kMaxSeats && lc->match().seatInTurn() != seat; ++k) {
      lc->match().passTurn();
    }
    ASSERT_EQ(lc->match().seatInTurn(), seat);
  }

  // The seat's dice rolls `value` and shows it (the roll animation ends); time 0 of what follows.
  void Show(int position, int value) {
    dice[position]->RollDiceStart(value);
    GameObject* anim = dice[position]->diceAnim.get();
    for (int frame = 0; frame < 120 && anim->activeSelf(); ++frame) {
      game.world().Step(World::kVirtualFrameSeconds);
    }
    ASSERT_FALSE(anim->activeSelf()) << "the roll never ended";
  }

  bool Tappable(int seat, int i) const {
    Button* b = pawn(seat, i).gameObject()->GetComponent<Button>();
    return b && b->CanBeTapped();
  }
  bool AnyTappable(int seat) const {
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      if (Tappable(seat, i)) return true;
    }
    return false;
  }
  bool Tap(int seat, int i) { return pawn(seat, i).gameObject()->GetComponent<Button>()->Tap(); }
  void Advance(double seconds) { game.world().Advance(seconds); }
};

}  // namespace vn::testing
