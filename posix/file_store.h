// Settings kept in one small text file, for platforms without the registry: one value a line
// as Name=decimal, comments starting with '#'. Names match without regard to case, as
// registry names do, and a UTF-8 byte-order mark at the start is skipped.
//
// Several processes may start on the same file at once (a session that opens several saver
// windows together), so every read, repair and write runs under an advisory lock (flock) on
// a lock file beside the settings file, held for that short span only. Where the lock cannot
// be had (a read-only directory) the store works unlocked.
//
// Every write replaces the file atomically: a new file is written beside it, flushed and
// renamed over it, so a crash or a full disk leaves the old file or the new one, never a torn
// one. The new file keeps the old one's permission bits, and its owner and group where the
// process may set them. A symbolic link at the settings path is written through: the new
// file replaces the link's final target, and the link stays. Temporary files that a killed
// writer left beside the settings file are removed under the lock.
//
// Only a regular file of at most kMaxFileBytes is read. Anything else at the path (a FIFO,
// a directory, a device, a dangling link, a file too large or one that cannot be opened) is
// unreadable: every value reads as missing, nothing is written over it, and one line on
// stderr says why. A file without write permission is read-only: its values are used, it is
// never replaced, and one line says so when a value would have been written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/settings.h"

namespace tovarin {

class FileSettingsStore : public SettingsStore {
 public:
  static constexpr std::size_t kMaxFileBytes = 64 * 1024;

  explicit FileSettingsStore(std::string path) : path_(std::move(path)) {}

  // $XDG_CONFIG_HOME/tovarin/settings, or ~/.config/tovarin/settings when that is unset or
  // not an absolute path; empty when neither it nor HOME is known.
  static std::string DefaultPath();

  const std::string& path() const { return path_; }

  // The first query reads the file once, under the lock, and repairs it there: each of the
  // 26 stored values that is missing or unreadable is written with its default, all in one
  // replacement, before the lock is let go. Later queries answer from what was read and what
  // this store has written since. A value that is missing, not a plain decimal number, or
  // above 4294967295 is unreadable; when a name occurs more than once, the first line counts.
  std::optional<std::uint32_t> QueryValue(std::string_view name) override;

  // Under the lock, reads the file afresh and replaces it with the value's line replaced (in
  // the canonical spelling of its name) or appended, keeping every other line in its order;
  // creates the directory when missing. Returns 0, or the errno of the step that failed.
  // Once the file has proved unreadable, read-only or unwritable, every later write returns
  // that status at once and says nothing more.
  std::int32_t WriteRegistryDword(std::string_view name, std::uint32_t value) override;

 private:
  // Applies `changes` (name and value) under the lock; 0 or an errno.
  std::int32_t Update(const std::vector<std::pair<std::string, std::uint32_t>>& changes,
                      bool repair);
  void Refuse(std::int32_t status, const std::string& why);

  std::string path_;
  bool loaded_ = false;
  std::vector<std::string> lines_;  // the file as last read or written by this store
  std::int32_t refused_ = 0;        // nonzero once writing has been given up, with its errno
};

}  // namespace tovarin
