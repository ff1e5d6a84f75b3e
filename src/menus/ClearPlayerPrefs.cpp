/*
 * Wipes and saves the preferences, then deletes the credentials, provided the device store is
 * open.
 */
#include "menus/ClearPlayerPrefs.h"

#include "platform/store/Device.h"

namespace vn {

void ClearPlayerPrefs::clear() {
  if (!Device::IsOpen()) return;
  PlayerPrefs().DeleteAll();
  PlayerPrefs().Save();
  Device::credentials().DeleteAll();
}

}  // namespace vn
