/*
 * Holds the preferences in a typed map, loaded once at construction and written back as a whole.
 * Setters and deletes touch only the map and mark it dirty; a successful Save clears the mark, and
 * the destructor saves if it is still set. Content that cannot be decoded is moved aside, so the
 * next save does not overwrite it.
 */
#include "platform/store/PlayerPrefs.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/store/AtomicFile.h"

namespace vn::store {

namespace {

// Decodes the whole file or nothing: a file with any entry we would not have written is
// corrupt, so half of a damaged file is never taken for the player's settings.
std::optional<std::map<std::string, PlayerPrefs::Value, std::less<>>> Decode(
    const std::string& bytes) {
  // Bad JSON gives a discarded value instead of an exception, and the object check then rejects
  // it.
  nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  std::map<std::string, PlayerPrefs::Value, std::less<>> values;
  for (const auto& [key, value] : doc.items()) {
    if (value.is_string()) {
      values.emplace(key, value.get<std::string>());
    } else if (value.is_number_integer()) {
      auto n = value.get<long long>();
      // The range is checked before narrowing to int: 2147483647 is accepted, while 2147483648
      // makes the whole file corrupt.
      if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        return std::nullopt;
      }
      values.emplace(key, static_cast<int>(n));
    } else {
      // Fractions, booleans, nulls, arrays and nested objects end here.
      return std::nullopt;
    }
  }
  return values;
}

}  // namespace

PlayerPrefs::PlayerPrefs(std::filesystem::path profileDir, LogSink log)
    : dir_(std::move(profileDir)), file_(dir_ / kPrefsFileName), log_(std::move(log)) {
  Load();
}

PlayerPrefs::~PlayerPrefs() {
  if (dirty_) Save();
}

void PlayerPrefs::Load() {
  ReadResult read = ReadWholeFile(file_, kMaxPrefsFileBytes);
  if (read.status == ReadStatus::Missing) return;
  if (read.status == ReadStatus::Failed) {
    StoreLog(log_, "preferences not read, starting empty: " + read.error);
    return;
  }
  std::optional<std::map<std::string, Value, std::less<>>> values;
  // An oversized file leaves values empty and so takes the same path as one that fails to decode.
  if (read.status == ReadStatus::Ok) values = Decode(read.bytes);
  if (values) {
    values_ = std::move(*values);
    return;
  }
  std::string error;
  if (auto aside = MoveAside(file_, &error)) {
    StoreLog(log_, "preferences file " + file_.string() + " is corrupt; moved to " +
                       aside->string() + "; starting with empty preferences");
  } else {
    StoreLog(log_, "preferences file " + file_.string() +
                       " is corrupt; starting with empty preferences (" + error + ")");
  }
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // No conversion takes place: a key holding the text "5" gives the default, not 5.
  if (const int* value = std::get_if<int>(&it->second)) return *value;
  return defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
  }
  return std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
  // The variant is replaced as a whole, so a text under this key becomes an integer. The store is
  // marked dirty even when the value is the same.
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  dirty_ = true;
}

bool PlayerPrefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PlayerPrefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // An absent key changes nothing, so it does not cause a save.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void PlayerPrefs::DeleteAll() {
  // The file keeps its entries until the next save writes an empty object over them.
  values_.clear();
  dirty_ = true;
}

std::string PlayerPrefs::ToJson() const {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    // The visit writes each value as a JSON number or string, the distinction Decode uses to
    // restore its kind. The key is captured under a new name because C++17 does not let a lambda
    // capture a structured binding directly.
    std::visit([&, &k = key](const auto& v) { doc[k] = v; }, value);
  }
  // A text that is not valid UTF-8 is saved with U+FFFD for its bad bytes rather than making
  // the whole save fail.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool PlayerPrefs::Save() {
  if (auto error = EnsureDirectory(dir_)) {
    StoreLog(log_, "preferences not saved: " + *error);
    return false;
  }
  // The closing newline is plain whitespace to the JSON parser on the next load.
  if (auto error = WriteFileAtomically(file_, ToJson() + "\n", 0600)) {
    StoreLog(log_, "preferences not saved: " + *error);
    return false;
  }
  // Reached only after a complete write, so a failed save stays dirty and the destructor tries
  // once more.
  dirty_ = false;
  return true;
}

}  // namespace vn::store
