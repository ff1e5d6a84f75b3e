// Presence, private messages and the "replaced" rule across two server nodes on one
// private Redis: users of either node see and reach each other as on one node.
#include <gtest/gtest.h>

#include "protocol/chat/ChatMessages.h"
#include "services/chat/ChatLimits.h"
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
