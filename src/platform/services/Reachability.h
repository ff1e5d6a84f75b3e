#pragma once
// Whether this device can reach the game's services. A server on this machine (the embedded
// one, or any loopback address) always can; a server elsewhere needs a network interface
// that is up and has an address other than loopback. A device may also report that it has
// no network at all, as a phone in flight mode does (`--no-network`).

namespace vn::reachability {

// True when the services at the configured server address can be reached.
bool ServicesReachable();
// The device reports no network (also for a server on this machine).
void SetNoNetwork(bool noNetwork);
// True when an interface other than loopback is up and has an address.
bool NetworkUp();

}  // namespace vn::reachability
