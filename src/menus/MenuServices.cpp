/*
 * Holds two borrowed client pointers for the menu's screens: nothing here deletes them, and each
 * getter returns null until its setter has run.
 */
#include "menus/MenuServices.h"

namespace vn::menus {
namespace {
wallet::WalletClient* gWallet = nullptr;
MatchRecordsClient* gMatchRecords = nullptr;
}  // namespace

void SetMenuWallet(wallet::WalletClient* client) { gWallet = client; }
wallet::WalletClient* menuWallet() { return gWallet; }

void SetMenuMatchRecords(MatchRecordsClient* client) { gMatchRecords = client; }
MatchRecordsClient* menuMatchRecords() { return gMatchRecords; }

}  // namespace vn::menus
