// The stand-in advertisements: labelled, closable, kept across scenes, and the rewarded video
// pays only when watched to its end.
#include <gtest/gtest.h>

#include <optional>

#include "platform/automation/TestGame.h"
#include "platform/services/ads/AdProvider.h"

namespace vn {
namespace {

TEST(AdProviderTest, TheBannerIsLabelledClosableAndShownOnlyWhenAsked) {
  TestGame game;
  ads::AdProvider& ads = ads::AdProvider::Instance();
  EXPECT_FALSE(ads.bannerShown());
  ads.ShowBanner();
  game.Run("advance 0.1");
  EXPECT_TRUE(ads.bannerShown());
  EXPECT_TRUE(game.Ok("until text //AdBanner/AdLabel Advertisement 0"));
  ASSERT_TRUE(game.Ok("click //AdBanner/CloseAdButton"));
  EXPECT_FALSE(ads.bannerShown());
  // The click above closed the banner from the player's side. Showing it again gives HideBanner()
  // something to hide, so both ways are covered.
  ads.ShowBanner();
  ads.HideBanner();
  EXPECT_FALSE(ads.bannerShown());
}

TEST(AdProviderTest, ARewardedVideoPaysOnlyWhenWatchedToTheEnd) {
  struct Case {
    double watched;
    std::optional<int> reward;
  };
  // One second is too short to earn anything, while 5.5 seconds reaches the end and pays
  // kRewardedVideoCoins. Each round makes its own TestGame.
  for (const Case& c : {Case{1.0, std::nullopt}, Case{5.5, ads::kRewardedVideoCoins}}) {
    TestGame game;
    // Stays empty when the callback never ran, which differs from a callback that paid 0 coins.
    std::optional<int> reward;
    ads::AdProvider::Instance().ShowRewardedVideo([&reward](int coins) { reward = coins; });
    game.Run("advance " + std::to_string(c.watched));
    // Both rounds leave through the same button, so only the time watched decides the reward.
    ASSERT_TRUE(game.Ok("click //AdRewardedVideo/CloseAdButton"));
    game.Run("advance 0.1");
    EXPECT_EQ(reward, c.reward) << "watched " << c.watched << " s";
  }
}

}  // namespace
}  // namespace vn
