#pragma once
// The device preference store: integers and texts by key, kept in `prefs.json` in the profile
// directory. Changes live in memory until Save() writes the whole file atomically.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/store/StoreLog.h"

namespace vn::store {

inline constexpr std::string_view kPrefsFileName = "prefs.json";
// A preference file larger than this is not ours: it is treated as corrupt.
inline constexpr std::size_t kMaxPrefsFileBytes = 4 * 1024 * 1024;

class PlayerPrefs {
 public:
  using Value = std::variant<int, std::string>;

  // Reads `profileDir`/prefs.json. A missing file gives empty preferences; a corrupt one is
  // moved aside as prefs.json.corrupt-<time>, logged, and the preferences start empty.
  explicit PlayerPrefs(std::filesystem::path profileDir, LogSink log = {});
  // Unsaved changes are written on the way out, as the engine does when the game quits.
  ~PlayerPrefs();
  PlayerPrefs(const PlayerPrefs&) = delete;
  PlayerPrefs& operator=(const PlayerPrefs&) = delete;

  // A key that is missing or holds a text reads as `defaultValue`.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  // A key that is missing or holds an integer reads as `defaultValue`.
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  // Setting a key replaces whatever it held, of either kind.
  void SetInt(std::string_view key, int value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file now. Returns false (and logs) when it could not be written; the file on
  // disk then still holds the previous save.
  bool Save();

  // Every entry, for the automation `prefs` command.
  const std::map<std::string, Value, std::less<>>& Entries() const { return values_; }
  // The entries as the file's JSON text.
  std::string ToJson() const;
  const std::filesystem::path& FilePath() const { return file_; }

 private:
  void Load();

  std::filesystem::path dir_;
  std::filesystem::path file_;
  LogSink log_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace vn::store
