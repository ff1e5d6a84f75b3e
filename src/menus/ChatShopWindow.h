#pragma once
// The shop window: tabs for coins, emoji and phrases over their pages; the phrase and emoji
// pages list the packs to buy. `ChangeStoreTabsColor` lights the chosen tab.
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Image.h"

namespace vn {

inline constexpr std::string_view kShopWindowName = "ShopWindow";

class ChangeStoreTabsColor : public Component {
 public:
  std::vector<Handle<Image>> tabs;
  // The page each tab shows (optional).
  std::vector<Handle<GameObject>> pages;
  Color plainColor{0, 0.2f, 0.47058824f, 1};

  void Start() override;
  void SetSelectectedTab(int index);

 private:
  Color highlight_ = Color::White();
  bool started_ = false;
};

// Builds the shop under `canvas`, hidden, and answers its root (named kShopWindowName, with
// the panel "Window"); the phrase page shows first.
GameObject* BuildShopWindow(GameObject* canvas);

}  // namespace vn
