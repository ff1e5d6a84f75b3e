// The tournament screens' own rules, on a world of their real objects without a wallet
// service: the labels of a row and of the round screen's header, and the round screen
// starting empty for each tournament opened.

#include <gtest/gtest.h>

#include <string>

#include "menus/TournamentScreens.h"
#include "platform/engine/World.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

wallet::TournamentRow Row(std::string id, std::string joined) {
  wallet::TournamentRow r;
  r.tId = std::move(id);
  r.tBet = "100";
  r.firstPrize = "500";
  r.secondPrize = "100";
  r.tMaxjoin = "8";
  r.matchStartDate = "2027-01-10";
  r.matchStartTime = "18:00";
  r.tJoinuser = std::move(joined);
  r.roundNo = "3";
  return r;
}

TEST(TournamentScreensTest, ARowShowsItsStartAsReceivedAndZeroJoinedWhenTheCountIsMissing) {
  struct Case {
    wallet::TournamentRow row;
    std::string start, joined;
  };
  wallet::TournamentRow odd = Row("1", "");
  odd.matchStartDate = "tomorrow";
  odd.matchStartTime = "";
  const Case cases[] = {
      {Row("1", "5"), "Game Start Time 2027-01-10 18:00", "5"},
      {Row("1", ""), "Game Start Time 2027-01-10 18:00", "0"},
      {odd, "Game Start Time tomorrow ", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TournamentStartText(c.row), c.start);
    EXPECT_EQ(JoinedCount(c.row), c.joined);
  }
}

class RoundScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World::BuildScope scope;
    canvas = GameObject::Create("Canvas");
    BuildTournamentWindow(canvas, nullptr);
    list = GameObject::FindIncludingInactive("TournamentDynamicList")
               ->GetComponent<TournamentDynamicList>();
    rounds = GameObject::FindIncludingInactive("TournamentRoundScreen")
                 ->GetComponent<TournamentRoundDynamicList>();
  }
  std::string HeaderText(const char* name) {
    return rounds->tournamentRoundScreen.get()
        ->Child("Window")
        ->Child(name)
        ->GetComponent<Text>()
        ->text;
  }

  VirtualClock clock;
  World world{&clock};
  GameObject* canvas = nullptr;
  TournamentDynamicList* list = nullptr;
  TournamentRoundDynamicList* rounds = nullptr;
};

TEST_F(RoundScreenTest, OpeningATournamentFillsTheHeaderAndClearsTheLastOnesRounds) {
  list->data = {Row("7", ""), Row("9", "4")};
  list->selectTournament(0);
  EXPECT_TRUE(rounds->tournamentRoundScreen.get()->activeSelf());
  EXPECT_EQ(rounds->id, "7");
  EXPECT_EQ(rounds->joined, "0");
  EXPECT_EQ(HeaderText("joinedText"), "0/8");
  EXPECT_EQ(HeaderText("tournamentStartText"), "Game Start Time 2027-01-10 18:00");
  auto* bar = rounds->slider.get()->GetComponent<Slider>();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bar->maxValue, 8);

  // The first tournament's rounds arrived; opening the second clears them before its own come.
  GameObject* content = rounds->content.get();
  rounds->itemPrefab(content, 0);
  rounds->itemPrefab(content, 1);
  world.Step(0.02f);
  ASSERT_EQ(content->children().size(), 2u);
  list->selectTournament(1);
  world.Step(0.02f);
  EXPECT_TRUE(content->children().empty());
  EXPECT_EQ(rounds->id, "9");
  EXPECT_EQ(HeaderText("joinedText"), "4/8");
  EXPECT_EQ(bar->value(), 4);

  // A position outside the list opens nothing new.
  list->selectTournament(2);
  list->selectTournament(-1);
  EXPECT_EQ(rounds->id, "9");
}

}  // namespace
}  // namespace vn
