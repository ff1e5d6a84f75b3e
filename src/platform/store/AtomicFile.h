#pragma once
// Whole-file reads and crash-safe whole-file writes for the device stores: a write goes to a
// private temp file beside the target, is flushed to disk and then renamed over the target.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vn::store {

// Prefix of the temp files a write leaves behind when the process dies before its rename.
inline constexpr std::string_view kTempInfix = ".tmp.";

// Writes `bytes` to `target` so that a reader sees either the old or the new file, never a
// mix. The temp file is created with mode 0600 and gets `mode` before it is renamed.
// Returns an error text on failure; the old file is then untouched.
std::optional<std::string> WriteFileAtomically(const std::filesystem::path& target,
                                               std::string_view bytes, unsigned mode);

enum class ReadStatus { Ok, Missing, TooLarge, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;
  std::string error;
};

// Reads a whole file of at most `maxBytes`.
ReadResult ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

// Moves a file that could not be read aside as `<name>.corrupt-<UTC time>` and returns the
// new path, or an error text.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string* error);

// Creates the profile directory (mode 0700) when it is missing.
std::optional<std::string> EnsureDirectory(const std::filesystem::path& dir);

}  // namespace vn::store
