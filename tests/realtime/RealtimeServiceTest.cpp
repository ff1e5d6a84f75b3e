// The realtime room service over real sockets: who may connect, how rooms are made,
// found, filled and left, and how events and properties travel between players.
#include <gtest/gtest.h>

#include "RealtimeFixture.h"
#include "protocol/realtime/RealtimeWireLimits.h"
#include "services/realtime/RealtimeLimits.h"

namespace vn::test {
namespace {

using RealtimeTest = RealtimeRoomFixture;

// Leaves the name at its default; a test that needs a known name sets it afterwards. The "bt" text
// stands in for a creator's own script, which the random join test expects the server to replace.
rt::CreateRoom publicRoom(std::string key, int maxPlayers) {
  rt::CreateRoom r;
  r.maxPlayers = maxPlayers;
  r.properties = {{"m", key}, {"bt", std::string("1,2,3;0.5,0.7,1.1")}, {"fp", std::int64_t{1}}};
  // "v" is named here but has no value in `properties`, so the lobby test can expect a listing
  // that holds "m" alone.
  r.lobbyProperties = {"m", "v"};
  return r;
}

// Numbers in `properties` are written as std::int64_t because the tests read them back with
// std::get of that exact type, which throws on any other alternative.
rt::CreateRoom namedRoom(std::string name, int maxPlayers = 4) {
  rt::CreateRoom r;
  r.name = std::move(name);
  r.maxPlayers = maxPlayers;
  r.properties = {{"pc", std::int64_t{500}}};
  r.lobbyProperties = {"pc"};
  return r;
}

// Each junk connection brings a version of its own and so takes one lobby slot. The table is full
// after kLobbiesMax of them, and a further version can get in only once a slot is given back.
TEST_F(RealtimeTest, ApplicationVersionsNobodyUsesAnyMoreAreForgotten) {
  // Junk versions fill every lobby slot only while their connections are open.
  std::vector<std::unique_ptr<RtPlayer>> junk;
  for (std::size_t i = 0; i < server::realtime::kLobbiesMax; ++i) {
    junk.push_back(std::make_unique<RtPlayer>(port()));
    junk.back()->authenticate("junk", token("junk"), "junk-" + std::to_string(i));
    // Waiting for the answer makes sure the slot is taken before the next step. Without it alice
    // could arrive while the table still had room.
    ASSERT_EQ(junk.back()->expect<rt::ConnectedToMaster>().userId, "junk");
  }
  {
    // alice brings kAppVersion, which no junk player uses, so she needs a new slot and cannot
    // share one.
    RtPlayer refused(port());
    refused.authenticate("alice", token("alice"));
    EXPECT_EQ(refused.errorCode(), rt::errors::kBusy);
  }
  junk.clear();
  // The server lets go of the closed connections in its own time: a few tries, no waiting.
  bool connected = false;
  for (int attempt = 0; attempt < 200 && !connected; ++attempt) {
    RtPlayer p(port());
    p.authenticate("alice", token("alice"));
    // Uses next() and not expect(), since a refusal is a normal answer while the server is still
    // cleaning up. Only silence or a lost connection ends the test at once; any other report leads
    // to another try on a new connection.
    auto report = p.next();
    ASSERT_TRUE(report);
    connected = std::holds_alternative<rt::ConnectedToMaster>(*report);
  }
  EXPECT_TRUE(connected) << "the junk versions still fill the table";
}

TEST_F(RealtimeTest, RefusesTokensThatDoNotVouchForTheClient) {
  struct Case {
    const char* what;
    std::string userId;
    std::string token;
  };
  // Each row departs from a good token for alice in one respect: the user, the application, the
  // lifetime (-10 has already run out), the purpose or the text itself.
  const Case cases[] = {
      {"another user's token", "alice", token("mallory")},
      {"another application's token", "alice", token("alice", "other-app")},
      {"an expired token", "alice", token("alice", kAppId, -10)},
      {"a token for another purpose", "alice", token("alice", kAppId, 3600, "session")},
      {"a forged token", "alice", token("alice") + "x"},
      {"no token at all", "alice", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refusal ends the connection, so each case needs a new one.
    RtPlayer p(port());
    p.authenticate(c.userId, c.token);
    EXPECT_EQ(p.errorCode(), rt::errors::kBadToken);
    // The error code is read first, so the client must be told the reason before the connection
    // closes.
    EXPECT_TRUE(p.socket.waitForClose());
  }
}

TEST_F(RealtimeTest, RequiresAuthenticationBeforeAnything) {
  RtPlayer p(port());
  // No such room exists, so an answer about the room would mean that it was looked up before the
  // player was known.
  p.send(rt::JoinRoom{"12345678"});
  EXPECT_EQ(p.errorCode(), rt::errors::kNotAuthenticated);
}

TEST_F(RealtimeTest, CreateJoinByNameAndLeave) {
  auto a = connect("alice");
  auto b = connect("bob");
  // The leading zero matters: a name handled as a number would come back as 4512345.
  const auto created = create(*a, namedRoom("04512345"));
  EXPECT_EQ(created.room.name, "04512345");
  EXPECT_EQ(created.actor, 1);
  EXPECT_EQ(created.room.masterClient, 1);
  EXPECT_EQ(created.room.maxPlayers, 4);
  EXPECT_EQ(std::get<std::int64_t>(created.room.properties.at("pc")), 500);

  const auto joined = joinByName(*b, "04512345", {a.get()});
  EXPECT_EQ(joined.actor, 2);
  EXPECT_EQ(joined.room.masterClient, 1);
  // The list includes the newcomer himself and runs in joining order. The ASSERT keeps the two
  // index reads below within bounds.
  ASSERT_EQ(joined.players.size(), 2u);
  EXPECT_EQ(joined.players[0].name, "alice");
  EXPECT_EQ(joined.players[1].name, "bob");

  // Leaving puts the player back on the master connection, which is reported.
  b->send(rt::LeaveRoom{});
  // The two reports must be read in this order, because expect() takes exactly one report and
  // fails on any other type.
  b->expect<rt::LeftRoom>();
  EXPECT_EQ(b->expect<rt::ConnectedToMaster>().userId, "bob");
  EXPECT_EQ(a->expect<rt::PlayerLeft>().actor, 2);

  // A second join by the same player gets a new actor number.
  EXPECT_EQ(joinByName(*b, "04512345", {a.get()}).actor, 3);
}

TEST_F(RealtimeTest, JoinRandomFindsOnlyRoomsWithTheExpectedKey) {
  auto a = connect("alice");
  const auto room = create(*a, publicRoom("ClassicFourPlayer1000", 4));

  auto b = connect("bob");
  // The key differs from the open room's, so the only candidate must be passed over. The failure
  // leaves bob on the master connection, from where he asks again below.
  b->send(rt::JoinRandomRoom{{{"m", std::string("ClassicTwoPlayer1000")}}, 0});
  const auto failed = b->expect<rt::OperationFailed>();
  EXPECT_EQ(failed.operation, rt::OperationKind::JoinRandomRoom);
  EXPECT_EQ(failed.error.code, rt::errors::kNoMatch);

  b->send(rt::JoinRandomRoom{{{"m", std::string("ClassicFourPlayer1000")}}, 0});
  const auto joined = b->expect<rt::JoinedRoom>();
  EXPECT_EQ(joined.room.name, room.room.name);
  // Every device of the room gets the one script the server drew, not the creator's.
  EXPECT_EQ(joined.room.properties.at("bt"), room.room.properties.at("bt"));
  // This literal has to stay equal to the "bt" value in publicRoom(). If they drift apart, the
  // check passes even when the server keeps the creator's script.
  EXPECT_NE(std::get<std::string>(joined.room.properties.at("bt")), "1,2,3;0.5,0.7,1.1");
  EXPECT_EQ(a->expect<rt::PlayerEntered>().player.name, "bob");
}

TEST_F(RealtimeTest, RoomsThatCannotTakeAPlayerRefuseJoins) {
  struct Case {
    const char* what;
    // Both flags are optional, isOpen first and isVisible second; an unset one is left out of the
    // change. The "full" case sets neither and relies on a limit of 1, which the owner alone
    // fills.
    rt::SetRoomFlags flags;
    int maxPlayers;
    std::string_view byNameCode;  // empty: the join by name succeeds
  };
  const Case cases[] = {
      {"full", {}, 1, rt::errors::kRoomFull},
      {"closed", {false, std::nullopt}, 4, rt::errors::kRoomClosed},
      {"hidden, still joinable by name", {std::nullopt, false}, 4, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "room" + std::to_string(n);
    auto a = connect("owner" + std::to_string(n));
    // The counter moves on only here, after the room and the owner have used it, so the first case
    // gets room0, owner0 and guest0. Fresh names keep a case independent of rooms and players the
    // server may not have let go of yet.
    auto b = connect("guest" + std::to_string(n++));
    auto options = publicRoom("QuickTwoPlayer0", c.maxPlayers);
    options.name = name;
    create(*a, options);
    // This asks whether a flag is set, not whether it is true: {false, nullopt} enters the branch.
    // With no flag set nothing is sent, and waiting for a change report would fail.
    if (c.flags.isOpen || c.flags.isVisible) {
      a->send(c.flags);
      // Owner and guest use separate sockets, so their requests have no order between them.
      // Waiting for this report ensures the flags apply before the guest tries to join.
      a->expect<rt::RoomPropertiesChanged>();
    }
    // The random join goes first because the join by name succeeds for the hidden room, and the
    // guest would then already be inside.
    b->send(rt::JoinRandomRoom{{{"m", std::string("QuickTwoPlayer0")}}, 0});
    EXPECT_EQ(b->expect<rt::OperationFailed>().error.code, rt::errors::kNoMatch);
    b->send(rt::JoinRoom{name});
    if (c.byNameCode.empty()) {
      EXPECT_EQ(b->expect<rt::JoinedRoom>().room.name, name);
    } else {
      const auto failed = b->expect<rt::OperationFailed>();
      EXPECT_EQ(failed.operation, rt::OperationKind::JoinRoom);
      EXPECT_EQ(failed.error.code, c.byNameCode);
    }
  }
}

TEST_F(RealtimeTest, ARoomIsRemovedWhenItsLastPlayerLeaves) {
  auto a = connect("alice");
  create(*a, namedRoom("11112222"));
  a->send(rt::LeaveRoom{});
  a->expect<rt::LeftRoom>();
  // Once alice is reported back on the master connection her departure is complete, so bob's
  // lookup does not race with the removal.
  a->expect<rt::ConnectedToMaster>();

  auto b = connect("bob");
  b->send(rt::JoinRoom{"11112222"});
  EXPECT_EQ(b->expect<rt::OperationFailed>().error.code, rt::errors::kRoomNotFound);
  // The name is free again.
  EXPECT_EQ(create(*b, namedRoom("11112222")).actor, 1);
}

TEST_F(RealtimeTest, ClientsOfAnotherVersionAreKeptApart) {
  // alice stays connected and in her room to the end, so bob's failure comes from the differing
  // version and not from a room that has gone.
  auto a = connect("alice", "1.4");
  create(*a, namedRoom("55556666"));
  auto b = connect("bob", "1.5");
  b->send(rt::JoinRoom{"55556666"});
  EXPECT_EQ(b->expect<rt::OperationFailed>().error.code, rt::errors::kRoomNotFound);
  b->send(rt::JoinLobby{});
  b->expect<rt::JoinedLobby>();
  EXPECT_TRUE(b->expect<rt::RoomList>().rooms.empty());
}

TEST_F(RealtimeTest, TheLobbyListsRoomsWithTheirListedPropertiesOnly) {
  auto watcher = connect("watcher");
  // The watcher enters before the room exists, so its first list is empty and what follows are
  // updates caused by alice.
  watcher->send(rt::JoinLobby{});
  watcher->expect<rt::JoinedLobby>();
  EXPECT_TRUE(watcher->expect<rt::RoomList>().rooms.empty());

  auto a = connect("alice");
  const auto room = create(*a, publicRoom("MasterTwoPlayer250", 2));
  // The room appears, then its confirmed count; only "m" is listed, never "bt".
  rt::ListedRoom seen;
  for (int i = 0; i < 2; ++i) {
    const auto list = watcher->expect<rt::RoomList>();
    // Each update carries one entry. The count is checked only on the second one, which `seen`
    // holds after the loop.
    ASSERT_EQ(list.rooms.size(), 1u);
    seen = list.rooms[0];
  }
  EXPECT_EQ(seen.name, room.room.name);
  EXPECT_EQ(seen.playerCount, 1);
  EXPECT_EQ(seen.maxPlayers, 2);
  // Compares the whole map, so one extra property would fail the test.
  EXPECT_EQ(seen.properties, (rt::Properties{{"m", std::string("MasterTwoPlayer250")}}));

  // A newcomer to the lobby gets the whole list.
  auto late = connect("late");
  late->send(rt::JoinLobby{});
  late->expect<rt::JoinedLobby>();
  ASSERT_EQ(late->expect<rt::RoomList>().rooms.size(), 1u);

  // Hiding the room takes it off the list.
  a->send(rt::SetRoomFlags{false, false});
  a->expect<rt::RoomPropertiesChanged>();
  const auto removed = watcher->expect<rt::RoomList>();
  // A removal arrives as an entry marked `removed`, not as an empty list, so a client has to
  // delete that room from the list it keeps.
  ASSERT_EQ(removed.rooms.size(), 1u);
  EXPECT_TRUE(removed.rooms[0].removed);
}

TEST_F(RealtimeTest, TheLongestPresentPlayerBecomesMasterWhenTheMasterGoes) {
  enum class Exit { Leave, Drop };
  for (Exit exit : {Exit::Leave, Exit::Drop}) {
    SCOPED_TRACE(exit == Exit::Leave ? "leave" : "drop");
    // The second round must not meet names from the first, whose players and room may still be
    // closing down on the server.
    const std::string suffix = exit == Exit::Leave ? "L" : "D";
    auto a = connect("alice" + suffix);
    auto b = connect("bob" + suffix);
    auto c = connect("carol" + suffix);
    create(*a, namedRoom("master" + suffix));
    joinByName(*b, "master" + suffix, {a.get()});
    // Joining in this order gives alice, bob and carol the actor numbers 1, 2 and 3. The listed
    // players also consume their entry reports here, which would otherwise be read in place of
    // PlayerLeft below.
    joinByName(*c, "master" + suffix, {a.get(), b.get()});

    if (exit == Exit::Leave) {
      a->send(rt::LeaveRoom{});
    } else {
      a->socket.drop();
    }
    for (RtPlayer* p : {b.get(), c.get()}) {
      EXPECT_EQ(p->expect<rt::PlayerLeft>().actor, 1);
      // Actor 2 is bob, who joined before carol. Both survivors must hear of the departure first
      // and of the new master second.
      EXPECT_EQ(p->expect<rt::MasterClientSwitched>().actor, 2);
    }
  }
}

TEST_F(RealtimeTest, EventsReachTheChosenReceiversWithTheServerStampedSender) {
  auto a = connect("alice");
  auto b = connect("bob");
  auto c = connect("carol");
  create(*a, namedRoom("events01"));
  joinByName(*b, "events01", {a.get()});
  joinByName(*c, "events01", {a.get(), b.get()});

  // To the others: not back to the sender, whose next report is its own "all" event.
  a->send(rt::RaiseEvent{172, std::int32_t{2}, rt::Receivers::Others, true});
  a->send(rt::RaiseEvent{179, std::int32_t{0}, rt::Receivers::All, true});
  for (RtPlayer* p : {b.get(), c.get()}) {
    auto e = p->expect<rt::EventReport>();
    EXPECT_EQ(e.code, 172);
    EXPECT_EQ(e.sender, 1);
    EXPECT_EQ(std::get<std::int32_t>(e.content), 2);
    EXPECT_EQ(p->expect<rt::EventReport>().code, 179);
  }
  EXPECT_EQ(a->expect<rt::EventReport>().code, 179);

  // To the master client only: carol's next event is the one meant for all.
  b->send(rt::RaiseEvent{175, std::string("Hello;bob"), rt::Receivers::MasterClient, true});
  b->send(rt::RaiseEvent{178, std::string("bob"), rt::Receivers::All, true});
  // alice is the master client as the room's creator, so she gets 175 before the 178 that everyone
  // receives.
  auto toMaster = a->expect<rt::EventReport>();
  EXPECT_EQ(toMaster.code, 175);
  EXPECT_EQ(toMaster.sender, 2);
  EXPECT_EQ(std::get<std::string>(toMaster.content), "Hello;bob");
  for (RtPlayer* p : {a.get(), b.get(), c.get()}) EXPECT_EQ(p->expect<rt::EventReport>().code, 178);

  // A sender field in the request is not the sender.
  c->socket.send(R"({"type":"raiseEvent","code":51,"content":"1;0;6","sender":1})");
  for (RtPlayer* p : {a.get(), b.get()}) {
    const auto forged = p->expect<rt::EventReport>();
    EXPECT_EQ(forged.code, 51);
    EXPECT_EQ(forged.sender, 3);
  }
}

TEST_F(RealtimeTest, PropertyChangesReachEveryPlayer) {
  auto a = connect("alice");
  auto b = connect("bob");
  create(*a, namedRoom("props001"));
  joinByName(*b, "props001", {a.get()});

  // bob did not create the room, yet his change is accepted. A null value deletes: the report
  // passes the null on so that clients can drop "pc", and the room state carol gets later lacks
  // the key altogether.
  b->send(rt::SetRoomProperties{{{"fp", std::int64_t{3}}, {"pc", nullptr}}});
  for (RtPlayer* p : {a.get(), b.get()}) {
    const auto changed = p->expect<rt::RoomPropertiesChanged>();
    EXPECT_EQ(changed.properties.at("fp"), rt::PropertyValue{std::int64_t{3}});
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(changed.properties.at("pc")));
  }
  // A player changes only its own properties: the actor is bob's whatever he sends.
  b->socket.send(R"({"type":"setPlayerProperties","actor":1,"properties":{"ready":true}})");
  for (RtPlayer* p : {a.get(), b.get()}) {
    const auto changed = p->expect<rt::PlayerPropertiesChanged>();
    EXPECT_EQ(changed.actor, 2);
    EXPECT_EQ(changed.properties.at("ready"), rt::PropertyValue{true});
  }
  // A newcomer sees the current state.
  auto c = connect("carol");
  const auto joined = joinByName(*c, "props001", {a.get(), b.get()});
  EXPECT_FALSE(joined.room.properties.contains("pc"));
  EXPECT_EQ(joined.room.properties.at("fp"), rt::PropertyValue{std::int64_t{3}});
  // Index 1 is bob, since players are listed in joining order; his property has to reach someone
  // who was absent when it was set.
  EXPECT_EQ(joined.players[1].properties.at("ready"), rt::PropertyValue{true});
}

TEST_F(RealtimeTest, BadMessagesGetErrorAnswersAndTheConnectionLives) {
  struct Case {
    const char* what;
    std::string text;
    std::string_view code;
  };
  // alice is in no room during all of these, so the expected codes also fix the order of checks:
  // code 256 is a bad request and not kNotInRoom. Likewise, deep nesting is malformed before the
  // kind of content matters. Sizes are one above the shared limits and follow them when they
  // change.
  const Case cases[] = {
      {"not JSON", "{not json", rt::errors::kMalformed},
      {"not an object", "[1,2,3]", rt::errors::kMalformed},
      {"no type", R"({"code":1})", rt::errors::kMalformed},
      {"unknown type", R"({"type":"becomeMaster"})", rt::errors::kUnknownType},
      {"too deep", R"({"type":"raiseEvent","code":1,"content":[[[[[[[[1]]]]]]]]})",
       rt::errors::kMalformed},
      {"event code beyond a byte", R"({"type":"raiseEvent","code":256})", rt::errors::kBadRequest},
      {"content of another kind", R"({"type":"raiseEvent","code":1,"content":{"a":1}})",
       rt::errors::kBadRequest},
      {"content too long",
       R"({"type":"raiseEvent","code":1,"content":")" + std::string(rt::kEventTextMax + 1, 'x') +
           "\"}",
       rt::errors::kTooLarge},
      {"message over the size limit", std::string(rt::kMessageMax + 1, ' '), rt::errors::kTooLarge},
      {"room name with a space", R"({"type":"joinRoom","name":"a b"})", rt::errors::kBadRequest},
      {"too many properties",
       [] {
         std::string props;
         // Counting up to and including kPropertiesMax makes one property too many. The text
         // starts "k0":1,"k1":1 with no comma before the first.
         for (std::size_t i = 0; i <= rt::kPropertiesMax; ++i) {
           props += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":1";
         }
         return R"({"type":"setRoomProperties","properties":{)" + props + "}}";
       }(),
       rt::errors::kBadRequest},
      {"property value too long",
       R"({"type":"createRoom","properties":{"bt":")" + std::string(rt::kPropertyTextMax + 1, '1') +
           "\"}}",
       rt::errors::kBadRequest},
      {"event outside a room", R"({"type":"raiseEvent","code":1})", rt::errors::kNotInRoom},
  };
  // One connection serves the whole table, so each message must get exactly one error report or
  // the later cases read the wrong answer. The next test shows that a long run of bad messages
  // ends a connection, which limits how many rows fit here.
  auto p = connect("alice");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->socket.send(c.text);
    EXPECT_EQ(p->errorCode(), c.code);
  }
  // Still served.
  EXPECT_EQ(create(*p, namedRoom("stillok1")).actor, 1);
}

TEST_F(RealtimeTest, RepeatedAbuseOrAHugeMessageClosesTheConnection) {
  {
    auto p = connect("alice");
    // 40 is an upper bound, not the server's limit: the loop stops as soon as the socket is seen
    // closed. The error answers are left unread because only the closing counts.
    for (int i = 0; i < 40 && p->socket.open(); ++i) p->socket.send("garbage");
    EXPECT_TRUE(p->socket.waitForClose());
  }
  {
    auto p = connect("bob");
    // A message just over kMessageMax is answered and survived, as the table above shows; this one
    // of 65536 bytes must end the connection, and no error report is expected first.
    p->socket.send(std::string(64 * 1024, 'x'));  // beyond what the socket reads at all
    EXPECT_TRUE(p->socket.waitForClose());
  }
}

}  // namespace
}  // namespace vn::test
