#pragma once
// Writes and publishes the signed-in player's profile: user-data writes go to the backend it
// is handed (marked public) after the loaded records are updated, and a freshly loaded own
// profile publishes the player's picture and name to `GameManager`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/MyPlayerData.h"
#include "platform/services/BackendClient.h"

namespace vn {

class GameManager;

class PlayerDataService {
 public:
  // Writes go through `backend` (none: every write fails with one log line) and update the
  // loaded records of `profile`, which must outlive the service.
  PlayerDataService(std::shared_ptr<BackendClient> backend, MyPlayerData& profile);
  // The signed-in player's: the backend and the profile that `GameManager` holds.
  static PlayerDataService SignedIn();

  // Updates the loaded records that already exist, then sends all entries in one request
  // marked public. The local values stay as set whatever the backend answers; `onAnswered`
  // runs once the backend has answered either way (or at once without a backend).
  void UpdateUserData(const UserDataEntries& entries, DoneCallback onAnswered = {});

  // Writes "Coins" = GetCoins() + count; count is negative for purchases. Refused (nothing
  // written, one log line) when the balance cannot be read or the sum leaves 32 bits.
  void addCoinsRequest(int32_t count);

  // Owned-pack lists: the write that appends pack `index` to "Chats" / "Emoji" (the emoji
  // shop row, pack index + 1), or no value (one log line) when the record cannot be read.
  std::optional<UserDataEntries> updateBoughtChats(int32_t index) const;
  std::optional<UserDataEntries> UpdateBoughtEmojis(int32_t index) const;

  enum class Purchase { Bought, AlreadyOwned, NotEnoughCoins, Unreadable };
  // Buys pack `index` of the owned-pack record `recordKey` for `price` coins: the coins and
  // the record change in one write, or nothing changes. A pack already owned is not paid for
  // again.
  Purchase BuyPack(std::string_view recordKey, int32_t index, int32_t price);

  // No value with no records. Without the record: the current time stamp, which is also
  // written to the backend (and, because the loaded map lacks the key, only there).
  std::optional<std::string> GetLastFortuneTime();

  // Makes `records` the signed-in player's profile in `gm` and publishes `avatarMy` and
  // `nameMy` from it (logging "MY DATA LOADED"); a bad avatar index publishes nothing.
  static void LoadOwnProfile(GameManager& gm, UserDataRecords records);

 private:
  std::shared_ptr<BackendClient> backend_;
  MyPlayerData& profile_;
};

}  // namespace vn
