/*
 * Keeps one server address in two spellings, http and WebSocket, in a static that SetServer writes
 * as a pair and the getters return by reference.
 */
#include "platform/services/Endpoints.h"

namespace vn {
namespace {
struct Addresses {
  std::string http, ws;
};
Addresses& Current() {
  static Addresses a;
  return a;
}
}  // namespace

bool Endpoints::SetServer(std::string_view url) {
  bool secure = false;
  std::string_view rest;
  for (auto [prefix, isSecure] : {std::pair{"ws://", false}, std::pair{"http://", false},
                                  std::pair{"wss://", true}, std::pair{"https://", true}}) {
    if (url.starts_with(prefix)) {
      rest = url.substr(std::string_view(prefix).size());
      secure = isSecure;
      break;
    }
  }
  while (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty() || rest.find_first_of("/?# ") != std::string_view::npos) return false;
  Current().http = std::string(secure ? "https://" : "http://") + std::string(rest);
  Current().ws = std::string(secure ? "wss://" : "ws://") + std::string(rest);
  return true;
}

const std::string& Endpoints::http() { return Current().http; }
const std::string& Endpoints::ws() { return Current().ws; }

}  // namespace vn
