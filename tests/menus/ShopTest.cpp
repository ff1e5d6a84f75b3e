// The shop's rules: prices as shown, received emoji indices, and a purchase paid once.
#include <gtest/gtest.h>

#include <memory>

#include "accounts/PlayerDataService.h"
#include "menus/BalanceLabels.h"
#include "menus/ChatShopController.h"
#include "menus/EmojiSprites.h"
#include "platform/automation/TestGame.h"
#include "platform/services/InMemoryBackend.h"

namespace vn {
namespace {

// Checks two text conversions against tables of inputs, then a run of purchases against an
// in-memory backend. For the purchases, one set of records seeds both the stored account and the
// local profile. The result is then read from three sides: the stored records, the profile and the
// requests sent.
TEST(ShopTest, PricesShowDigitGroupsOfThree) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1 000"},
      {50000, "50 000"},
      {100000, "100 000"},
      {250000, "250 000"},
      {1234567, "1 234 567"},
  };
  for (const auto& [price, text] : cases) EXPECT_EQ(FormatBalance(price), text);
}

TEST(ShopTest, AReceivedEmojiIndexNamesAPictureOrNothing) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"0", 0},
      {"71", 71},
      {"5", 5},
      {"72", std::nullopt},
      {"999", std::nullopt},
      {"-1", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"5x", std::nullopt},
      {" 5", std::nullopt},
      {"99999999999999", std::nullopt},
  };
  // With 72 pictures the valid indices are 0 to 71, and the whole text must be the number: "5x"
  // and " 5" are refused, not trimmed.
  for (const auto& [text, index] : cases) EXPECT_EQ(ParseEmojiIndex(text, 72), index) << text;
}

TEST(ShopTest, APackIsPaidOnceAndTooFewCoinsChangeNothing) {
  TestGame game;
  auto backend = std::make_shared<InMemoryBackend>(game.world());
  UserDataRecords records;
  for (const auto& [key, value] : MyPlayerData::InitialUserData(false)) records[key].value = value;
  // Exactly the price of the pack bought below, so that purchase leaves 0.
  records["Coins"].value = "50000";
  const std::string id = backend->AddAccount(records);
  backend->SignIn(id);
  MyPlayerData profile(records);
  PlayerDataService service(backend, profile);
  using P = PlayerDataService::Purchase;
  // The order matters. 100000 is above the 50000 held; pack 3 then takes all of it. Buying it
  // again says AlreadyOwned with 0 coins left, so ownership is checked before funds.
  EXPECT_EQ(service.BuyPack(MyPlayerData::ChatsKey, 4, 100000), P::NotEnoughCoins);
  EXPECT_EQ(service.BuyPack(MyPlayerData::ChatsKey, 3, 50000), P::Bought);
  EXPECT_EQ(service.BuyPack(MyPlayerData::ChatsKey, 3, 50000), P::AlreadyOwned);
  EXPECT_EQ(service.BuyPack(MyPlayerData::EmojiKey, 0, 1000), P::NotEnoughCoins);
  game.world().Advance(0.1);
  const auto& stored = backend->FindAccount(id)->records;
  EXPECT_EQ(stored.at("Coins").value, "0");
  EXPECT_EQ(stored.at("Chats").value, ";'3'");
  EXPECT_EQ(stored.at("Emoji").value, "");
  EXPECT_EQ(profile.GetChats(), ";'3'");
  // One write carried the coins and the pack together.
  int updates = 0;
  // Each match adds 1. Three of the four purchases were refused and must not have written
  // anything.
  for (const std::string& r : backend->requests()) updates += r.starts_with("UpdateUserData");
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace vn
