/*
 * Keeps the secrets in a map in memory and mirrors the whole map to one JSON file on each change.
 * Loading accepts the file entirely or not at all. A change is made in the map first and then
 * written; if the write fails the earlier map comes back, so memory does not run ahead of the
 * disk.
 */
#include "platform/store/CredentialStore.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/store/AtomicFile.h"

namespace vn::store {

namespace {

constexpr unsigned kSecretFileMode = 0600;

}  // namespace

// The file path is built from dir_, so dir_ must stay declared before file_ in the class.
CredentialStore::CredentialStore(std::filesystem::path profileDir, LogSink log)
    : dir_(std::move(profileDir)), file_(dir_ / kCredentialFileName), log_(std::move(log)) {
  Load();
}

void CredentialStore::Load() {
  ReadResult read = ReadWholeFile(file_, kMaxCredentialFileBytes);
  if (read.status == ReadStatus::Missing) return;
  // The file stays where it is, since a failed read says nothing about its content.
  if (read.status == ReadStatus::Failed) {
    StoreLog(log_, "credentials not read: " + read.error);
    return;
  }
  // A file that someone else made readable is closed again before anything else happens.
  struct stat st {};
  // The mask picks the group and other bits: 0644 & 077 is 044, so such a file is tightened. This
  // also runs for an oversized file, and the rename below keeps the mode.
  if (::stat(file_.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
    ::chmod(file_.c_str(), kSecretFileMode);
    StoreLog(log_, "credential file " + file_.string() + " was readable by others; now 0600");
  }
  bool ok = read.status == ReadStatus::Ok;
  // Collected apart from secrets_, so one entry that is not a text rejects the file without
  // leaving half of it loaded.
  std::map<std::string, std::string, std::less<>> secrets;
  if (ok) {
    // With exceptions off, bad JSON yields a discarded value, which is not an object and so counts
    // as corrupt.
    nlohmann::json doc = nlohmann::json::parse(read.bytes, nullptr, false);
    ok = doc.is_object();
    if (ok) {
      for (const auto& [name, value] : doc.items()) {
        if (!value.is_string()) {
          ok = false;
          break;
        }
        secrets.emplace(name, value.get<std::string>());
      }
    }
  }
  if (ok) {
    secrets_ = std::move(secrets);
    return;
  }
  std::string error;
  if (auto aside = MoveAside(file_, &error)) {
    StoreLog(log_,
             "credential file " + file_.string() + " is corrupt; moved to " + aside->string());
  } else {
    StoreLog(log_, "credential file " + file_.string() + " is corrupt (" + error + ")");
  }
}

std::optional<std::string> CredentialStore::Get(std::string_view name) const {
  auto it = secrets_.find(name);
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

bool CredentialStore::Set(std::string_view name, std::string_view secret) {
  if (name.empty() || name.size() > kMaxSecretNameBytes || secret.size() > kMaxSecretBytes) {
    StoreLog(log_, "credential not stored: name or secret out of bounds");
    return false;
  }
  // The full copy is what a failed write restores, whether the name was new or replaced.
  auto previous = secrets_;
  secrets_.insert_or_assign(std::string(name), std::string(secret));
  if (Write()) return true;
  secrets_ = std::move(previous);
  return false;
}

bool CredentialStore::Delete(std::string_view name) {
  auto it = secrets_.find(name);
  // Deleting an absent name succeeds without touching the file.
  if (it == secrets_.end()) return true;
  auto previous = secrets_;
  secrets_.erase(secrets_.find(name));
  if (Write()) return true;
  secrets_ = std::move(previous);
  return false;
}

bool CredentialStore::DeleteAll() {
  auto previous = std::move(secrets_);
  // A moved-from map has no specified content, so it is emptied explicitly before being written as
  // an empty object.
  secrets_.clear();
  if (Write()) return true;
  secrets_ = std::move(previous);
  return false;
}

bool CredentialStore::Write() {
  if (auto error = EnsureDirectory(dir_)) {
    StoreLog(log_, "credentials not saved: " + *error);
    return false;
  }
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [name, secret] : secrets_) doc[name] = secret;
  // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw.
  std::string bytes = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (auto error = WriteFileAtomically(file_, bytes, kSecretFileMode)) {
    StoreLog(log_, "credentials not saved: " + *error);
    return false;
  }
  return true;
}

}  // namespace vn::store
