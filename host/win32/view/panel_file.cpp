/*
 * Reads a panel file's text and saves an edited text over it without losing what the file held. A
 * save keeps one handle open throughout: the text on disk is compared with the text last read,
 * copied to a backup, then overwritten in place. Recovery files, and backups renewed at a later
 * save, are instead written under a temporary name and renamed over the old one. The helpers
 * report failure through GetLastError, so where a failed step needs cleaning up, its code is
 * stored first and set again afterwards.
 */
#include "host/win32/view/panel_file.h"

#include "host/core/text.h"

namespace view {

namespace {

// Owns one handle and closes it once. Copying is deleted because two owners would close the same
// handle.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  // May be called before the destructor, when the file has to be closed for a later step; the
  // handle is then marked invalid, so a second call does nothing.
  void close() {
    if (ok()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// Reads from the start, wherever the file pointer stood, and leaves it at the end. More than 1 GiB
// is refused, which also keeps each length within a DWORD.
bool read_all(HANDLE f, std::string& out) {
  LARGE_INTEGER size, zero{};
  if (!GetFileSizeEx(f, &size) || size.QuadPart > (1LL << 30) ||
      !SetFilePointerEx(f, zero, nullptr, FILE_BEGIN))
    return false;
  out.assign(size_t(size.QuadPart), '\0');
  size_t done = 0;
  while (done < out.size()) {
    DWORD n = 0;
    if (!ReadFile(f, out.data() + done, DWORD(out.size() - done), &n, nullptr)) return false;
    // The file ended before the size asked for at the start; the resize below drops the unread
    // zeros.
    if (n == 0) break;
    done += n;
  }
  out.resize(done);
  return true;
}

bool write_at(HANDLE f, size_t offset, std::string_view text) {
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  if (!SetFilePointerEx(f, at, nullptr, FILE_BEGIN)) return false;
  while (!text.empty()) {
    DWORD n = 0;
    if (!WriteFile(f, text.data(), DWORD(text.size()), &n, nullptr) || n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

// SetEndOfFile cuts or extends at the file pointer, so the pointer is moved first.
bool cut_at(HANDLE f, size_t size) {
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(size);
  return SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && SetEndOfFile(f);
}

// The file's text made `text` in place. What needs new room on the disk, the part beyond the
// old end, is written first: when that fails the file is cut back to its old end and holds
// what it held; the rest overwrites room the file has already.
bool replace_in_place(HANDLE f, const std::string& old, const std::string& text) {
  // With 10 bytes held and 14 to write, bytes 10 to 13 go first, then 0 to 9 over the old ones.
  // With 6 to write this step is skipped, bytes 0 to 5 are overwritten and the file is cut at 6.
  if (text.size() > old.size() &&
      !write_at(f, old.size(), std::string_view(text).substr(old.size()))) {
    DWORD error = GetLastError();
    cut_at(f, old.size());
    SetLastError(error);
    return false;
  }
  if (!write_at(f, 0, std::string_view(text).substr(0, std::min(old.size(), text.size()))) ||
      !cut_at(f, text.size()) || !FlushFileBuffers(f)) {
    // The old text is put back over whatever was written. The code is kept first, since these
    // calls may set another.
    DWORD error = GetLastError();
    write_at(f, 0, old);
    cut_at(f, old.size());
    FlushFileBuffers(f);
    SetLastError(error);
    return false;
  }
  return true;
}

// A file made anew at `path` with `text`: nothing that is there already, a link included, is
// opened. On failure no file is left and GetLastError says why (ERROR_FILE_EXISTS: the name
// is taken).
std::optional<host::FileId> write_new(const std::string& path, const std::string& text) {
  std::wstring name = host::wide_path(path);
  Handle f(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) {
    // Both codes mean a taken name; callers test for ERROR_FILE_EXISTS alone.
    if (GetLastError() == ERROR_ALREADY_EXISTS) SetLastError(ERROR_FILE_EXISTS);
    return std::nullopt;
  }
  // Taken while the file is open. It goes on to stand for the file after a rename, and
  // write_backup compares it at the next save.
  auto id = host::file_id(f.get());
  if (id && write_at(f.get(), 0, text) && FlushFileBuffers(f.get())) return id;
  DWORD error = GetLastError();
  // The handle shares nothing, so the file could not be deleted while it is open.
  f.close();
  DeleteFileW(name.c_str());
  SetLastError(error);
  return std::nullopt;
}

// `text` put at `path` whole or not at all: written to a new file beside it, which is renamed
// over it (a link at `path` is replaced, not followed).
std::optional<host::FileId> replace_whole(const std::string& path, const std::string& text) {
  for (int n = 1; n < 100; ++n) {
    std::string temporary = path + ".tmp" + std::to_string(n);
    auto id = write_new(temporary, text);
    // Only a taken name leads to the next number; another failure, such as a full disk, would meet
    // every name alike.
    if (!id && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (!id) return std::nullopt;
    if (MoveFileExW(host::wide_path(temporary).c_str(), host::wide_path(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return id;
    DWORD error = GetLastError();
    DeleteFileW(host::wide_path(temporary).c_str());
    SetLastError(error);
    return std::nullopt;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return std::nullopt;
}

// Shares the file for reading, writing and deleting, so that a program that has it open does not
// prevent the read.
std::string read_text(const std::string& path) {
  Handle f(CreateFileW(host::wide_path(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text;
  if (!f.ok() || !read_all(f.get(), text))
    throw core::InputError(path + ": cannot read the panel file (" +
                           host::system_message(GetLastError()) + ")");
  return text;
}

}  // namespace

PanelFile::PanelFile(std::string path) : path_(std::move(path)), text_(read_text(path_)) {}

std::string PanelFile::read_again() const { return read_text(path_); }

// Returns the backup's name, or nothing with the reason in `error`. The name alone does not make a
// backup this window's: if another file has taken its place, the ids differ and a free name is
// looked for again.
std::optional<std::string> PanelFile::write_backup(const std::string& text, std::string& error) {
  // The backup made at the last save is this window's: a fresh one takes its place.
  if (backup_id_ && host::file_id(backup_) == backup_id_) {
    if (auto id = replace_whole(backup_, text)) {
      backup_id_ = id;
      return backup_;
    }
    error = "cannot keep it as " + backup_ + " (" + host::system_message(GetLastError()) + ")";
    return std::nullopt;
  }
  for (int n = 1; n < 100; ++n) {
    // The first try is FILE.bak without a number, the second FILE.bak2, up to FILE.bak99.
    std::string name = path_ + ".bak" + (n > 1 ? std::to_string(n) : "");
    auto id = write_new(name, text);
    if (!id && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (!id) {
      error = "cannot keep it as " + name + " (" + host::system_message(GetLastError()) + ")";
      return std::nullopt;
    }
    backup_ = name;
    backup_id_ = id;
    return name;
  }
  error = "no free name for its backup beside it (" + path_ + ".bak to .bak99 are taken)";
  return std::nullopt;
}

// The checks run from cheap to costly and nothing is written until the backup exists. text_
// changes only after success, so a failed save can be tried again against the same text.
PanelFile::Result PanelFile::write(const std::string& text, bool overwrite) {
  auto failed = [&](const std::string& why) {
    return Result{Outcome::Failed, path_ + ": not saved, " + why + "; the edits are kept"};
  };
  auto because = [](DWORD code) { return " (" + host::system_message(code) + ")"; };
  std::wstring name = host::wide_path(path_);
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return failed("it is a folder now");
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return failed("the file is read-only");
  // Shared for reading only: no other program writes it while it is compared and written.
  Handle f(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return failed("cannot open it for writing" + because(error));
    // A removed file counts as a change by another program, so it is made again only with
    // `overwrite`. There is no old text then, hence no backup.
    if (!overwrite)
      return {Outcome::Changed, path_ + " is not there any more: another program removed it"};
    if (!write_new(path_, text)) return failed("cannot make it again" + because(GetLastError()));
    text_ = text;
    return {Outcome::Saved, "saved " + path_ + " (made again)"};
  }
  if (GetFileType(f.get()) != FILE_TYPE_DISK) return failed("it is not a plain file");
  std::string disk;
  if (!read_all(f.get(), disk)) return failed("cannot read it" + because(GetLastError()));
  if (disk != text_ && !overwrite)
    return {Outcome::Changed, path_ + " was changed by another program since it was read"};
  std::string error;
  // The backup takes the text on disk, not text_: with `overwrite` the two can differ, and the
  // other program's changes are what would be lost.
  std::optional<std::string> backup = write_backup(disk, error);
  if (!backup) return failed(error);
  if (!replace_in_place(f.get(), disk, text))
    return failed("cannot write it" + because(GetLastError()) + "; it holds what it held");
  f.close();
  text_ = text;
  std::string note = *backup == path_ + ".bak"
                         ? ""
                         : "; " + path_ + ".bak is not this window's and is left as it is";
  return {Outcome::Saved,
          "saved " + path_ + " (the file it replaced is kept as " + *backup + note + ")"};
}

void PanelFile::keep_recovery(const std::string& text) {
  // An empty recovery_ equals no text, so the first call writes even an empty one. A failed write
  // leaves recovery_ as it was, and the next call tries again.
  if (recovery_ == text) return;
  if (replace_whole(recovery_path(path_), text)) recovery_ = text;
}

void PanelFile::drop_recovery() {
  // Deletes the file only if this object wrote it; one left by an earlier window stays until
  // discard_recovered is called for it.
  if (recovery_) discard_recovered(path_);
  recovery_.reset();
}

// A missing recovery file and an unreadable one give the same answer: nothing to offer.
std::optional<std::string> PanelFile::recovered(const std::string& path) {
  try {
    return read_text(recovery_path(path));
  } catch (const core::InputError&) { return std::nullopt; }
}

void PanelFile::discard_recovered(const std::string& path) {
  DeleteFileW(host::wide_path(recovery_path(path)).c_str());
}

}  // namespace view
