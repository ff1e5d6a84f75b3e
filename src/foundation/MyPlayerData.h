#pragma once
// A player's profile: the backend's user-data records of the account (key -> value text),
// read through typed getters and written back through UpdateUserData. Counters and balances
// are decimal text, parsed on every read; a read that cannot be answered gives no value and
// has logged one line, and the operation that needed it stops.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/BackendClient.h"

namespace vn {

// Whose records a profile holds: the signed-in player's own profile also publishes the
// player's picture and name to `GameManager`.
enum class ProfileOf { OtherPlayer, SignedInPlayer };

class MyPlayerData {
 public:
  static constexpr std::string_view TitleFirstLoginKey = "TitleFirstLogin";
  static constexpr std::string_view TotalEarningsKey = "TotalEarnings";
  static constexpr std::string_view GamesPlayedKey = "GamesPlayed";
  static constexpr std::string_view TwoPlayerWinsKey = "TwoPlayerWins";
  static constexpr std::string_view FourPlayerWinsKey = "FourPlayerWins";
  static constexpr std::string_view PlayerName = "PlayerName";
  static constexpr std::string_view CoinsKey = "Coins";
  static constexpr std::string_view CashKey = "Cash";
  static constexpr std::string_view ChatsKey = "Chats";
  static constexpr std::string_view EmojiKey = "Emoji";
  static constexpr std::string_view AvatarIndexKey = "AvatarIndex";
  static constexpr std::string_view FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";

  // The "AvatarIndex" value that means the social-network profile picture.
  static constexpr std::string_view kSocialAvatar = "fb";

  // An empty profile: no records loaded.
  MyPlayerData() = default;
  // A profile of loaded records; the signed-in player's own one publishes `avatarMy` and
  // `nameMy` (and logs "MY DATA LOADED").
  MyPlayerData(UserDataRecords records, ProfileOf whose);

  // The records, or none for an empty profile. Filled only as a whole, never key by key.
  std::optional<UserDataRecords> data;

  // 0 with no records or no record; no value when the record is not a 32-bit integer.
  std::optional<int32_t> GetCoins() const;
  std::optional<int32_t> GetCash() const;
  // No value with no records, no record or a malformed one.
  std::optional<int32_t> GetTotalEarnings() const;
  std::optional<int32_t> GetTwoPlayerWins() const;
  std::optional<int32_t> GetFourPlayerWins() const;
  // -1 with no records; no value without the record or with a malformed one.
  std::optional<int32_t> GetPlayedGamesCount() const;
  // No value with no records or no record.
  std::optional<std::string> GetAvatarIndex() const;
  std::optional<std::string> GetChats() const;
  // No value with no records; "error" without the record.
  std::optional<std::string> GetEmoji() const;
  // No value with no records; "Error" without the record.
  std::optional<std::string> GetPlayerName() const;
  // No value with no records. Without the record: the current time stamp, which is also
  // written to the backend (and, because the loaded map lacks the key, only there).
  std::optional<std::string> GetLastFortuneTime();

  // Updates the loaded records that already exist, then sends all entries in one request
  // marked public. The local values stay as set whatever the backend answers.
  void UpdateUserData(const UserDataEntries& entries);

  // The first-login records of a new account (`fb`: created by social-network login), in the
  // order they are written.
  static UserDataEntries InitialUserData(bool fb);

  // Writes "Coins" = GetCoins() + count; count is negative for purchases. Refused (nothing
  // written, one log line) when the balance cannot be read or the sum leaves 32 bits.
  void addCoinsRequest(int32_t count);

  // Owned-pack lists ("Chats", "Emoji"): one item ;'n' per purchase, in purchase order.
  static std::string PackItem(int32_t pack);
  // Pack n is owned when the list holds 'n' (apostrophes on both sides, so pack 1 does not
  // match inside the item of pack 12).
  static bool IsPackOwned(std::string_view list, int32_t pack);

  // The whole text as a 32-bit decimal integer (an optional leading "-", digits only).
  static std::optional<int32_t> ParseInt32(std::string_view text);

  // Time stamps: 100-nanosecond intervals since 0001-01-01 00:00:00 of the device's local
  // clock, as decimal text.
  static int64_t TicksSinceYearOne(int year, unsigned month, unsigned day, int hour, int minute,
                                   int second, int64_t ticksInSecond = 0);
  static std::string CurrentTimeStamp();

 private:
  void PublishOwnProfile();
  // The record's value text, or nullptr.
  const std::string* Find(std::string_view key) const;
  std::optional<int32_t> ReadInt(std::string_view key, std::optional<int32_t> noRecords,
                                 std::optional<int32_t> missing) const;
  std::optional<std::string> ReadText(std::string_view key,
                                      std::optional<std::string> missing) const;
};

}  // namespace vn
