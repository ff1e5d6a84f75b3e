// The shop and the match's chat over the real server: headless game processes (one profile
// directory each: one device) sign in as guests against one vornelle-server on a loopback
// port, buy packs in the menu's shop, meet at a table and send phrases and emoji; the
// server's own database shows what reached the backend.

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TempDir.h"

namespace vn {
namespace {

using nlohmann::json;

constexpr double kWait = 900;

class ChatAndShopFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    serverDir_ = root_.Sub("server");
    server_ = std::make_unique<test::ServerProgram>(serverDir_);
    ASSERT_NE(server_->port(), 0) << "the server did not say where it listens";
  }

  // A device in the menu, signed in as a guest (the first start) or by itself (later ones).
  std::unique_ptr<test::GameProgram> Device(const std::string& name, int seed, bool first = true) {
    auto game = std::make_unique<test::GameProgram>(
        root_.Sub(name),
        std::vector<std::string>{"--server", server_->url(), "--seed", std::to_string(seed)});
    if (first) {
      EXPECT_TRUE(game->Send("click //guestLoginButton")["ok"]);
    }
    EXPECT_TRUE(game->WaitFor("scene MenuScene")) << game->Send("log 30").dump();
    return game;
  }
  std::map<std::string, std::string> Records(test::GameProgram& game) const {
    const std::string customId = game.Send("prefs")["prefs"].value("unique_identifier", "");
    SQLite::Database db((serverDir_ / "vornelle.sqlite").string(), SQLite::OPEN_READONLY);
    SQLite::Statement who(db, "SELECT account_id FROM custom_ids WHERE custom_id = ?");
    who.bind(1, customId);
    std::map<std::string, std::string> out;
    if (!who.executeStep()) return out;
    SQLite::Statement q(db, "SELECT key, value FROM user_data WHERE account_id = ?");
    q.bind(1, who.getColumn(0).getString());
    while (q.executeStep()) out[q.getColumn(0).getString()] = q.getColumn(1).getString();
    return out;
  }
  static json Node(test::GameProgram& game, const std::string& path) {
    return game.Send("dump " + path + " 0")["node"];
  }
  static std::string Component(test::GameProgram& game, const std::string& path,
                               const std::string& type, const std::string& field) {
    const json node = Node(game, path);
    for (const auto& c : node["components"])
      if (c.value("type", "") == type) return c.value(field, "");
    return "<no " + type + " at " + path + ">";
  }
  static bool Active(test::GameProgram& game, const std::string& path) {
    return Node(game, path).value("activeInHierarchy", false);
  }
  static size_t Children(test::GameProgram& game, const std::string& path) {
    return game.Send("dump " + path + " 1")["node"].value("children", json::array()).size();
  }
  // Waits until the backend holds the write the device has just made.
  bool RecordBecomes(test::GameProgram& game, const std::string& key, const std::string& value) {
    for (int i = 0; i < 200; ++i) {
      if (Records(game)[key] == value) return true;
      game.Send("advance 0.05");
    }
    return false;
  }

  test::TempDir root_{"vn-chat-shop-e2e"};
  std::filesystem::path serverDir_;
  std::unique_ptr<test::ServerProgram> server_;
};

TEST_F(ChatAndShopFlowTest, APackIsBoughtOnceAndTooFewCoinsChangeNothing) {
  const std::string pack0 = "//ChatsPage/Content/ChatPack0/button";
  {
    auto game = Device("buyer", 5);
    // Headless, the wheel's reminder is recorded where automation reads it.
    ASSERT_TRUE(game->Send("click //FortuneWheelButton")["ok"]);
    game->Send("advance 0.5");
    const json notifications = game->Send("notifications");
    EXPECT_EQ(notifications.value("presenter", ""), "recorded");
    ASSERT_EQ(notifications["pending"].size(), 1u) << notifications.dump();
    EXPECT_EQ(notifications["pending"][0].value("id", 0), 1);
    EXPECT_NEAR(notifications["pending"][0].value("dueIn", 0.0), 86400, 2);
    ASSERT_TRUE(game->Send("click //FortuneWheelWindow/Window/CloseButton")["ok"]);
    game->Send("advance 0.5");
    ASSERT_TRUE(game->Send("click //ShopButton")["ok"]);
    ASSERT_TRUE(game->Until("active //ChatsPage", 1));
    EXPECT_EQ(Component(*game, "//ChatPack3/priceText", "Text", "text"), "50 000");
    // Tapped twice: paid once, and owned.
    ASSERT_TRUE(game->Send("click " + pack0)["ok"]);
    EXPECT_FALSE(game->Send("click " + pack0)["ok"]) << "the bought row can still be tapped";
    ASSERT_TRUE(RecordBecomes(*game, "Chats", ";'0'")) << game->Send("log 20").dump();
    EXPECT_EQ(Records(*game)["Coins"], "4000");
    EXPECT_EQ(Component(*game, pack0 + "/buttonText", "Text", "text"), "Owned");
    // 50 000 coins are more than the 4 000 left: the dialog says so and nothing changes.
    ASSERT_TRUE(game->Send("click //ChatPack3/button")["ok"]);
    EXPECT_TRUE(Active(*game, "//dialog"));
    game->Send("advance 0.5");
    EXPECT_EQ(Records(*game)["Coins"], "4000");
    EXPECT_EQ(Records(*game)["Chats"], ";'0'");
    EXPECT_EQ(Component(*game, "//ChatPack3/button/buttonText", "Text", "text"), "BUY");
    game->Quit();
  }
  // The purchase follows the account: the next start shows the pack owned.
  auto again = Device("buyer", 6, false);
  ASSERT_TRUE(again->Send("click //ShopButton")["ok"]);
  EXPECT_EQ(Component(*again, pack0 + "/buttonText", "Text", "text"), "Owned");
  EXPECT_FALSE(again->Send("click " + pack0)["ok"]);
}

TEST_F(ChatAndShopFlowTest, APhraseAndAnEmojiFromOneSeatShowAsBubblesOnTheOther) {
  auto a = Device("a", 11);
  auto b = Device("b", 12);
  // A owns the first emoji pack for sale; B has only the free one.
  ASSERT_TRUE(a->Send("click //ShopButton")["ok"]);
  ASSERT_TRUE(a->Send("click //emojiTab")["ok"]);
  ASSERT_TRUE(a->Send("click //EmojiPack0/button")["ok"]);
  ASSERT_TRUE(RecordBecomes(*a, "Emoji", ";'0'"));
  ASSERT_TRUE(a->Send("click //ShopWindow/Window/CloseButton")["ok"]);
  // Both open the two-seat coin screen at the lowest stake of the wallet's list.
  for (auto* g : {a.get(), b.get()}) {
    EXPECT_TRUE(g->Send("click //TwoPlayerMenuButton")["ok"]);
    EXPECT_TRUE(g->Until("log Betting list:", kWait)) << "the stakes come from the service";
  }
  ASSERT_TRUE(a->Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  ASSERT_TRUE(a->Until("log OnCreatedRoom", kWait)) << a->Send("log 30").dump();
  ASSERT_TRUE(b->Send("click //GameConfigurationScreen/Window/PlayButton")["ok"]);
  // A's game time stands still meanwhile: its bot timer must not fill the seat first.
  ASSERT_TRUE(b->Until("log OnJoinedRoom", kWait)) << b->Send("log 30").dump();
  ASSERT_TRUE(a->Until("scene GameScene", 10)) << a->Send("log 40").dump();
  ASSERT_TRUE(b->Until("scene GameScene", 10)) << b->Send("log 40").dump();
  // Each device's messages leave while it runs frames: both tables get ready.
  for (int i = 0; i < 4; ++i) {
    a->Send("advance 0.25");
    b->Send("advance 0.25");
  }
  EXPECT_EQ(Children(*a, "//horizontalEmojiView"), 24u);
  EXPECT_EQ(Children(*b, "//horizontalEmojiView"), 12u);
  EXPECT_EQ(Children(*a, "//gridView"), 18u);

  // On B, A sits at display position 2 of a two-seat table.
  const std::string aOnB = "Canvas/Player2/ChatBubble";
  ASSERT_TRUE(a->Send("click //ChatButton")["ok"]);
  ASSERT_TRUE(a->Send("click //gridView/Phrase4")["ok"]);
  a->Send("advance 0.1");
  EXPECT_TRUE(Active(*a, "Canvas/Player0/ChatBubble")) << "the sender sees its own bubble";
  EXPECT_FALSE(Active(*a, "//chatWindow"));
  ASSERT_TRUE(b->Until("active " + aOnB, kWait)) << b->Send("log 30").dump();
  EXPECT_EQ(Component(*b, aOnB + "/ChatBubbleText", "Text", "text"), "Well played");
  EXPECT_FALSE(Active(*b, aOnB + "/ChatbubbleImage"));
  ASSERT_TRUE(b->Until("inactive " + aOnB, 5));

  // An emoji of the bought pack.
  ASSERT_TRUE(a->Send("click //ChatButton")["ok"]);
  ASSERT_TRUE(a->Send("click //horizontalEmojiView/Emoji15")["ok"]);
  a->Send("advance 0.1");
  ASSERT_TRUE(b->Until("active " + aOnB, kWait)) << b->Send("log 30").dump();
  EXPECT_TRUE(Active(*b, aOnB + "/ChatbubbleImage"));
  EXPECT_FALSE(Active(*b, aOnB + "/ChatBubbleText"));
  EXPECT_EQ(Component(*b, aOnB + "/ChatbubbleImage", "Image", "sprite"), "emoji15");
}

}  // namespace
}  // namespace vn
