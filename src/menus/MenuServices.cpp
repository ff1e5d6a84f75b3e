#include "menus/MenuServices.h"

#include <utility>

namespace vn::menus {
namespace {

struct Services {
  wallet::WalletClient* wallet = nullptr;
  std::function<void()> matchPlayer;
};

Services& services() {
  static Services s;
  return s;
}

}  // namespace

void SetMenuWallet(wallet::WalletClient* client) { services().wallet = client; }
wallet::WalletClient* menuWallet() { return services().wallet; }

void SetMatchPlayer(std::function<void()> show) { services().matchPlayer = std::move(show); }
void MatchPlayer() {
  if (services().matchPlayer) services().matchPlayer();
}

}  // namespace vn::menus
