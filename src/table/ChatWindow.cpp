/*
 * Builds the chat window and the seats' speech bubbles, and carries a tapped phrase or emoji from
 * its button to the table and to the player's own bubble. The controller fills the phrase grid and
 * emoji strip once, from the static phrase lists, the emoji table and the packs the profile owns.
 * A tap sends the message if there is a table and the match is online, closes the window and plays
 * the own bubble. PhrasePack and OwnsChatPack answer which pack a phrase is in and whether a
 * sender owns a pack.
 */
#include "table/ChatWindow.h"

#include "foundation/StaticStrings.h"
#include "menus/EmojiSprites.h"
#include "platform/engine/Debug.h"
#include "platform/render/art/Animations.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Build.h"
#include "platform/ui/Layout.h"
#include "table/GameGUIController.h"

namespace vn {
namespace {

constexpr Color kDark = Color::FromRgb(60, 36, 90);
constexpr Vec2 kBubbleSize{200, 92};
constexpr const char* kChatLabel = "CHAT";
constexpr const char* kCloseLabel = "CLOSE";

void SetButtonLabel(Button* b, const char* text) {
  if (!b) return;
  if (GameObject* label = b->gameObject()->Child("Text")) {
    if (Text* t = label->GetComponent<Text>()) t->text = text;
  }
}

}  // namespace

// The free phrases are searched first, so a phrase that stood both there and in a pack would count
// as free. The match is exact, including case and punctuation.
std::optional<int> PhrasePack(std::string_view text) {
  for (std::string_view phrase : StaticStrings::chatMessages)
    if (phrase == text) return -1;
  const auto& packs = StaticStrings::chatMessagesExtended;
  for (size_t i = 0; i < packs.size(); ++i)
    for (std::string_view phrase : packs[i])
      if (phrase == text) return static_cast<int>(i);
  return std::nullopt;
}

bool OwnsChatPack(const std::optional<MyPlayerData>& sender, std::string_view recordKey, int pack) {
  // A negative pack is free and needs no lookup, and a sender without profile data passes as well.
  // Once the data is there, a missing record means the pack is not owned.
  if (pack < 0 || !sender || !sender->data) return true;
  const auto it = sender->data->find(recordKey);
  return it != sender->data->end() && MyPlayerData::IsPackOwned(it->second.value, pack);
}

ChatBubbleParts BuildChatBubble(GameObject* parent, Vec2 at, bool tailRight) {
  Image* bubble = ui::Picture(parent, "ChatBubble", {at, kBubbleSize},
                              tailRight ? "chat_bubble_right" : "chat_bubble");
  // The bubble and its picture let taps through to whatever lies under them.
  bubble->raycastTarget = false;
  GameObject* b = bubble->gameObject();
  Text* text = ui::Label(b, "ChatBubbleText", {{0, 8}, {176, 56}}, "", 22, kDark);
  text->bold = true;
  text->bestFit = true;
  Image* image = ui::Picture(b, "ChatbubbleImage", {{0, 8}, {60, 60}}, "emoji0");
  image->preserveAspect = true;
  image->raycastTarget = false;
  auto* animator = b->AddComponent<Animator>();
  const float seconds = art::kBubblePopSeconds + art::kBubbleHoldSeconds + art::kBubbleFadeSeconds;
  Handle<GameObject> self = b;
  Animator::State state;
  state.seconds = seconds;
  // The animator passes the played fraction of the state, while BubbleAt wants seconds, hence the
  // multiplication. The state's length is the sum of pop, hold and fade, so at t = 1 the fade has
  // just ended.
  state.apply = [self, seconds](float t) {
    GameObject* o = self.get();
    if (!o) return;
    const art::Pose pose = art::BubbleAt(t * seconds);
    o->rect().localScale = {pose.scale, pose.scale, 1};
    if (Image* img = o->GetComponent<Image>()) img->color.a = pose.alpha;
    // The alpha is set on the bubble and on its direct children one by one. A part nested deeper
    // would keep its own alpha and not fade with the rest.
    for (const auto& child : o->children()) {
      if (Text* t = child->GetComponent<Text>()) t->color.a = pose.alpha;
      if (Image* img = child->GetComponent<Image>()) img->color.a = pose.alpha;
    }
  };
  animator->AddState(kMessageBubbleAnimation, std::move(state));
  animator->onStateEnd.AddListener([self](const std::string& name) {
    // The event names the state that ended; a state added later must not hide the bubble by
    // ending.
    if (name != kMessageBubbleAnimation) return;
    if (GameObject* o = self.get()) o->SetActive(false);
  });
  b->SetActive(false);
  return {b, text->gameObject(), image->gameObject()};
}

void ShowChatBubble(const ChatBubbleParts& parts, const std::string& text,
                    const Sprite& emojiSprite) {
  GameObject* bubble = parts.bubble.get();
  if (!bubble) return;
  // The sprite decides what is shown: with one set, the text is ignored and its label hidden. Both
  // parts are switched on each call, because the same bubble is reused for phrases and emoji.
  const bool emoji = !emojiSprite.empty();
  if (GameObject* t = parts.text.get()) {
    t->SetActive(!emoji);
    if (Text* label = t->GetComponent<Text>(); label && !emoji) label->text = text;
  }
  if (GameObject* i = parts.image.get()) {
    i->SetActive(emoji);
    if (Image* img = i->GetComponent<Image>(); img && emoji) img->sprite = emojiSprite;
  }
  // The end of the previous run left the bubble inactive, so it has to be switched on again before
  // it plays.
  bubble->SetActive(true);
  bubble->SetAsLastSibling();
  if (Animator* a = bubble->GetComponent<Animator>()) a->Play(kMessageBubbleAnimation);
  Audio::PlayOneShot("chat_pop");
}

// ------------------------------------------------------------------ the window

GameManager& ChatWindowController::Match() const {
  // The table's match comes first, then the one set in matchState, and the global manager only
  // when neither is there.
  if (GameGUIController* t = table.get()) return t->Match();
  return matchState ? *matchState : GameManager::Instance();
}

void ChatWindowController::OnEnable() {
  // The window can be enabled many times, but a second fill would add each button again.
  if (!filled_) Fill();
}

void ChatWindowController::Fill() {
  // Set before any work, so there is no second try: gridView, horizontalEmojiView and both button
  // factories must be in place before the first enable, or their buttons are left out for good.
  filled_ = true;
  const EmojiTable table = ReadEmojiTable();
  emojiSprites = table.emojiSprites;
  emojiPerPack = table.emojiPerPack;
  packsCount = table.packsCount;
  const MyPlayerData& profile = Match().myPlayerData;
  GameObject* grid = gridView.get();
  auto addPhrase = [&](std::string_view phrase) {
    if (!grid || !ChatMessageButtonPrefab) return;
    Button* b = ChatMessageButtonPrefab(grid, std::string(phrase));
    Handle<ChatWindowController> self = this;
    b->onClick.AddListener([self, text = std::string(phrase)] {
      if (ChatWindowController* c = self.get()) c->SendMessageEvent(text);
    });
  };
  for (std::string_view phrase : StaticStrings::chatMessages) addPhrase(phrase);
  const std::string emojiOwned = profile.data && profile.data->contains(MyPlayerData::EmojiKey)
                                     ? profile.GetEmoji().value_or("")
                                     : "";
  GameObject* strip = horizontalEmojiView.get();
  for (int p = 0; p < packsCount && strip && ChatEmojiButtonPrefab; ++p) {
    // Emoji pack 0 is free and has no entry in the owned list, so the list counts from the first
    // paid pack: emoji pack 3 is looked up as 2.
    if (p > 0 && !MyPlayerData::IsPackOwned(emojiOwned, p - 1)) continue;
    for (int k = 0; k < emojiPerPack; ++k) {
      // The index counts through the whole table, owned or not, and is what gets sent. With 12
      // emoji per pack, the sixth emoji of pack 2 is 2 * 12 + 5 = 29.
      const int global = p * emojiPerPack + k;
      // A table shorter than packs times pack size ends the pack early instead of being read past
      // its end.
      if (global >= static_cast<int>(emojiSprites.size())) break;
      Button* b = ChatEmojiButtonPrefab(strip, emojiSprites[global]);
      Handle<ChatWindowController> self = this;
      b->onClick.AddListener([self, global] {
        if (ChatWindowController* c = self.get()) c->SendMessageEventEmoji(global);
      });
    }
  }
  const std::string chatsOwned = profile.data && profile.data->contains(MyPlayerData::ChatsKey)
                                     ? profile.GetChats().value_or("")
                                     : "";
  const auto& packs = StaticStrings::chatMessagesExtended;
  for (size_t i = 0; i < packs.size(); ++i) {
    // The extended phrase packs hold no free pack, so their index is used as it is, without the
    // shift that the emoji need.
    if (!MyPlayerData::IsPackOwned(chatsOwned, static_cast<int>(i))) continue;
    for (std::string_view phrase : packs[i]) addPhrase(phrase);
  }
}

void ChatWindowController::ToggleChatWindow() {
  GameObject* w = chatWindow.get();
  if (!w) return;
  // The window's own active flag is the only record of open or closed, so this button and the
  // close button cannot disagree.
  if (w->activeSelf()) {
    CloseChatWindow();
    return;
  }
  w->SetActive(true);
  w->SetAsLastSibling();
  SetButtonLabel(ChatButton.get(), kCloseLabel);
}

void ChatWindowController::CloseChatWindow() {
  if (GameObject* w = chatWindow.get()) w->SetActive(false);
  SetButtonLabel(ChatButton.get(), kChatLabel);
}

void ChatWindowController::SendMessageEvent(const std::string& text) {
  Debug::Log("Button Clicked " + text);
  // Offline, or without a table, nothing is sent, but the window still closes and the own bubble
  // still shows the phrase.
  if (GameGUIController* t = table.get(); t && !Match().offlineMode) t->SendChat(false, text);
  CloseChatWindow();
  ShowChatBubble({myChatBubble, myChatBubbleText, myChatBubbleImage}, text);
}

void ChatWindowController::SendMessageEventEmoji(int index) {
  // An index outside the table is dropped before it is sent or used for the lookup at the end.
  if (index < 0 || index >= static_cast<int>(emojiSprites.size())) return;
  Debug::Log("Button Clicked " + std::to_string(index));
  if (GameGUIController* t = table.get(); t && !Match().offlineMode)
    t->SendChat(true, std::to_string(index));
  CloseChatWindow();
  ShowChatBubble({myChatBubble, myChatBubbleText, myChatBubbleImage}, "",
                 emojiSprites[static_cast<size_t>(index)]);
}

ChatWindowController* BuildChatWindow(GameObject* canvas, const ChatBubbleParts& own) {
  Button* chatButton =
      ui::MakeButton(canvas, "ChatButton", {{80, -436}, {92, 52}}, "button_blue", kChatLabel, 17);
  ui::Picture(chatButton->gameObject(), "Icon", {{-28, 0}, {24, 24}}, "icon_chat")->raycastTarget =
      false;
  if (GameObject* label = chatButton->gameObject()->Child("Text")) {
    label->rect().anchoredPosition = {12, 0};
    label->rect().sizeDelta = {62, 40};
    if (Text* t = label->GetComponent<Text>()) t->bestFit = true;
  }

  GameObject* holder = ui::Node(canvas, "ChatWindow", {{0, 0}, {540, 960}});
  auto* controller = holder->AddComponent<ChatWindowController>();
  // The window is a child of the controller's holder, so hiding it leaves the controller active
  // and able to open it again.
  GameObject* window = ui::Node(holder, "chatWindow", {{0, -90}, {520, 560}});
  ui::Picture(window, "Panel", {{0, 0}, {520, 560}}, "window");
  Text* heading = ui::Label(window, "Heading", {{0, 245}, {400, 36}}, "Say something", 24, kDark);
  heading->bold = true;

  GameObject* phrases = ui::Node(window, "Phrases", {{0, 40}, {480, 370}});
  // At alpha 0.001 this image cannot be seen, yet it gives the scroll area a graphic of its own
  // over its full size.
  phrases->AddComponent<Image>("", Color{0, 0, 0, 0.001f});
  auto* scroll = phrases->AddComponent<ScrollView>();
  GameObject* grid = ui::Node(phrases, "gridView", {{0, 0}, {480, 370}});
  auto* layout = grid->AddComponent<LayoutGroup>();
  layout->kind = LayoutGroup::Kind::Grid;
  // Two cells of 228 and a gap of 8 take 464 of the grid's 480.
  layout->columns = 2;
  layout->cellSize = {228, 52};
  layout->spacing = 8;
  scroll->content = grid;

  GameObject* emojiArea = ui::Node(window, "Emoji", {{0, -200}, {480, 84}});
  emojiArea->AddComponent<Image>("", Color::FromRgb(60, 36, 90, 40))->cornerRadius = 16;
  auto* emojiScroll = emojiArea->AddComponent<ScrollView>();
  GameObject* strip = ui::Node(emojiArea, "horizontalEmojiView", {{0, 0}, {480, 84}});
  auto* row = strip->AddComponent<LayoutGroup>();
  row->kind = LayoutGroup::Kind::Horizontal;
  row->cellSize = {64, 64};
  row->spacing = 6;
  row->padding = 10;
  emojiScroll->content = strip;

  controller->gridView = grid;
  controller->horizontalEmojiView = strip;
  controller->ChatMessageButtonPrefab = [](GameObject* parent, const std::string& phrase) {
    // Numbers the button by the children already there, so the names run on across packs: Phrase0,
    // Phrase1 and so on.
    const int k = static_cast<int>(parent->children().size());
    Button* b = ui::MakeButton(parent, "Phrase" + std::to_string(k), {{0, 0}, {228, 52}},
                               "chat_bubble", phrase, 20, kDark);
    if (GameObject* label = b->gameObject()->Child("Text")) {
      label->rect().sizeDelta = {208, 40};
      if (Text* t = label->GetComponent<Text>()) t->bestFit = true;
    }
    return b;
  };
  controller->ChatEmojiButtonPrefab = [](GameObject* parent, const Sprite& emoji) {
    // This number is a place in the strip, not the emoji's index. If pack 1 is not owned but pack
    // 2 is, with 12 per pack, the first button of pack 2 is "Emoji12" and sends 24.
    const int k = static_cast<int>(parent->children().size());
    Button* b = ui::MakeButton(parent, "Emoji" + std::to_string(k), {{0, 0}, {64, 64}}, emoji);
    if (Image* img = b->gameObject()->GetComponent<Image>()) img->preserveAspect = true;
    return b;
  };
  controller->ChatButton = chatButton;
  controller->chatWindow = window;
  controller->myChatBubble = own.bubble;
  controller->myChatBubbleText = own.text;
  controller->myChatBubbleImage = own.image;
  Handle<ChatWindowController> self = controller;
  chatButton->onClick.AddListener([self] {
    if (ChatWindowController* c = self.get()) c->ToggleChatWindow();
  });
  Button* close = ui::MakeButton(window, "CloseButton", {{225, 250}, {50, 50}}, "close_button");
  close->onClick.AddListener([self] {
    if (ChatWindowController* c = self.get()) c->CloseChatWindow();
  });
  window->SetActive(false);
  return controller;
}

}  // namespace vn
