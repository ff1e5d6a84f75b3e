// A user's presence across a dropped chat connection, on the service's clock: a drop that
// comes back within the grace shows friends nothing and keeps the user's status; one that
// stays away reads offline when the grace is over, once.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <vector>

#include "protocol/chat/ChatMessages.h"
#include "protocol/chat/ChatWireLimits.h"
#include "services/chat/ChatLimits.h"
#include "services/chat/Presence.h"
#include "services/common/Clock.h"

namespace vn::test {
namespace {

namespace net = boost::asio;
namespace wire = protocol::chat;
using server::chat::ChatMember;
using server::chat::kPresenceGraceSeconds;
using server::chat::Presence;

class RecordingPeer : public server::WebSocketPeer {
 public:
  explicit RecordingPeer(net::io_context& io) : io_(io) {}
  void send(std::shared_ptr<const std::string> text) override { sent.push_back(*text); }
  void close() override { closed = true; }
  void abort() override { closed = true; }
  const std::string& remoteAddress() const override { return address_; }
  net::any_io_executor executor() const override { return io_.get_executor(); }
  void setIdleTimeout(std::chrono::seconds) override {}

  std::vector<std::string> sent;
  bool closed = false;

 private:
  net::io_context& io_;
  std::string address_ = "127.0.0.1";
};

struct Connection {
  std::shared_ptr<RecordingPeer> peer;
  std::shared_ptr<ChatMember> member;
};

class PresenceGraceTest : public ::testing::Test {
 protected:
  Connection connect(const std::string& userId) {
    Connection c{std::make_shared<RecordingPeer>(io_), nullptr};
    c.member = std::make_shared<ChatMember>(nextId_++, userId, c.peer);
    presence_->connect(c.member);
    run();
    return c;
  }
  // Runs what is ready; the wake-up timer of the grace is never due in a test.
  void run() {
    io_.restart();
    io_.poll();
  }
  // The statuses of `userId` that reached `follower`, in order.
  static std::vector<int> seen(const Connection& follower, const std::string& userId) {
    std::vector<int> statuses;
    for (const std::string& text : follower.peer->sent) {
      auto report = wire::decodeReport(text);
      const auto* update = report ? std::get_if<wire::StatusUpdate>(&*report) : nullptr;
      if (!update) continue;
      for (const auto& u : update->users) {
        if (u.userId == userId) statuses.push_back(u.status);
      }
    }
    return statuses;
  }

  net::io_context io_;
  std::shared_ptr<server::ManualClock> clock_ = std::make_shared<server::ManualClock>();
  std::shared_ptr<Presence> presence_ = std::make_shared<Presence>(io_, nullptr, "", clock_);
  std::uint64_t nextId_ = 1;
};

struct GraceCase {
  const char* name;
  bool saysOfflineFirst;  // the game leaves on purpose: offline, then the socket closes
  int backAfter;          // seconds until alice connects again; -1: never
  std::vector<int> bobSees;
  int offlineAt;   // the second of the grace's end that shows her offline; -1: none does
  int keptStatus;  // what a new follower reads right after she is back
};

class PresenceGraceCases : public PresenceGraceTest,
                           public ::testing::WithParamInterface<GraceCase> {};

TEST_P(PresenceGraceCases, FriendsSeeOnlyAnAbsenceLongerThanTheGrace) {
  const GraceCase& c = GetParam();
  Connection alice = connect("alice");
  presence_->setStatus(alice.member, wire::kStatusOnline);
  Connection bob = connect("bob");
  presence_->follow(bob.member, {"alice"});
  run();
  ASSERT_EQ(seen(bob, "alice"), std::vector<int>{wire::kStatusOnline});

  if (c.saysOfflineFirst) presence_->setStatus(alice.member, wire::kStatusOffline);
  presence_->disconnect(alice.member);
  run();
  int offlineAt = -1;
  std::size_t before = seen(bob, "alice").size();
  for (int second = 1; second <= 3 * kPresenceGraceSeconds; ++second) {
    clock_->advance(1);
    if (second == c.backAfter) {
      alice = connect("alice");
      Connection carol = connect("carol");
      presence_->follow(carol.member, {"alice"});
      run();
      EXPECT_EQ(seen(carol, "alice"), std::vector<int>{c.keptStatus});
      presence_->setStatus(alice.member, wire::kStatusOnline);
    }
    // Bob's next request lets the service look at the clock.
    presence_->follow(bob.member, {});
    run();
    const std::vector<int> now = seen(bob, "alice");
    for (std::size_t k = before; k < now.size(); ++k) {
      if (now[k] == wire::kStatusOffline && offlineAt < 0) offlineAt = second;
    }
    before = now.size();
  }
  EXPECT_EQ(seen(bob, "alice"), c.bobSees);
  EXPECT_EQ(offlineAt, c.offlineAt);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, PresenceGraceCases,
    ::testing::Values(GraceCase{"BackWithinTheGrace", false, 4, {2, 2}, -1, 2},
                      GraceCase{
                          "BackInItsLastSecond", false, kPresenceGraceSeconds - 1, {2, 2}, -1, 2},
                      GraceCase{"NeverBack", false, -1, {2, 0}, kPresenceGraceSeconds, 0},
                      GraceCase{"BackAfterTheGrace",
                                false,
                                kPresenceGraceSeconds + 3,
                                {2, 0, 2},
                                kPresenceGraceSeconds,
                                0},
                      GraceCase{"LeftOnPurpose", true, -1, {2, 0}, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vn::test
