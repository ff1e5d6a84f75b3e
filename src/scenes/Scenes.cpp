#include "scenes/Scenes.h"

namespace vn::scenes {

DevOptions& devOptions() {
  static DevOptions options;
  return options;
}

namespace {
MatchWallet* gMatchWallet = nullptr;
wallet::WalletClient* gWalletClient = nullptr;
}  // namespace

void SetMatchWallet(MatchWallet* wallet) { gMatchWallet = wallet; }
MatchWallet* matchWallet() { return gMatchWallet; }
void SetWalletClient(wallet::WalletClient* client) { gWalletClient = client; }
wallet::WalletClient* walletClient() { return gWalletClient; }

std::optional<MyGameMode> ModeOfName(std::string_view name) {
  for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
    if (ToString(mode) == name) return mode;
  }
  return std::nullopt;
}

void RegisterAll() {
  RegisterLoginSplash();
  RegisterMenuScene();
  RegisterGallery();
  RegisterOfflineGameScene();
  RegisterGameScene();
}

}  // namespace vn::scenes
