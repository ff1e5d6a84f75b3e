#pragma once
// The settings window: five switches kept in the device preferences, each stored as the
// inverse of the switch (1 = off) under its key, and applied at once: sound volume,
// vibration, reminders, friend requests and private-room invitations.

#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class Image;
class Toggle;

class SettingsWindowController : public Component {
 public:
  Handle<Toggle> Sounds, Vibrations, Notifications, FriendsRequests, PrivateRoomRequests;
  // The speaker beside the sound switch, crossed out while the sound is off.
  Handle<Image> soundsIcon;

  void OnEnable() override;

  // Whether the switch stored under `key` is on (absent reads as on).
  static bool IsOn(std::string_view key);
  // The global volume the "EnableSounds" switch asks for: 0 when off, 1 when on.
  static float VolumeFromPrefs();

 private:
  void Attach();
  void ShowSoundsIcon(bool on);
  bool attached_ = false;
};

// Builds the settings window (hidden) under `canvas`: a "Window" panel with the five switches,
// each a row with its label; answers the window's root.
GameObject* BuildSettingsWindow(GameObject* canvas);

}  // namespace vn
