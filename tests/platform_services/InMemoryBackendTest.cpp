#include <gtest/gtest.h>

#include "platform/services/InMemoryBackend.h"

namespace vn {
namespace {

class InMemoryBackendTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  World world{&clock};
  InMemoryBackend backend{world};
};

TEST_F(InMemoryBackendTest, AnswersArriveOnTheNextFrameNeverInsideTheCall) {
  std::vector<std::string> got;
  backend.LoginWithCustomId(
      "device-1", CreateAccount::Yes,
      [&](const LoginResult& r) {
        got.push_back(r.newlyCreated ? "created" : "found");
        backend.GetUserData(
            r.playerId, [&](const UserDataRecords&) { got.push_back("data"); }, nullptr);
      },
      nullptr);
  EXPECT_TRUE(got.empty());
  world.Step(0.02f);
  EXPECT_EQ(got, (std::vector<std::string>{"created"})) << "a follow-up waits a frame";
  world.Step(0.02f);
  EXPECT_EQ(got, (std::vector<std::string>{"created", "data"}));

  backend.LoginWithCustomId(
      "device-1", CreateAccount::Yes,
      [&](const LoginResult& r) { got.push_back(r.newlyCreated ? "created" : "found"); }, nullptr);
  world.Step(0.02f);
  EXPECT_EQ(got.back(), "found");
}

TEST_F(InMemoryBackendTest, WritesNeedASignedInAccountAndBoundedEntries) {
  struct Case {
    const char* what;
    bool signIn;
    UserDataEntries entries;
    int code;  // 0: success
  };
  const Case cases[] = {
      {"not signed in", false, {{"Coins", "1"}}, backend_error::kNotLoggedIn},
      {"no entries", true, {}, backend_error::kInvalidInput},
      {"empty key", true, {{"", "1"}}, backend_error::kInvalidInput},
      {"value too long",
       true,
       {{"Chats", std::string(InMemoryBackend::kMaxValueLength + 1, 'x')}},
       backend_error::kInvalidInput},
      {"valid", true, {{"Coins", "1"}, {"Cash", "2"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    backend.SignIn(c.signIn ? backend.AddAccount() : "");
    int code = -1;
    backend.UpdateUserData(
        c.entries, UserDataPermission::Public, [&] { code = 0; },
        [&](const BackendError& e) { code = e.code; });
    world.Step(0.02f);
    EXPECT_EQ(code, c.code);
  }
  EXPECT_EQ(backend.FindAccount(backend.signedInPlayerId())->records.at("Cash").value, "2");
}

}  // namespace
}  // namespace vn
