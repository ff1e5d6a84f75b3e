// The chat and presence service over real sockets: who may connect, statuses seen by
// followers, private messages and their echo, and refused input.
#include <gtest/gtest.h>

#include <tuple>

#include "protocol/chat/ChatMessages.h"
#include "protocol/chat/ChatWireLimits.h"
#include "services/chat/ChatLimits.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/WsTestClient.h"

namespace vn::test {
namespace {

namespace wire = protocol::chat;

class ChatPlayer {
 public:
  explicit ChatPlayer(std::uint16_t port) : socket(port, "/chat") {}

  void send(const wire::Request& request) { socket.send(wire::encodeRequest(request)); }

  template <class T>
  T expect() {
    auto text = socket.receive();
    if (!text) {
      ADD_FAILURE() << "no report came";
      return T{};
    }
    auto report = wire::decodeReport(*text);
    if (report) {
      if (auto* t = std::get_if<T>(&*report)) return *t;
    }
    ADD_FAILURE() << "another report came: " << *text;
    return T{};
  }

  WsTestClient socket;
};

class ChatTest : public ServerFixture {
 protected:
  // The service's clock starts now, so tokens signed now read as they would.
  ChatTest() { serverClock_ = clock_; }
  std::shared_ptr<server::ManualClock> clock_ =
      std::make_shared<server::ManualClock>(server::SystemClock().nowSeconds());

  // Connected, subscribed to the invitations channel and online, as the game does it.
  std::unique_ptr<ChatPlayer> online(const std::string& userId) {
    auto p = std::make_unique<ChatPlayer>(port());
    p->send(wire::Authenticate{userId, token(userId), "vornelle-chat", kAppVersion});
    EXPECT_EQ(p->expect<wire::Connected>().userId, userId);
    p->send(wire::Subscribe{{"invitationsChannel"}});
    EXPECT_EQ(p->expect<wire::Subscribed>().channels,
              std::vector<std::string>{"invitationsChannel"});
    p->send(wire::SetStatus{wire::kStatusOnline, {}});
    settle(*p, userId);
    return p;
  }

  // Waits until the service has handled everything `p` sent: following oneself is
  // answered on the same strand, after the earlier requests.
  void settle(ChatPlayer& p, const std::string& userId) {
    p.send(wire::AddFriends{{userId}});
    for (;;) {
      const auto update = p.expect<wire::StatusUpdate>();
      if (update.users.empty()) return;  // the failure is already recorded
      if (update.users[0].userId == userId) return;
    }
  }
};

std::vector<std::pair<std::string, int>> statuses(const wire::StatusUpdate& update) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& u : update.users) out.emplace_back(u.userId, u.status);
  return out;
}

TEST_F(ChatTest, ApplicationIdsNobodyUsesAnyMoreAreForgotten) {
  // Every application slot taken by junk ids holds only while their connections do.
  std::vector<std::unique_ptr<ChatPlayer>> junk;
  for (std::size_t i = 0; i < server::chat::kAppsMax; ++i) {
    const std::string id = "junk-" + std::to_string(i);
    junk.push_back(std::make_unique<ChatPlayer>(port()));
    junk.back()->send(wire::Authenticate{id, token(id), id, kAppVersion});
    ASSERT_EQ(junk.back()->expect<wire::Connected>().userId, id);
  }
  {
    ChatPlayer refused(port());
    refused.send(wire::Authenticate{"alice", token("alice"), "vornelle-chat", kAppVersion});
    EXPECT_EQ(refused.expect<wire::ErrorReport>().error.code, wire::errors::kTooMany);
  }
  junk.clear();
  // The server lets go of the closed connections in its own time: a few tries, no waiting.
  bool connected = false;
  for (int attempt = 0; attempt < 200 && !connected; ++attempt) {
    ChatPlayer p(port());
    p.send(wire::Authenticate{"alice", token("alice"), "vornelle-chat", kAppVersion});
    auto text = p.socket.receive();
    ASSERT_TRUE(text);
    auto report = wire::decodeReport(*text);
    ASSERT_TRUE(report) << *text;
    connected = std::holds_alternative<wire::Connected>(*report);
  }
  EXPECT_TRUE(connected) << "the junk application ids still fill the table";
}

TEST_F(ChatTest, RefusesTokensThatDoNotVouchForTheUser) {
  for (const std::string& t : {token("mallory"), token("alice", kAppId, -10), std::string("x")}) {
    ChatPlayer p(port());
    p.send(wire::Authenticate{"alice", t, "vornelle-chat", kAppVersion});
    EXPECT_EQ(p.expect<wire::ErrorReport>().error.code, wire::errors::kBadToken);
    EXPECT_TRUE(p.socket.waitForClose());
  }
}

TEST_F(ChatTest, FollowersSeeTheCurrentStatusThenEveryChange) {
  auto alice = online("alice");
  auto bob = online("bob");
  bob->send(wire::AddFriends{{"alice", "carol"}});
  EXPECT_EQ(statuses(bob->expect<wire::StatusUpdate>()),
            (std::vector<std::pair<std::string, int>>{{"alice", 2}, {"carol", 0}}));

  auto carol = online("carol");
  EXPECT_EQ(statuses(bob->expect<wire::StatusUpdate>()),
            (std::vector<std::pair<std::string, int>>{{"carol", 2}}));

  // A dropped connection that stays away is published as offline once its grace is over.
  // The server hears of the drop in its own time: the clock moves past the grace and bob
  // asks again, a few tries, no waiting.
  alice->socket.drop();
  bool offline = false;
  for (int attempt = 0; attempt < 100 && !offline; ++attempt) {
    clock_->advance(server::chat::kPresenceGraceSeconds);
    bob->send(wire::AddFriends{{"bob"}});
    for (;;) {
      const auto update = bob->expect<wire::StatusUpdate>();
      if (update.users.empty() || update.users[0].userId == "bob") break;
      EXPECT_EQ(statuses(update), (std::vector<std::pair<std::string, int>>{{"alice", 0}}));
      offline = true;
    }
  }
  EXPECT_TRUE(offline);

  // After unfollowing, carol's changes no longer reach bob: his next report is alice's.
  bob->send(wire::RemoveFriends{{"carol"}});
  settle(*bob, "bob");
  carol->send(wire::SetStatus{3, {}});
  settle(*carol, "carol");
  auto aliceAgain = online("alice");
  EXPECT_EQ(statuses(bob->expect<wire::StatusUpdate>()),
            (std::vector<std::pair<std::string, int>>{{"alice", 2}}));
}

TEST_F(ChatTest, OnlyFollowersTheUserFollowsBackSeeHisRoom) {
  using Seen = std::tuple<std::string, int, std::string>;
  const auto seen = [](const wire::StatusUpdate& update) {
    std::vector<Seen> out;
    for (const auto& u : update.users) out.emplace_back(u.userId, u.status, u.room);
    return out;
  };
  auto alice = online("alice");
  auto bob = online("bob");
  auto carol = online("carol");
  // Alice and bob follow each other; carol follows alice, who does not follow her.
  alice->send(wire::AddFriends{{"bob"}});
  EXPECT_EQ(seen(alice->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"bob", 2, ""}}));
  bob->send(wire::AddFriends{{"alice"}});
  EXPECT_EQ(seen(bob->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, ""}}));
  carol->send(wire::AddFriends{{"alice"}});
  EXPECT_EQ(seen(carol->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, ""}}));

  alice->send(wire::SetStatus{2, "room-1"});
  EXPECT_EQ(seen(alice->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, "room-1"}}));
  EXPECT_EQ(seen(bob->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, "room-1"}}));
  EXPECT_EQ(seen(carol->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, ""}}));
  // A new follower whom she follows back sees the room in his first answer.
  auto dave = online("dave");
  alice->send(wire::AddFriends{{"dave"}});
  settle(*alice, "alice");
  dave->send(wire::AddFriends{{"alice"}});
  EXPECT_EQ(seen(dave->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, "room-1"}}));

  // Following carol back shows her the room; unfollowing her hides it again.
  alice->send(wire::AddFriends{{"carol"}});
  EXPECT_EQ(seen(carol->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, "room-1"}}));
  alice->send(wire::RemoveFriends{{"carol"}});
  EXPECT_EQ(seen(carol->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, ""}}));

  // Out of the room: the friends see none.
  alice->send(wire::SetStatus{2, {}});
  EXPECT_EQ(seen(bob->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, ""}}));
  EXPECT_EQ(seen(carol->expect<wire::StatusUpdate>()), (std::vector<Seen>{{"alice", 2, ""}}));
}

TEST_F(ChatTest, PrivateMessagesReachTheReceiverAndComeBackToTheSender) {
  auto alice = online("alice");
  auto bob = online("bob");
  const std::string invite = "INVITE_TO_PLAY_PRIVATE;Alice;500;04512345";
  alice->send(wire::SendPrivateMessage{"bob", invite});
  for (ChatPlayer* p : {bob.get(), alice.get()}) {
    const auto m = p->expect<wire::PrivateMessage>();
    EXPECT_EQ(m.sender, "alice");
    EXPECT_EQ(m.message, invite);
    EXPECT_EQ(m.channel, wire::privateChannelName("alice", "bob"));
  }
  // To someone who is not connected: only the echo.
  alice->send(wire::SendPrivateMessage{"nobody", "hello"});
  EXPECT_EQ(alice->expect<wire::PrivateMessage>().message, "hello");
}

TEST_F(ChatTest, ChannelMessagesReachSubscribersWithTheServerStampedSender) {
  auto alice = online("alice");
  auto bob = online("bob");
  bob->socket.send(
      R"({"type":"publish","channel":"invitationsChannel","message":"hi","sender":"alice"})");
  for (ChatPlayer* p : {alice.get(), bob.get()}) {
    const auto m = p->expect<wire::ChannelMessage>();
    EXPECT_EQ(m.sender, "bob");
    EXPECT_EQ(m.message, "hi");
  }
  bob->send(wire::Publish{"elsewhere", "x"});
  EXPECT_EQ(bob->expect<wire::ErrorReport>().error.code, wire::errors::kNotSubscribed);
}

TEST_F(ChatTest, BadMessagesAreRefused) {
  struct Case {
    const char* what;
    std::string text;
    std::string_view code;
  };
  const Case cases[] = {
      {"not JSON", "hello", wire::errors::kMalformed},
      {"unknown type", R"({"type":"becomeAdmin"})", wire::errors::kUnknownType},
      {"status out of range", R"({"type":"setStatus","status":99})", wire::errors::kBadRequest},
      {"room with a space", R"({"type":"setStatus","status":2,"room":"a b"})",
       wire::errors::kBadRequest},
      {"room not a string", R"({"type":"setStatus","status":2,"room":7})",
       wire::errors::kBadRequest},
      {"room too long",
       R"({"type":"setStatus","status":2,"room":")" + std::string(wire::kRoomMax + 1, 'r') + "\"}",
       wire::errors::kTooLarge},
      {"message too long",
       R"({"type":"privateMessage","to":"bob","message":")" + std::string(wire::kTextMax + 1, 'x') +
           "\"}",
       wire::errors::kTooLarge},
      {"too many friends",
       [] {
         std::string ids;
         for (std::size_t i = 0; i <= wire::kFriendsMax; ++i) {
           ids += (i ? ",\"u" : "\"u") + std::to_string(i) + "\"";
         }
         return R"({"type":"addFriends","userIds":[)" + ids + "]}";
       }(),
       wire::errors::kTooMany},
      {"over the size limit", std::string(wire::kMessageMax + 1, ' '), wire::errors::kTooLarge},
  };
  auto p = online("alice");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->socket.send(c.text);
    EXPECT_EQ(p->expect<wire::ErrorReport>().error.code, c.code);
  }
  p->send(wire::SendPrivateMessage{"alice", "still here"});
  EXPECT_EQ(p->expect<wire::PrivateMessage>().message, "still here");
}

}  // namespace
}  // namespace vn::test
