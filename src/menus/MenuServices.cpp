#include "menus/MenuServices.h"

namespace vn::menus {
namespace {
wallet::WalletClient* gWallet = nullptr;
}  // namespace

void SetMenuWallet(wallet::WalletClient* client) { gWallet = client; }
wallet::WalletClient* menuWallet() { return gWallet; }

}  // namespace vn::menus
