/*
 * Reads typed values out of a player's loaded text records and builds the texts to be stored. Most
 * getters go through ReadInt or ReadText and differ only in the key and the fallbacks they pass;
 * FindLastFortuneTime uses Find directly and so logs nothing. CoinsAfterAdding only returns the
 * new text and leaves the loaded balance as it was.
 */
#include "foundation/MyPlayerData.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>

#include "foundation/StaticStrings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"

namespace vn {

// The pointer leads into `data`, so it holds only while that record stays in place; callers here
// copy or parse the text at once.
const std::string* MyPlayerData::Find(std::string_view key) const {
  if (!data) return nullptr;
  auto it = data->find(key);
  return it == data->end() ? nullptr : &it->second.value;
}

// `noRecords` and `missing` are the answers for an unloaded profile and an absent key; passing
// nullopt also turns on the log line for that case. Malformed text has no fallback: coins "12x"
// give no value, not 0.
std::optional<int32_t> MyPlayerData::ReadInt(std::string_view key, std::optional<int32_t> noRecords,
                                             std::optional<int32_t> missing) const {
  const std::string k(key);
  if (!data) {
    if (!noRecords) Debug::LogError("Profile not loaded: no " + k);
    return noRecords;
  }
  const std::string* text = Find(key);
  if (!text) {
    if (!missing) Debug::LogError("Profile record " + k + " is missing");
    return missing;
  }
  std::optional<int32_t> value = ParseInt32(*text);
  if (!value) Debug::LogError("Profile record " + k + " is not a 32-bit whole number");
  return value;
}

// `missing` covers only an absent key; an unloaded profile fails and logs whatever fallback was
// given.
std::optional<std::string> MyPlayerData::ReadText(std::string_view key,
                                                  std::optional<std::string> missing) const {
  const std::string k(key);
  if (!data) {
    Debug::LogError("Profile not loaded: no " + k);
    return std::nullopt;
  }
  if (const std::string* text = Find(key)) return *text;
  if (!missing) Debug::LogError("Profile record " + k + " is missing");
  return missing;
}

std::optional<int32_t> MyPlayerData::GetCoins() const { return ReadInt(CoinsKey, 0, 0); }
std::optional<int32_t> MyPlayerData::GetCash() const { return ReadInt(CashKey, 0, 0); }
std::optional<int32_t> MyPlayerData::GetTotalEarnings() const {
  return ReadInt(TotalEarningsKey, std::nullopt, std::nullopt);
}
std::optional<int32_t> MyPlayerData::GetTwoPlayerWins() const {
  return ReadInt(TwoPlayerWinsKey, std::nullopt, std::nullopt);
}
std::optional<int32_t> MyPlayerData::GetFourPlayerWins() const {
  return ReadInt(FourPlayerWinsKey, std::nullopt, std::nullopt);
}
std::optional<int32_t> MyPlayerData::GetPlayedGamesCount() const {
  return ReadInt(GamesPlayedKey, -1, std::nullopt);
}
std::optional<std::string> MyPlayerData::GetAvatarIndex() const {
  return ReadText(AvatarIndexKey, std::nullopt);
}
std::optional<std::string> MyPlayerData::GetChats() const {
  return ReadText(ChatsKey, std::nullopt);
}
std::optional<std::string> MyPlayerData::GetEmoji() const { return ReadText(EmojiKey, "error"); }
std::optional<std::string> MyPlayerData::GetPlayerName() const {
  return ReadText(PlayerName, "Error");
}

std::optional<std::string> MyPlayerData::FindLastFortuneTime() const {
  if (const std::string* text = Find(FortuneWheelLastFreeKey)) return *text;
  return std::nullopt;
}

void MyPlayerData::ApplyToLoadedRecords(const UserDataEntries& entries) {
  if (!data) return;
  for (const auto& [key, value] : entries) {
    Debug::Log("SAVE: " + key);
    // Looked up with find because operator[] would add the key, and an absent record must stay
    // absent for the getters' fallbacks to apply.
    if (auto it = data->find(key); it != data->end()) {
      Debug::Log("AA");
      it->second.value = value;
    }
  }
}

// `fb` changes only the coins and the avatar. No cash or player name record is made, so with just
// these loaded GetCash answers 0 and GetPlayerName "Error".
UserDataEntries MyPlayerData::InitialUserData(bool fb) {
  const int32_t coins =
      fb ? StaticStrings::initCoinsCountFacebook : StaticStrings::initCoinsCountGuest;
  return {
      {std::string(TotalEarningsKey), "0"},
      {std::string(ChatsKey), ""},
      {std::string(EmojiKey), ""},
      {std::string(CoinsKey), std::to_string(coins)},
      {std::string(AvatarIndexKey), fb ? std::string(kSocialAvatar) : "0"},
      {std::string(GamesPlayedKey), "0"},
      {std::string(TwoPlayerWinsKey), "0"},
      {std::string(FourPlayerWinsKey), "0"},
      {std::string(TitleFirstLoginKey), "1"},
      {std::string(FortuneWheelLastFreeKey), CurrentTimeStamp()},
  };
}

std::optional<std::string> MyPlayerData::CoinsAfterAdding(int32_t count) const {
  const std::optional<int32_t> coins = GetCoins();
  if (!coins) return std::nullopt;  // the read has logged why
  // Added in 64 bits so the range test sees the true sum: 2147483647 + 1 gives 2147483648 and is
  // refused, where a 32-bit addition would overflow.
  const int64_t total = int64_t{*coins} + count;
  if (total < std::numeric_limits<int32_t>::min() || total > std::numeric_limits<int32_t>::max()) {
    Debug::LogError("Coins not changed: " + std::to_string(*coins) + " + " + std::to_string(count) +
                    " leaves the 32-bit range");
    return std::nullopt;
  }
  return std::to_string(total);
}

// IsPackOwned searches for the number with its apostrophes, so both must keep this form. Packs 3
// and 12 make ;'3';'12'.
std::string MyPlayerData::PackItem(int32_t pack) { return ";'" + std::to_string(pack) + "'"; }

bool MyPlayerData::IsPackOwned(std::string_view list, int32_t pack) {
  return list.find("'" + std::to_string(pack) + "'") != std::string_view::npos;
}

std::optional<int32_t> MyPlayerData::ParseInt32(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [last, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12x" yields 12 and only the `last
  // != end` test rejects it; 2147483648 is caught through `ec`.
  if (text.empty() || ec != std::errc() || last != end) return std::nullopt;
  return value;
}

int64_t MyPlayerData::TicksSinceYearOne(int year, unsigned month, unsigned day, int hour,
                                        int minute, int second, int64_t ticksInSecond) {
  using namespace std::chrono;
  constexpr int64_t kTicksPerSecond = 10'000'000;
  const sys_days date{std::chrono::year{year} / month / day};
  const sys_days yearOne{std::chrono::year{1} / 1 / 1};
  const int64_t days = (date - yearOne).count();
  // `days` is 64-bit, which keeps the product from overflowing an int. For 0001-01-02 00:00:01 one
  // day gives 864000000000 ticks and the second adds 10000000, so 864010000000.
  return ((days * 24 + hour) * 60 + minute) * 60 * kTicksPerSecond +
         int64_t{second} * kTicksPerSecond + ticksInSecond;
}

std::string MyPlayerData::CurrentTimeStamp() { return std::to_string(Time::localTicks()); }

}  // namespace vn
