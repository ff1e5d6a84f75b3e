// The token the backend hands out is the one the realtime service takes: a guest login,
// its realtime token, and a connection on the master server under the backend's id.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "RealtimeFixture.h"

namespace vn::test {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

nlohmann::json post(std::uint16_t port, const std::string& operation, const nlohmann::json& body,
                    const std::string& ticket = {}) {
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kSocketDeadline);
  stream.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  http::request<http::string_body> req{http::verb::post, "/backend/" + operation, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::content_type, "application/json");
  if (!ticket.empty()) req.set("X-Session-Ticket", ticket);
  req.body() = body.dump();
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  EXPECT_EQ(res.result_int(), 200) << res.body();
  return nlohmann::json::parse(res.body(), nullptr, false);
}

TEST_F(ServerFixture, ABackendRealtimeTokenOpensTheRealtimeService) {
  const auto login =
      post(port(), "LoginWithCustomId",
           {{"titleId", "vornelle"}, {"customId", "device-1"}, {"createAccount", true}});
  const std::string id = login.value("playFabId", "");
  const auto granted = post(port(), "GetRealtimeToken", {{"applicationId", kAppId}},
                            login.value("sessionTicket", ""));
  ASSERT_FALSE(id.empty());

  RtPlayer player(port());
  player.authenticate(id, granted.value("token", ""));
  EXPECT_EQ(player.expect<rt::ConnectedToMaster>().userId, id);

  // The same token names one user: presented for another, it is refused.
  RtPlayer impostor(port());
  impostor.authenticate("someone-else", granted.value("token", ""));
  EXPECT_EQ(impostor.errorCode(), rt::errors::kBadToken);
}

}  // namespace
}  // namespace vn::test
