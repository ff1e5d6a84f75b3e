// A seat's turn timer on the virtual clock: the warning with a quarter of the time left, what
// its expiry records and ends, and a refilled timer warning again in the next turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BoardRig.h"
#include "board/UpdatePlayerTimer.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Image.h"

namespace vn::testing {
namespace {

constexpr const char* kWarning = "timer_warning";

long Warnings() { return std::count(Audio::played().begin(), Audio::played().end(), kWarning); }

struct TimerRig {
  TestGame game;
  FakeTable* table = nullptr;
  UpdatePlayerTimer* timer = nullptr;
  Image* fill = nullptr;

  TimerRig(TableKind kind, bool myTimer) {
    World::BuildScope scope;
    table = GameObject::Create("GameGUI")->AddComponent<FakeTable>();
    table->match.playerTime = 20;
    GameObject* o = GameObject::Create("Timer");
    fill = o->AddComponent<Image>("timer");
    fill->SetFillAmount(1);
    auto* warning = o->AddComponent<AudioSource>(kWarning);
    timer = kind == TableKind::Offline ? o->AddComponent<OfflineUpdatePlayerTimer>()
                                       : o->AddComponent<UpdatePlayerTimer>();
    timer->warningSource = warning;
    timer->GUIController = table;
    timer->myTimer = myTimer;
  }
};

struct ExpiryCase {
  const char* name;
  TableKind kind;
  bool myTimer;
  bool offlineMode;
  int missedTurns;
  bool endsTurn;
};

class TimerExpiryTest : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(TimerExpiryTest, WarnsWithFiveSecondsLeftThenExpires) {
  const ExpiryCase& c = GetParam();
  Audio::ClearPlayed();
  TimerRig rig(c.kind, c.myTimer);
  rig.table->match.offlineMode = c.offlineMode;
  rig.game.world().Advance(14.9);
  EXPECT_EQ(Warnings(), 0);
  EXPECT_EQ(rig.table->deducted, 0);
  rig.game.world().Advance(0.2);
  EXPECT_EQ(Warnings(), 1);
  rig.game.world().Advance(5);
  EXPECT_FLOAT_EQ(rig.fill->fillAmount(), 0);
  EXPECT_EQ(rig.table->deducted, c.missedTurns);
  EXPECT_EQ(rig.table->finishTurns > 0, c.endsTurn);
  EXPECT_EQ(Warnings(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Seats, TimerExpiryTest,
    ::testing::Values(ExpiryCase{"LocalSeat", TableKind::Online, true, false, 1, true},
                      // The remote player's own device hands the turn on.
                      ExpiryCase{"RemoteSeat", TableKind::Online, false, false, 1, false},
                      ExpiryCase{"LocalSeatOfflineMode", TableKind::Online, true, true, 1, false},
                      ExpiryCase{"PassAndPlay", TableKind::Offline, true, false, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TurnTimer, APausedTimerHoldsAndARefilledOneWarnsAgain) {
  Audio::ClearPlayed();
  TimerRig rig(TableKind::Online, false);
  rig.game.world().Advance(10);
  rig.timer->Pause();
  rig.game.world().Advance(30);
  EXPECT_NEAR(rig.fill->fillAmount(), 0.5, 0.01);
  rig.timer->restartTimer();
  rig.game.world().Advance(15.1);
  EXPECT_EQ(Warnings(), 1);
  // The turn passes: the table switches the timer off and on again for the seat's next turn.
  rig.timer->gameObject()->SetActive(false);
  EXPECT_FLOAT_EQ(rig.fill->fillAmount(), 1);
  rig.timer->gameObject()->SetActive(true);
  rig.game.world().Advance(14.9);
  EXPECT_EQ(Warnings(), 1);
  rig.game.world().Advance(0.2);
  EXPECT_EQ(Warnings(), 2);
}

}  // namespace
}  // namespace vn::testing
