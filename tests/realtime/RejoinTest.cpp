// The room's log over real sockets: a player whose connection drops keeps the seat for the
// time its game asked for and gets back every report it missed, exactly once; another
// account cannot take the seat; a spectator follows the match and cannot act in it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RealtimeFixture.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "services/realtime/RoomLog.h"

namespace vn::test {
namespace {

constexpr int kKeepSeconds = 61;  // what the game asks for a public match

class RejoinTest : public RealtimeRoomFixture {
 protected:
  void SetUp() override {
    RealtimeRoomFixture::SetUp();
    // The same data directory, with a clock the test moves.
    server_.reset();
    server_ = std::make_unique<server::EmbeddedServer>(
        server::EmbeddedServerOptions{.dataDir = dir_, .clock = clock_});
    ASSERT_FALSE(server_->start());
  }

  // Two players in a room, both asking the room to keep their seats.
  void seatTwo() {
    a = connect("alice");
    b = connect("bob");
    for (RtPlayer* p : {a.get(), b.get()}) p->send(rt::SetBackgroundTimeout{kKeepSeconds});
    rt::CreateRoom options;
    options.maxPlayers = 2;
    room = create(*a, options).room.name;
    bobActor = joinByName(*b, room, {a.get()}).actor;
    // The match begins: the master closes the room.
    a->send(rt::SetRoomFlags{false, std::nullopt});
    a->expect<rt::RoomPropertiesChanged>();
    b->expect<rt::RoomPropertiesChanged>();
  }

  void raise(RtPlayer& p, int content) {
    p.send(rt::RaiseEvent{172, std::int32_t{content}, rt::Receivers::Others, true});
  }
  // The next report must be event `content`; answers its sequence number.
  std::int64_t expectEvent(RtPlayer& p, int content) {
    const auto e = p.expect<rt::EventReport>();
    EXPECT_EQ(std::get<std::int32_t>(e.content), content);
    EXPECT_GT(e.seq, 0);
    return e.seq;
  }
  std::unique_ptr<RtPlayer> rejoin(const std::string& userId, int actor, std::int64_t seq,
                                   const std::string& name) {
    auto p = connect(userId);
    p->send(rt::RejoinRoom{name, actor, seq});
    return p;
  }

  std::shared_ptr<server::ManualClock> clock_ = std::make_shared<server::ManualClock>();
  std::unique_ptr<RtPlayer> a, b;
  std::string room;
  int bobActor = 0;
};

TEST_F(RejoinTest, ADroppedPlayerComesBackToItsSeatWithEveryMissedReportOnce) {
  seatTwo();
  raise(*a, 1);
  const std::int64_t seen = expectEvent(*b, 1);
  raise(*a, 2);  // on its way when the connection drops: bob never reads it
  b->socket.drop();
  EXPECT_EQ(a->expect<rt::PlayerAway>().actor, bobActor);
  raise(*a, 3);
  clock_->advance(kKeepSeconds - 2);  // still within the seat's time

  auto back = rejoin("bob", bobActor, seen, room);
  EXPECT_EQ(back->expect<rt::RejoinedRoom>().actor, bobActor);
  // Only what came after the last report bob saw, in order, never its own reports.
  const std::int64_t s2 = expectEvent(*back, 2);
  const std::int64_t s3 = expectEvent(*back, 3);
  EXPECT_LT(seen, s2);
  EXPECT_LT(s2, s3);
  EXPECT_EQ(a->expect<rt::PlayerBack>().actor, bobActor);

  // Live again, both ways, under the same actor number.
  raise(*a, 4);
  EXPECT_GT(expectEvent(*back, 4), s3);
  raise(*back, 5);
  const auto fromBob = a->expect<rt::EventReport>();
  EXPECT_EQ(fromBob.sender, bobActor);
  EXPECT_EQ(std::get<std::int32_t>(fromBob.content), 5);
}

// A device numbers its own events and roll requests; after a drop the room says the last
// one it took, and one the device sends again is dropped unseen: nothing applies twice.
TEST_F(RejoinTest, NumberedRequestsAreTakenOnceAndTheRejoinSaysTheLastOneTaken) {
  seatTwo();
  auto numbered = [](int content, std::int64_t n) {
    return rt::RaiseEvent{172, std::int32_t{content}, rt::Receivers::Others, true, n};
  };
  b->send(numbered(1, 1));
  const std::int64_t seen = expectEvent(*a, 1);
  b->send(rt::RequestRoll{1, 2});
  EXPECT_EQ(a->expect<rt::DiceRolled>().seat, 1);
  a->expect<rt::EventReport>();  // the roll as a board event
  b->socket.drop();
  EXPECT_EQ(a->expect<rt::PlayerAway>().actor, bobActor);

  auto back = rejoin("bob", bobActor, seen, room);
  const auto rejoined = back->expect<rt::RejoinedRoom>();
  EXPECT_EQ(rejoined.taken, 2);
  // The device sends again what it is not sure of: the taken ones change nothing.
  back->send(numbered(1, 1));
  back->send(rt::RequestRoll{1, 2});
  back->send(numbered(3, 3));
  back->send(numbered(3, 3));
  back->send(numbered(4, 0));  // unnumbered: taken as always
  EXPECT_EQ(a->expect<rt::PlayerBack>().actor, bobActor);
  expectEvent(*a, 3);
  expectEvent(*a, 4);
  raise(*back, 5);
  expectEvent(*a, 5);
}

TEST_F(RejoinTest, ASecondConnectionTakesTheSeatFromOneTheServerStillThinksAlive) {
  seatTwo();
  raise(*a, 1);
  const std::int64_t seen = expectEvent(*b, 1);
  raise(*a, 2);
  auto second = rejoin("bob", bobActor, seen, room);
  EXPECT_EQ(second->expect<rt::RejoinedRoom>().actor, bobActor);
  expectEvent(*second, 2);
  // The old connection no longer speaks for the seat, and nothing reports bob away.
  expectEvent(*b, 2);
  b->expect<rt::LeftRoom>();
  raise(*b, 9);
  raise(*second, 3);
  EXPECT_EQ(std::get<std::int32_t>(a->expect<rt::EventReport>().content), 3);
}

TEST_F(RejoinTest, RefusesRejoinsThatDoNotMatchAKeptSeatOfThisUser) {
  seatTwo();
  raise(*a, 1);
  const std::int64_t seen = expectEvent(*b, 1);
  b->socket.drop();
  a->expect<rt::PlayerAway>();
  struct Case {
    const char* what;
    std::string user;
    int actor;
    std::int64_t seq;
    std::string room;
    std::string_view code;
  };
  const std::vector<Case> cases = {
      {"another account's token", "mallory", bobActor, seen, room, rt::errors::kNotYourSeat},
      {"a player of the room asking for the seat", "alice", bobActor, seen, room,
       rt::errors::kNotYourSeat},
      {"a seat nobody holds", "bob", 7, seen, room, rt::errors::kSeatGone},
      {"a room that does not exist", "bob", bobActor, seen, "nowhere", rt::errors::kRoomNotFound},
      {"reports from the future", "bob", bobActor, seen + 100, room, rt::errors::kLogTrimmed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = rejoin(c.user, c.actor, c.seq, c.room);
    const auto failed = p->expect<rt::OperationFailed>();
    EXPECT_EQ(failed.operation, rt::OperationKind::RejoinRoom);
    EXPECT_EQ(failed.error.code, c.code);
    // Refused, the connection is back on the master and may do something else.
    p->send(rt::JoinLobby{});
    p->expect<rt::JoinedLobby>();
  }
  // The seat is still bob's.
  auto back = rejoin("bob", bobActor, seen, room);
  EXPECT_EQ(back->expect<rt::RejoinedRoom>().actor, bobActor);
}

TEST_F(RejoinTest, ASeatIsKeptOnlyForItsTimeAndOnlyWhenTheGameAskedForIt) {
  seatTwo();
  raise(*a, 1);
  const std::int64_t seen = expectEvent(*b, 1);
  b->socket.drop();
  EXPECT_EQ(a->expect<rt::PlayerAway>().actor, bobActor);
  clock_->advance(kKeepSeconds);
  // The room notices the time is up on its next request.
  raise(*a, 2);
  EXPECT_EQ(a->expect<rt::PlayerLeft>().actor, bobActor);
  auto late = rejoin("bob", bobActor, seen, room);
  EXPECT_EQ(late->expect<rt::OperationFailed>().error.code, rt::errors::kSeatGone);

  // A game that never asked for a background timeout leaves at once, as it always did; so
  // does any player while the room is open and still filling up.
  a->send(rt::SetRoomFlags{true, std::nullopt});
  a->expect<rt::RoomPropertiesChanged>();
  auto carol = connect("carol");
  joinByName(*carol, room, {a.get()});
  carol->socket.drop();
  EXPECT_EQ(a->expect<rt::PlayerLeft>().actor, 3);
  auto dave = connect("dave");
  dave->send(rt::SetBackgroundTimeout{kKeepSeconds});
  joinByName(*dave, room, {a.get()});
  dave->socket.drop();
  EXPECT_EQ(a->expect<rt::PlayerLeft>().actor, 4);
}

TEST_F(RejoinTest, ASpectatorSeesTheMatchFromItsStartAndLiveButCannotAct) {
  seatTwo();
  raise(*a, 1);
  expectEvent(*b, 1);
  b->send(rt::SetRoomProperties{{{"turn", std::int64_t{2}}}});
  a->expect<rt::RoomPropertiesChanged>();
  b->expect<rt::RoomPropertiesChanged>();
  raise(*b, 2);
  expectEvent(*a, 2);

  auto watcher = connect("dave");
  watcher->send(rt::WatchRoom{room});
  const auto joined = watcher->expect<rt::JoinedRoom>();
  EXPECT_TRUE(joined.spectator);
  EXPECT_EQ(joined.actor, 0);
  EXPECT_EQ(joined.players.size(), 2u);  // the players, not the spectator
  EXPECT_EQ(std::get<std::int64_t>(joined.room.properties.at("turn")), 2);
  // The match's events from the start, each once, in order; the room's state came above.
  expectEvent(*watcher, 1);
  expectEvent(*watcher, 2);
  raise(*a, 3);
  expectEvent(*watcher, 3);
  expectEvent(*b, 3);

  // Nothing a spectator sends reaches the players.
  const std::vector<rt::Request> acts = {
      rt::RaiseEvent{172, std::int32_t{9}, rt::Receivers::Others, true},
      rt::RequestRoll{0},
      rt::SetRoomProperties{{{"turn", std::int64_t{9}}}},
      rt::SetPlayerProperties{{{"x", std::int64_t{1}}}},
      rt::RevealDice{},
  };
  for (const auto& act : acts) {
    watcher->send(act);
    EXPECT_EQ(watcher->errorCode(), rt::errors::kSpectator);
  }
  raise(*a, 4);
  expectEvent(*b, 4);  // the next thing bob sees is alice's, not the spectator's
  expectEvent(*watcher, 4);
  // The seats are still free for a second player: the spectator is not counted.
  watcher->send(rt::LeaveRoom{});
  watcher->expect<rt::LeftRoom>();
}

TEST(RoomLogTest, ForgetsTheOldestReportsBeyondItsBoundsAndSaysSo) {
  server::realtime::RoomLog log;
  log.setMatchBegun(true);
  const auto all = server::realtime::Audience::all();
  for (std::size_t i = 0; i < server::realtime::kRoomLogEntriesMax + 10; ++i) {
    log.append(rt::EventReport{172, std::int32_t{1}, 1}, all);
  }
  EXPECT_EQ(log.lastSeq(), static_cast<std::int64_t>(server::realtime::kRoomLogEntriesMax + 10));
  EXPECT_FALSE(log.holdsStart());
  EXPECT_FALSE(log.covers(0));
  EXPECT_FALSE(log.covers(9));
  EXPECT_TRUE(log.covers(10));
  EXPECT_FALSE(log.covers(log.lastSeq() + 1));
  std::int64_t count = 0, previous = 10;
  log.forEachAfter(10, [&](const server::realtime::RoomLog::Entry& e) {
    EXPECT_EQ(e.seq, previous + 1);
    previous = e.seq;
    ++count;
  });
  EXPECT_EQ(count, static_cast<std::int64_t>(server::realtime::kRoomLogEntriesMax));

  // Large reports are bounded by bytes too.
  server::realtime::RoomLog big;
  big.setMatchBegun(true);
  const std::string text(1000, 'x');
  for (int i = 0; i < 2000; ++i) big.append(rt::EventReport{175, text, 1}, all);
  EXPECT_FALSE(big.holdsStart());
  EXPECT_FALSE(big.covers(1000 - 1));
}

TEST(RoomLogTest, ARoomWhosePlayersComeAndGoWithoutAMatchKeepsOnlyAShortTail) {
  namespace sr = server::realtime;
  sr::RoomLog log;
  const auto all = sr::Audience::all();
  for (std::size_t i = 0; i < sr::kRoomLogEntriesMax; ++i) {
    log.append(rt::EventReport{172, std::int32_t{1}, 1}, all);
  }
  std::size_t kept = 0;
  log.forEachAfter(0, [&](const sr::RoomLog::Entry&) { ++kept; });
  EXPECT_EQ(kept, sr::kRoomLogEntriesBeforeMatch);

  // The match begins: its reports are kept from its first on, and a spectator may watch.
  log.setMatchBegun(true);
  const std::int64_t start = log.lastSeq() + 1;
  for (std::size_t i = 0; i < sr::kRoomLogEntriesBeforeMatch * 4; ++i) {
    log.append(rt::EventReport{172, std::int32_t{1}, 1}, all);
  }
  EXPECT_TRUE(log.holdsStart());
  EXPECT_TRUE(log.covers(start - 1));
  kept = 0;
  log.forEachAfter(0, [&](const sr::RoomLog::Entry&) { ++kept; });
  EXPECT_EQ(kept, sr::kRoomLogEntriesBeforeMatch * 5);
}

}  // namespace
}  // namespace vn::test
