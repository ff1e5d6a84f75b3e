/*
 * Checks the process-wide settings and tables of StaticStrings: the defaults, deployment settings
 * taken from JSON text or a file and then from key=value overrides, the developer coin code and
 * the paired betting lists. The two setters report in opposite ways: Configure returns an error
 * when it refuses, while SetBids returns true when it accepts. Both change static state that
 * outlasts a test, so the fixture puts the defaults back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "foundation/Enums.h"
#include "foundation/StaticStrings.h"

namespace vn {
namespace {

class StaticStringsTest : public ::testing::Test {
 protected:
  // This runs even after a failed ASSERT ends a test early, so half-finished settings do not leak
  // into the next one.
  void TearDown() override {
    StaticStrings::ResetDeploymentDefaults();
    StaticStrings::ResetBids();
  }
};

TEST_F(StaticStringsTest, DefaultsHoldTheFixedValues) {
  EXPECT_EQ(StaticStrings::photonDisconnectTimeout, 60.2f);
  EXPECT_NE(StaticStrings::photonDisconnectTimeout, 60.0f);
  EXPECT_EQ(StaticStrings::baseUrl, "");
  EXPECT_EQ(StaticStrings::baseUrlNew, "");
  EXPECT_EQ(StaticStrings::addCoinsHackString, "Magic:BonusGem");
  EXPECT_EQ(StaticStrings::addCoinsHackString.size(), 14u);
  EXPECT_EQ(StaticStrings::bidValues().size(), StaticStrings::bidValuesStrings().size());
  // A label and its value share an index: entry 5 is "1M" in one list and 1000000 in the other.
  EXPECT_EQ(StaticStrings::bidValuesStrings()[5], "1M");
  EXPECT_EQ(StaticStrings::bidValues()[5], 1000000);
  EXPECT_EQ(StaticStrings::chatMessagesExtended[3][3], "O'RLY?!");
  EXPECT_EQ(StaticStrings::StoreListingUrl(),
            StaticStrings::storeListingUrlPrefix + "com.tarnwick");
}

TEST_F(StaticStringsTest, EnumNamesAreTheMatchmakingKeyTexts) {
  EXPECT_EQ(ToString(MyGameType::FourPlayer), "FourPlayer");
  EXPECT_EQ(ToString(MyGameType::Tournament), "Tournament");
  EXPECT_EQ(ToString(MyGameMode::Quick), "Quick");
  EXPECT_EQ(ToString(MyGamePlayWith::Cash), "Cash");
  // The numbers are pinned as well as the names, so an enumerator inserted ahead of these fails
  // here.
  EXPECT_EQ(static_cast<int32_t>(MyGameType::Private), 2);
  EXPECT_EQ(static_cast<int32_t>(MyGameMode::Master), 1);
}

TEST_F(StaticStringsTest, ConfigurationThenOverridesSetDeploymentSettings) {
  const std::vector<std::string> overrides = {"baseUrl=http://127.0.0.1:9000/wallet",
                                              "notificationTitle=Spin = now"};
  // The JSON is applied first and the overrides after it, so baseUrl ends as the local address.
  // The integer 3 is accepted for a float setting, and an empty addCoinsHackString is a valid
  // value.
  const auto error = StaticStrings::Configure(
      R"({"baseUrl": "https://wallet.example/api", "PlayFabTitleID": "B0B0B",
          "WaitTimeUntilStartWithBots": 3, "addCoinsHackString": ""})",
      overrides);
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(StaticStrings::baseUrl, "http://127.0.0.1:9000/wallet") << "overrides win";
  EXPECT_EQ(StaticStrings::notificationTitle, "Spin = now") << "split at the first '='";
  EXPECT_EQ(StaticStrings::PlayFabTitleID, "B0B0B");
  EXPECT_EQ(StaticStrings::WaitTimeUntilStartWithBots, 3.0f);
  EXPECT_EQ(StaticStrings::baseUrlNew, "") << "untouched settings keep their defaults";
}

TEST_F(StaticStringsTest, AnInvalidConfigurationChangesNothing) {
  struct Case {
    const char* what;
    const char* json;
    std::vector<std::string> overrides;
  };
  // The last rows but one pair good settings with a bad one: 1e9 seconds is refused, and the title
  // and address given beside it must not stick, so everything has to be checked before anything is
  // stored. In the control character row the JSON parser turns the escape into a real newline, so
  // the check must see the decoded value.
  const Case cases[] = {
      {"not JSON", "{\"baseUrl\": ", {}},
      {"not an object", "[1, 2]", {}},
      {"unknown key", R"({"initCoinsCountGuest": "9"})", {}},
      {"wrong type", R"({"PlayFabTitleID": 5})", {}},
      {"address scheme", R"({"baseUrl": "ftp://x"})", {}},
      {"control character", "{\"notificationTitle\": \"a\\nb\"}", {}},
      {"seconds out of range", R"({"WaitTimeUntilStartWithBots": -1})", {}},
      {"override without =", "", {"baseUrl"}},
      {"override of unknown key", "", {"coins=5"}},
      {"override seconds text", "", {"WaitTimeUntilStartWithBots=soon"}},
      {"one bad override after good ones",
       R"({"PlayFabTitleID": "C0C0C"})",
       {"baseUrl=http://ok", "WaitTimeUntilStartWithBots=1e9"}},
      {"too long",
       "",
       {"adMobAndroidID=" + std::string(StaticStrings::kMaxSettingLength + 1, 'a')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(StaticStrings::Configure(c.json, c.overrides).has_value());
    EXPECT_EQ(StaticStrings::baseUrl, "");
    EXPECT_EQ(StaticStrings::PlayFabTitleID, "A17E5");
    EXPECT_EQ(StaticStrings::WaitTimeUntilStartWithBots, 20.0f);
  }
}

TEST_F(StaticStringsTest, ConfigurationFileIsReadAndAMissingOneIsAnError) {
  const std::string path = testing::TempDir() + "vornelle-deployment.json";
  // The temporary stream is closed at the end of this statement, so the text is on disk before it
  // is read back.
  std::ofstream(path) << R"({"baseUrlNew": "http://127.0.0.1:1/wallet"})";
  EXPECT_FALSE(StaticStrings::ConfigureFromFile(path, {}).has_value());
  EXPECT_EQ(StaticStrings::baseUrlNew, "http://127.0.0.1:1/wallet");
  // With the file removed, the same path now stands for a missing one.
  std::remove(path.c_str());
  EXPECT_TRUE(StaticStrings::ConfigureFromFile(path, {}).has_value());
  EXPECT_FALSE(StaticStrings::ConfigureFromFile("", {}).has_value()) << "no file: defaults";
}

TEST_F(StaticStringsTest, DeveloperCoinCodeMatchesExactlyAndIsOffWhenEmpty) {
  EXPECT_TRUE(StaticStrings::IsAddCoinsHackString("Magic:BonusGem"));
  EXPECT_FALSE(StaticStrings::IsAddCoinsHackString("magic:bonusgem"));
  EXPECT_FALSE(StaticStrings::IsAddCoinsHackString(""));
  // An empty value switches the code off: afterwards the old code no longer matches, and neither
  // does an empty text, although it equals the setting.
  ASSERT_FALSE(StaticStrings::Configure("", std::vector<std::string>{"addCoinsHackString="}));
  EXPECT_FALSE(StaticStrings::IsAddCoinsHackString("Magic:BonusGem"));
  EXPECT_FALSE(StaticStrings::IsAddCoinsHackString("")) << "an empty nickname grants nothing";
}

TEST_F(StaticStringsTest, BettingListStaysParallel) {
  // Lengths 3 and 2 do not pair up; two empty lists do, yet they are refused as well.
  EXPECT_FALSE(StaticStrings::SetBids({1, 2, 3}, {"1", "2"}));
  EXPECT_FALSE(StaticStrings::SetBids({}, {}));
  EXPECT_EQ(StaticStrings::bidValues().size(), 8u) << "a refused list keeps the old one";
  EXPECT_TRUE(StaticStrings::SetBids({100, 200}, {"100", "200"}));
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(StaticStrings::bidValues(), (std::vector<int32_t>{100, 200}));
  EXPECT_EQ(StaticStrings::bidValuesStrings(), (std::vector<std::string>{"100", "200"}));
}

}  // namespace
}  // namespace vn
