#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "accounts/LoginKeys.h"
#include "accounts/PlayFabManager.h"
#include "platform/engine/Random.h"

namespace vn {
namespace {

TEST(LoginKeysTest, DeviceIdIsLowercaseGuidTextAndDiffersEachTime) {
  Random::InitState(7);
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = NewUniqueIdentifier();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, guid)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

// Two installs started with the same seed (or whose seeded generators happen to agree) must
// still own different guest accounts.
TEST(LoginKeysTest, DeviceIdDoesNotFollowTheGameSeed) {
  Random::InitState(42);
  const std::string first = NewUniqueIdentifier();
  Random::InitState(42);
  EXPECT_NE(NewUniqueIdentifier(), first);
}

// Guest names: "Guest" and six digits drawn from 0 to 8; a 9 never appears.
TEST(LoginKeysTest, GuestNamesAreGuestAndSixDigitsFromZeroToEight) {
  Random::InitState(11);
  const std::regex name("Guest[0-8]{6}");
  std::set<char> digits;
  for (int i = 0; i < 300; ++i) {
    const std::string guest = PlayFabManager::NewGuestName();
    ASSERT_TRUE(std::regex_match(guest, name)) << guest;
    digits.insert(guest.begin() + 5, guest.end());
  }
  EXPECT_EQ(digits.size(), 9u) << "every digit from 0 to 8 is drawn";
}

}  // namespace
}  // namespace vn
