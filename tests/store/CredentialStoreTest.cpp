/*
 * Checks that secrets survive into a new store on the same directory, that credentials.json is
 * readable by its owner only, and that out-of-range names and values are refused. A second
 * CredentialStore on dir_ stands for a restart. Lines gathered through Capture are searched for
 * the secret text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/store/CredentialStore.h"

namespace vn::store::test {
namespace {

class CredentialStoreTest : public TempDirTest {
 protected:
  unsigned ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    // A failed stat does not stop the test, but st is zeroed, so the mode returned is 0 and the
    // caller's comparison fails too.
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  LogSink Capture() {
    return [this](std::string_view line) { logLines_.emplace_back(line); };
  }
  std::vector<std::string> logLines_;
};

TEST_F(CredentialStoreTest, FileIsOwnerOnlyWhateverTheUmask) {
  // With nothing masked, 0600 can only come from the store. The umask belongs to the whole
  // process, so it is put back before the checks.
  mode_t old = ::umask(0);
  {
    CredentialStore store(dir_);
    EXPECT_TRUE(store.Set("password", "hunter2"));
  }
  ::umask(old);
  EXPECT_EQ(ModeOf(dir_ / "credentials.json"), 0600u);
  EXPECT_EQ(CredentialStore(dir_).Get("password"), "hunter2");
}

TEST_F(CredentialStoreTest, SetReplaceDeleteSurviveARestart) {
  {
    CredentialStore store(dir_);
    EXPECT_TRUE(store.Set("password", "first"));
    EXPECT_TRUE(store.Set("password", "pa\"ss\\word"));
    EXPECT_TRUE(store.Set("other", "x"));
    EXPECT_TRUE(store.Delete("other"));
  }
  CredentialStore store(dir_);
  EXPECT_EQ(store.Get("password"), "pa\"ss\\word");
  EXPECT_EQ(store.Get("other"), std::nullopt);
  EXPECT_TRUE(store.DeleteAll());
  EXPECT_EQ(CredentialStore(dir_).Get("password"), std::nullopt);
}

TEST_F(CredentialStoreTest, OutOfBoundsValuesAreRefused) {
  CredentialStore store(dir_);
  EXPECT_FALSE(store.Set("", "x"));
  EXPECT_FALSE(store.Set(std::string(kMaxSecretNameBytes + 1, 'n'), "x"));
  EXPECT_FALSE(store.Set("password", std::string(kMaxSecretBytes + 1, 's')));
  EXPECT_EQ(store.Get("password"), std::nullopt);
}

TEST_F(CredentialStoreTest, LooseModeIsTightenedAndSecretsAreNeverLogged) {
  WriteFile(dir_ / "credentials.json", "{\"password\":\"s3cret-value\"}");
  ::chmod((dir_ / "credentials.json").c_str(), 0644);
  CredentialStore loose(dir_, Capture());
  EXPECT_EQ(loose.Get("password"), "s3cret-value");
  EXPECT_EQ(ModeOf(dir_ / "credentials.json"), 0600u);

  WriteFile(dir_ / "credentials.json", "{\"password\":\"s3cret-value\"");
  CredentialStore corrupt(dir_, Capture());
  EXPECT_EQ(corrupt.Get("password"), std::nullopt);
  // Without this the loop below would pass on an empty log.
  ASSERT_GE(logLines_.size(), 2u);
  for (const std::string& line : logLines_) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace vn::store::test
