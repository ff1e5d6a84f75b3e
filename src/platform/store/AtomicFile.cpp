/*
 * Replaces and reads whole files through POSIX descriptors, reporting failures as text built from
 * errno. A write fills a temp file beside the target, sets its mode, syncs and closes it, and only
 * then renames it; a failure at any of these steps removes the temp file. Reads are capped by the
 * caller, and a file whose content proves unusable can be renamed out of the way, so a later write
 * starts afresh.
 */
#include "platform/store/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

namespace vn::store {

namespace {

// Reads errno at the moment of the call, so it must run before any other call that could change
// errno.
std::string ErrnoText(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    // A negative value means a failed open or a released descriptor, and neither is closed.
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor to the caller; the destructor then skips it, so a number the system has
  // since reused is not closed by mistake.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// One write may take only part of the data: if 10 bytes are offered and 4 are taken, the loop
// offers the remaining 6. Empty input succeeds without a write.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // An interrupted call wrote nothing, so the same bytes are offered again.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable: the directory entry lives in the directory's data.
void SyncDirectory(const std::filesystem::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here is not reported, because the new file is already in place under its name.
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& target,
                                               std::string_view bytes, unsigned mode) {
  std::filesystem::path dir = target.parent_path();
  // A bare file name has no parent path, and the directory sync needs a directory it can open.
  if (dir.empty()) dir = ".";
  // Staying in the target's directory keeps the rename within one file system. mkostemp overwrites
  // the six X characters in place, hence the writable, zero-terminated copy.
  std::string pattern = target.string() + std::string(kTempInfix) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  // mkstemp creates the file with mode 0600, so a secret is never readable by others.
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) return ErrnoText("cannot create temp file in " + dir.string());
  std::string tempPath(name.data());

  auto fail = [&](std::string_view what) {
    // The text is built before the unlink, which may overwrite errno.
    std::string error = ErrnoText(what);
    ::unlink(tempPath.c_str());
    return error;
  };
  if (!WriteAll(fd.get(), bytes)) return fail("cannot write " + tempPath);
  // Unlike a mode given at creation, fchmod is not narrowed by the umask.
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return fail("cannot chmod " + tempPath);
  // Without this sync, a crash after the rename could leave the target's name on data that never
  // reached the disk.
  if (::fsync(fd.get()) != 0) return fail("cannot sync " + tempPath);
  // Closed by hand so that an error from close is still reported before the old file is replaced.
  if (::close(fd.release()) != 0) return fail("cannot close " + tempPath);
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    return fail("cannot rename " + tempPath + " to " + target.string());
  }
  SyncDirectory(dir);
  return std::nullopt;
}

ReadResult ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
  ReadResult result;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Only a file that does not exist counts as missing; a permission error, for example, is a
    // failure.
    result.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    result.error = ErrnoText("cannot open " + path.string());
    return result;
  }
  char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = ReadStatus::Failed;
      result.error = ErrnoText("cannot read " + path.string());
      return result;
    }
    if (n == 0) break;
    // Checked before appending, so the result never grows past the limit. With a limit of 65536,
    // four full 16384-byte chunks fit exactly and one byte more gives TooLarge.
    if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      result.status = ReadStatus::TooLarge;
      result.error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
      result.bytes.clear();
      return result;
    }
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  result.status = ReadStatus::Ok;
  return result;
}

// A second move within the same second gets the suffix "-1", the next "-2". The error pointer may
// be null.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string* error) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  std::filesystem::path aside = path.string() + ".corrupt-" + stamp;
  // Two corrupt files within one second keep both copies.
  for (int n = 1; std::filesystem::exists(aside); ++n) {
    aside = path.string() + ".corrupt-" + stamp + "-" + std::to_string(n);
  }
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    if (error) *error = ErrnoText("cannot move " + path.string() + " aside");
    return std::nullopt;
  }
  return aside;
}

std::optional<std::string> EnsureDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  // A directory that already exists keeps the permissions it has.
  if (std::filesystem::is_directory(dir, ec)) return std::nullopt;
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  return std::nullopt;
}

}  // namespace vn::store
