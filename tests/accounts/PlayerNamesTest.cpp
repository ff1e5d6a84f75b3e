// The profile editor's name rule, the friends list's name cut and the reading of a friend's
// avatar number, as tables of cases.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "accounts/PlayerNames.h"

namespace vn {
namespace {

TEST(PlayerNamesTest, TheEditorAcceptsOneToTwentyCharactersWithoutControlsOrSemicolons) {
  struct Case {
    std::string typed;
    std::optional<std::string> saved;
  };
  const Case cases[] = {
      {"Mira", "Mira"},
      {"  Mira Castell  ", "Mira Castell"},
      {"A", "A"},
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},        // 20
      {"abcdefghijklmnopqrstu", std::nullopt},                 // 21
      {"   abcdefghijklmnopqrst   ", "abcdefghijklmnopqrst"},  // 20 once trimmed
      {"ÄÖÜäöüßéèêëçñåøæœ€¥£x", std::nullopt},                 // 21 characters
      {"ÄÖÜäöüßéèêëçñåøæœ€¥£", "ÄÖÜäöüßéèêëçñåøæœ€¥£"},        // 20 characters, 41 bytes
      {"", std::nullopt},
      {"     ", std::nullopt},
      {"Mira;Castell", std::nullopt},
      {";", std::nullopt},
      {"Mira\nCastell", std::nullopt},
      {"Mira\tCastell", std::nullopt},
      {std::string("Mi\0ra", 5), std::nullopt},
      {"Mira\x7f", std::nullopt},
      {"Mira\xc2\x85", std::nullopt},  // a C1 control (next line)
      {"Mira\xff", std::nullopt},      // not UTF-8
      {"Mira\xc3", std::nullopt},      // cut in the middle of a character
      {"\xc0\xaf", std::nullopt},      // an overlong "/"
      {std::string(5000, 'a'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedPlayerName(c.typed), c.saved) << c.typed;
}

TEST(PlayerNamesTest, SocialFriendsNamesOfFourteenCharactersOrMoreAreCutToTwelveAndDots) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"Jonas Pike", "Jonas Pike"},
      {"abcdefghijklm", "abcdefghijklm"},           // 13: whole
      {"abcdefghijklmn", "abcdefghijkl..."},        // 14: cut
      {"abcdefghijklmnopqrst", "abcdefghijkl..."},  // 20
      {"ÄÖÜäöüßéèêëçñ", "ÄÖÜäöüßéèêëçñ"},           // 13 characters, 26 bytes: whole
      {"ÄÖÜäöüßéèêëçñå", "ÄÖÜäöüßéèêëç..."},        // 14 characters: cut on a character
  };
  for (const Case& c : cases) EXPECT_EQ(CutFriendName(c.name), c.shown) << c.name;
}

TEST(PlayerNamesTest, AnAvatarNumberNamesATableEntryOnlyWhenItIsInside) {
  struct Case {
    std::string value;
    std::optional<std::size_t> slot;
  };
  const Case cases[] = {
      {"0", 0},
      {"3", 3},
      {"19", 19},
      {"20", std::nullopt},
      {"-1", std::nullopt},
      {"fb", std::nullopt},
      {"", std::nullopt},
      {"3x", std::nullopt},
      {" 3", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AvatarSlot(c.value, 20), c.slot) << c.value;
  EXPECT_EQ(AvatarSlot("0", 0), std::nullopt) << "an empty table has no entry";
}

}  // namespace
}  // namespace vn
