// Server configuration: where data lives, where to listen, and the server secret that
// signs every token. The secret is made on first start and kept in the data directory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "services/common/Limits.h"
#include "services/common/Result.h"

namespace vn::server {

using ServerSecret = std::array<unsigned char, limits::kServerSecretBytes>;

struct ListenAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
};

// "HOST:PORT", "[V6]:PORT"; the port may be 0 for an ephemeral one.
Result<ListenAddress> parseListenAddress(std::string_view text);

// Reads DIR/server.secret, or creates it (mode 0600) with fresh random bytes. A file with
// looser permissions is tightened; a file of the wrong size is an error, never replaced,
// because replacing it would silently invalidate every token already handed out.
Result<ServerSecret> loadOrCreateSecret(const std::filesystem::path& dataDir);

inline constexpr std::string_view kSecretFileName = "server.secret";
// The one database file of the data directory; every service keeps its tables there.
inline constexpr std::string_view kDatabaseFileName = "vornelle.sqlite";

}  // namespace vn::server
