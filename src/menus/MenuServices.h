#pragma once
// The wallet web API client that the menu's screens send their messages through. The program
// installs it while scenes can load; with none installed the screens send nothing.

namespace vn::wallet {
class WalletClient;
}

namespace vn::menus {

void SetMenuWallet(wallet::WalletClient* client);
wallet::WalletClient* menuWallet();

}  // namespace vn::menus
