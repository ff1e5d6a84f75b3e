#pragma once
// This device's stores, as game code reaches them: one preference store and one credential
// store for the profile directory the program was started with (tests open their own).

#include <filesystem>

#include "platform/store/CredentialStore.h"
#include "platform/store/PlayerPrefs.h"

namespace vn {

class Device {
 public:
  // Opens the stores of a profile directory, replacing any opened before.
  static void Open(const std::filesystem::path& profileDir, store::LogSink log = {});
  static void Close();
  static bool IsOpen();
  static store::PlayerPrefs& prefs();
  static store::CredentialStore& credentials();
};

// The engine's usual spelling for the preference store.
inline store::PlayerPrefs& PlayerPrefs() { return Device::prefs(); }

}  // namespace vn
