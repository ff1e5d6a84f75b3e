/*
 * Connects the settings switches to the device preferences and builds the window that shows them.
 * BuildSettingsWindow creates the rows and puts each toggle into its controller field; the first
 * OnEnable then runs Attach, which loads the stored states and adds the listeners. From there each
 * change goes through Store, and the sound and reminder switches also act at once. The toggle
 * fields must be filled before that first OnEnable, because Attach runs once.
 */
#include "menus/SettingsWindowController.h"

#include <string>
#include <string_view>

#include "foundation/StaticStrings.h"
#include "menus/FortuneWheelManager.h"
#include "menus/MenuWindows.h"
#include "platform/engine/Debug.h"
#include "platform/services/notifications/LocalNotifications.h"
#include "platform/store/Device.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Build.h"
#include "platform/ui/Toggle.h"

namespace vn {
namespace {

// Each key holds 1 while its switch is off: a missing key is a switch that is on.
constexpr int kStoredOff = 1;
constexpr int kStoredOn = 0;

// Saves right after the write, so a change does not wait for a later save. Without an open device
// store the change is dropped and IsOn goes on answering true.
void Store(std::string_view key, bool on) {
  if (!Device::IsOpen()) return;
  PlayerPrefs().SetInt(key, on ? kStoredOn : kStoredOff);
  PlayerPrefs().Save();
}

}  // namespace

// A stored 1 reads as off; a stored 0 or a missing key reads as on, as does any key while no
// device store is open.
bool SettingsWindowController::IsOn(std::string_view key) {
  return !Device::IsOpen() || PlayerPrefs().GetInt(key, kStoredOn) != kStoredOff;
}

// Follows the inverse storage: a stored 1 gives volume 0, while 0, a missing key or a closed store
// gives volume 1.
float SettingsWindowController::VolumeFromPrefs() {
  return Device::IsOpen() && PlayerPrefs().GetInt(StaticStrings::SoundsKey, kStoredOn) != 0 ? 0.f
                                                                                            : 1.f;
}

void SettingsWindowController::OnEnable() {
  if (attached_) return;
  attached_ = true;
  Attach();
}

void SettingsWindowController::ShowSoundsIcon(bool on) {
  if (Image* icon = soundsIcon.get()) icon->sprite = on ? "icon_sound_on" : "icon_sound_off";
}

void SettingsWindowController::Attach() {
  struct Switch {
    Handle<Toggle>& toggle;
    std::string_view key;
  };
  const Switch switches[] = {
      {Sounds, StaticStrings::SoundsKey},
      {Notifications, StaticStrings::NotificationsKey},
      {Vibrations, StaticStrings::VibrationsKey},
      {FriendsRequests, StaticStrings::FriendsRequestesKey},
      {PrivateRoomRequests, StaticStrings::PrivateRoomKey},
  };
  ShowSoundsIcon(IsOn(StaticStrings::SoundsKey));
  for (const Switch& s : switches) {
    Toggle* t = s.toggle.get();
    if (!t) continue;
    // The stored state is set without notifying, so loading it does not count as a change by the
    // player.
    t->SetIsOnWithoutNotify(IsOn(s.key));
    t->onValueChanged.RemoveAllListeners();
    // The key is copied because `switches` ends with Attach, while the listener lives on with the
    // toggle. Saving and the volume do not need the controller; the icon does, hence the handle.
    t->onValueChanged.AddListener([self = Handle<SettingsWindowController>(this), key = s.key](bool on) {
      Store(key, on);
      if (key == StaticStrings::SoundsKey) {
        Audio::SetVolume(on ? 1.f : 0.f);
        if (SettingsWindowController* c = self.get()) c->ShowSoundsIcon(on);
      }
      // Switching reminders off also cancels the wheel's notification that may already be
      // scheduled; switching them on schedules nothing here.
      if (key == StaticStrings::NotificationsKey && !on) {
        Debug::Log("Clear notifications!");
        LocalNotifications::Instance().Cancel(kFortuneWheelNotificationId);
      }
    });
  }
}

GameObject* BuildSettingsWindow(GameObject* canvas) {
  constexpr Color kDark = Color::FromRgb(40, 44, 70);
  constexpr Color kIcon = Color::FromRgb(112, 92, 178);
  constexpr Vec2 kSize{480, 560};
  GameObject* root = ui::Fill(canvas, "SettingsWindow");
  root->AddComponent<Image>("", Color{0, 0, 0, 0.6f});
  GameObject* panel = ui::Picture(root, "Window", {{0, 0}, kSize}, "window")->gameObject();
  ui::Picture(panel, "TitleBar", {{0, kSize.y / 2 - 38}, {kSize.x - 60, 64}}, "window_title");
  ui::Label(panel, "Title", {{0, kSize.y / 2 - 38}, {300, 48}}, "Settings", 30)->bold = true;
  Button* close = ui::MakeButton(panel, "CloseButton",
                                 {{kSize.x / 2 - 36, kSize.y / 2 - 36}, {56, 56}}, "close_button");
  Handle<GameObject> self = root;
  close->onClick.AddListener([self] { menus::HideMenuWindow(self.get()); });
  auto* controller = root->AddComponent<SettingsWindowController>();
  struct Row {
    const char* name;
    const char* label;
    const char* icon;
    Handle<Toggle>& field;
  };
  const Row rows[] = {
      {"Sounds", "Sounds", "icon_sound_on", controller->Sounds},
      {"Vibrations", "Vibration", "dice6", controller->Vibrations},
      {"Notifications", "Reminders", "icon_wheel", controller->Notifications},
      {"FriendsRequests", "Friend requests", "icon_add_friend", controller->FriendsRequests},
      {"PrivateRoomRequests", "Private room invitations", "icon_friends",
       controller->PrivateRoomRequests},
  };
  // Rows sit 84 apart around the panel's centre: 150, 66, -18, -102 and -186. The last one ends at
  // -222, inside the lower edge at -280.
  float y = kSize.y / 2 - 130;
  for (const Row& r : rows) {
    GameObject* row = ui::Node(panel, std::string(r.name) + "Row", {{0, y}, {kSize.x - 60, 72}});
    ui::Picture(row, "Background", {{0, 0}, {kSize.x - 60, 68}}, "list_row");
    // The white icons take the window's ink colour; the dice keeps its own.
    const bool tinted = std::string_view(r.icon).starts_with("icon_");
    Image* icon = ui::Picture(row, "Icon", {{-(kSize.x - 60) / 2 + 38, 0}, {40, 40}}, r.icon,
                              tinted ? kIcon : Color::White());
    icon->preserveAspect = true;
    // Each row's field refers to a controller member, so comparing addresses picks out the sound
    // row, whose icon ShowSoundsIcon later swaps.
    if (&r.field == &controller->Sounds) controller->soundsIcon = icon;
    Text* label = ui::Label(row, "Label", {{-20, 0}, {250, 40}}, r.label, 22, kDark);
    label->align = Text::Align::Left;
    label->bestFit = true;
    r.field = ui::MakeToggle(row, r.name, {{(kSize.x - 60) / 2 - 60, 0}, {88, 44}}, "toggle_off",
                             "toggle_on", true);
    y -= 84;
  }
  return root;
}

}  // namespace vn
