/*
 * Builds the hidden shop window and switches between its three pages. A tab and its page share one
 * number (coins 0, emoji 1, phrases 2), and the click listeners pass that number to
 * SetSelectectedTab, which recolours the tabs and shows the matching page. The list pages hold
 * components that create their rows when first enabled, so building the window only sets up the
 * row builders.
 */
#include "menus/ChatShopWindow.h"

#include "foundation/StaticStrings.h"
#include "menus/ChatShopController.h"
#include "menus/EmojiShopController.h"
#include "menus/MenuWindows.h"
#include "platform/engine/World.h"
#include "platform/ui/Build.h"
#include "platform/ui/Layout.h"

namespace vn {
namespace {

constexpr Color kDark = Color::FromRgb(60, 36, 90);
constexpr Color kLit = Color::FromRgb(255, 160, 40);
constexpr Vec2 kPageSize{480, 680};

// A scrolling list page under the window; answers its content.
GameObject* ListPage(GameObject* window, const std::string& name, float rowHeight) {
  GameObject* page = ui::Node(window, name, {{0, -70}, kPageSize});
  page->AddComponent<Image>("", Color{0, 0, 0, 0.001f});
  auto* scroll = page->AddComponent<ScrollView>();
  GameObject* content = ui::Node(page, "Content", {{0, 0}, kPageSize});
  auto* layout = content->AddComponent<LayoutGroup>();
  layout->kind = LayoutGroup::Kind::Vertical;
  layout->cellSize = {470, rowHeight};
  layout->spacing = 10;
  layout->padding = 4;
  scroll->content = content;
  return content;
}

}  // namespace

// Runs once, whether it is called directly or through SetSelectectedTab. The highlight colour is
// read from the third tab before any tab is repainted, as it is stored nowhere else.
void ChangeStoreTabsColor::Start() {
  if (started_) return;
  started_ = true;
  if (tabs.size() > 2) {
    if (Image* third = tabs[2].get()) highlight_ = third->color;
  }
  // `started_` is already true here, so this call does not come back into Start.
  SetSelectectedTab(2);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
  // A selection made before Start would use the default white highlight, and Start would later
  // replace it with tab 2. Running Start first keeps the caller's choice.
  if (!started_) Start();
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (Image* t = tabs[i].get()) t->color = static_cast<int>(i) == index ? highlight_ : plainColor;
  }
  // Pages are looped over separately because the list may be empty or shorter than the tabs.
  for (size_t i = 0; i < pages.size(); ++i) {
    if (GameObject* p = pages[i].get()) p->SetActive(static_cast<int>(i) == index);
  }
}

GameObject* BuildShopWindow(GameObject* canvas) {
  GameObject* root = ui::Node(canvas, std::string(kShopWindowName), {{0, 0}, World::kCanvasSize});
  root->AddComponent<Image>("", Color{0, 0, 0, 0.6f});
  GameObject* window = ui::Node(root, "Window", {{0, 0}, {510, 900}});
  ui::Picture(window, "Panel", {{0, 0}, {510, 900}}, "window");
  ui::Picture(window, "Title", {{0, 430}, {300, 76}}, "window_title");
  Text* title = ui::Label(window, "TitleText", {{0, 434}, {280, 50}}, "SHOP", 32);
  title->bold = true;
  title->outline = true;

  // Pages: coins (0), emoji (1), phrases (2).
  GameObject* coinsPage = ui::Node(window, "CoinsPage", {{0, -70}, kPageSize});
  ui::Picture(coinsPage, "Coins", {{0, 140}, {112, 96}}, "coin_stack");
  Text* note =
      ui::Label(coinsPage, "Note", {{0, 0}, {420, 140}},
                "Coins come from wins, the lucky wheel's free daily spin and videos.", 24, kDark);
  note->wrap = true;
  GameObject* emojiContent = ListPage(window, "EmojiPage", 176);
  GameObject* chatContent = ListPage(window, "ChatsPage", 196);

  auto* chats = chatContent->AddComponent<AddChatBubbles>();
  // If the component is enabled before `prefab` is set, its OnEnable returns without marking the
  // list as filled, so the rows are still built at a later enabling.
  chats->prefab = BuildChatShopRow;
  chats->parent = chatContent;
  auto* emoji = emojiContent->AddComponent<AddEmojiBubbles>();
  emoji->prefab = BuildEmojiShopRow;
  emoji->parent = emojiContent;

  GameObject* tabBar = ui::Node(window, "Tabs", {{0, 340}, {480, 56}});
  auto* tabs = tabBar->AddComponent<ChangeStoreTabsColor>();
  const char* names[] = {"coinsTab", "emojiTab", "chatsTab"};
  const char* labels[] = {"COINS", "EMOJI", "PHRASES"};
  for (int i = 0; i < 3; ++i) {
    // The tabs are centred at x = -156, 0 and 156.
    Button* tab = ui::MakeButton(tabBar, names[i], {{-156.f + 156.f * i, 0}, {150, 52}}, "tab",
                                 labels[i], 22);
    Image* img = tab->gameObject()->GetComponent<Image>();
    // The layout's third tab colour is the highlight.
    img->color = i == 2 ? kLit : tabs->plainColor;
    tabs->tabs.push_back(img);
    Handle<ChangeStoreTabsColor> bar = tabs;
    tab->onClick.AddListener([bar, i] {
      if (ChangeStoreTabsColor* b = bar.get()) b->SetSelectectedTab(i);
    });
  }
  // ListPage answers the scrolled content, so the page to switch is its parent. The order here
  // must match the order of the tabs.
  tabs->pages = {coinsPage, emojiContent->parent(), chatContent->parent()};
  // The phrase page stays active, in line with the tab 2 that Start selects.
  coinsPage->SetActive(false);
  emojiContent->parent()->SetActive(false);
  // Only the tab's button is hidden. Its entry stays in the list, so emoji and phrases keep the
  // numbers 1 and 2.
  if (StaticStrings::hideCoinsTabInShop) tabs->tabs[0]->gameObject()->SetActive(false);

  Button* close = ui::MakeButton(window, "CloseButton", {{220, 415}, {58, 58}}, "close_button");
  Handle<GameObject> self = root;
  close->onClick.AddListener([self] { menus::HideMenuWindow(self.get()); });
  root->SetActive(false);
  return root;
}

}  // namespace vn
