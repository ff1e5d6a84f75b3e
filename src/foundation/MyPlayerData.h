#pragma once
// A player's profile, as a plain value: the backend's user-data records of the account
// (key -> value text), read through typed getters. Counters and balances are decimal text,
// parsed on every read; a read that cannot be answered gives no value and has logged one
// line, and the operation that needed it stops. Writing and publishing the signed-in
// player's profile is the accounts service's job (accounts/PlayerDataService.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/services/BackendClient.h"

namespace vn {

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
  // A profile of loaded records.
  explicit MyPlayerData(UserDataRecords records) : data(std::move(records)) {}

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
  // No value with no records or no record (nothing logged for a missing one: the caller
  // decides what a first fortune time is).
  std::optional<std::string> FindLastFortuneTime() const;

  // Sets the loaded records that already exist to the entries' values; keys the profile has
  // not loaded stay absent. Nothing happens without records.
  void ApplyToLoadedRecords(const UserDataEntries& entries);

  // The first-login records of a new account (`fb`: created by social-network login), in the
  // order they are written.
  static UserDataEntries InitialUserData(bool fb);

  // The "Coins" text of GetCoins() + count (count is negative for purchases), or no value
  // (one log line) when the balance cannot be read or the sum leaves 32 bits.
  std::optional<std::string> CoinsAfterAdding(int32_t count) const;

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
  // The record's value text, or nullptr.
  const std::string* Find(std::string_view key) const;
  std::optional<int32_t> ReadInt(std::string_view key, std::optional<int32_t> noRecords,
                                 std::optional<int32_t> missing) const;
  std::optional<std::string> ReadText(std::string_view key,
                                      std::optional<std::string> missing) const;
};

}  // namespace vn
