// The layout mode's panel file written back: nothing is lost or written where it should not be,
// whatever lies beside the file or behind its name. What Windows cannot make under Wine (links,
// file modes) is made with the system's shell.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "host/win32/files.h"
#include "host/win32/view/panel_file.h"
#include "tests/files.h"

namespace {

using test::shell;
using view::PanelFile;

constexpr char kOld[] = "[Window00]\r\nsize_mm=640,480\r\ngauge00=A!A, 1, 2, 30, 40\r\n";
constexpr char kNew[] = "[Window00]\r\nsize_mm=640,480\r\ngauge00=A!A, 5, 6, 30, 40\r\n";

TEST(Save, WritesInPlaceAndKeepsTheOldTextAsItsOwnBackup) {
  test::Folder dir("save-plain");
  std::string path = dir.file("panel.cfg", kOld);
  PanelFile file(path);
  PanelFile::Result r = file.write(kNew);
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Saved) << r.message;
  EXPECT_EQ(test::read(path), kNew);
  EXPECT_EQ(test::read(path + ".bak"), kOld);
  // The next save replaces the backup this window made: it holds the text just replaced.
  r = file.write(kOld);
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Saved) << r.message;
  EXPECT_EQ(test::read(path), kOld);
  EXPECT_EQ(test::read(path + ".bak"), kNew);
  EXPECT_FALSE(test::exists(path + ".bak2"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"panel.cfg", "panel.cfg.bak"}));
}

// Whatever lies at FILE.bak that this window did not make is left as it is, links and their
// targets included; the backup goes to FILE.bak2 and the status says so. A FILE.new is not used.
TEST(Save, LeavesWhatLiesBesideTheFileAsItIs) {
  const struct {
    const char* what;
    const char* setup;  // run in the folder, with panel.cfg and victim.txt in it
    const char* still;  // true afterwards
  } cases[] = {
      {"a backup the user made", "printf mine > panel.cfg.bak",
       "[ \"$(cat panel.cfg.bak)\" = mine ]"},
      {"a backup linked to another file", "ln -s victim.txt panel.cfg.bak", "[ -L panel.cfg.bak ]"},
      {"a backup linked to nowhere", "ln -s nowhere panel.cfg.bak",
       "[ -L panel.cfg.bak ] && [ ! -e nowhere ]"},
      {"a backup that is a folder", "mkdir panel.cfg.bak", "[ -d panel.cfg.bak ]"},
      {"a .new linked to another file", "ln -s victim.txt panel.cfg.new", "[ -L panel.cfg.new ]"},
      {"a .recovery linked to another file", "ln -s victim.txt panel.cfg.recovery",
       "[ ! -L panel.cfg.recovery ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Folder dir("save-beside");
    std::string path = dir.file("panel.cfg", kOld);
    dir.file("victim.txt", "victim");
    ASSERT_TRUE(shell("cd " + dir.unix_path() + " && " + c.setup));
    PanelFile file(path);
    PanelFile::Result r = file.write(kNew);
    ASSERT_EQ(r.outcome, PanelFile::Outcome::Saved) << r.message;
    EXPECT_EQ(test::read(path), kNew);
    bool backup_beside = std::string(c.what).find("backup") != std::string::npos;
    std::string backup = path + (backup_beside ? ".bak2" : ".bak");
    EXPECT_EQ(test::read(backup), kOld);
    EXPECT_NE(r.message.find(backup), std::string::npos) << r.message;
    if (backup_beside) {
      EXPECT_NE(r.message.find("panel.cfg.bak is not this window's"), std::string::npos)
          << r.message;
    }
    // The recovery file of the edits not saved is put in place of a link, not through it.
    file.keep_recovery(kNew);
    file.drop_recovery();
    EXPECT_EQ(test::read(dir.path + "\\victim.txt"), "victim");
    EXPECT_TRUE(shell("cd " + dir.unix_path() + " && " + c.still));
    // The next save replaces the backup it made, and nothing else.
    EXPECT_EQ(file.write(kOld).outcome, PanelFile::Outcome::Saved);
    EXPECT_EQ(test::read(backup), kNew);
    EXPECT_TRUE(shell("cd " + dir.unix_path() + " && " + c.still));
  }
}

// A panel file reached through a link is saved into the link's target, which keeps its mode
// and its other names (hard links); the link stays a link.
TEST(Save, KeepsTheFileItselfItsModeAndItsOtherNames) {
  test::Folder dir("save-links");
  std::string target = dir.file("real.cfg", kOld);
  ASSERT_TRUE(shell("cd " + dir.unix_path() +
                    " && chmod 640 real.cfg && ln real.cfg other.cfg && ln -s real.cfg panel.cfg"));
  PanelFile file(dir.path + "\\panel.cfg");
  PanelFile::Result r = file.write(kNew);
  ASSERT_EQ(r.outcome, PanelFile::Outcome::Saved) << r.message;
  EXPECT_EQ(test::read(target), kNew);
  EXPECT_EQ(test::read(dir.path + "\\other.cfg"), kNew);
  EXPECT_TRUE(shell("cd " + dir.unix_path() +
                    " && [ -L panel.cfg ] && [ \"$(stat -c '%a %h' real.cfg)\" = '640 2' ]"));
}

TEST(Save, RefusesAReadOnlyFileAndLeavesItAsItIs) {
  test::Folder dir("save-read-only");
  std::string path = dir.file("panel.cfg", kOld);
  ASSERT_TRUE(shell("chmod 444 " + dir.unix_path() + "/panel.cfg"));
  PanelFile file(path);
  PanelFile::Result r = file.write(kNew);
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Failed);
  EXPECT_NE(r.message.find("read-only"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("the edits are kept"), std::string::npos) << r.message;
  EXPECT_EQ(test::read(path), kOld);
  EXPECT_FALSE(test::exists(path + ".bak"));
  EXPECT_TRUE(shell("[ \"$(stat -c %a " + dir.unix_path() + "/panel.cfg)\" = 444 ]"));
}

// Another program's change is found before anything is written; overwriting it keeps what that
// program wrote as the backup.
TEST(Save, FindsAChangeMadeByAnotherProgram) {
  test::Folder dir("save-changed");
  std::string path = dir.file("panel.cfg", kOld);
  PanelFile file(path);
  const std::string theirs = std::string(kOld) + "; a line of theirs\r\n";
  dir.file("panel.cfg", theirs);
  PanelFile::Result r = file.write(kNew);
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Changed);
  EXPECT_NE(r.message.find("changed by another program"), std::string::npos) << r.message;
  EXPECT_EQ(test::read(path), theirs);
  EXPECT_FALSE(test::exists(path + ".bak"));

  r = file.write(kNew, true);
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Saved) << r.message;
  EXPECT_EQ(test::read(path), kNew);
  EXPECT_EQ(test::read(path + ".bak"), theirs);

  // Read again, the file's text is what is compared.
  dir.file("panel.cfg", theirs);
  file.reload();
  EXPECT_EQ(file.text(), theirs);
  EXPECT_EQ(file.write(kNew).outcome, PanelFile::Outcome::Saved);

  // A file removed by another program is a change too; overwriting makes it again.
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(file.write(kOld).outcome, PanelFile::Outcome::Changed);
  EXPECT_EQ(file.write(kOld, true).outcome, PanelFile::Outcome::Saved);
  EXPECT_EQ(test::read(path), kOld);
}

// A panel file in a folder with non-Latin letters, deeper than Windows' old 260 characters:
// read, saved and backed up all the same (the names are UTF-8 to the wide functions).
TEST(Save, WorksInAFolderOfAnyLettersAndDepth) {
  test::Folder dir("save-deep");
  const std::string a(100, 'a'), folder = "Ünïcødé дир";
  const std::string inside = folder + "/" + a + "/" + a + "/" + a;
  ASSERT_TRUE(shell("cd " + dir.unix_path() + " && mkdir -p '" + inside + "' && printf old > '" +
                    inside + "/panel.cfg'"));
  std::string path = dir.path + "\\" + inside + "\\panel.cfg";
  std::replace(path.begin(), path.end(), '/', '\\');
  ASSERT_GT(path.size(), 330u);
  PanelFile file(path);
  EXPECT_EQ(file.text(), "old");
  PanelFile::Result r = file.write("new");
  EXPECT_EQ(r.outcome, PanelFile::Outcome::Saved) << r.message;
  EXPECT_EQ(PanelFile(path).text(), "new");
  EXPECT_EQ(PanelFile(path + ".bak").text(), "old");
  EXPECT_TRUE(
      shell("cd " + dir.unix_path() + " && [ \"$(cat '" + inside + "/panel.cfg')\" = new ]"));
}

TEST(Save, KeepsTheEditsNotSavedInARecoveryFile) {
  test::Folder dir("save-recovery");
  std::string path = dir.file("panel.cfg", kOld);
  {
    PanelFile file(path);
    file.keep_recovery(kNew);
    EXPECT_EQ(PanelFile::recovered(path), kNew);
    file.drop_recovery();
    EXPECT_FALSE(PanelFile::recovered(path));
    file.keep_recovery(kNew);
  }  // a window that ends without dropping it, as one ended by a gauge does
  EXPECT_EQ(PanelFile::recovered(path), kNew);
  PanelFile::discard_recovered(path);
  EXPECT_FALSE(test::exists(path + ".recovery"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"panel.cfg"}));
}

}  // namespace
