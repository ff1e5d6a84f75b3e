/*
 * Turns a list of permissions into one comma-separated text and back, and builds a new person's
 * mail address from the name and the last four characters of the id.
 */
#include "services/backend/SocialRecords.h"

#include <cctype>

namespace vn::server::social {

namespace {

// "Mira Castell" -> "mira.castell"; anything but letters and digits becomes a dot.
std::string mailbox(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '.') {
      // Only added after something other than a dot, so a run of other bytes gives one dot and
      // none comes first: " A--b" becomes "a.b".
      out += '.';
    }
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out.empty() ? "person" : out;
}

}  // namespace

std::string joinPermissions(const std::vector<std::string>& permissions) {
  std::string out;
  for (const auto& p : permissions) out += (out.empty() ? "" : ",") + p;
  return out;
}

// An empty text gives an empty list; "a,,b" keeps its empty middle part, while "a," gives "a"
// alone.
std::vector<std::string> splitPermissions(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

std::string personEmail(std::string_view name, std::string_view id) {
  const std::string_view tail = id.size() > 4 ? id.substr(id.size() - 4) : id;
  return mailbox(name) + "." + std::string(tail) + "@social.invalid";
}

}  // namespace vn::server::social
