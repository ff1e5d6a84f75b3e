#pragma once
// The match's chat: the chat window with the phrase grid (the free phrases, then the owned
// packs' phrases) and the emoji strip (the free pack, then the owned packs), and the speech
// bubbles beside the seats' avatars that show what a seat sent, on every device.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/GameManager.h"
#include "foundation/PlayerObject.h"
#include "foundation/Sprite.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace vn {

class GameGUIController;

inline constexpr const char* kMessageBubbleAnimation = "MessageBubbleAnimation";

// A seat's bubble: the bubble, its text part and its picture part.
struct ChatBubbleParts {
  Handle<GameObject> bubble;
  Handle<GameObject> text;
  Handle<GameObject> image;
};

// Builds a hidden bubble under `parent` at `at`, its tail on the left or the right, with
// its "MessageBubbleAnimation" (pop in, stay, fade, hide).
ChatBubbleParts BuildChatBubble(GameObject* parent, Vec2 at, bool tailRight);
// Shows a phrase (or, with `emojiSprite` set, that picture) in the bubble and plays it.
void ShowChatBubble(const ChatBubbleParts& parts, const std::string& text,
                    const Sprite& emojiSprite = {});

// The pack a phrase belongs to: -1 for the free phrases, the pack's index, or none for a
// text that is no phrase of the game.
std::optional<int> PhrasePack(std::string_view text);
// Whether the seat whose profile is `sender` may send a phrase of pack `pack` (-1 free) or an
// emoji of emoji pack `pack` (0 free): a profile not known here is taken at its word.
bool OwnsChatPack(const std::optional<MyPlayerData>& sender, std::string_view recordKey, int pack);

class ChatWindowController : public Component {
 public:
  Handle<GameObject> gridView;
  Handle<GameObject> horizontalEmojiView;
  std::function<Button*(GameObject* parent, const std::string& phrase)> ChatMessageButtonPrefab;
  std::function<Button*(GameObject* parent, const Sprite& emoji)> ChatEmojiButtonPrefab;
  Handle<Button> ChatButton;
  Handle<GameObject> chatWindow;
  Handle<GameObject> myChatBubble;
  Handle<GameObject> myChatBubbleText;
  Handle<GameObject> myChatBubbleImage;
  std::vector<Sprite> emojiSprites;
  int emojiPerPack = 12;
  int packsCount = 6;
  // Where the phrases and emoji go out (none: nothing is sent, the own bubble still shows).
  Handle<GameGUIController> table;
  GameManager* matchState = nullptr;

  void OnEnable() override;
  void SendMessageEvent(const std::string& text);
  void SendMessageEventEmoji(int index);
  // The chat button: opens the window, or closes it again.
  void ToggleChatWindow();
  void CloseChatWindow();

 private:
  GameManager& Match() const;
  void Fill();
  bool filled_ = false;
};

// Builds the chat button and its window (hidden) under `canvas`, for the local player whose
// bubble is `own`; answers the window's controller.
ChatWindowController* BuildChatWindow(GameObject* canvas, const ChatBubbleParts& own);

}  // namespace vn
