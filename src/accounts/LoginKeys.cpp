#include "accounts/LoginKeys.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

namespace vn {
namespace {

// 128 bits from the operating system's entropy source: the id decides which backend account
// a guest device owns, so it must not repeat across installs (a 32-bit seeded generator
// would, after tens of thousands of installs) nor follow the game's --seed.
std::array<std::uint8_t, 16> EntropyBytes() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (filled < bytes.size()) {
    // No getrandom (very old kernel): the library's device source, read a word at a time.
    std::random_device device;
    for (std::size_t i = filled; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(device());
  }
  return bytes;
}

}  // namespace

std::string NewUniqueIdentifier() {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::array<std::uint8_t, 16> bytes = EntropyBytes();
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4: random
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string id;
  id.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0f];
  }
  return id;
}

}  // namespace vn
