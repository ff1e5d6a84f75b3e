/*
 * Tests the player profile: reading records, the helpers for numbers, pack lists and time stamps,
 * and the writes PlayerDataService sends. ProfileTest puts an in-memory backend behind
 * GameManager; a write changes loaded keys at once, shows up in requests(), and has its outcome
 * checked after the world steps. Local values can therefore be checked before Step, but backend
 * values need it first. Log lines are checked too, so some tests clear the log before looking for
 * one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include "accounts/PlayerDataService.h"
#include "foundation/GameManager.h"
#include "foundation/MyPlayerData.h"
#include "foundation/StaticGameVariablesController.h"
#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/services/InMemoryBackend.h"

namespace vn {
namespace {

UserDataRecords Records(std::initializer_list<std::pair<std::string, std::string>> entries) {
  UserDataRecords records;
  for (const auto& [key, value] : entries) records[key].value = value;
  return records;
}

bool LoggedContaining(std::string_view text) {
  for (const auto& line : Debug::Last(50))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// A world on the virtual clock with an in-memory backend behind GameManager; the signed-in
// account starts with the records the test gives it.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::Clear();
    backend = std::make_shared<InMemoryBackend>(world);
    gm.backendClient = backend;
  }
  // GameManager outlives the test and its world, so the backend is released and the profile, name
  // and pictures are emptied. The last test relies on facebookAvatar being empty when it starts.
  void TearDown() override {
    gm.backendClient.reset();
    gm.myPlayerData = MyPlayerData();
    gm.nameMy.clear();
    gm.avatarMy.clear();
    gm.facebookAvatar.clear();
  }
  // Adds an account and makes it the signed-in one; the records go to the backend alone, so a test
  // that needs a loaded profile sets gm.myPlayerData itself.
  std::string SignInWith(UserDataRecords records) {
    std::string id = backend->AddAccount(std::move(records));
    backend->SignIn(id);
    return id;
  }
  // Reads what the backend stores, not the local profile. Account and key must exist, so step the
  // world before asking for a value just written.
  const std::string& BackendValue(const std::string& id, const std::string& key) {
    return backend->FindAccount(id)->records.at(key).value;
  }

  VirtualClock clock;
  World world{&clock};
  GameManager& gm = GameManager::Instance();
  std::shared_ptr<InMemoryBackend> backend;
};

using Read = std::function<std::optional<std::string>(MyPlayerData&)>;

// Wraps an integer getter so that its answer comes back as text and a failed read stays nullopt;
// integer and text getters can then share one table.
template <class F>
Read Int(F getter) {
  return [getter](MyPlayerData& p) -> std::optional<std::string> {
    auto v = (p.*getter)();
    return v ? std::optional(std::to_string(*v)) : std::nullopt;
  };
}
template <class F>
Read Text(F getter) {
  return [getter](MyPlayerData& p) { return (p.*getter)(); };
}

struct GetterCase {
  const char* getter;
  Read read;
  std::string_view key;
  std::optional<std::string> noRecords;  // nullopt: the read fails
  std::optional<std::string> missing;
  std::string stored;                    // a valid stored value, read back as is
  std::optional<std::string> malformed;  // a stored value that must fail (integers only)
};

TEST_F(ProfileTest, GettersAnswerLoadedMissingAndMalformedRecordsAsSpecified) {
  const std::nullopt_t fails = std::nullopt;
  // No records and a missing record are separate cases: GetPlayedGamesCount gives -1 for the first
  // and fails for the second, while GetEmoji fails for the first and gives "error" for the second.
  // An empty Emoji record is valid and reads as "". The text getters have no malformed value to
  // test, so their last column is nullopt and that check is skipped.
  const GetterCase cases[] = {
      {"GetCoins", Int(&MyPlayerData::GetCoins), "Coins", "0", "0", "5000", "12abc"},
      {"GetCash", Int(&MyPlayerData::GetCash), "Cash", "0", "0", "-20", "2147483648"},
      {"GetTotalEarnings", Int(&MyPlayerData::GetTotalEarnings), "TotalEarnings", fails, fails,
       "2147483647", ""},
      {"GetTwoPlayerWins", Int(&MyPlayerData::GetTwoPlayerWins), "TwoPlayerWins", fails, fails, "3",
       " 3"},
      {"GetFourPlayerWins", Int(&MyPlayerData::GetFourPlayerWins), "FourPlayerWins", fails, fails,
       "-2147483648", "+4"},
      {"GetPlayedGamesCount", Int(&MyPlayerData::GetPlayedGamesCount), "GamesPlayed", "-1", fails,
       "12", "1.0"},
      {"GetAvatarIndex", Text(&MyPlayerData::GetAvatarIndex), "AvatarIndex", fails, fails, "fb",
       fails},
      {"GetChats", Text(&MyPlayerData::GetChats), "Chats", fails, fails, ";'2'", fails},
      {"GetEmoji", Text(&MyPlayerData::GetEmoji), "Emoji", fails, "error", "", fails},
      {"GetPlayerName", Text(&MyPlayerData::GetPlayerName), "PlayerName", fails, "Error",
       "Guest012345", fails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.getter);
    MyPlayerData empty;
    EXPECT_EQ(c.read(empty), c.noRecords) << "no records loaded";
    MyPlayerData without(Records({{"Other", "1"}}));
    EXPECT_EQ(c.read(without), c.missing) << "record missing";
    MyPlayerData loaded(Records({{std::string(c.key), c.stored}}));
    EXPECT_EQ(c.read(loaded), c.stored);
    if (c.malformed) {
      Debug::Clear();
      MyPlayerData bad(Records({{std::string(c.key), *c.malformed}}));
      EXPECT_EQ(c.read(bad), std::nullopt) << "value '" << *c.malformed << "'";
      EXPECT_EQ(Debug::Last(10).size(), 1u) << "a failed read logs one line";
    }
  }
}

TEST(ParseInt32Test, AcceptsOnlyWholeDecimal32BitText) {
  // The lower limit is written as -2147483647 - 1 because the literal 2147483648 does not fit in a
  // 32-bit int. Leading zeros are accepted, so "007" is 7, but a plus sign, spaces, separators or
  // one step past either limit give nullopt.
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"0", 0},
      {"-0", 0},
      {"42", 42},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"99999999999", {}},
      {"", {}},
      {"-", {}},
      {"+1", {}},
      {" 1", {}},
      {"1 ", {}},
      {"1.5", {}},
      {"0x10", {}},
      {"1e3", {}},
      {"1,000", {}},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(MyPlayerData::ParseInt32(text), expected) << "'" << text << "'";
}

TEST(PackListTest, OwnershipMatchesWholeIndicesOnly) {
  // An item is the index in quotes after a semicolon, and the quotes bound the match: ";'12'"
  // holds neither '1' nor '2' as a whole item.
  EXPECT_EQ(MyPlayerData::PackItem(2) + MyPlayerData::PackItem(4), ";'2';'4'");
  const std::string list = MyPlayerData::PackItem(0) + MyPlayerData::PackItem(10);
  EXPECT_TRUE(MyPlayerData::IsPackOwned(list, 0));
  EXPECT_TRUE(MyPlayerData::IsPackOwned(list, 10));
  EXPECT_FALSE(MyPlayerData::IsPackOwned(list, 1)) << "the digit 1 of pack 10 is no pack 1";
  EXPECT_FALSE(MyPlayerData::IsPackOwned("", 0));
  EXPECT_FALSE(MyPlayerData::IsPackOwned(MyPlayerData::PackItem(12), 1));
  EXPECT_FALSE(MyPlayerData::IsPackOwned(MyPlayerData::PackItem(12), 2));
}

TEST(TimeStampTest, CountsHundredNanosecondTicksSinceYearOne) {
  struct Case {
    int y;
    unsigned mo, d;
    int h, mi, s;
    int64_t sub, ticks;
  };
  // Ten million ticks make a second. The last second of year one starts after 365 * 86400 - 1 =
  // 31535999 seconds, hence 315359990000000; sub is added in ticks, so 7890000 is 0.789 seconds.
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, 0, 0},
      {1, 12, 31, 23, 59, 59, 0, 315359990000000},
      {2000, 1, 1, 0, 0, 0, 0, 630822816000000000},
      {2024, 2, 29, 12, 34, 56, 7890000, 638448068967890000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MyPlayerData::TicksSinceYearOne(c.y, c.mo, c.d, c.h, c.mi, c.s, c.sub), c.ticks)
        << c.y << "-" << c.mo << "-" << c.d;
}

TEST(TimeStampTest, CurrentStampReadsTheLocalClockNotUtc) {
  const char* old = std::getenv("TZ");
  // Copied because the pointer from getenv may no longer hold the old text once setenv has run.
  const std::string saved = old ? old : "";
  // In a POSIX TZ text the offset is what must be added to local time to reach UTC, hence the
  // minus sign for a zone to the east.
  setenv("TZ", "VNT-3", 1);  // three hours east of UTC, no daylight saving
  tzset();
  using namespace std::chrono;
  // Ticks from year one to 1970: 719162 days of 864000000000 ticks.
  constexpr int64_t kUnixEpochTicks = 621355968000000000;
  const int64_t utcTicks =
      kUnixEpochTicks +
      duration_cast<seconds>(system_clock::now().time_since_epoch()).count() * 10'000'000;
  const int64_t stamp = std::stoll(MyPlayerData::CurrentTimeStamp());
  // The zone belongs to the whole process, so it is put back, or removed if it was unset, before
  // later tests run.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  const int64_t threeHours = 3LL * 3600 * 10'000'000;
  // 5e7 ticks is five seconds of slack, for the time between the two clock reads and the fraction
  // of a second cut off above. Three hours are 108000000000 ticks, so a stamp in UTC fails
  // clearly.
  EXPECT_NEAR(static_cast<double>(stamp - utcTicks), static_cast<double>(threeHours), 5e7);
}

TEST_F(ProfileTest, InitialUserDataListsTheFirstLoginRecordsInOrder) {
  for (bool fb : {false, true}) {
    SCOPED_TRACE(fb ? "social" : "guest");
    const UserDataEntries entries = MyPlayerData::InitialUserData(fb);
    std::vector<std::string> keys;
    for (const auto& e : entries) keys.push_back(e.first);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"TotalEarnings", "Chats", "Emoji", "Coins", "AvatarIndex",
                                        "GamesPlayed", "TwoPlayerWins", "FourPlayerWins",
                                        "TitleFirstLogin", "FortuneWheelLastFreeTime"}));
    // The fixed indices below depend on the key order compared just above: 3 is Coins, 4 is
    // AvatarIndex, 9 is the time stamp.
    EXPECT_EQ(entries[3].second, fb ? "15000" : "5000");
    EXPECT_EQ(entries[4].second, fb ? "fb" : "0");
    EXPECT_EQ(entries[1].second, "");
    EXPECT_EQ(entries[8].second, "1");
    EXPECT_TRUE(MyPlayerData::ParseInt32(entries[0].second).has_value());
    EXPECT_GT(std::stoll(entries[9].second), 638000000000000000) << "a stamp of today";
  }
}

TEST_F(ProfileTest, ReadModifyWriteTwiceInARowComputesFromTheNewValue) {
  const std::string me = SignInWith(Records({{"Coins", "1000"}}));
  gm.myPlayerData = MyPlayerData(Records({{"Coins", "1000"}}));
  // 1000 - 300 gives 700, and the second call starts from that 700 although the backend has not
  // answered, giving 750. Starting from the stored 1000 would send 1050 and lose the deduction.
  PlayerDataService::SignedIn().addCoinsRequest(-300);
  PlayerDataService::SignedIn().addCoinsRequest(50);  // the first write is still in flight
  EXPECT_EQ(gm.myPlayerData.GetCoins(), 750);
  EXPECT_EQ(backend->requests(),
            (std::vector<std::string>{"UpdateUserData Coins=700", "UpdateUserData Coins=750"}));
  world.Step(0.02f);
  EXPECT_EQ(BackendValue(me, "Coins"), "750");
  EXPECT_TRUE(LoggedContaining("Data updated successfull "));
}

TEST_F(ProfileTest, CoinChangesMayGoNegativeButNeverWrapOrUseABadBalance) {
  SignInWith({});
  gm.myPlayerData = MyPlayerData(Records({{"Coins", "100"}}));
  PlayerDataService::SignedIn().addCoinsRequest(-500);
  EXPECT_EQ(gm.myPlayerData.GetCoins(), -400) << "callers check the price, not the write";

  gm.myPlayerData = MyPlayerData(Records({{"Coins", "2147483000"}}));
  // 2147483000 + 1000 is 2147484000, 353 past the 32-bit limit, so the balance stays and no
  // request goes out.
  PlayerDataService::SignedIn().addCoinsRequest(1000);
  EXPECT_EQ(gm.myPlayerData.GetCoins(), 2147483000);

  gm.myPlayerData = MyPlayerData(Records({{"Coins", "lots"}}));
  PlayerDataService::SignedIn().addCoinsRequest(10);
  EXPECT_EQ(backend->requests(), (std::vector<std::string>{"UpdateUserData Coins=-400"}))
      << "no request from an overflowing sum or an unreadable balance";
}

TEST_F(ProfileTest, UpdateChangesOnlyLoadedKeysLocallyAndKeepsThemWhenTheWriteFails) {
  const std::string me = SignInWith({});
  MyPlayerData profile(Records({{"Coins", "10"}}));
  // The local change to 20 is made at once and stays when the error arrives, so after a failed
  // write the profile and the backend can differ.
  backend->FailEveryRequest(BackendError{std::string(kTransportError), "offline", {}});
  PlayerDataService(backend, profile).UpdateUserData({{"Coins", "20"}, {"Cash", "5"}});
  EXPECT_EQ(profile.GetCoins(), 20);
  EXPECT_EQ(profile.GetCash(), 0) << "a key the loaded map lacks is not added locally";
  EXPECT_EQ(backend->requests().size(), 1u) << "one request for all entries";
  world.Step(0.02f);
  EXPECT_TRUE(LoggedContaining("ERROR Data updated error offline"));
  EXPECT_EQ(profile.GetCoins(), 20);

  backend->FailEveryRequest(std::nullopt);
  PlayerDataService(backend, profile).UpdateUserData({{"Cash", "5"}});
  world.Step(0.02f);
  EXPECT_EQ(BackendValue(me, "Cash"), "5") << "it reaches the backend";
  EXPECT_EQ(profile.GetCash(), 0);
  const auto lines = Debug::Last(10);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SAVE: Cash"), lines.end());
}

TEST_F(ProfileTest, MissingFortuneTimeIsWrittenAndAnsweredOnEveryCall) {
  const std::string me = SignInWith({});
  MyPlayerData profile(Records({{"Coins", "1"}}));
  const int64_t before = std::stoll(MyPlayerData::CurrentTimeStamp());
  const auto first = PlayerDataService(backend, profile).GetLastFortuneTime();
  // The first call does not add the missing key to the loaded profile, so the second finds it
  // missing too, writes a fresh stamp and brings the request count to two.
  const auto second = PlayerDataService(backend, profile).GetLastFortuneTime();
  const int64_t after = std::stoll(MyPlayerData::CurrentTimeStamp());
  ASSERT_TRUE(first && second);
  EXPECT_GE(std::stoll(*first), before);
  EXPECT_LE(std::stoll(*second), after);
  EXPECT_EQ(backend->requests().size(), 2u);
  world.Step(0.02f);
  EXPECT_EQ(BackendValue(me, "FortuneWheelLastFreeTime"), *second);
  MyPlayerData none;
  EXPECT_EQ(PlayerDataService(backend, none).GetLastFortuneTime(), std::nullopt);
}

// One pair of AvatarIndex and PlayerName records with the published result; "before" as an
// expected value means the old one must survive.
struct PublishCase {
  const char* what;
  std::string avatarIndex;
  std::optional<std::string> playerName;
  Sprite avatarMy;  // expected
  std::string nameMy;
  bool loaded;
};

TEST_F(ProfileTest, OwnProfilePublishesAvatarAndNameOrStopsOnABadIndex) {
  GameObject* container = GameObject::Create("StaticGameVariablesContainer");
  // Two avatars make 0 and 1 the valid indices, so "2" is the first one out of range.
  container->AddComponent<StaticGameVariablesController>()->avatars = {"avatar0", "avatar1"};
  const PublishCase cases[] = {
      {"index", "1", "Ann", "avatar1", "Ann", true},
      {"social picture", "fb", "Ben", "fbPicture", "Ben", true},
      {"no name record", "0", std::nullopt, "avatar0", "Error", true},
      {"index out of range", "2", "Cid", "before", "before", false},
      {"negative index", "-1", "Cid", "before", "before", false},
      {"malformed index", "one", "Cid", "before", "before", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gm.avatarMy = "before";
    gm.nameMy = "before";
    gm.facebookAvatar = "fbPicture";
    // Without this the "MY DATA LOADED" line of an earlier row would be found again.
    Debug::Clear();
    UserDataRecords records = Records({{"AvatarIndex", c.avatarIndex}});
    if (c.playerName) records["PlayerName"].value = *c.playerName;
    PlayerDataService::LoadOwnProfile(gm, records);
    const MyPlayerData& own = gm.myPlayerData;
    EXPECT_EQ(gm.avatarMy, c.avatarMy);
    EXPECT_EQ(gm.nameMy, c.nameMy);
    EXPECT_EQ(LoggedContaining("MY DATA LOADED"), c.loaded);
    EXPECT_TRUE(own.data.has_value()) << "the records are kept either way";
  }
  gm.avatarMy = gm.nameMy = "before";
  // Merely constructing a profile leaves GameManager's name alone; LoadOwnProfile is the step that
  // publishes.
  MyPlayerData other(Records({{"AvatarIndex", "0"}, {"PlayerName", "Dee"}}));
  EXPECT_EQ(gm.nameMy, "before") << "another player's profile publishes nothing";
}

TEST_F(ProfileTest, SocialAvatarBeforeThePictureArrivesYieldsNoPicture) {
  gm.avatarMy = "old";
  // The index "fb" selects facebookAvatar, still empty here, so "old" is replaced by an empty
  // picture rather than kept.
  PlayerDataService::LoadOwnProfile(gm, Records({{"AvatarIndex", "fb"}, {"PlayerName", "Eve"}}));
  EXPECT_EQ(gm.avatarMy, "");
  EXPECT_EQ(gm.nameMy, "Eve");
}

}  // namespace
}  // namespace vn
