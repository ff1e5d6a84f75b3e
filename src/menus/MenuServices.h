#pragma once
// What the menu's screens reach outside their own layer: the wallet web API client they send
// their messages through, and the matchmaking screen they open. The program and the scene
// install them; with none installed the screens send nothing and open nothing.

#include <functional>

namespace vn::wallet {
class WalletClient;
}

namespace vn::menus {

void SetMenuWallet(wallet::WalletClient* client);
wallet::WalletClient* menuWallet();

// Shows the matchmaking screen with the player's avatar and name.
void SetMatchPlayer(std::function<void()> show);
void MatchPlayer();

}  // namespace vn::menus
