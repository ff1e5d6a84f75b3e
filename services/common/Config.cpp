/*
 * Splits a HOST:PORT text into its parts, and loads the server secret from the data directory or
 * creates it on first use. Creation writes and syncs a temporary file before linking it to the
 * final name. Failures come back as an Error.
 */
#include "services/common/Config.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <system_error>

namespace vn::server {

// Splits at the last colon, so "[::1]:8080" gives host "::1" and port 8080. Port 0 is accepted;
// "65536" and "80x" are not.
Result<ListenAddress> parseListenAddress(std::string_view text) {
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
    return Error{"listen address must be HOST:PORT"};
  }
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return Error{"bad IPv6 listen address"};
    host = host.substr(1, host.size() - 2);
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (ec != std::errc{} || end != port.data() + port.size() || value > 65535) {
    return Error{"listen port must be a number from 0 to 65535"};
  }
  return ListenAddress{std::string(host), static_cast<std::uint16_t>(value)};
}

namespace {

// Sole owner of a descriptor, closed on every return path; a copy would close it twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads errno, so call it before anything else can change it.
std::string errnoText(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " +
         std::error_code(errno, std::generic_category()).message();
}

Result<ServerSecret> readSecret(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Error{errnoText("cannot open", path)};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error{errnoText("cannot stat", path)};
  // Mode 0644 & 077 leaves 044, so the file is cut to 0600; 0600 leaves 0 and is not touched.
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0) {
    return Error{errnoText("cannot restrict permissions of", path)};
  }
  if (st.st_size != static_cast<off_t>(limits::kServerSecretBytes)) {
    return Error{"server secret " + path.string() + " has the wrong size"};
  }
  ServerSecret secret{};
  std::size_t got = 0;
  // read() may return fewer bytes than asked for, so it goes on from where it stopped.
  while (got < secret.size()) {
    ssize_t n = ::read(fd.get(), secret.data() + got, secret.size() - got);
    if (n <= 0) return Error{errnoText("cannot read", path)};
    got += static_cast<std::size_t>(n);
  }
  return secret;
}

}  // namespace

Result<ServerSecret> loadOrCreateSecret(const std::filesystem::path& dataDir) {
  if (sodium_init() < 0) return Error{"libsodium failed to initialise"};
  std::error_code ec;
  // The directory holds the database (password and ticket hashes, players' records) next to
  // the secret: when we make it, only this user may enter it.
  if (std::filesystem::create_directories(dataDir, ec)) {
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  }
  // Catches a failure of either call above. A directory that already existed leaves ec clear and
  // keeps its permissions.
  if (ec) return Error{"cannot create data directory " + dataDir.string() + ": " + ec.message()};

  const auto path = dataDir / kSecretFileName;
  // An existing secret that cannot be used gives an error; it is not replaced by a new one.
  if (std::filesystem::exists(path, ec)) return readSecret(path);

  // Written to a temporary name and renamed, so that a crash never leaves a short secret.
  const auto temp = dataDir / (std::string(kSecretFileName) + ".tmp");
  ServerSecret secret{};
  randombytes_buf(secret.data(), secret.size());
  {
    // O_TRUNC drops what an earlier crash left behind. The fsync comes before the link, so the
    // final name is not given to unwritten data.
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return Error{errnoText("cannot create", temp)};
    if (::write(fd.get(), secret.data(), secret.size()) != static_cast<ssize_t>(secret.size()) ||
        ::fsync(fd.get()) != 0) {
      return Error{errnoText("cannot write", temp)};
    }
  }
  // link() fails when the name exists, where a rename would overwrite the secret stored there.
  if (::link(temp.c_str(), path.c_str()) != 0) {
    // Another process created it first: use theirs.
    const int linkError = errno;
    std::filesystem::remove(temp, ec);
    if (linkError == EEXIST) return readSecret(path);
    // remove() may have changed errno, which errnoText() reads.
    errno = linkError;
    return Error{errnoText("cannot store", path)};
  }
  std::filesystem::remove(temp, ec);
  return secret;
}

}  // namespace vn::server
