#pragma once
// Where this game's services are: one server address, from --server or the embedded server,
// and the paths of each service on it.

#include <string>
#include <string_view>

namespace vn {

class Endpoints {
 public:
  // Takes "ws://HOST:PORT" (or wss://, http://, https://); answers false for anything else.
  static bool SetServer(std::string_view url);
  // "http://HOST:PORT" (https for a secure server); empty until set.
  static const std::string& http();
  // "ws://HOST:PORT" (wss for a secure server); empty until set.
  static const std::string& ws();
  static std::string backend() { return http() + "/backend"; }
  static std::string social() { return http() + "/social"; }
  static std::string wallet() { return http() + "/wallet"; }
  static std::string walletBetting() { return http() + "/wallet/betting"; }
  static std::string realtime() { return ws() + "/realtime"; }
  static std::string chat() { return ws() + "/chat"; }
};

}  // namespace vn
