// The fortune wheel on the virtual clock: a world whose frames run only when the test says,
// the device's date moving with it, a profile on an in-memory backend and a real preference
// file.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/StaticStrings.h"
#include "menus/FortuneWheelPrefab.h"
#include "menus/FortuneWheelTimer.h"
#include "menus/SettingsWindowController.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/InMemoryBackend.h"
#include "platform/services/notifications/LocalNotifications.h"
#include "platform/store/Device.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

// One day in clock ticks; the int64_t operand makes the multiplication 64-bit.
constexpr int64_t kDay = int64_t{86400} * kTicksPerSecond;

// A test calls SignIn first and then Open. SignIn gives the backend account and the local profile
// in gm_ the same records, and Open builds the wheel against gm_. Taps and label texts go through
// TestGame commands, while Record reads the backend directly, so a test can tell what is shown
// from what is stored.
class FortuneWheelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Device::Open(profile_.path());
    // The notification list is a singleton, so reminders left by an earlier test would upset the
    // counts below.
    LocalNotifications::Instance().CancelAll();
    Random::InitState(7);
    backend_ = std::make_shared<InMemoryBackend>(game_.world());
    gm_.backendClient = backend_;
  }
  void TearDown() override {
    LocalNotifications::Instance().CancelAll();
    Device::Close();
  }

  // The signed-in profile with `coins` and the last free spin at `lastFree` ticks.
  void SignIn(int coins, int64_t lastFree) {
    // Starting from the full initial set keeps the other keys present; just the two values a test
    // cares about are replaced.
    UserDataRecords records;
    for (const auto& [key, value] : MyPlayerData::InitialUserData(false))
      records[key].value = value;
    records["Coins"].value = std::to_string(coins);
    records[std::string(MyPlayerData::FortuneWheelLastFreeKey)].value = std::to_string(lastFree);
    account_ = backend_->AddAccount(records);
    backend_->SignIn(account_);
    gm_.myPlayerData = MyPlayerData(records);
  }
  // Builds the wheel's window and opens it.
  FortuneWheelManager& Open() {
    GameObject* canvas = nullptr;
    {
      World::BuildScope scope;
      canvas = GameObject::Create("Canvas");
      window_ = BuildFortuneWheelWindow(canvas);
      wheel_ = window_->GetComponent<FortuneWheelManager>();
      // Set before the window is activated, so the wheel already has its profile when it opens. It
      // points at the fixture's own state, not at the GameManager singleton.
      wheel_->matchState = &gm_;
    }
    window_->SetActive(true);
    game_.world().Advance(0.1);
    return *wheel_;
  }
  std::string Record(const std::string& key) {
    const auto* account = backend_->FindAccount(account_);
    auto it = account->records.find(key);
    return it == account->records.end() ? "<none>" : it->second.value;
  }
  std::string Text(const std::string& path) {
    const auto node = game_.Run("dump " + path + " 0");
    for (const auto& c : node["node"]["components"])
      if (c.value("type", "") == "Text") return c.value("text", "");
    return "<no text>";
  }
  bool Shown(const std::string& path) {
    // A node under a hidden parent counts as not shown, even if it is active itself.
    return game_.Run("dump " + path + " 0")["node"].value("activeInHierarchy", false);
  }
  int64_t Now() { return game_.world().clock().LocalTicks(); }

  test::TempDir profile_{"vn-wheel"};
  // Members are destroyed in reverse order, so backend_ and the reference held by gm_ go before
  // game_, whose world the backend uses.
  TestGame game_;
  GameManager gm_;
  std::shared_ptr<InMemoryBackend> backend_;
  std::string account_;
  GameObject* window_ = nullptr;
  FortuneWheelManager* wheel_ = nullptr;
};

TEST_F(FortuneWheelTest, AFreeSpinCreditsTheDrawnSectorAndTheNextOneWaitsAFullDay) {
  // The last free spin lies one second more than a day back, so the next one is already due.
  SignIn(5000, Now() - kDay - kTicksPerSecond);
  FortuneWheelManager& wheel = Open();
  EXPECT_EQ(Text("//NextFreeTurnTimerText"), "Ready!");
  ASSERT_TRUE(game_.Ok("click //FreeTurnButton"));
  // Read straight after the tap with no Advance between, so it can be compared exactly with the
  // time stored in the record and the preferences.
  const int64_t spunAt = Now();
  ASSERT_TRUE(wheel._isStarted);
  game_.world().Advance(kWheelSpinSeconds + 0.2);
  ASSERT_FALSE(wheel._isStarted);
  // The pointer reads the sector whose reward was credited, to the backend's record.
  const FortuneWheelSector* sector = wheel._finalSector.get();
  ASSERT_NE(sector, nullptr);
  // The drawn sector is found by pointer rather than by its coins, because equal rewards would not
  // tell two sectors apart.
  int index = 0;
  while (wheel.Sectors[index].get() != sector) ++index;
  const int coins = kWheelSectors[index].coins;
  EXPECT_FLOAT_EQ(window_->FindPath("Window/WheelArea/Circle")->rect().rotation,
                  FortuneWheelManager::StopAngle(index, 8));
  EXPECT_EQ(Text("//DeltaCoinsText"), "+" + std::to_string(coins));
  game_.world().Advance(0.1);
  // By now the record holds the reward, while the label is still counting towards its end value.
  EXPECT_EQ(Record("Coins"), std::to_string(5000 + coins));
  EXPECT_NE(Text("//CurrentCoinsText"), std::to_string(1000 + coins)) << "the counter runs";
  game_.world().Advance(kCoinCounterSeconds);
  EXPECT_EQ(Text("//CurrentCoinsText"), std::to_string(1000 + coins));
  EXPECT_EQ(Record(std::string(MyPlayerData::FortuneWheelLastFreeKey)), std::to_string(spunAt));
  EXPECT_EQ(PlayerPrefs().GetString(FortuneWheelManager::LAST_FREE_TURN_TIME_NAME),
            std::to_string(spunAt));
  // The next free spin is a full day away: refused now, the paid one offered.
  EXPECT_FALSE(wheel.TurnWheel(true));
  EXPECT_FALSE(Shown("//FreeTurnButton"));
  EXPECT_TRUE(Shown("//PaidTurnButton"));
  // A few seconds of the 24 hours have gone since the spin, so the whole hours left read 23.
  EXPECT_EQ(Text("//NextFreeTurnTimerText").substr(0, 3), "23:");
  // The tolerance of 6 seconds takes in the time spent on the spin and the counter.
  EXPECT_NEAR(LocalNotifications::Instance().SecondsUntil(kFortuneWheelNotificationId), 86400, 6);

  // A paid spin takes its cost from the record at once, once however fast it is tapped.
  ASSERT_TRUE(game_.Ok("click //PaidTurnButton"));
  // The second tap comes before any further frame; the record below must show 300 taken once, not
  // 600.
  game_.Run("click //PaidTurnButton");
  game_.world().Advance(0.1);
  EXPECT_EQ(Record("Coins"), std::to_string(5000 + coins - 300));
  EXPECT_FALSE(game_.Ok("click //PaidTurnButton")) << "usable while the wheel turns";
  EXPECT_EQ(Text("//DeltaCoinsText"), "-300");
}

TEST_F(FortuneWheelTest, APaidSpinNeedsTheWholeCost) {
  // With the last free spin set to now, the free one is a day off and the paid button is the one
  // on offer.
  SignIn(299, Now());
  Open();
  EXPECT_FALSE(game_.Ok("click //PaidTurnButton")) << "one coin short";
  game_.world().Advance(0.1);
  EXPECT_EQ(Record("Coins"), "299");
  // This changes the local profile alone; the backend still holds 299. The button becomes usable
  // and the record ends at 0, so both the check and the new amount come from the local coins.
  gm_.myPlayerData.data->at("Coins").value = "300";
  game_.world().Advance(0.1);
  ASSERT_TRUE(game_.Ok("click //PaidTurnButton"));
  game_.world().Advance(0.1);
  EXPECT_EQ(Record("Coins"), "0");
}

TEST_F(FortuneWheelTest, TheReminderIsScheduledForTheIntervalUnlessSwitchedOff) {
  SignIn(5000, Now());
  FortuneWheelManager& wheel = Open();
  // Opening the window is enough to schedule the reminder; no spin has been made yet.
  const auto& pending = LocalNotifications::Instance().pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].notification.id, kFortuneWheelNotificationId);
  EXPECT_EQ(pending[0].notification.message, "Get your FREE fortune spin!");
  EXPECT_NEAR(LocalNotifications::Instance().SecondsUntil(1), 24 * 3600, 1);
  // Switched off in the settings: the pending one goes, and the next free time brings none.
  GameObject* settings = nullptr;
  {
    World::BuildScope scope;
    // Built under the wheel window's parent, so both windows share one canvas.
    settings = BuildSettingsWindow(window_->parent());
  }
  settings->SetActive(true);
  game_.world().Advance(0.1);
  ASSERT_TRUE(game_.Ok("toggle //Notifications off"));
  EXPECT_TRUE(LocalNotifications::Instance().pending().empty());
  wheel.SetNextFreeTime();
  EXPECT_TRUE(LocalNotifications::Instance().pending().empty());
  // In this preference 0 means notifications are on: once it is written, the next call schedules a
  // reminder again.
  PlayerPrefs().SetInt(StaticStrings::NotificationsKey, 0);
  wheel.SetNextFreeTime();
  ASSERT_EQ(LocalNotifications::Instance().pending().size(), 1u);
}

TEST_F(FortuneWheelTest, ALastSpinAheadOfTheClockCountsFromNow) {
  // The device's clock was set back five days after the last free spin.
  SignIn(5000, Now() + 5 * kDay);
  Open();
  EXPECT_EQ(Text("//NextFreeTurnTimerText").substr(0, 3), "23:");
  game_.world().Advance(0.1);
  // The corrected time is also written back to the record, and it must lie within the last second.
  const int64_t stored = std::stoll(Record(std::string(MyPlayerData::FortuneWheelLastFreeKey)));
  EXPECT_LE(stored, Now());
  EXPECT_GT(stored, Now() - kTicksPerSecond);
}

TEST(FortuneWheelTimerTest, CountdownShowsTotalHoursAndTheClockBackCountsAsNow) {
  const int64_t now = 700'000'000'000'000'000;
  const int64_t s = kTicksPerSecond;
  struct Case {
    int64_t left;
    bool ready;
    std::string text;
  };
  // Hours are not wrapped into days, so 25 hours read "25:00:00". Parts of a second are cut off:
  // half a second left becomes zero and already counts as ready. In the first row 3909 seconds
  // split into 1 hour, 5 minutes and 9 seconds.
  const Case countdowns[] = {
      {(3600 + 5 * 60 + 9) * s, false, "01:05:09"},
      {(25 * 3600) * s, false, "25:00:00"},
      {(48 * 3600 + 1) * s, false, "48:00:01"},
      {s, false, "00:00:01"},
      {s / 2, true, "00:00:00"},
      {0, true, "00:00:00"},
      {-10 * s, true, "00:00:00"},
  };
  for (const Case& c : countdowns) {
    const FreeTurnCountdown cd = CountdownTo(now + c.left, now);
    EXPECT_EQ(cd.ready, c.ready) << c.text;
    EXPECT_EQ(FormatCountdown(cd), c.text);
  }
  struct Stored {
    std::optional<std::string> text;
    int64_t expected;
  };
  // Just the first text is a usable past time. A future, absent, empty, malformed or negative one
  // counts as a spin made now, which means a full day's wait rather than a free spin.
  const Stored stored[] = {
      {std::to_string(now - 3 * s), now - 3 * s},
      {std::to_string(now + 5 * 86400 * s), now},
      {std::nullopt, now},
      {"", now},
      {"12x", now},
      {"-5", now},
  };
  for (const Stored& c : stored) {
    // The view points into the table's own string, which outlives the call; an absent text stays
    // absent.
    const auto view = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
    EXPECT_EQ(LastFreeTurnTicks(view, now), c.expected) << c.text.value_or("<absent>");
  }
}

TEST(FortuneWheelTimerTest, StopAnglesAndWeightedDraws) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(FortuneWheelManager::StopAngle(i, 8), 45.f * (i + 1));
  // The step is cut to whole degrees: 360 / 7 gives 51, so the last of seven sectors stops at 7 *
  // 51 = 357, not at 360.
  EXPECT_EQ(FortuneWheelManager::StopAngle(0, 7), 51.f);
  EXPECT_EQ(FortuneWheelManager::StopAngle(6, 7), 357.f);
  const std::vector<int> weights{100, 100, 200};
  int wins[3] = {};
  // Draws count from 1 up to the sum of the weights, 400. Trying each draw once must give every
  // sector exactly as many wins as its weight.
  for (int r = 1; r <= 400; ++r) ++wins[FortuneWheelManager::SectorOfDraw(weights, r)];
  EXPECT_EQ(wins[0], 100);
  EXPECT_EQ(wins[1], 100);
  EXPECT_EQ(wins[2], 200);
  EXPECT_FLOAT_EQ(FortuneWheelManager::SpinEase(0), 0);
  EXPECT_FLOAT_EQ(FortuneWheelManager::SpinEase(1), 1);
  EXPECT_FLOAT_EQ(FortuneWheelManager::SpinEase(0.5f), 0.5f);
}

}  // namespace
}  // namespace vn
