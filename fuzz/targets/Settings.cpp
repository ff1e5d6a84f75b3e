// Files an operator or a device hands the programs: the game's deployment settings (with
// their share and invitation texts) and overrides, the server's listen address, and the
// device preference store.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/StaticStrings.h"
#include "fuzz/FuzzTargets.h"
#include "platform/store/PlayerPrefs.h"
#include "services/common/Config.h"

namespace vn::fuzz {

int deploymentConfig(const std::uint8_t* data, std::size_t size) {
  // The settings file, then one key=value override a line after the first NUL byte.
  const auto text = textOf(data, size);
  const auto split = text.find('\0');
  std::vector<std::string> overrides;
  if (split != std::string_view::npos) {
    std::string_view rest = text.substr(split + 1);
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      overrides.emplace_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  (void)StaticStrings::Configure(text.substr(0, split), overrides);
  StaticStrings::ResetDeploymentDefaults();
  (void)server::parseListenAddress(text);
  return 0;
}

namespace {
// One profile directory for the whole run, emptied after every input.
const std::filesystem::path& profileDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("vn-fuzz-prefs-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}
}  // namespace

int preferenceStore(const std::uint8_t* data, std::size_t size) {
  const auto& dir = profileDir();
  {
    std::ofstream file(dir / "prefs.json", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    store::PlayerPrefs prefs(dir, [](std::string_view) {});
    // What loads must save and load back the same.
    const auto entries = prefs.Entries();
    // A key the loaded file does not hold, set and removed again.
    std::string key = "fuzz";
    while (entries.contains(key)) key += '_';
    prefs.SetInt(key, 1);
    prefs.DeleteKey(key);
    check(prefs.Save(), "loaded preferences save");
    store::PlayerPrefs again(dir, [](std::string_view) {});
    check(again.Entries() == entries, "saved preferences load back the same");
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return 0;
}

}  // namespace vn::fuzz
