#pragma once
// The platform's own way to open a web page in the system's browser (no shell involved).

#include <string>

namespace vn {

// Answers whether the platform accepted the address.
bool OpenUrlInSystemBrowser(const std::string& url);

}  // namespace vn
