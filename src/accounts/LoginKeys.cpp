#include "accounts/LoginKeys.h"

#include "platform/engine/Random.h"

namespace vn {

std::string NewUniqueIdentifier() {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    int digit = Random::Range(0, 16);
    if (i == 12) digit = 4;                // version 4: random
    if (i == 16) digit = 8 + (digit & 3);  // RFC 4122 variant
    id += kHex[static_cast<size_t>(digit)];
  }
  return id;
}

}  // namespace vn
