/*
 * Creates a uniquely named directory for a test and removes it with all its contents when the
 * object is destroyed.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace vn::test {

TempDir::TempDir(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp replaces the six X's in place, so afterwards `pattern` holds the real name.
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    // A test cannot go on without its directory; say why rather than write elsewhere.
    std::perror(("mkdtemp " + pattern).c_str());
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Failing to clean up must not throw out of a destructor, so errors are dropped.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Sub(const std::string& name) const {
  std::filesystem::path sub = path_ / name;
  std::error_code ignored;
  // An existing directory is no error, so the same name may be asked for repeatedly.
  std::filesystem::create_directories(sub, ignored);
  return sub;
}

}  // namespace vn::test
