// The panel file saved on a full disk: a small disk of its own (a tmpfs, mounted for the test
// where the machine lets it, else the test is skipped) filled up, so that first the backup and
// then the longer text do not fit. Every file stays as it was, and no part of a file is left.
#include <gtest/gtest.h>

#include <windows.h>

#include "host/win32/view/panel_file.h"
#include "tests/files.h"

namespace {

using view::PanelFile;

class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<test::Folder>("save-full-disk");
    // Ten pages of 4 KiB.
    if (!test::shell("mount -t tmpfs -o size=40k tmpfs '" + dir_->unix_path() + "'"))
      GTEST_SKIP() << "no small disk: this machine does not let the test mount a tmpfs";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) test::shell("umount '" + dir_->unix_path() + "'");
  }
  // Fills what is free; then frees `pages` pages of 4 KiB.
  bool fill(int pages) {
    std::string d = dir_->unix_path();
    return test::shell("cd '" + d + "' && { dd if=/dev/zero of=fill bs=4096 || true; } && " +
                       "truncate -s -" + std::to_string(pages * 4096) + " fill");
  }
  std::unique_ptr<test::Folder> dir_;
  bool mounted_ = false;
};

TEST_F(SmallDisk, AFailedSaveLeavesEveryFileAsItWas) {
  const std::string old_text(3000, 'o'), new_text(6000, 'n');
  std::string path = dir_->file("panel.cfg", old_text);
  PanelFile file(path);
  ASSERT_TRUE(fill(0));

  // No room for the backup: nothing is written, no part of a backup is left.
  PanelFile::Result r = file.write(new_text);
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Failed);
  EXPECT_NE(r.message.find("not saved"), std::string::npos) << r.message;
  EXPECT_EQ(test::read(path), old_text);
  EXPECT_EQ(dir_->names(), (std::vector<std::string>{"fill", "panel.cfg"}));

  // Room for the backup, not for the longer text: the file is as it was, the backup whole.
  ASSERT_TRUE(fill(1));
  r = file.write(new_text);
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Failed);
  EXPECT_NE(r.message.find("it holds what it held"), std::string::npos) << r.message;
  EXPECT_EQ(test::read(path), old_text);
  EXPECT_EQ(test::read(path + ".bak"), old_text);

  // Room for both: saved.
  ASSERT_TRUE(test::shell("rm '" + dir_->unix_path() + "/fill'"));
  r = file.write(new_text);
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Saved) << r.message;
  EXPECT_EQ(test::read(path), new_text);
  EXPECT_EQ(test::read(path + ".bak"), old_text);
}

}  // namespace
