// A panel file as the layout mode reads and writes it back, so that a save never loses anything:
// - the file is written in place, so that it keeps its mode, read-only bit, owner and hard
//   links, and a file reached through a link is saved into the link's target;
// - what it holds is compared with what was read before anything is written, so that another
//   program's changes are not overwritten unasked;
// - the text it held is kept first, in a backup file created anew (never written through
//   something already there); a FILE.bak that this window did not make is kept as it is and
//   the backup is written beside it as FILE.bak2 (or the next free number);
// - a write that fails (a full disk) leaves every file as it was;
// - the edits not yet saved are kept in FILE.recovery on each edit, so that a gauge that ends
//   the process loses none of them: the next window on the file offers them back.
#pragma once

#include <optional>
#include <string>

#include "host/win32/files.h"

namespace view {

class PanelFile {
 public:
  // Reads the file. Throws core::InputError when it cannot.
  explicit PanelFile(std::string path);

  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }  // as read, or as last written

  enum class Outcome { Saved, Changed, Failed };
  struct Result {
    Outcome outcome;
    std::string message;  // what was done, or why nothing was
  };
  // Writes `text` over the file, when the file still holds what was read (or last written) or
  // when `overwrite` says so. Changed: another program changed the file, nothing was written.
  Result write(const std::string& text, bool overwrite = false);
  // The file read again, what was read before forgotten. Throws core::InputError.
  void reload() { reloaded(read_again()); }
  // The same in two steps, for a caller that checks the text before it takes it.
  std::string read_again() const;
  void reloaded(std::string text) { text_ = std::move(text); }

  // The recovery file: written with the text of the edits not saved, removed when there are
  // none. Failing to write it does not stop the editing.
  static std::string recovery_path(const std::string& path) { return path + ".recovery"; }
  void keep_recovery(const std::string& text);
  void drop_recovery();
  // The text of the recovery file that a window on `path` left when it ended with edits not
  // saved.
  static std::optional<std::string> recovered(const std::string& path);
  static void discard_recovered(const std::string& path);

 private:
  std::optional<std::string> write_backup(const std::string& text, std::string& error);

  std::string path_, text_;
  std::string backup_;  // the backup this window made, to replace at the next save
  std::optional<host::FileId> backup_id_;
  std::optional<std::string> recovery_;  // what the recovery file holds now
};

}  // namespace view
