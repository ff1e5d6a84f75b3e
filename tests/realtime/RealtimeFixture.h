// Test players that speak the realtime protocol to the real server over real sockets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "protocol/realtime/RealtimeMessages.h"
#include "tests/support/ServerFixture.h"
#include "tests/support/WsTestClient.h"

namespace vn::test {

namespace rt = protocol::realtime;

// One player on /realtime.
class RtPlayer {
 public:
  explicit RtPlayer(std::uint16_t port) : socket(port, "/realtime") {}

  void send(const rt::Request& request) { socket.send(rt::encodeRequest(request)); }

  // The next report, or nothing when the connection ended or nothing came in time.
  std::optional<rt::Report> next() {
    auto text = socket.receive();
    if (!text) return std::nullopt;
    auto report = rt::decodeReport(*text);
    EXPECT_TRUE(report) << "undecodable report: " << *text;
    return report;
  }

  // The next report, which must be a T.
  template <class T>
  T expect() {
    auto report = next();
    if (!report) {
      ADD_FAILURE() << "no report came";
      return T{};
    }
    if (auto* t = std::get_if<T>(&*report)) return *t;
    ADD_FAILURE() << "another report came: " << rt::encodeReport(*report);
    return T{};
  }

  std::string errorCode() { return expect<rt::ErrorReport>().error.code; }

  void authenticate(const std::string& userId, const std::string& token,
                    const std::string& version = kAppVersion) {
    this->userId = userId;
    send(rt::Authenticate{userId, token, kAppId, version});
  }

  WsTestClient socket;
  std::string userId;
};

// A real server with players that connect, make rooms and join them.
class RealtimeRoomFixture : public ServerFixture {
 protected:
  // A player on the master connection of the given application version.
  std::unique_ptr<RtPlayer> connect(const std::string& userId,
                                    const std::string& version = kAppVersion) {
    auto p = std::make_unique<RtPlayer>(port());
    EXPECT_TRUE(p->socket.open());
    p->authenticate(userId, token(userId), version);
    EXPECT_EQ(p->expect<rt::ConnectedToMaster>().userId, userId);
    return p;
  }

  rt::JoinedRoom create(RtPlayer& p, rt::CreateRoom options) {
    p.send(options);
    const auto created = p.expect<rt::CreatedRoom>();
    auto joined = p.expect<rt::JoinedRoom>();
    EXPECT_EQ(joined.room.name, created.name);
    return joined;
  }

  // `others` are already in the room and see the newcomer enter.
  rt::JoinedRoom joinByName(RtPlayer& p, const std::string& name,
                            std::initializer_list<RtPlayer*> others) {
    p.send(rt::JoinRoom{name});
    auto joined = p.expect<rt::JoinedRoom>();
    for (RtPlayer* o : others) {
      EXPECT_EQ(o->expect<rt::PlayerEntered>().player.actor, joined.actor);
    }
    return joined;
  }
};

}  // namespace vn::test
