#pragma once
// Opening a web page in the system's browser. Only an http or https address is passed on, to
// the opener the program installs (the window's platform call; nothing goes through a
// shell); every address passed on is kept, so automation sees what a player would see open.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::SystemBrowser {

inline constexpr std::size_t kMaxUrlLength = 2048;
// How many opened addresses are kept for automation (the oldest go first).
inline constexpr std::size_t kKeptUrls = 16;

// An absolute http(s) address with a host, within kMaxUrlLength, without spaces or control
// characters.
bool IsWebUrl(std::string_view url);

// Opens an address; answers whether the platform opened it. None installed: the address is
// only kept (headless games have no browser).
using Opener = std::function<bool(const std::string& url)>;
void SetOpener(Opener opener);

// Refuses (false, one log line) anything but a web address; otherwise keeps it and hands it
// to the opener.
bool OpenURL(std::string_view url);

// The addresses passed on, oldest first.
std::vector<std::string> OpenedUrls();

}  // namespace vn::SystemBrowser
