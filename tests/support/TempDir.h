#pragma once
// A fresh directory under the test temporary directory for one test's files (profiles,
// server data), removed with everything in it when the object goes.

#include <filesystem>
#include <string>

namespace vn::test {

class TempDir {
 public:
  // `prefix` begins the directory's name ("vn-store" -> ".../vn-store-Ab12Cd").
  explicit TempDir(const std::string& prefix = "vn-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  // Creates (and answers) a subdirectory.
  std::filesystem::path Sub(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace vn::test
