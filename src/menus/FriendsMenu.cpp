/*
 * Builds the friends window and runs its list. addPlayFabFriends creates an item per friend, and
 * names, presence, rooms and pictures are filled in later as they arrive. friendsObjects keeps the
 * items in list order, which updateName relies on for its index, while the status and room updates
 * find theirs by the playfabID on the item. Answers and clicks may come after the window or an
 * item is gone, so the callbacks that touch them carry Handles or a LifeToken and test these
 * first. Closing goes through hideFriends, which destroys the items and empties the list.
 */
#include "menus/FriendsMenu.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "accounts/AccountLimits.h"
#include "accounts/LoginKeys.h"
#include "accounts/PlayFabManager.h"
#include "accounts/PlayerDataService.h"
#include "accounts/PlayerNames.h"
#include "foundation/GameManager.h"
#include "foundation/StaticGameVariablesController.h"
#include "foundation/StaticStrings.h"
#include "menus/InitMenuScript.h"
#include "menus/MenuWindows.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/render/Pictures.h"
#include "platform/services/http/ServiceConnection.h"
#include "platform/services/http/SocialClient.h"
#include "platform/ui/Build.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ModalWindow.h"
#include "platform/ui/Text.h"
#include "protocol/chat/ChatMessages.h"

namespace vn {
namespace {

constexpr Color kInk = Color::FromRgb(70, 40, 90);
constexpr Color kOnline = Color::FromRgb(60, 190, 90);
constexpr Color kOffline = Color::FromRgb(220, 60, 60);
constexpr const char* kDefaultFriendAvatar = "avatar_default";

void SetActive(const Handle<GameObject>& o, bool active) {
  if (GameObject* g = o.get()) g->SetActive(active);
}

// The window opens and closes through the menu's windows (with their transition) when the
// menu built it, and plainly otherwise.
void ShowWindow(const Handle<GameObject>& o) {
  GameObject* w = o.get();
  if (!w) return;
  // Compares the object and not just the name, so that a different window registered under the
  // same name is not opened in its place.
  if (menus::FindMenuWindow(w->name()) == w) {
    menus::OpenMenuWindow(w->name());
  } else {
    w->SetActive(true);
  }
}
void HideWindow(const Handle<GameObject>& o) {
  GameObject* w = o.get();
  // A window that is already hidden is left alone, so its closing transition does not run again.
  if (!w || !w->activeSelf()) return;
  if (menus::FindMenuWindow(w->name()) == w) {
    menus::HideMenuWindow(w);
  } else {
    w->SetActive(false);
  }
}

Text* TextOf(GameObject* o) { return o ? o->GetComponent<Text>() : nullptr; }

Text* NameOf(GameObject* item) { return item ? TextOf(item->Child("FriendName")) : nullptr; }

Button* ButtonOf(GameObject* item, std::string_view name) {
  GameObject* o = item ? item->Child(name) : nullptr;
  return o ? o->GetComponent<Button>() : nullptr;
}

Image* AvatarOf(GameObject* item) {
  GameObject* avatar = item ? item->Child("Avatar") : nullptr;
  GameObject* picture = avatar ? avatar->Child("FriendAvatar") : nullptr;
  return picture ? picture->GetComponent<Image>() : nullptr;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The picture downloads of every friends window: one connection for the process.
ServiceConnection& PictureDownloads() {
  // Created at the first download, with the World current at that moment, and then kept for the
  // rest of the process.
  static std::unique_ptr<ServiceConnection> connection;
  if (!connection)
    connection = std::make_unique<ServiceConnection>("", "Picture", World::Current());
  return *connection;
}

}  // namespace

void FacebookFriendsMenu::Start() {
  GameManager& gm = GameManager::Instance();
  playFabManager = gm.playfabManager;
  gm.facebookFriendsMenu = this;
}

void FacebookFriendsMenu::OnDestroy() {
  GameManager& gm = GameManager::Instance();
  // Clears the entry only while it still points here, so that a newer menu that has registered
  // itself stays registered.
  if (gm.facebookFriendsMenu.get() == this) gm.facebookFriendsMenu = {};
}

void FacebookFriendsMenu::addPlayFabFriends(const std::vector<std::string>& playfabIDs,
                                            const std::vector<std::string>& playfabFBName) {
  // Read afresh for each list. Without the table the vector stays empty, and friends who chose a
  // numbered picture get the default avatar.
  playersAvatars.clear();
  if (GameObject* o = GameObject::FindIncludingInactive(StaticGameVariablesController::kObjectName))
    if (auto* table = o->GetComponent<StaticGameVariablesController>())
      playersAvatars = table->avatars;
  // Items of the previous list go first; otherwise a second call would show each friend twice and
  // shift the positions updateName uses.
  for (const Handle<GameObject>& item : friendsObjects)
    if (GameObject* o = item.get()) GameObject::Destroy(o);
  friendsObjects = {};
  ShowWindow(friendsMenu);
  GameObject* parent = list.get();
  if (!parent || !friendPrefab2) return;
  for (size_t i = 0; i < playfabIDs.size(); ++i) {
    const std::string id = playfabIDs[i];
    // There may be fewer names than ids. A missing one counts as empty, and its item is hidden at
    // the end of the loop until updateName shows it.
    const std::string name = i < playfabFBName.size() ? playfabFBName[i] : std::string();
    GameObject* item = friendPrefab2(parent, static_cast<int>(i));
    Handle<GameObject> itemHandle = item;
    if (Text* t = NameOf(item)) t->text = name;
    // The id on the item is what updateFriendStatus and updateFriendRoom search for.
    if (auto* script = item->GetComponent<PlayFabFriendScript>()) script->playfabID = id;
    Handle<FacebookFriendsMenu> self = this;
    if (Button* invite = ButtonOf(item, "InviteFriendButton")) {
      // Drops whatever the item template may have attached, so that a click runs this one action.
      invite->onClick.RemoveAllListeners();
      invite->onClick.AddListener([self, id] {
        if (self) self->ChallengeFriend(id);
      });
    }
    if (Button* remove = ButtonOf(item, "DeleteFriend")) {
      remove->onClick.RemoveAllListeners();
      remove->onClick.AddListener([self, id, name, itemHandle] {
        if (self) self->RemoveFriend(id, name, itemHandle);
      });
    }
    if (Button* watch = ButtonOf(item, "WatchFriendButton")) {
      // Shown once the friend's presence names the room he plays in.
      watch->gameObject()->SetActive(false);
      watch->onClick.RemoveAllListeners();
      watch->onClick.AddListener([self, script = Handle<PlayFabFriendScript>(
                                              item->GetComponent<PlayFabFriendScript>())] {
        // The room is read from the script at the time of the click, because updateFriendRoom sets
        // and changes it after the button is wired.
        if (self && self->watchFriend && script && !script->room.empty())
          self->watchFriend(script->room);
      });
    }
    GameObject* avatar = item->Child("Avatar");
    // The picture arrives later through a callback; until then the item shows what its template
    // holds.
    getFriendImageUrl(id, AvatarOf(item), avatar);
    item->rect().localScale = {1, 1, 1};
    // Added on each pass, whether a name is known or not, so the position in friendsObjects equals
    // the friend's index in playfabIDs.
    friendsObjects.push_back(itemHandle);
    // The names are read one by one afterwards: every item waits hidden for its own.
    if (name.empty()) item->SetActive(false);
  }
}

void FacebookFriendsMenu::updateName(int i, const std::string& text, const std::string&) {
  // An index may refer to a list that has since been emptied or replaced by a shorter one.
  if (i < 0 || static_cast<size_t>(i) >= friendsObjects.size()) return;
  GameObject* item = friendsObjects[static_cast<size_t>(i)].get();
  if (!item) return;  // the window closed before the name came
  // Undoes the hiding that addPlayFabFriends applies to items without a name.
  item->SetActive(true);
  if (Text* t = NameOf(item)) t->text = text;
}

void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& id) {
  for (const Handle<GameObject>& h : friendsObjects) {
    GameObject* item = h.get();
    auto* script = item ? item->GetComponent<PlayFabFriendScript>() : nullptr;
    // Items without a PlayFabFriendScript, such as the social friends' items built here, have no
    // presence and are passed over.
    if (!script || script->playfabID != id) continue;
    const char* text = nullptr;
    Color tint;
    if (status == protocol::chat::kStatusOffline) {
      text = "Offline";
      tint = kOffline;
    } else if (status == protocol::chat::kStatusOnline) {
      text = "Online";
      tint = kOnline;
    } else {
      // A status other than online or offline leaves the text and the dot as they were.
      continue;
    }
    if (Text* t = TextOf(script->statusIndicatorText.get())) t->text = text;
    if (Image* image = script->statusIndicator.get()) image->color = tint;
  }
}

void FacebookFriendsMenu::updateFriendRoom(const std::string& room, const std::string& id) {
  for (const Handle<GameObject>& h : friendsObjects) {
    GameObject* item = h.get();
    auto* script = item ? item->GetComponent<PlayFabFriendScript>() : nullptr;
    if (!script || script->playfabID != id) continue;
    // Stored even when the button stays hidden. An empty room means there is nothing to watch, and
    // without a watchFriend action the button is not offered at all.
    script->room = room;
    if (Button* watch = ButtonOf(item, "WatchFriendButton"))
      watch->gameObject()->SetActive(!room.empty() && static_cast<bool>(watchFriend));
  }
}

void FacebookFriendsMenu::showFriends() { ShowWindow(friendsMenu); }

void FacebookFriendsMenu::AddFacebookFriend(const std::string& friendsNames,
                                            const std::string& friendsIDs,
                                            const std::string& friendsAvatars) {
  // A friend without a name gets no item.
  if (friendsNames.empty()) return;
  GameObject* parent = list.get();
  if (!parent || !friendPrefab) return;
  // Appends to the list instead of rebuilding it; the current count numbers the new item.
  GameObject* item = friendPrefab(parent, static_cast<int>(friendsObjects.size()));
  if (Text* t = NameOf(item)) t->text = CutFriendName(friendsNames);
  Handle<FacebookFriendsMenu> self = this;
  if (Button* invite = ButtonOf(item, "InviteFriendButton")) {
    invite->onClick.RemoveAllListeners();
    // This button sends a request through the social network by InviteFriend, whereas the backend
    // friends' button starts a match by ChallengeFriend.
    invite->onClick.AddListener([self, id = friendsIDs] {
      if (self) self->InviteFriend(id);
    });
  }
  item->rect().localScale = {1, 1, 1};
  friendsObjects.emplace_back(item);
  loadImage(friendsAvatars, AvatarOf(item));
}

void FacebookFriendsMenu::getFriendImageUrl(const std::string& id, Handle<Image> image,
                                            Handle<GameObject> imobject) {
  BackendClient* backend = GameManager::Instance().backendClient.get();
  if (!backend) return;
  // The success callback uses this, so it has to test the token before it touches any member.
  LifeToken alive = lifeToken();
  backend->GetUserData(
      id,
      [this, alive, image, imobject](const UserDataRecords& records) {
        if (alive.expired()) return;
        // Shown before the record is examined, so the avatar appears even when no picture choice
        // is stored.
        SetActive(imobject, true);
        const auto index = records.find(MyPlayerData::AvatarIndexKey);
        if (index == records.end()) return;  // the template's picture stays
        // This value stands for a picture given by address, which has to be downloaded; other
        // values are tried as a position in playersAvatars.
        if (index->second.value == MyPlayerData::kSocialAvatar) {
          const auto url = records.find("PlayerAvatarUrl");
          if (url != records.end()) loadImage(url->second.value, image);
          return;
        }
        // The friend's own record decides which picture: only a number inside the table
        // names one, anything else keeps the default avatar.
        Image* picture = image.get();
        // The item may have been destroyed while the request was running.
        if (!picture) return;
        const std::optional<size_t> slot = AvatarSlot(index->second.value, playersAvatars.size());
        picture->sprite = slot ? playersAvatars[*slot] : Sprite(kDefaultFriendAvatar);
      },
      [](const BackendError& e) { Debug::LogError("Data updated error " + e.message); });
}

void FacebookFriendsMenu::FilterFriends() {
  std::string search;
  if (GameObject* o = filterInputField.get())
    if (auto* field = o->GetComponent<InputField>()) search = Lower(field->text());
  for (const Handle<GameObject>& h : friendsObjects) {
    GameObject* item = h.get();
    Text* name = NameOf(item);
    if (!name) continue;
    // Shown first and hidden again below if it does not match, so an item that an earlier search
    // hid comes back when the text changes. Items still waiting for a name are not shown.
    if (!name->text.empty()) item->SetActive(true);
    // Matches any part of the name in either case: "an" keeps both "Anna" and "Dan". An empty
    // search is found in any name and hides nothing.
    if (Lower(name->text).find(search) == std::string::npos) item->SetActive(false);
  }
}

void FacebookFriendsMenu::hideFriends() {
  // Cleared without notifying, as a normal change would run FilterFriends on items about to be
  // destroyed.
  if (GameObject* o = filterInputField.get())
    if (auto* field = o->GetComponent<InputField>()) field->SetTextWithoutNotify("");
  for (const Handle<GameObject>& item : friendsObjects)
    if (GameObject* o = item.get()) GameObject::Destroy(o);
  friendsObjects = {};
  // Closed along with the list, so that the window does not open next time with a question about
  // an item that is gone.
  SetActive(confirmDialog, false);
  HideWindow(friendsMenu);
}

void FacebookFriendsMenu::RemoveFriend(const std::string& id, const std::string&,
                                       Handle<GameObject> item) {
  Debug::Log("click");
  SetActive(confirmDialog, true);
  // Read from the item and not from the name passed in, which was fixed when the button was wired
  // and is empty if updateName supplied the name later.
  const Text* name = NameOf(item.get());
  if (Text* t = TextOf(confirmDialogText.get()))
    t->text = "Remove " + (name ? name->text : std::string()) + " from your friends?";
  if (GameObject* o = confirmDialogButton.get())
    if (auto* button = o->GetComponent<Button>()) {
      // Necessary, not just tidy: a cancelled question leaves its listener on the button, and the
      // next confirmation would remove that earlier friend as well.
      button->onClick.RemoveAllListeners();
      Handle<FacebookFriendsMenu> self = this;
      button->onClick.AddListener([self, id, item] {
        if (!self) return;
        SetActive(self->confirmDialog, false);
        // Nothing is sent to the backend before this confirmation.
        self->removeFriendRequest(id, item);
      });
    }
}

void FacebookFriendsMenu::removeFriendRequest(const std::string& id, Handle<GameObject> item) {
  Debug::Log("REMOVE CLICK");
  BackendClient* backend = GameManager::Instance().backendClient.get();
  if (!backend) return;
  LifeToken alive = lifeToken();
  backend->RemoveFriend(
      id,
      [alive, item] {
        if (alive.expired()) return;
        Debug::Log("Removed friend successfully");
        // Hidden only after the backend has agreed. The entry stays in friendsObjects, so the
        // positions of the other items do not shift.
        SetActive(item, false);
      },
      [](const BackendError& e) { Debug::LogError("Error removing friend: " + e.code); });
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
  Debug::Log("Challenge friend: " + id);
  hideFriends();
  PlayFabManager* manager = playFabManager.get();
  if (!manager) return;
  GameManager& gm = GameManager::Instance();
  // The player's own private room, when he waits in one, takes the friend in; otherwise a
  // new one opens on the matchmaking screen and the invitation follows once it exists.
  const bool newRoom = !manager->realtime().InRoom();
  if (newRoom) {
    // The type and the stake are set before the matchmaking screen opens, so they are in place by
    // the time it shows.
    gm.type = MyGameType::Private;
    gm.payoutCoins = kChallengeStake;
    if (InitMenuScript* menu = gm.initMenuScript.get(); menu && menu->showMatchPlayers)
      menu->showMatchPlayers();
  }
  // A room already open keeps the stake held in payoutCoins; a new one gets kChallengeStake.
  if (!manager->InviteToPrivateRoom(id, newRoom ? kChallengeStake : gm.payoutCoins))
    Debug::LogError("Challenge not sent: not connected");
}

void FacebookFriendsMenu::InviteFriend(const std::string& i) {
  Debug::Log(i);
  SocialClient* social = GameManager::Instance().socialClient.get();
  if (!social) return;
  LifeToken alive = lifeToken();
  social->AppRequest(
      {i}, StaticStrings::facebookInviteMessage,
      [alive, i](const SocialAppRequestResult& result) {
        if (alive.expired()) return;
        Debug::Log("Invitation cancelled: false");
        // The network's record says whom this player invites for the first time: the
        // reward is paid once per invited person, however often he is invited again.
        const bool first = std::find(result.firstInvited.begin(), result.firstInvited.end(), i) !=
                           result.firstInvited.end();
        if (first) {
          PlayerDataService::SignedIn().addCoinsRequest(StaticStrings::rewardCoinsForFriendInvite);
        } else {
          Debug::Log("Invitation reward already paid for " + i);
        }
        Debug::Log("Invitation sent: request " + result.requestId);
      },
      [alive](const BackendError& e) {
        if (!alive.expired()) Debug::LogError("Invitation not sent: " + e.code);
      });
}

void FacebookFriendsMenu::loadImage(const std::string& url, Handle<Image> image) {
  constexpr size_t kMaxUrlBytes = 2000;
  // Accepts plain web addresses of up to 2000 bytes. The scheme test is case-sensitive, and a
  // refused address leaves the image as it is.
  if (url.empty() || url.size() > kMaxUrlBytes ||
      !(url.starts_with("http://") || url.starts_with("https://")))
    return;
  LifeToken alive = lifeToken();
  // The number rises with each download, so a later picture of this menu does not take the name of
  // an earlier one that may still be shown.
  const std::string name = "friend_picture_" + std::to_string(++pictures_);
  PictureDownloads().Get(
      url, {},
      [alive, image, name](const std::string& body) {
        if (alive.expired()) return;
        std::optional<art::SpriteImage> picture = pictures::Decode(body);
        // Data that cannot be decoded leaves the present picture in place.
        if (!picture) return;
        // Registered before the image is pointed at it, because the sprite refers to the picture
        // by this name.
        pictures::Add(name, std::move(*picture));
        if (Image* i = image.get()) i->sprite = name;
      },
      [](const BackendError& e) { Debug::LogError("Friend picture not loaded: " + e.message); });
}

// ------------------------------------------------------------------ the window's objects

namespace {

// One list item: avatar, name, the invite button; backend friends add presence, remove and
// the watch slot.
GameObject* BuildFriendItem(GameObject* list, const std::string& name, bool backendFriend) {
  // The child names below are how the rest of the code finds the parts: NameOf, AvatarOf and
  // ButtonOf look them up as text. Renaming one here makes its lookup give null, and the feature
  // then stops without an error.
  GameObject* item = ui::Node(list, name, {{0, 0}, {440, 86}});
  ui::Picture(item, "Background", {{0, 0}, {440, 86}}, "list_item", Color::FromRgb(245, 240, 250));
  // Two levels on purpose: getFriendImageUrl switches this outer node on and puts the picture on
  // the inner "FriendAvatar".
  GameObject* avatar = ui::Node(item, "Avatar", {{-180, 0}, {66, 66}});
  ui::Picture(avatar, "FriendAvatar", {{0, 0}, {66, 66}}, kDefaultFriendAvatar)->preserveAspect =
      true;
  Text* label = ui::Label(item, "FriendName", {{-40, 14}, {200, 34}}, "", 22, kInk);
  label->align = Text::Align::Left;
  label->bold = true;
  if (backendFriend) {
    auto* script = item->AddComponent<PlayFabFriendScript>();
    // A grey dot with an empty text means that no presence has arrived yet; updateFriendStatus
    // replaces both.
    script->statusIndicator = ui::Picture(item, "statusIndicator", {{-130, -18}, {14, 14}}, "dot",
                                          Color::FromRgb(160, 160, 160));
    Text* status = ui::Label(item, "statusIndicatorText", {{-60, -18}, {120, 26}}, "", 18, kInk);
    status->align = Text::Align::Left;
    script->statusIndicatorText = status->gameObject();
    // The buttons are created without actions; addPlayFabFriends attaches them, since it knows the
    // friend's id.
    ui::MakeButton(item, "InviteFriendButton", {{95, 0}, {110, 50}}, "button_green", "INVITE", 18);
    ui::MakeButton(item, "DeleteFriend", {{185, 0}, {56, 50}}, "button_red", "X", 20);
    // Shown while the friend plays in a room this player may watch.
    ui::MakeButton(item, "WatchFriendButton", {{30, -22}, {80, 36}}, "button_blue", "WATCH", 14)
        ->gameObject()
        ->SetActive(false);
  } else {
    ui::MakeButton(item, "InviteFriendButton", {{140, 0}, {140, 50}}, "button_orange", "INVITE",
                   18);
  }
  return item;
}

}  // namespace

GameObject* BuildFriendsWindow(GameObject* canvas) {
  GameObject* window = ui::Fill(canvas, "friendsMenu");
  window->AddComponent<Image>("", Color(0, 0, 0, 0.55f));
  auto* menu = window->AddComponent<FacebookFriendsMenu>();
  GameObject* panel = ui::Picture(window, "Window", {{0, 0}, {500, 820}}, "window")->gameObject();
  Text* title = ui::Label(panel, "Title", {{0, 370}, {400, 50}}, "FRIENDS", 34, kInk);
  title->bold = true;
  InputField* filter =
      ui::MakeInputField(panel, "filterInputField", {{0, 305}, {440, 54}}, "input_field", "Search");
  GameObject* view = ui::Node(panel, "Scroll", {{0, -30}, {460, 600}});
  auto* scroll = view->AddComponent<ScrollView>();
  GameObject* list = ui::Node(view, "list", {{0, 0}, {460, 600}});
  auto* layout = list->AddComponent<LayoutGroup>();
  // The same size as the items from BuildFriendItem; the two have to change together. With the
  // spacing a row takes 92 units.
  layout->cellSize = {440, 86};
  layout->spacing = 6;
  scroll->content = list;
  Button* close =
      ui::MakeButton(panel, "hideFriendsButton", {{0, -370}, {200, 60}}, "button_red", "CLOSE", 24);

  // A child of the window and not of the panel, so that its dimming picture covers the whole
  // canvas, the list included.
  GameObject* confirm = ui::Node(window, "confirmDialog", {{0, 0}, World::kCanvasSize});
  ui::Picture(confirm, "Dim", {{0, 0}, World::kCanvasSize}, "", Color(0, 0, 0, 0.55f));
  ui::Picture(confirm, "Panel", {{0, 0}, {420, 260}}, "window");
  Text* confirmText = ui::Label(confirm, "confirmDialogText", {{0, 40}, {360, 100}}, "", 24, kInk);
  confirmText->bestFit = true;
  // Gets no action here: RemoveFriend attaches one for the friend in question each time it opens
  // the dialog.
  Button* yes = ui::MakeButton(confirm, "confirmDialogButton", {{-90, -70}, {160, 60}},
                               "button_red", "REMOVE", 22);
  Button* no = ui::MakeButton(confirm, "cancelDialogButton", {{90, -70}, {160, 60}}, "button_grey",
                              "CANCEL", 22);

  menu->friendsMenu = window;
  menu->list = list;
  menu->filterInputField = filter->gameObject();
  menu->confirmDialog = confirm;
  menu->confirmDialogText = confirmText->gameObject();
  menu->confirmDialogButton = yes->gameObject();
  // The two templates differ in the last argument: social friends get a name, a picture and an
  // invite button, while backend friends also get presence, remove and watch.
  menu->friendPrefab = [](GameObject* l, int n) {
    return BuildFriendItem(l, "FacebookFriend" + std::to_string(n), false);
  };
  menu->friendPrefab2 = [](GameObject* l, int n) {
    return BuildFriendItem(l, "PlayFabFriend" + std::to_string(n), true);
  };
  Handle<FacebookFriendsMenu> self = menu;
  // Filters again at each change of the search text.
  filter->onValueChanged.AddListener([self](const std::string&) {
    if (self) self->FilterFriends();
  });
  close->onClick.AddListener([self] {
    if (self) self->hideFriends();
  });
  // Only hides the dialog; the confirm button's listener stays until the next RemoveFriend
  // replaces it.
  no->onClick.AddListener([c = Handle<GameObject>(confirm)] { SetActive(c, false); });
  auto* modal = window->AddComponent<ModalWindow>();
  modal->panel = panel;
  // Closing through the modal takes the same path as the close button, so the items, the search
  // text and the dialog are cleared either way.
  modal->onClose = [self] {
    if (self) self->hideFriends();
  };
  confirm->SetActive(false);
  window->SetActive(false);
  // Registered here directly, so the menu can be found through the GameManager without waiting for
  // Start.
  GameManager::Instance().facebookFriendsMenu = menu;
  return window;
}

}  // namespace vn
