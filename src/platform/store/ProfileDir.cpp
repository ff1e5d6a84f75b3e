/*
 * Picks the profile directory from the environment, taking a variable only if it starts with a
 * slash, so unset and empty values fall through to the next choice.
 */
#include "platform/store/ProfileDir.h"

#include <cstdlib>

namespace vn::store {

std::filesystem::path DefaultProfileDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg) / "vornelle";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / "vornelle";
  }
  return std::filesystem::current_path() / "vornelle-profile";
}

}  // namespace vn::store
