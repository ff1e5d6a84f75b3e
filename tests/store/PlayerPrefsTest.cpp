/*
 * Exercises a store of ints and strings kept in prefs.json: typed reads with defaults, deletion,
 * recovery from a damaged file, and saving. Most tests write through one PlayerPrefs, then open
 * another on the same directory to see what reached the disk. Damaged and left-over files are
 * planted with WriteFile, and the captured log shows whether the store reported them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/store/PlayerPrefs.h"

namespace vn::store::test {
namespace {

class PlayerPrefsTest : public TempDirTest {
 protected:
  LogSink Capture() {
    // The sink writes into the fixture, which outlives the stores local to a test body.
    return [this](std::string_view line) { logLines_.emplace_back(line); };
  }
  std::vector<std::filesystem::path> CorruptCopies() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (entry.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) {
        found.push_back(entry.path());
      }
    }
    return found;
  }
  std::vector<std::string> logLines_;
};

TEST_F(PlayerPrefsTest, ValuesSurviveARestart) {
  {
    PlayerPrefs prefs(dir_);
    prefs.SetInt("LoggedType", 2);
    prefs.SetInt("negative", -7);
    prefs.SetString("email_account", "a\"b\\c\nd é");
    ASSERT_TRUE(prefs.Save());
    // No Save follows, so this value must reach the disk by the time prefs is destroyed at the end
    // of the block.
    prefs.SetString("unsaved", "kept on the way out");
  }
  PlayerPrefs again(dir_);
  EXPECT_EQ(again.GetInt("LoggedType"), 2);
  EXPECT_EQ(again.GetInt("negative"), -7);
  EXPECT_EQ(again.GetString("email_account"), "a\"b\\c\nd é");
  EXPECT_EQ(again.GetString("unsaved"), "kept on the way out");
}

TEST_F(PlayerPrefsTest, MissingKeysAndOtherKindsReadAsTheDefault) {
  PlayerPrefs prefs(dir_);
  prefs.SetInt("n", 5);
  prefs.SetString("s", "text");
  EXPECT_EQ(prefs.GetInt("absent"), 0);
  EXPECT_EQ(prefs.GetInt("absent", 9), 9);
  // A key of the other kind is not converted: "s" holds text, so the int read gives the caller's
  // 3.
  EXPECT_EQ(prefs.GetInt("s", 3), 3);
  EXPECT_EQ(prefs.GetString("absent"), "");
  EXPECT_EQ(prefs.GetString("n", "d"), "d");
  EXPECT_TRUE(prefs.HasKey("n"));
  EXPECT_FALSE(prefs.HasKey("absent"));

  // Setting a key replaces its kind as well as its value: the int 5 is gone and GetInt falls back
  // to -1.
  prefs.SetString("n", "now a text");
  EXPECT_EQ(prefs.GetInt("n", -1), -1);
  EXPECT_EQ(prefs.GetString("n"), "now a text");
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAllAreSaved) {
  {
    PlayerPrefs prefs(dir_);
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    prefs.SetString("c", "3");
    prefs.DeleteKey("a");
    prefs.DeleteKey("never-there");
    ASSERT_TRUE(prefs.Save());
  }
  {
    PlayerPrefs prefs(dir_);
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_EQ(prefs.GetInt("b"), 2);
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("b"));
    ASSERT_TRUE(prefs.Save());
  }
  PlayerPrefs prefs(dir_);
  EXPECT_TRUE(prefs.Entries().empty());
}

TEST_F(PlayerPrefsTest, CorruptFileIsMovedAsideAndPrefsStartEmpty) {
  // The zeroed case passes its length because a plain C string would end at the first zero and
  // give an empty file. The last case is one byte over the size limit.
  const std::vector<std::string> corrupt = {
      "{\"LoggedType\": 2",        // cut short by a crash
      "[1, 2]",                    // not an object
      "{\"a\": 1.5}",              // a kind we never write
      "{\"a\": true}",             //
      "{\"a\": 99999999999}",      // out of int range
      std::string("\0\0\0\0", 4),  // zeroed blocks after a power loss
      std::string(kMaxPrefsFileBytes + 1, ' '),
  };
  for (const std::string& bytes : corrupt) {
    SCOPED_TRACE(bytes.substr(0, 40));
    // Each case needs an empty directory, or the copies set aside by earlier cases would break the
    // count of one below.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    logLines_.clear();
    WriteFile(dir_ / "prefs.json", bytes);

    PlayerPrefs prefs(dir_, Capture());
    EXPECT_TRUE(prefs.Entries().empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "prefs.json"));
    auto copies = CorruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    // The damaged bytes are kept whole in the copy, so nothing is lost by starting empty.
    EXPECT_EQ(ReadFile(copies[0]), bytes);
    ASSERT_EQ(logLines_.size(), 1u);
    EXPECT_NE(logLines_[0].find("corrupt"), std::string::npos);

    prefs.SetInt("fresh", 1);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(PlayerPrefs(dir_).GetInt("fresh"), 1);
  }
}

TEST_F(PlayerPrefsTest, CrashBeforeRenameLeavesTheOldFileIntact) {
  {
    PlayerPrefs prefs(dir_);
    prefs.SetInt("coins", 100);
    ASSERT_TRUE(prefs.Save());
  }
  std::string saved = ReadFile(dir_ / "prefs.json");
  // What a process killed between its write and its rename leaves behind.
  WriteFile(dir_ / "prefs.json.tmp.Ab12Cd", "{\"coins\": 99");

  PlayerPrefs prefs(dir_, Capture());
  EXPECT_EQ(prefs.GetInt("coins"), 100);
  EXPECT_TRUE(logLines_.empty());
  // Opening beside a left-over temporary file neither reads it nor rewrites the good one.
  EXPECT_EQ(ReadFile(dir_ / "prefs.json"), saved);

  prefs.SetInt("coins", 150);
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(PlayerPrefs(dir_).GetInt("coins"), 150);
}

TEST_F(PlayerPrefsTest, SaveCreatesTheProfileDirectoryAndReportsFailure) {
  PlayerPrefs nested(dir_ / "a" / "b");
  nested.SetInt("x", 1);
  EXPECT_TRUE(nested.Save());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "a" / "b" / "prefs.json"));

  // The profile path is a regular file here, so no prefs.json can be created under it.
  WriteFile(dir_ / "file", "not a directory");
  PlayerPrefs blocked(dir_ / "file", Capture());
  blocked.SetInt("x", 1);
  // Drops whatever opening logged, so the count below is for Save alone.
  logLines_.clear();
  EXPECT_FALSE(blocked.Save());
  EXPECT_EQ(logLines_.size(), 1u);
}

}  // namespace
}  // namespace vn::store::test
