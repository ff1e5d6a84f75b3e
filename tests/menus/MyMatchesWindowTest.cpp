// "My matches": the list loads and says so, shows each match's date, mode, stake, place and
// opponents, says "No matches yet" when there are none, and offers TRY AGAIN after a failed
// request; a tapped match's record is fetched and handed to the replay, and a record that
// cannot be played says why. A small stand-in answers the two requests when the test says.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "menus/MenuWindows.h"
#include "menus/MyMatchesWindow.h"
#include "platform/automation/TestGame.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"

namespace vn {
namespace {

// Drives the "My matches" window from both ends without a server. The fixture builds a scene
// holding the window, hidden, and gives its controller this client, which answers nothing by
// itself but stores the callbacks of each request. A test opens the window, calls a stored `ok` or
// `failed`, lets game time advance and then reads the window back through `dump` commands. Taps go
// the same way through `click`, and a fetched record ends in the fixture's `opened` list, where
// `refusal` decides what the replay answers.
class PendingMatchRecords final : public MatchRecordsClient {
 public:
  struct List {
    int limit;
    std::function<void(const std::vector<MatchSummary>&)> ok;
    ErrorCallback failed;
  };
  struct Fetch {
    std::string id;
    std::function<void(const std::string&)> ok;
    ErrorCallback failed;
  };
  // Requests stay in the order they were made, so `lists[1]` is the second time the window asked.
  // Tests check the size before using a new index, which also proves that no extra request was
  // sent.
  std::vector<List> lists;
  std::vector<Fetch> fetches;

  void ListMyMatches(int limit, std::function<void(const std::vector<MatchSummary>&)> ok,
                     ErrorCallback failed) override {
    lists.push_back({limit, std::move(ok), std::move(failed)});
  }
  void FetchRecord(std::string id, std::function<void(const std::string&)> ok,
                   ErrorCallback failed) override {
    fetches.push_back({std::move(id), std::move(ok), std::move(failed)});
  }
};

// Three seats, one of them the player's own, give the "3 players" and the two opponents that the
// rows are checked for. Only the id, place and stake vary between matches.
MatchSummary Summary(const std::string& id, int place, std::int64_t stake) {
  MatchSummary m;
  m.match = id;
  m.mode = "Quick";
  m.stake = stake;
  m.currency = "coins";
  m.endedAt = 1766659260000;
  m.place = place;
  m.seats = {{0, "", "Me", false}, {1, "_BOT1", "Bot 1", true}, {2, "p2", "Zoe", false}};
  return m;
}

// Two different ids let the fetch test tell which row was tapped.
const std::string kFirst = "0123456789abcdef0123456789abcdef";
const std::string kSecond = "fedcba9876543210fedcba9876543210";

class MyMatchesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneManager::RegisterScene("MatchesScene", [this] {
      GameObject* canvas = GameObject::Create("Canvas");
      canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
      GameObject* window = BuildMyMatchesWindow(canvas, [this](const std::string& record) {
        // `refusal` is read when a record arrives, not when the window is built, so a test can set
        // it late. An empty optional means the replay accepts the record; a text is the reason the
        // window shows.
        opened.push_back(record);
        return refusal;
      });
      // The window is hidden before its client is set. It asks for the list when it is opened, so
      // by then the client is in place.
      window->SetActive(false);
      window->GetComponent<MyMatchesController>()->client = &records;
    });
    SceneManager::LoadScene("MatchesScene");
    game.Run("advance 0.1");
  }
  void Open() {
    GameObject::FindIncludingInactive("MyMatchesWindow")->SetActive(true);
    game.Run("advance 0.1");
  }
  std::string TextAt(const std::string& path) {
    const nlohmann::json dump = game.Run("dump Canvas/MyMatchesWindow/Window/" + path + " 0");
    for (const auto& c : dump["node"]["components"])
      if (c.value("type", "") == "Text") return c.value("text", "");
    return "<none>";
  }
  // `ok` is tested first, so a path that cannot be dumped counts as not shown, just like an object
  // hidden by itself or by a parent.
  bool Shown(const std::string& path) {
    const nlohmann::json dump = game.Run("dump Canvas/MyMatchesWindow/Window/" + path + " 0");
    return dump.value("ok", false) && dump["node"].value("activeInHierarchy", false);
  }

  TestGame game;
  PendingMatchRecords records;
  std::vector<std::string> opened;
  std::optional<std::string> refusal;
};

TEST_F(MyMatchesWindowTest, TheListLoadsAndShowsEachMatchOrSaysThereAreNone) {
  Open();
  ASSERT_EQ(records.lists.size(), 1u);
  EXPECT_EQ(records.lists[0].limit, kMyMatchesDefault);
  EXPECT_EQ(TextAt("StatusText"), MyMatchesController::kLoading);
  EXPECT_FALSE(Shown("TryAgainButton"));
  // The second match has stake 0, which the row must show as "free" instead of "0 coins".
  records.lists[0].ok({Summary(kFirst, 1, 500), Summary(kSecond, 3, 0)});
  game.Run("advance 0.1");
  EXPECT_FALSE(Shown("StatusText"));
  EXPECT_EQ(TextAt("Scroll/List/MatchItem0/Mode"), "Quick \u00b7 3 players \u00b7 500 coins");
  EXPECT_EQ(TextAt("Scroll/List/MatchItem0/Place"), "1st");
  EXPECT_EQ(TextAt("Scroll/List/MatchItem0/Opponents"), "vs Bot 1, Zoe")
      << "the player's own seat is no opponent";
  EXPECT_EQ(TextAt("Scroll/List/MatchItem1/Mode"), "Quick \u00b7 3 players \u00b7 free");
  EXPECT_EQ(TextAt("Scroll/List/MatchItem1/Place"), "3rd");
  // Only the length is compared, 16 characters, so the date itself may differ from the sample
  // text.
  EXPECT_EQ(TextAt("Scroll/List/MatchItem0/Date").size(), std::string("2026-12-25 10:41").size());

  // Opened again, it asks again; an empty answer says so.
  GameObject::FindIncludingInactive("MyMatchesWindow")->SetActive(false);
  Open();
  ASSERT_EQ(records.lists.size(), 2u);
  records.lists[1].ok({});
  game.Run("advance 0.1");
  EXPECT_EQ(TextAt("StatusText"), MyMatchesController::kNoMatches);
  EXPECT_FALSE(Shown("Scroll/List/MatchItem0"));
}

TEST_F(MyMatchesWindowTest, AFailedRequestOffersTryAgainWhichAsksAgain) {
  Open();
  records.lists[0].failed({"transport", "Cannot reach the game service.", ""});
  game.Run("advance 0.1");
  EXPECT_EQ(TextAt("StatusText"), MyMatchesController::kListFailed);
  ASSERT_TRUE(game.Ok("click Canvas/MyMatchesWindow/Window/TryAgainButton"));
  ASSERT_EQ(records.lists.size(), 2u);
  EXPECT_EQ(TextAt("StatusText"), MyMatchesController::kLoading);
  records.lists[1].ok({Summary(kFirst, 2, 100)});
  game.Run("advance 0.1");
  EXPECT_EQ(TextAt("Scroll/List/MatchItem0/Place"), "2nd");
  EXPECT_FALSE(Shown("TryAgainButton"));
}

TEST_F(MyMatchesWindowTest, ATappedMatchIsFetchedAndPlayedOrSaysWhyItCannotBe) {
  Open();
  records.lists[0].ok({Summary(kFirst, 1, 500), Summary(kSecond, 2, 0)});
  game.Run("advance 0.1");
  // The second row is tapped, so a window that fetched the first match regardless would fail on
  // the id.
  ASSERT_TRUE(game.Ok("click Canvas/MyMatchesWindow/Window/Scroll/List/MatchItem1"));
  ASSERT_EQ(records.fetches.size(), 1u);
  EXPECT_EQ(records.fetches[0].id, kSecond);
  EXPECT_EQ(TextAt("StatusText"), MyMatchesController::kOpening);
  // The record does not come: TRY AGAIN fetches the same match again.
  records.fetches[0].failed({"transport", "Cannot reach the game service.", ""});
  game.Run("advance 0.1");
  EXPECT_EQ(TextAt("StatusText"), MyMatchesController::kRecordFailed);
  ASSERT_TRUE(game.Ok("click Canvas/MyMatchesWindow/Window/TryAgainButton"));
  ASSERT_EQ(records.fetches.size(), 2u);
  // After a failed fetch TRY AGAIN repeats the fetch; after a failed list, as in the test above,
  // it repeats the list request.
  EXPECT_EQ(records.fetches[1].id, kSecond);
  // It comes, and the replay refuses it: the player reads why.
  refusal = "This match's dice do not check out: roll 4 does not match the seed.";
  records.fetches[1].ok("{\"record\":1}");
  game.Run("advance 0.1");
  // The record text must reach the replay unchanged and exactly once.
  EXPECT_EQ(opened, std::vector<std::string>{"{\"record\":1}"});
  EXPECT_EQ(TextAt("StatusText"), *refusal);
  EXPECT_TRUE(Shown("Scroll/List/MatchItem0")) << "the list stays";
}

}  // namespace
}  // namespace vn
