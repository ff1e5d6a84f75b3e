#pragma once
// Protected storage for the e-mail password: secrets by name in `credentials.json` in the
// profile directory, a file only its owner can read (mode 0600 from the moment it exists).
// Secrets are never logged; log lines name only the file.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/StoreLog.h"

namespace vn::store {

inline constexpr std::string_view kCredentialFileName = "credentials.json";
inline constexpr std::size_t kMaxCredentialFileBytes = 64 * 1024;
inline constexpr std::size_t kMaxSecretBytes = 4 * 1024;
inline constexpr std::size_t kMaxSecretNameBytes = 128;

class CredentialStore {
 public:
  // Reads the file now; a corrupt file is moved aside (still mode 0600) and logged.
  explicit CredentialStore(std::filesystem::path profileDir, LogSink log = {});

  std::optional<std::string> Get(std::string_view name) const;
  // Stores a secret and writes the file at once. Refuses (false) an empty or overlong name
  // or an overlong secret, and reports a failed write as false.
  bool Set(std::string_view name, std::string_view secret);
  // Removes a secret and writes the file at once.
  bool Delete(std::string_view name);
  bool DeleteAll();

  const std::filesystem::path& FilePath() const { return file_; }

 private:
  void Load();
  bool Write();

  std::filesystem::path dir_;
  std::filesystem::path file_;
  LogSink log_;
  std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace vn::store
