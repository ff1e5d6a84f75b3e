// Two server nodes on one private Redis are one lobby: random joins and names find the
// rooms of either node, the client is sent to the room's node with a ticket that node
// checks, and the lobby lists every node's rooms.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/services/realtime/RealtimeClient.h"
#include "services/realtime/RealtimeLimits.h"
#include "tests/realtime/RealtimeFixture.h"
#include "tests/support/NodesFixture.h"

namespace vn::test {
namespace {

class NodesLobbyTest : public NodesFixture {
 protected:
  std::unique_ptr<RtPlayer> connect(int node, const std::string& userId) {
    return connectTo(port(node), userId);
  }
  std::unique_ptr<RtPlayer> connectTo(std::uint16_t port, const std::string& userId) {
    auto p = std::make_unique<RtPlayer>(port);
    EXPECT_TRUE(p->socket.open());
    p->authenticate(userId, token(userId, kAppId));
    EXPECT_EQ(p->expect<rt::ConnectedToMaster>().userId, userId);
    return p;
  }
  static std::uint16_t portOf(const std::string& url) {
    return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
  }
  rt::JoinedRoom create(RtPlayer& p, rt::CreateRoom options) {
    p.send(options);
    const auto created = p.expect<rt::CreatedRoom>();
    auto joined = p.expect<rt::JoinedRoom>();
    EXPECT_EQ(joined.room.name, created.name);
    return joined;
  }
  static rt::CreateRoom stakeRoom(std::int64_t stake, std::string name = {}, bool visible = true) {
    rt::CreateRoom r;
    r.name = std::move(name);
    r.maxPlayers = 2;
    r.isVisible = visible;
    r.properties = {{"sk", stake}};
    r.lobbyProperties = {"sk"};
    return r;
  }
};

TEST_F(NodesLobbyTest, ARandomJoinOnOneNodeLandsInTheOtherNodesOpenRoomWithItsTicket) {
  auto alice = connect(0, "alice");
  const auto room = create(*alice, stakeRoom(100));
  auto bob = connect(1, "bob");
  // Another stake matches nothing anywhere.
  bob->send(rt::JoinRandomRoom{{{"sk", std::int64_t{500}}}, 2});
  EXPECT_EQ(bob->expect<rt::OperationFailed>().error.code, rt::errors::kNoMatch);

  bob->send(rt::JoinRandomRoom{{{"sk", std::int64_t{100}}}, 2});
  const auto move = bob->expect<rt::MoveTo>();
  EXPECT_EQ(move.url, wsUrl(0));
  EXPECT_EQ(move.name, room.room.name);
  EXPECT_EQ(move.operation, rt::OperationKind::JoinRandomRoom);

  // The ticket is bob's, for this room only, and not to be altered.
  struct Case {
    const char* user;
    std::string room;
    std::string ticket;
  };
  std::string altered = move.ticket;
  altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
  const Case refused[] = {{"mallory", move.name, move.ticket},
                          {"bob", "another-room", move.ticket},
                          {"bob", move.name, altered}};
  for (const Case& c : refused) {
    auto p = connectTo(portOf(move.url), c.user);
    p->send(rt::JoinRoom{c.room, c.ticket});
    auto failed = p->expect<rt::OperationFailed>();
    EXPECT_EQ(failed.error.code, rt::errors::kBadToken) << c.user << " " << c.room;
  }

  auto moved = connectTo(portOf(move.url), "bob");
  moved->send(rt::JoinRoom{move.name, move.ticket});
  const auto joined = moved->expect<rt::JoinedRoom>();
  EXPECT_EQ(joined.room.name, room.room.name);
  EXPECT_EQ(joined.players.size(), 2u);
  EXPECT_EQ(alice->expect<rt::PlayerEntered>().player.name, "bob");
  // Events cross between the two players in the room on its node.
  moved->send(rt::RaiseEvent{7, std::int32_t{42}, rt::Receivers::Others, true});
  const auto event = alice->expect<rt::EventReport>();
  EXPECT_EQ(event.code, 7);
  EXPECT_EQ(event.sender, joined.actor);
  // The room is full now, on every node.
  auto carol = connect(1, "carol");
  carol->send(rt::JoinRandomRoom{{{"sk", std::int64_t{100}}}, 2});
  EXPECT_EQ(carol->expect<rt::OperationFailed>().error.code, rt::errors::kNoMatch);
}

TEST_F(NodesLobbyTest, APrivateCodeMadeOnOneNodeIsJoinedThroughTheOtherAndIsTakenThere) {
  auto alice = connect(0, "alice");
  create(*alice, stakeRoom(100, "48151623", false));
  auto bob = connect(1, "bob");
  bob->send(stakeRoom(100, "48151623", false));
  EXPECT_EQ(bob->expect<rt::OperationFailed>().error.code, rt::errors::kNameTaken);
  // A hidden room is not for random joins, on either node.
  bob->send(rt::JoinRandomRoom{{}, 0});
  EXPECT_EQ(bob->expect<rt::OperationFailed>().error.code, rt::errors::kNoMatch);
  bob->send(rt::JoinRoom{"00000000"});
  EXPECT_EQ(bob->expect<rt::OperationFailed>().error.code, rt::errors::kRoomNotFound);

  bob->send(rt::JoinRoom{"48151623"});
  const auto move = bob->expect<rt::MoveTo>();
  EXPECT_EQ(move.url, wsUrl(0));
  EXPECT_EQ(move.operation, rt::OperationKind::JoinRoom);
  auto moved = connectTo(portOf(move.url), "bob");
  moved->send(rt::JoinRoom{move.name, move.ticket});
  EXPECT_EQ(moved->expect<rt::JoinedRoom>().room.name, "48151623");
  EXPECT_EQ(alice->expect<rt::PlayerEntered>().player.name, "bob");
}

TEST_F(NodesLobbyTest, TheLobbyOfOneNodeListsAndFollowsTheRoomsOfTheOther) {
  auto alice = connect(0, "alice");
  const auto first = create(*alice, stakeRoom(100));
  auto watcher = connect(1, "watcher");
  watcher->send(rt::JoinLobby{});
  watcher->expect<rt::JoinedLobby>();
  const auto list = watcher->expect<rt::RoomList>();
  ASSERT_EQ(list.rooms.size(), 1u);
  EXPECT_EQ(list.rooms[0].name, first.room.name);
  EXPECT_EQ(list.rooms[0].properties.at("sk"), rt::PropertyValue{std::int64_t{100}});

  // A room made, then left, on the other node: listed, then removed.
  auto dave = connect(0, "dave");
  const auto second = create(*dave, stakeRoom(250));
  rt::ListedRoom seen = watcher->expect<rt::RoomList>().rooms.at(0);
  while (seen.name != second.room.name || seen.playerCount != 1) {
    seen = watcher->expect<rt::RoomList>().rooms.at(0);
  }
  EXPECT_FALSE(seen.removed);
  dave->send(rt::LeaveRoom{});
  do {
    seen = watcher->expect<rt::RoomList>().rooms.at(0);
  } while (!seen.removed);
  EXPECT_EQ(seen.name, second.room.name);
}

// A node with many more connections than another sends the makers of public rooms to the
// other node, with a ticket for that room; private rooms stay with their maker's node.
TEST_F(NodesLobbyTest, ABusyNodeSendsTheMakerOfAPublicRoomToTheLeastLoadedNode) {
  std::vector<std::unique_ptr<RtPlayer>> crowd;
  for (int i = 0; i < server::realtime::kPlacementLoadSlack + 1; ++i) {
    crowd.push_back(connect(0, "crowd-" + std::to_string(i)));
  }
  auto maker = connect(0, "maker");
  create(*maker, stakeRoom(100, "private-one", false));

  auto other = connect(0, "other");
  other->send(stakeRoom(100));
  const auto move = other->expect<rt::MoveTo>();
  EXPECT_EQ(move.url, wsUrl(1));
  EXPECT_EQ(move.operation, rt::OperationKind::CreateRoom);
  auto moved = connectTo(portOf(move.url), "other");
  // The ticket makes only the room it was given for.
  rt::CreateRoom named = stakeRoom(100, "some-name");
  named.ticket = move.ticket;
  moved->send(named);
  EXPECT_EQ(moved->expect<rt::OperationFailed>().error.code, rt::errors::kBadToken);
  rt::CreateRoom again = stakeRoom(100);
  again.ticket = move.ticket;
  moved->send(again);
  const auto created = moved->expect<rt::CreatedRoom>();
  EXPECT_EQ(moved->expect<rt::JoinedRoom>().room.name, created.name);
  // Made on the quiet node, it is found from the busy one.
  auto finder = connect(0, "finder");
  finder->send(rt::JoinRandomRoom{{{"sk", std::int64_t{100}}}, 2});
  EXPECT_EQ(finder->expect<rt::MoveTo>().url, wsUrl(1));
}

// A spectator asks its own node for a table of the other node: it is sent there with a
// ticket that lets it watch that room and nothing else, and watches there from the start.
TEST_F(NodesLobbyTest, ASpectatorOfAnotherNodesTableWatchesItThereWithAWatchTicket) {
  auto alice = connect(0, "alice");
  const auto room = create(*alice, stakeRoom(100, "table-of-alice", false));
  alice->send(rt::RaiseEvent{7, std::int32_t{1}, rt::Receivers::Others, true});

  auto dave = connect(1, "dave");
  dave->send(rt::WatchRoom{"no-such-table"});
  auto missing = dave->expect<rt::OperationFailed>();
  EXPECT_EQ(missing.operation, rt::OperationKind::WatchRoom);
  EXPECT_EQ(missing.error.code, rt::errors::kRoomNotFound);
  dave->send(rt::WatchRoom{room.room.name});
  const auto move = dave->expect<rt::MoveTo>();
  EXPECT_EQ(move.url, wsUrl(0));
  EXPECT_EQ(move.name, room.room.name);
  EXPECT_EQ(move.operation, rt::OperationKind::WatchRoom);

  // A watch ticket takes no seat, is dave's alone and is for this room only.
  {
    auto p = connectTo(portOf(move.url), "dave");
    p->send(rt::JoinRoom{move.name, move.ticket});
    EXPECT_EQ(p->expect<rt::OperationFailed>().error.code, rt::errors::kBadToken);
    auto mallory = connectTo(portOf(move.url), "mallory");
    mallory->send(rt::WatchRoom{move.name, move.ticket});
    EXPECT_EQ(mallory->expect<rt::OperationFailed>().error.code, rt::errors::kBadToken);
    // Nor does a seat's ticket let anyone watch.
    auto carol = connect(1, "carol");
    carol->send(rt::JoinRoom{move.name});
    const auto seat = carol->expect<rt::MoveTo>();
    auto moved = connectTo(portOf(seat.url), "carol");
    moved->send(rt::WatchRoom{seat.name, seat.ticket});
    EXPECT_EQ(moved->expect<rt::OperationFailed>().error.code, rt::errors::kBadToken);
  }

  auto watcher = connectTo(portOf(move.url), "dave");
  watcher->send(rt::WatchRoom{move.name, move.ticket});
  const auto joined = watcher->expect<rt::JoinedRoom>();
  EXPECT_TRUE(joined.spectator);
  EXPECT_EQ(joined.actor, 0);
  EXPECT_EQ(joined.players.size(), 1u);
  EXPECT_EQ(watcher->expect<rt::EventReport>().code, 7);
  alice->send(rt::RaiseEvent{8, std::int32_t{2}, rt::Receivers::Others, true});
  EXPECT_EQ(watcher->expect<rt::EventReport>().code, 8);
}

// What the game's own client reports while it follows the service to another node: only
// the outcome of the join it asked for, as on one node.
struct Seen : services::RealtimeCallbacks {
  std::vector<std::string> reports;
  void OnConnectedToMaster() override { reports.push_back("master"); }
  void OnJoinedRoom() override { reports.push_back("joined"); }
  void OnJoinRandomFailed(const std::string& code, const std::string&) override {
    reports.push_back("randomFailed:" + code);
  }
  void OnJoinRoomFailed(const std::string& code, const std::string&) override {
    reports.push_back("joinFailed:" + code);
  }
  void OnWatchRoomFailed(const std::string& code, const std::string&) override {
    reports.push_back("watchFailed:" + code);
  }
  void OnDisconnected(const std::string&) override { reports.push_back("disconnected"); }
};

TEST_F(NodesLobbyTest, TheGameClientFollowsTheServiceToTheRoomsNodeUnseenButForTheJoin) {
  auto alice = connect(0, "alice");
  const auto room = create(*alice, stakeRoom(100));
  services::RealtimeClient bob;
  Seen seen;
  bob.AddCallbackTarget(&seen);
  auto serviceUntil = [&](std::size_t reports) {
    const auto deadline = std::chrono::steady_clock::now() + kSocketDeadline;
    while (seen.reports.size() < reports && std::chrono::steady_clock::now() < deadline) {
      bob.Service();
    }
    return seen.reports.size() >= reports;
  };
  ASSERT_TRUE(bob.ConnectUsingSettings(wsUrl(1), kAppId, kAppVersion, {"bob", token("bob", kAppId)}));
  ASSERT_TRUE(serviceUntil(1));
  ASSERT_TRUE(bob.JoinRoom("nowhere"));
  ASSERT_TRUE(serviceUntil(2));
  ASSERT_TRUE(bob.JoinRandomRoom({{"sk", std::int64_t{100}}}, 2));
  ASSERT_TRUE(serviceUntil(3));
  EXPECT_EQ(seen.reports,
            (std::vector<std::string>{"master", "joinFailed:room_not_found", "joined"}));
  ASSERT_TRUE(bob.InRoom());
  EXPECT_EQ(bob.CurrentRoom()->name, room.room.name);
  EXPECT_EQ(bob.CurrentRoom()->playerCount(), 2);
  EXPECT_EQ(alice->expect<rt::PlayerEntered>().player.name, "bob");
  // The room's node carries the game's events now.
  bool echoed = false;
  bob.AddEventCallback([&](int code, const services::EventContent&, int) { echoed = code == 9; });
  ASSERT_TRUE(bob.OpRaiseEvent(9, std::int32_t{3}, {rt::Receivers::All}, {}));
  const auto deadline = std::chrono::steady_clock::now() + kSocketDeadline;
  while (!echoed && std::chrono::steady_clock::now() < deadline) bob.Service();
  EXPECT_TRUE(echoed);
  EXPECT_EQ(alice->expect<rt::EventReport>().code, 9);
  bob.RemoveCallbackTarget(&seen);
}

TEST_F(NodesLobbyTest, TheGameClientFollowsTheServiceToWatchAnotherNodesTable) {
  auto alice = connect(0, "alice");
  const auto room = create(*alice, stakeRoom(100));
  services::RealtimeClient dave;
  Seen seen;
  dave.AddCallbackTarget(&seen);
  auto serviceUntil = [&](std::size_t reports) {
    const auto deadline = std::chrono::steady_clock::now() + kSocketDeadline;
    while (seen.reports.size() < reports && std::chrono::steady_clock::now() < deadline) {
      dave.Service();
    }
    return seen.reports.size() >= reports;
  };
  ASSERT_TRUE(
      dave.ConnectUsingSettings(wsUrl(1), kAppId, kAppVersion, {"dave", token("dave", kAppId)}));
  ASSERT_TRUE(serviceUntil(1));
  ASSERT_TRUE(dave.WatchRoom("nowhere"));
  ASSERT_TRUE(serviceUntil(2));
  ASSERT_TRUE(dave.WatchRoom(room.room.name));
  ASSERT_TRUE(serviceUntil(3));
  EXPECT_EQ(seen.reports,
            (std::vector<std::string>{"master", "watchFailed:room_not_found", "joined"}));
  ASSERT_TRUE(dave.IsSpectator());
  EXPECT_EQ(dave.CurrentRoom()->name, room.room.name);
  EXPECT_EQ(dave.CurrentRoom()->playerCount(), 1);
  // The table's events reach the spectator on the room's node.
  int heard = 0;
  dave.AddEventCallback([&](int code, const services::EventContent&, int) { heard = code; });
  alice->send(rt::RaiseEvent{11, std::int32_t{4}, rt::Receivers::Others, true});
  const auto deadline = std::chrono::steady_clock::now() + kSocketDeadline;
  while (heard == 0 && std::chrono::steady_clock::now() < deadline) dave.Service();
  EXPECT_EQ(heard, 11);
  dave.RemoveCallbackTarget(&seen);
}

}  // namespace
}  // namespace vn::test
