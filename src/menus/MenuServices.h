#pragma once
// The wallet web API client that the menu's screens send their messages through, and the
// client of the stored matches. The program installs them while scenes can load; with none
// installed the screens send nothing.

namespace vn::wallet {
class WalletClient;
}
namespace vn {
class MatchRecordsClient;
}

namespace vn::menus {

void SetMenuWallet(wallet::WalletClient* client);
wallet::WalletClient* menuWallet();

// The stored matches' client that "My matches" reads; with none installed the window says
// its request failed.
void SetMenuMatchRecords(MatchRecordsClient* client);
MatchRecordsClient* menuMatchRecords();

}  // namespace vn::menus
