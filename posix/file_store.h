// The settings file (its format, place and rules are in the README's Settings section). Its
// path is walked one directory descriptor at a time, and nothing is made or written unless the
// process's user owns the settings directory; in a directory of another user no link is
// followed and only a regular file of one name, theirs or the process's user's, is read. At
// most the settings directory and the one above it are made, never HOME or XDG_CONFIG_HOME's
// parent. Reads, repairs and writes each run under flock on
// a lock file beside it, each write replaces the file atomically, what cannot be read is never
// written over, and each refusal is said once in one line on stderr.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/settings_store.h"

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
  // creates the settings directory and the one above it when missing, where the process may
  // (never a directory further up). Returns 0, or the errno of the
  // step that failed. Once the file has proved unreadable, read-only or unwritable, every later
  // write returns that status at once and says nothing more.
  std::int32_t WriteValue(std::string_view name, std::uint32_t value) override;

 private:
  // Applies `changes` (name and value) under the lock; 0 or an errno.
  std::int32_t Update(const std::vector<std::pair<std::string, std::uint32_t>>& changes,
                      bool repair);
  void Refuse(std::int32_t status, const std::string& why);

  std::string path_;
  bool loaded_ = false;
  std::vector<std::string> lines_;  // the file as last read or written by this store
  std::int32_t refused_ = 0;        // nonzero once writing has been given up, with its errno
  bool saidLocked_ = false;         // the line about a lock that was never let go is said
};

}  // namespace tovarin
