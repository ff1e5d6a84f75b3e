// Presence, private messages and the "replaced" rule across two server nodes on one
// private Redis: users of either node see and reach each other as on one node.
#include <gtest/gtest.h>

#include "protocol/chat/ChatMessages.h"
#include "protocol/chat/ChatWireLimits.h"
#include "services/chat/ChatLimits.h"
#include "services/chat/SharedChannels.h"
#include "tests/support/NodesFixture.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/WsTestClient.h"

namespace vn::test {
namespace {

namespace wire = protocol::chat;
constexpr const char* kChatApp = "vornelle-chat";

class NodesChatTest : public NodesFixture {
 protected:
  // The nodes' clock starts now, so tokens signed now read as they would.
  NodesChatTest() { serverClock_ = clock_; }
  std::shared_ptr<server::ManualClock> clock_ =
      std::make_shared<server::ManualClock>(server::SystemClock().nowSeconds());

  struct Player {
    explicit Player(std::uint16_t port) : socket(port, "/chat") {}
    void send(const wire::Request& r) { socket.send(wire::encodeRequest(r)); }
    std::optional<wire::Report> next() {
      auto text = socket.receive();
      if (!text) return std::nullopt;
      return wire::decodeReport(*text);
    }
    // The next report that is a T; status updates on the way are passed over when T is
    // another report (the other node's changes arrive when they arrive).
    template <class T>
    T expect() {
      auto report = next();
      while (!std::is_same_v<T, wire::StatusUpdate> && report &&
             std::holds_alternative<wire::StatusUpdate>(*report)) {
        report = next();
      }
      if (report) {
        if (auto* t = std::get_if<T>(&*report)) return *t;
        ADD_FAILURE() << "another report came: " << wire::encodeReport(*report);
      } else {
        ADD_FAILURE() << "no report came";
      }
      return T{};
    }
    // Status updates until `userId` reads `status`; false when the connection ended first.
    bool until(const std::string& userId, int status) {
      for (;;) {
        auto update = expect<wire::StatusUpdate>();
        if (update.users.empty()) return false;
        for (const auto& u : update.users) {
          if (u.userId == userId && u.status == status) return true;
        }
      }
    }
    WsTestClient socket;
  };

  std::unique_ptr<Player> online(int node, const std::string& userId) {
    auto p = std::make_unique<Player>(port(node));
    p->send(wire::Authenticate{userId, token(userId, kAppId), kChatApp, kAppVersion});
    EXPECT_EQ(p->expect<wire::Connected>().userId, userId);
    p->send(wire::SetStatus{wire::kStatusOnline, {}});
    return p;
  }
};

TEST_F(NodesChatTest, StatusesAndPrivateMessagesCrossNodes) {
  auto alice = online(0, "alice");
  auto bob = online(1, "bob");
  bob->send(wire::AddFriends{{"alice", "carol"}});
  ASSERT_TRUE(bob->until("alice", wire::kStatusOnline));

  alice->send(wire::SetStatus{3, {}});
  ASSERT_TRUE(bob->until("alice", 3));

  // A message to a user of the other node reaches him; the sender gets his copy.
  const std::string invite = "INVITE_TO_PLAY_PRIVATE;Bob;500;04512345";
  bob->send(wire::SendPrivateMessage{"alice", invite});
  const auto echo = bob->expect<wire::PrivateMessage>();
  EXPECT_EQ(echo.message, invite);
  const auto received = alice->expect<wire::PrivateMessage>();
  EXPECT_EQ(received.sender, "bob");
  EXPECT_EQ(received.channel, echo.channel);
  EXPECT_EQ(received.message, invite);

  // Carol arrives on the first node, then alice's connection ends.
  auto carol = online(0, "carol");
  ASSERT_TRUE(bob->until("carol", wire::kStatusOnline));
  // Her node shows her offline once the grace of the drop is over: carol's requests there
  // let it look at the clock, which moves past the grace more than once since that node
  // hears of the drop in its own time.
  alice->socket.drop();
  for (int round = 0; round < 3; ++round) {
    clock_->advance(server::chat::kPresenceGraceSeconds);
    carol->send(wire::AddFriends{{"carol"}});
    ASSERT_TRUE(carol->until("carol", wire::kStatusOnline));
  }
  ASSERT_TRUE(bob->until("alice", wire::kStatusOffline));
}

// A public channel is one channel on every node: each subscriber hears every message once,
// stamped with its publisher's user id, and nobody outside it hears any.
TEST_F(NodesChatTest, ChannelMessagesCrossNodesOnce) {
  auto alice = online(0, "alice");
  auto bob = online(1, "bob");
  auto carol = online(1, "carol");
  alice->send(wire::Subscribe{{"table-7"}});
  alice->expect<wire::Subscribed>();
  bob->send(wire::Subscribe{{"table-7", "invitationsChannel"}});
  bob->expect<wire::Subscribed>();
  carol->send(wire::Subscribe{{"invitationsChannel"}});
  carol->expect<wire::Subscribed>();

  alice->send(wire::Publish{"table-7", "hello"});
  const auto own = alice->expect<wire::ChannelMessage>();
  EXPECT_EQ(own.sender, "alice");
  EXPECT_EQ(own.message, "hello");
  const auto heard = bob->expect<wire::ChannelMessage>();
  EXPECT_EQ(heard.channel, "table-7");
  EXPECT_EQ(heard.sender, "alice");
  EXPECT_EQ(heard.message, "hello");

  // Alice's next message is bob's answer, not her own "hello" a second time.
  bob->send(wire::Publish{"table-7", "hi"});
  EXPECT_EQ(bob->expect<wire::ChannelMessage>().message, "hi");
  const auto answer = alice->expect<wire::ChannelMessage>();
  EXPECT_EQ(answer.sender, "bob");
  EXPECT_EQ(answer.message, "hi");

  // Carol, on bob's node but not in the channel, heard neither: her first message is the
  // one of her own channel.
  carol->send(wire::Publish{"invitationsChannel", "here"});
  const auto first = carol->expect<wire::ChannelMessage>();
  EXPECT_EQ(first.channel, "invitationsChannel");
  EXPECT_EQ(first.message, "here");
  EXPECT_EQ(bob->expect<wire::ChannelMessage>().sender, "carol");
}

// What another node announces is read as any outside text is: only a well-formed message
// of bounded sizes for a named application and channel reaches a channel.
TEST(ChannelNoticeTest, ReadsOnlyWellFormedBoundedAnnouncements) {
  using server::chat::parseChannelNotice;
  const std::string good = R"({"n":"0123456789abcdef","u":"alice","m":"hello"})";
  auto notice = parseChannelNotice("vn:channel:vornelle-chat table-7", good);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->app, "vornelle-chat");
  EXPECT_EQ(notice->channel, "table-7");
  EXPECT_EQ(notice->sender, "alice");
  EXPECT_EQ(notice->message, "hello");

  struct Case {
    std::string channel;
    std::string text;
  };
  const std::string longText(protocol::chat::kTextMax + 1, 'x');
  const std::string longUser(protocol::chat::kUserIdMax + 1, 'u');
  const Case refused[] = {
      {"vn:presence:vornelle-chat table", good},
      {"vn:channel:vornelle-chat", good},
      {"vn:channel:vornelle-chat ", good},
      {"vn:channel:vornelle-chat table 7", good},
      {"vn:channel:vornelle-chat " + std::string(protocol::chat::kChannelNameMax + 1, 'c'), good},
      {"vn:channel:vornelle-chat table", "not json"},
      {"vn:channel:vornelle-chat table", R"({"n":"0123456789abcdef","u":"alice"})"},
      {"vn:channel:vornelle-chat table", R"({"n":"","u":"alice","m":"hi"})"},
      {"vn:channel:vornelle-chat table", R"({"n":"0123456789abcdef","u":"","m":"hi"})"},
      {"vn:channel:vornelle-chat table", R"({"n":"0123456789abcdef","u":7,"m":"hi"})"},
      {"vn:channel:vornelle-chat table",
       R"({"n":"0123456789abcdef","u":")" + longUser + R"(","m":"hi"})"},
      {"vn:channel:vornelle-chat table",
       R"({"n":"0123456789abcdef","u":"alice","m":")" + longText + R"("})"},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(parseChannelNotice(c.channel, c.text)) << c.channel << " " << c.text;
  }
}

// The newest connection of a user wins wherever it is: the older one, on the other node,
// is told so and closed; the new one gets the user's messages.
TEST_F(NodesChatTest, ASecondLoginOnAnotherNodeReplacesTheFirst) {
  auto first = online(0, "alice");
  // Once a follower on the other node sees her online, every node knows of this login.
  auto bob = online(1, "bob");
  bob->send(wire::AddFriends{{"alice"}});
  ASSERT_TRUE(bob->until("alice", wire::kStatusOnline));

  auto second = online(1, "alice");
  auto error = first->expect<wire::ErrorReport>();
  EXPECT_EQ(error.error.code, wire::errors::kReplaced);
  EXPECT_TRUE(first->socket.waitForClose());

  // The first node sends her messages on to the second now.
  auto carol = online(0, "carol");
  carol->send(wire::SendPrivateMessage{"alice", "hello"});
  EXPECT_EQ(carol->expect<wire::PrivateMessage>().message, "hello");
  EXPECT_EQ(second->expect<wire::PrivateMessage>().message, "hello");
  // The replaced connection's end did not take alice offline.
  second->send(wire::SetStatus{4, {}});
  ASSERT_TRUE(bob->until("alice", 4));
}

}  // namespace
}  // namespace vn::test
