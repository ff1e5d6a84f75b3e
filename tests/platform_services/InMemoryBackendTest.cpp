/*
 * Runs the in-memory backend in a world on a virtual clock and checks when it answers and which
 * writes it takes. A call only queues its answer; stepping the world by a frame delivers it to the
 * callback, which records what came. The tests therefore call, step 0.02 seconds and then compare
 * the record.
 */
#include <gtest/gtest.h>

#include "platform/services/InMemoryBackend.h"
#include "protocol/BackendMessages.h"

namespace vn {
namespace {

namespace errors = protocol::backend::errors;

class InMemoryBackendTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  // The world takes the clock's address and the backend takes the world, so the three members must
  // stay declared in this order.
  World world{&clock};
  InMemoryBackend backend{world};
};

TEST_F(InMemoryBackendTest, AnswersArriveOnTheNextFrameNeverInsideTheCall) {
  std::vector<std::string> got;
  backend.LoginWithCustomId(
      "device-1", CreateAccount::Yes,
      [&](const LoginResult& r) {
        got.push_back(r.newlyCreated ? "created" : "found");
        // Asked from within a delivered answer, so the frame being run must not answer it too.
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
    std::string_view code;  // empty: success
  };
  const Case cases[] = {
      {"not signed in", false, {{"Coins", "1"}}, errors::kNotLoggedIn},
      {"no entries", true, {}, errors::kInvalidRequest},
      {"empty key", true, {{"", "1"}}, errors::kInvalidRequest},
      {"value too long",
       true,
       {{"Chats", std::string(InMemoryBackend::kMaxValueLength + 1, 'x')}},
       errors::kInvalidRequest},
      {"valid", true, {{"Coins", "1"}, {"Cash", "2"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    backend.SignIn(c.signIn ? backend.AddAccount() : "");
    // Remains if neither callback runs, so a missing answer cannot pass for the empty code of a
    // success.
    std::string code = "unanswered";
    backend.UpdateUserData(
        c.entries, UserDataPermission::Public, [&] { code.clear(); },
        [&](const BackendError& e) { code = e.code; });
    world.Step(0.02f);
    EXPECT_EQ(code, c.code);
  }
  // The valid case runs last, so its account is still the signed-in one here.
  EXPECT_EQ(backend.FindAccount(backend.signedInPlayerId())->records.at("Cash").value, "2");
}

}  // namespace
}  // namespace vn
