/*
 * Holds the one pair of stores behind static accessors. Open must come before either accessor is
 * used, and references taken from them end at the next Open or Close.
 */
#include "platform/store/Device.h"

#include <cassert>
#include <memory>

namespace vn {
namespace {
struct DeviceStores {
  std::unique_ptr<store::PlayerPrefs> prefs;
  std::unique_ptr<store::CredentialStore> credentials;
};
DeviceStores& Stores() {
  // Built on first use, so it does not depend on the order in which static objects are
  // initialised.
  static DeviceStores stores;
  return stores;
}
}  // namespace

void Device::Open(const std::filesystem::path& profileDir, store::LogSink log) {
  // Destroying the old preferences saves their unsaved changes, which must happen before the new
  // ones read what may be the same file.
  Close();
  Stores().prefs = std::make_unique<store::PlayerPrefs>(profileDir, log);
  Stores().credentials = std::make_unique<store::CredentialStore>(profileDir, log);
}

void Device::Close() {
  Stores().prefs.reset();
  Stores().credentials.reset();
}

bool Device::IsOpen() { return Stores().prefs != nullptr; }

store::PlayerPrefs& Device::prefs() {
  assert(Stores().prefs && "the device stores are opened at start-up");
  return *Stores().prefs;
}

store::CredentialStore& Device::credentials() {
  assert(Stores().credentials && "the device stores are opened at start-up");
  return *Stores().credentials;
}

}  // namespace vn
