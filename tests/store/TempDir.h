/*
 * Base fixture for the store tests: SetUp creates the directory and keeps its path in dir_,
 * TearDown releases the owner, and two helpers move whole files as raw bytes.
 */
#pragma once
// A fresh directory per test, removed afterwards.

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "tests/support/TempDir.h"

namespace vn::store::test {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = std::make_unique<vn::test::TempDir>("vn-store");
    dir_ = owner_->path();
  }
  void TearDown() override { owner_.reset(); }

  // A file that cannot be opened reads as an empty string.
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the caller goes on.
    std::ofstream(p, std::ios::binary) << bytes;
  }

  std::unique_ptr<vn::test::TempDir> owner_;
  std::filesystem::path dir_;
};

}  // namespace vn::store::test
