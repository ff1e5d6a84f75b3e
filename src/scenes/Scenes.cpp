/*
 * Holds what the scenes share for the whole process, namely the development options, the wallet
 * pointer and the avatar and emoji name tables, and registers the scene builders.
 */
#include "scenes/Scenes.h"

#include <string>

#include "foundation/StaticGameVariablesController.h"
#include "platform/engine/GameObject.h"

namespace vn::scenes {

DevOptions& devOptions() {
  // Built on the first call; later calls get the same object, so picks outlive a scene change.
  static DevOptions options;
  return options;
}

namespace {
MatchWallet* gMatchWallet = nullptr;
// The drawn avatars "avatar0".."avatar19".
constexpr int kAvatarCount = 20;
}  // namespace

void EnsureStaticGameVariables() {
  // An inactive container counts as present, so a repeated call adds no second table.
  if (GameObject::FindIncludingInactive(StaticGameVariablesController::kObjectName)) return;
  GameObject* container = GameObject::Create(StaticGameVariablesController::kObjectName);
  auto* table = container->AddComponent<StaticGameVariablesController>();
  for (int i = 0; i < kAvatarCount; ++i) table->avatars.push_back("avatar" + std::to_string(i));
  for (int i = 0; i < table->emojiPerPack * table->packsCount; ++i)
    table->emoji.push_back("emoji" + std::to_string(i));
  // Without this the container would go away with the scene that made it.
  GameObject::DontDestroyOnLoad(container);
}

void SetMatchWallet(MatchWallet* wallet) { gMatchWallet = wallet; }
MatchWallet* matchWallet() { return gMatchWallet; }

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
  RegisterReplayScene();
}

}  // namespace vn::scenes
