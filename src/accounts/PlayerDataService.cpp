/*
 * Reads and changes the signed-in player's stored records, keeping a local profile and the backend
 * in step. Changes pass through one write path, which applies the entries to the profile first and
 * then sends them. Purchases are worked out from the local profile before anything is sent, so the
 * profile must be loaded first. Loading replaces that profile and then publishes the avatar and
 * name to the game manager.
 */
#include "accounts/PlayerDataService.h"

#include "foundation/GameManager.h"
#include "foundation/StaticGameVariablesController.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"

namespace vn {

PlayerDataService::PlayerDataService(std::shared_ptr<BackendClient> backend, MyPlayerData& profile)
    : backend_(std::move(backend)), profile_(profile) {}

// Refers to the manager's own profile object rather than a copy, so changes made through the
// returned service show up there.
PlayerDataService PlayerDataService::SignedIn() {
  GameManager& gm = GameManager::Instance();
  return PlayerDataService(gm.backendClient, gm.myPlayerData);
}

void PlayerDataService::UpdateUserData(const UserDataEntries& entries, DoneCallback onAnswered) {
  profile_.ApplyToLoadedRecords(entries);
  if (!backend_) {
    Debug::LogError("Data updated error no backend service");
    if (onAnswered) onAnswered();
    return;
  }
  // The callbacks capture only `onAnswered`, not `this`, so a temporary service may be gone before
  // the answer comes. `onAnswered` runs on success, on failure and without a backend, which lets a
  // caller count outstanding writes.
  backend_->UpdateUserData(
      entries, UserDataPermission::Public,
      [onAnswered] {
        Debug::Log("Data updated successfull ");
        if (onAnswered) onAnswered();
      },
      [onAnswered](const BackendError& error) {
        Debug::LogError("Data updated error " + error.message);
        if (onAnswered) onAnswered();
      });
}

void PlayerDataService::addCoinsRequest(int32_t count) {
  if (std::optional<std::string> coins = profile_.CoinsAfterAdding(count))
    UpdateUserData({{std::string(MyPlayerData::CoinsKey), *coins}});
}

namespace {

// Builds the whole new list, old text plus one item, and sends nothing; the caller decides whether
// to write it.
std::optional<UserDataEntries> AppendPack(const MyPlayerData& profile, std::string_view key,
                                          int32_t index) {
  const std::optional<std::string> list =
      key == MyPlayerData::EmojiKey ? profile.GetEmoji() : profile.GetChats();
  // "error" is what a profile without the "Emoji" record reads: no list to append to.
  if (!list || (key == MyPlayerData::EmojiKey && !profile.data->contains(key))) {
    Debug::LogError("Pack not recorded: no " + std::string(key) + " record");
    return std::nullopt;
  }
  return UserDataEntries{{std::string(key), *list + MyPlayerData::PackItem(index)}};
}

}  // namespace

std::optional<UserDataEntries> PlayerDataService::updateBoughtChats(int32_t index) const {
  return AppendPack(profile_, MyPlayerData::ChatsKey, index);
}

std::optional<UserDataEntries> PlayerDataService::UpdateBoughtEmojis(int32_t index) const {
  return AppendPack(profile_, MyPlayerData::EmojiKey, index);
}

PlayerDataService::Purchase PlayerDataService::BuyPack(std::string_view recordKey, int32_t index,
                                                        int32_t price) {
  std::optional<UserDataEntries> record = recordKey == MyPlayerData::EmojiKey
                                              ? UpdateBoughtEmojis(index)
                                              : updateBoughtChats(index);
  const std::optional<int32_t> coins = profile_.GetCoins();
  // Refusing a negative price keeps a purchase from adding coins, and makes the negation further
  // down safe from overflow.
  if (!record || !coins || price < 0) return Purchase::Unreadable;
  // The list before this purchase: the appended item is the last one.
  const std::string& after = record->front().second;
  // Cuts the new item off the end: a 20-character list ending in a 4-character item leaves the
  // first 16. This views the text inside `record`, so neither it nor `after` may be used once the
  // insert below has shifted the entries.
  const std::string_view before(after.data(), after.size() - MyPlayerData::PackItem(index).size());
  if (MyPlayerData::IsPackOwned(before, index)) return Purchase::AlreadyOwned;
  // An exact balance is enough: 300 coins buy a pack priced 300 and leave 0.
  if (*coins < price) return Purchase::NotEnoughCoins;
  const std::optional<std::string> left = profile_.CoinsAfterAdding(-price);
  if (!left) return Purchase::Unreadable;
  // Coins and list travel in one request, so the payment and the pack are not sent as separate
  // writes.
  record->insert(record->begin(), {std::string(MyPlayerData::CoinsKey), *left});
  UpdateUserData(*record);
  return Purchase::Bought;
}

std::optional<std::string> PlayerDataService::GetLastFortuneTime() {
  // Without this stop, a profile not yet loaded would look like one with no stamp, and the current
  // time would be written over the stored one.
  if (!profile_.data) {
    Debug::LogError("Profile not loaded: no " + std::string(MyPlayerData::FortuneWheelLastFreeKey));
    return std::nullopt;
  }
  if (std::optional<std::string> stamp = profile_.FindLastFortuneTime()) return stamp;
  std::string stamp = MyPlayerData::CurrentTimeStamp();
  UpdateUserData({{std::string(MyPlayerData::FortuneWheelLastFreeKey), stamp}});
  return stamp;
}

// The profile is replaced even when a later step returns early; a bad avatar leaves both
// `avatarMy` and `nameMy` as they were.
void PlayerDataService::LoadOwnProfile(GameManager& gm, UserDataRecords records) {
  gm.myPlayerData = MyPlayerData(std::move(records));
  const MyPlayerData& profile = gm.myPlayerData;
  const std::optional<std::string> avatarIndex = profile.GetAvatarIndex();
  if (!avatarIndex) return;  // the read has logged why
  if (*avatarIndex == MyPlayerData::kSocialAvatar) {
    // Takes the picture held at this moment; one that arrives later has to set `avatarMy` itself.
    gm.avatarMy = gm.facebookAvatar;
  } else {
    const std::optional<int32_t> index = MyPlayerData::ParseInt32(*avatarIndex);
    GameObject* container =
        World::CurrentOrNull()
            ? GameObject::FindIncludingInactive(StaticGameVariablesController::kObjectName)
            : nullptr;
    const auto* table =
        container ? container->GetComponent<StaticGameVariablesController>() : nullptr;
    // With 10 avatars, indexes 0 to 9 pass. The missing-value tests come first because the later
    // ones dereference `index` and `table`.
    if (!index || !table || *index < 0 || static_cast<size_t>(*index) >= table->avatars.size()) {
      Debug::LogError("Profile not published: no avatar " + avatarIndex->substr(0, 32) +
                      (table ? "" : " (no avatar table)"));
      return;
    }
    gm.avatarMy = table->avatars[static_cast<size_t>(*index)];
  }
  const std::optional<std::string> name = profile.GetPlayerName();
  if (!name) return;
  gm.nameMy = *name;
  Debug::Log("MY DATA LOADED");
}

}  // namespace vn
