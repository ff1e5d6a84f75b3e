/*
 * Judges reachability from the no-network switch, the host in the configured address and the state
 * of the network interfaces, in that order; the server itself is not contacted.
 */
#include "platform/services/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <string>

#include "platform/services/Endpoints.h"

namespace vn::reachability {
namespace {

std::atomic<bool> noNetwork{false};

// The host of "http://HOST:PORT": "127.0.0.1", "localhost" or "[::1]".
bool ServerOnThisMachine() {
  std::string host = Endpoints::http();
  if (const auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
  if (host.starts_with("[")) return host.starts_with("[::1]");
  host = host.substr(0, host.find(':'));
  return host == "localhost" || host.starts_with("127.");
}

}  // namespace

void SetNoNetwork(bool value) { noNetwork = value; }

bool NetworkUp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (const ifaddrs* i = list; i && !up; i = i->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before its family is
    // read.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
    up = i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6;
  }
  freeifaddrs(list);
  return up;
}

bool ServicesReachable() {
  if (noNetwork) return false;
  return ServerOnThisMachine() || NetworkUp();
}

}  // namespace vn::reachability
