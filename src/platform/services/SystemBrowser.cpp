/*
 * Filters addresses and passes the accepted ones to an installed opener. The opener and the list
 * of recent addresses live in one static State, which OpenURL fills and OpenedUrls copies out.
 */
#include "platform/services/SystemBrowser.h"

#include <cctype>
#include <deque>

#include "platform/engine/Debug.h"

namespace vn::SystemBrowser {
namespace {

struct State {
  Opener opener;
  std::deque<std::string> opened;
};

State& state() {
  static State s;
  return s;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebUrl(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  std::size_t rest = 0;
  if (StartsWithNoCase(url, "https://")) {
    rest = 8;
  } else if (StartsWithNoCase(url, "http://")) {
    rest = 7;
  } else {
    return false;
  }
  for (char c : url) {
    // Without the cast, bytes above 0x7f could be negative where char is signed and would be
    // refused as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  // A host must follow the scheme.
  const std::size_t hostEnd = url.find_first_of("/?#", rest);
  return (hostEnd == std::string_view::npos ? url.size() : hostEnd) > rest;
}

void SetOpener(Opener opener) { state().opener = std::move(opener); }

bool OpenURL(std::string_view url) {
  if (!IsWebUrl(url)) {
    Debug::Log("Not opened: the address is not an http(s) web address");
    return false;
  }
  State& s = state();
  // Kept before the opener runs, so an address it fails to open is listed too.
  s.opened.emplace_back(url);
  while (s.opened.size() > kKeptUrls) s.opened.pop_front();
  if (!s.opener) {
    Debug::Log("Web page not opened: no browser in this mode");
    return true;
  }
  const bool opened = s.opener(std::string(url));
  Debug::Log(opened ? "Web page opened in the browser" : "The browser did not open the page");
  return opened;
}

std::vector<std::string> OpenedUrls() {
  const State& s = state();
  return {s.opened.begin(), s.opened.end()};
}

}  // namespace vn::SystemBrowser
