#include "posix/file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "core/arguments.h"
#include "core/numbers.h"
#include "posix/atomic_file.h"
#include "posix/clock.h"

namespace tovarin {
namespace {

// How long a process waits for another to finish its read and write before it goes on
// without the lock. Holders keep it for milliseconds; only a stopped or hung holder makes
// anyone wait this long.
constexpr std::int64_t kLockWaitNs = 5'000'000'000;

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The spelling of a stored value's name as the settings logic spells it; other names as given.
std::string CanonicalName(std::string_view name) {
  for (int i = 0; i < kStoredValueCount; ++i) {
    StoredValue value = StoredValueAt(i);
    if (SameName(value.name, name)) return std::move(value.name);
  }
  return std::string(name);
}

// The name of a `Name=value` line, or empty for comments and other lines.
std::string_view LineName(std::string_view line, std::string_view* value = nullptr) {
  const std::string_view trimmed = Trim(line);
  const auto equals = trimmed.find('=');
  if (trimmed.empty() || trimmed.front() == '#' || equals == std::string_view::npos) return {};
  if (value != nullptr) *value = Trim(trimmed.substr(equals + 1));
  return Trim(trimmed.substr(0, equals));
}

std::optional<std::uint32_t> ParseValue(std::string_view text) {
  const std::optional<std::uint64_t> value = ParseDecimal(text);
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<std::uint32_t> Lookup(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    std::string_view value;
    if (SameName(LineName(line, &value), name)) return ParseValue(value);
  }
  return std::nullopt;
}

// `lines` with the first line of each changed name replaced by its new line in canonical
// spelling, or the new line appended; later lines of a changed name are dropped, since they
// would only confuse the next reader.
std::vector<std::string> Apply(std::vector<std::string> lines,
                               const std::vector<std::pair<std::string, std::uint32_t>>& changes) {
  if (lines.empty() && !changes.empty()) {
    lines.push_back("# Tovarin settings: one value a line, Name=decimal number");
  }
  for (const auto& [name, value] : changes) {
    const std::string entry = CanonicalName(name) + "=" + std::to_string(value);
    std::vector<std::string> changed;
    changed.reserve(lines.size() + 1);
    bool replaced = false;
    for (std::string& line : lines) {
      if (!SameName(LineName(line), name)) {
        changed.push_back(std::move(line));
      } else if (!replaced) {
        changed.push_back(entry);
        replaced = true;
      }
    }
    if (!replaced) changed.push_back(entry);
    lines = std::move(changed);
  }
  return lines;
}

std::vector<std::string> SplitLines(std::string_view text) {
  // Every UTF-8 byte-order mark at the start: a file is read the same whether it carries one
  // or several, and the next write keeps none.
  while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

std::string ErrorText(int error) { return std::strerror(error); }

// A descriptor, closed with its owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

bool RegularOfOneLink(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// A file the process may flock without any risk to it: a regular file of one link.
bool SafeToLock(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && RegularOfOneLink(info);
}

// An exclusive flock on the lock file `name` in `dirFd`, held from construction to
// destruction. It is made only when `create` is set; nothing but a regular file of one link is
// locked. The wait polls rather than blocks, so that it ends even when a holder never lets go.
class FileLock {
 public:
  FileLock(int dirFd, const std::string& name, bool create) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    // Looked at before it is opened, so that a second name of another file (a hard link that
    // another user made in their directory) or a FIFO is not even opened; the check on the
    // descriptor below is the one that counts.
    struct stat seen;
    const bool there = fstatat(dirFd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
    if (there ? !RegularOfOneLink(seen) : !create) return;
    if (create) fd_ = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    // A lock file made by another user may still be locked through a read-only descriptor.
    if (fd_ < 0) fd_ = openat(dirFd, name.c_str(), O_RDONLY | kFlags);
    if (fd_ < 0 || !SafeToLock(fd_)) return;
    const std::int64_t deadline = MonotonicNs() + kLockWaitNs;
    for (;;) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (MonotonicNs() >= deadline) {
        timedOut_ = true;
        return;
      }
      const timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing the descriptor lets the lock go
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }
  // Another process held the lock for the whole wait.
  bool timedOut() const { return timedOut_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  bool timedOut_ = false;
};

std::string NotRegularWhy(mode_t mode) {
  const char* kind = S_ISDIR(mode)                    ? "a directory"
                     : S_ISFIFO(mode)                 ? "a FIFO"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "something else";
  return std::string("is ") + kind + ", not a regular file";
}

const std::string kTooLargeWhy =
    "is larger than " + std::to_string(FileSettingsStore::kMaxFileBytes) + " bytes";

// Why nothing is read in a directory that the process's user does not own: the one line for a
// link (whatever its target, or none), a second name, a file of a third user and anything but a
// regular file, so that it never tells what exists where that user may not look.
const std::string kForeignWhy =
    "is in another user's directory and is not a regular file of one name owned by them or by "
    "this user (no link is followed there)";

// Directories the store makes at most: the settings directory and the one above it (~/.config
// and tovarin, or XDG_CONFIG_HOME and tovarin). HOME, or XDG_CONFIG_HOME's parent, is never
// made: a HOME that is not there is a mistake or a deleted user's, and a home made for it
// would be the process's, left behind.
constexpr std::size_t kMostMade = 2;

// Where the settings file lies, found by walking its path one directory descriptor at a time,
// so that nothing swapped in behind the walk's back is ever followed, made or written.
struct Place {
  Fd dir;            // the directory the file is in, or the nearest one of its that exists
  std::string name;  // the file's name in `dir`
  std::vector<std::string> missing;  // directories to make below `dir`, in order
  // The process's user owns the directory the file is in (or, where that is missing, the one
  // it would be made in). Only then is anything made or written; every link the walk took is
  // the process's user's, root's, or that of the owner of a directory of the user's.
  bool own = true;
  uid_t dirOwner = 0;  // the owner of `dir`
  int status = 0;      // nonzero when the path cannot be used, with `why`
  std::string why;
};

// The parts of a path, without empty ones and ".".
std::deque<std::string> PathParts(std::string_view path) {
  std::deque<std::string> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

Place Walk(const std::string& path) {
  constexpr int kMaxLinks = 40;
  const uid_t me = geteuid();
  Place place;
  const auto fail = [&](int status, std::string why) {
    place.status = status;
    place.why = std::move(why);
    return std::move(place);
  };
  const auto cannotRead = [&](int error) {
    return fail(error, "cannot be read (" + ErrorText(error) + ")");
  };
  const auto openRoot = [](bool absolute) {
    return Fd(open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  };
  place.dir = openRoot(path.front() == '/');
  if (!place.dir) return cannotRead(errno);
  std::deque<std::string> parts = PathParts(path);
  if (parts.empty()) return fail(EINVAL, NotRegularWhy(S_IFDIR));
  bool throughLink = false;  // the file's own name was reached through a link at the path
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    struct stat dirInfo, entry;
    if (fstat(place.dir.get(), &dirInfo) != 0) return cannotRead(errno);
    const bool found = fstatat(place.dir.get(), part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno != ENOENT) return cannotRead(errno);
    // This is the settings directory, or the one it would be made in.
    if ((last || !found) && dirInfo.st_uid != me) place.own = false;
    if (!found) {
      if (throughLink) return fail(ENOENT, "is a symbolic link to a file that is not there");
      while (!parts.empty()) {
        place.missing.push_back(std::move(part));
        part = std::move(parts.front());
        parts.pop_front();
      }
      place.name = std::move(part);
      place.dirOwner = dirInfo.st_uid;
      return place;
    }
    if (S_ISLNK(entry.st_mode)) {
      // Followed only when its owner is the process's user or the directory's owner, as the
      // kernel's protected-symlinks rule has it for shared directories.
      if (entry.st_uid != me && entry.st_uid != dirInfo.st_uid) {
        return fail(EPERM, last ? std::string("is a symbolic link of another user")
                                : "lies behind a symbolic link of another user ('" +
                                      ShowArgument(part, SIZE_MAX) + "')");
      }
      // In a directory of another user, their link leads wherever they like, even where only
      // the process may look (root run with a user's HOME): it is not followed, nor is its
      // target looked at. Nor is the settings file's own name followed there, nor a second
      // name of a link that they made by hard-linking someone else's.
      if (dirInfo.st_uid != me && (last || (entry.st_uid != me && entry.st_uid != 0) ||
                                   (entry.st_nlink != 1 && entry.st_uid != dirInfo.st_uid))) {
        return fail(EPERM, kForeignWhy);
      }
      if (++links > kMaxLinks) return cannotRead(ELOOP);
      std::string target(static_cast<std::size_t>(entry.st_size > 0 ? entry.st_size : 4096) + 1,
                         '\0');
      const ssize_t length =
          readlinkat(place.dir.get(), part.c_str(), target.data(), target.size());
      if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return cannotRead(EIO);
      target.resize(static_cast<std::size_t>(length));
      if (last) throughLink = true;
      std::deque<std::string> spliced = PathParts(target);
      if (spliced.empty()) return cannotRead(EINVAL);
      parts.insert(parts.begin(), spliced.begin(), spliced.end());
      if (target.front() == '/') {
        place.dir = openRoot(true);
        if (!place.dir) return cannotRead(errno);
      }
      continue;
    }
    if (last) {
      place.name = std::move(part);
      place.dirOwner = dirInfo.st_uid;
      return place;
    }
    if (!S_ISDIR(entry.st_mode)) return cannotRead(ENOTDIR);
    Fd next(openat(place.dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return cannotRead(errno);
    place.dir = std::move(next);
  }
  return place;
}

// Makes the missing directories of `place`, owner-only, descending into each through the
// descriptor of the one before; `place.dir` ends in the file's directory. 0 or an errno.
int MakeMissing(Place& place) {
  for (const std::string& part : place.missing) {
    if (mkdirat(place.dir.get(), part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    Fd next(openat(place.dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return errno;
    struct stat info;
    if (fstat(next.get(), &info) != 0) return errno;
    if (info.st_uid != geteuid()) return EPERM;  // made by someone else in the meantime
    place.dir = std::move(next);
  }
  place.missing.clear();
  return 0;
}

// The settings file read once into memory.
struct FileText {
  bool exists = false;
  struct stat info {};
  std::string text;
  int status = 0;  // nonzero when it is there but cannot be read, with `why`
  std::string why;
};

// Whether what stands at the file's place may be read at all. In the process's own directory
// anything may (Inspect says what is wrong with it); in another user's directory only a regular
// file of one name that the directory's owner or the process's user owns.
bool Admissible(const Place& place, const struct stat& info) {
  if (place.own) return true;
  return RegularOfOneLink(info) && (info.st_uid == place.dirOwner || info.st_uid == geteuid());
}

// What stands at the file's place before anything is opened, made or locked: a device or a
// FIFO is never opened, and nothing is made beside it.
FileText Inspect(const Place& place) {
  FileText result;
  if (!place.missing.empty()) return result;
  if (fstatat(place.dir.get(), place.name.c_str(), &result.info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) {
      result = {false, {}, {}, errno, "cannot be read (" + ErrorText(errno) + ")"};
    }
    return result;
  }
  result.exists = true;
  if (!Admissible(place, result.info)) {
    result.status = EPERM;
    result.why = kForeignWhy;
  } else if (!S_ISREG(result.info.st_mode)) {
    result.status = EINVAL;
    result.why = NotRegularWhy(result.info.st_mode);
  } else if (static_cast<std::uint64_t>(result.info.st_size) > FileSettingsStore::kMaxFileBytes) {
    result.status = EFBIG;
    result.why = kTooLargeWhy;
  }
  return result;
}

FileText ReadText(const Place& place) {
  FileText result = Inspect(place);
  if (!result.exists || result.status != 0) return result;
  // Not blocking, in case something other than a regular file has taken its place since.
  const Fd fd(openat(place.dir.get(), place.name.c_str(),
                     O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    if (errno == ENOENT) return {};
    // A link put there since the look before, in another user's directory, is said as any.
    if (errno == ELOOP && !place.own) return {true, result.info, {}, EPERM, kForeignWhy};
    return {true, result.info, {}, errno, "cannot be read (" + ErrorText(errno) + ")"};
  }
  // What was opened counts, not what the look before saw: it may have been swapped since.
  if (fstat(fd.get(), &result.info) != 0) {
    return {true, result.info, {}, errno, "cannot be read (" + ErrorText(errno) + ")"};
  }
  if (!Admissible(place, result.info)) return {true, result.info, {}, EPERM, kForeignWhy};
  if (!S_ISREG(result.info.st_mode)) {
    return {true, result.info, {}, EINVAL, NotRegularWhy(result.info.st_mode)};
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      return {true, result.info, {}, error, "cannot be read (" + ErrorText(error) + ")"};
    }
    if (got == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(got));
    if (result.text.size() > FileSettingsStore::kMaxFileBytes) {  // it grew since the fstat
      return {true, result.info, {}, EFBIG, kTooLargeWhy};
    }
  }
  return result;
}

// A file nobody may write, or that this process may not write, is the user's to change.
bool IsReadOnly(const Place& place, const struct stat& info) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return faccessat(place.dir.get(), place.name.c_str(), W_OK, AT_EACCESS) != 0;
}

int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? errno : EIO;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

}  // namespace

std::string FileSettingsStore::DefaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/tovarin/settings";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/tovarin/settings";
  return {};
}

void FileSettingsStore::Refuse(std::int32_t status, const std::string& why) {
  refused_ = status != 0 ? status : EIO;
  const std::string line =
      "tovarin: settings file '" + ShowArgument(path_, SIZE_MAX) + "' " + why + "\n";
  std::fputs(line.c_str(), stderr);
}

std::int32_t FileSettingsStore::Update(
    const std::vector<std::pair<std::string, std::uint32_t>>& changes, bool repair) {
  if (refused_ != 0) return refused_;
  loaded_ = true;
  const auto unusable = [&](int status, const std::string& why) {
    lines_.clear();
    Refuse(status, why + ": using the defaults, leaving it as it is");
    return refused_;
  };
  if (path_.empty()) return unusable(ENOENT, "is not known");
  Place place = Walk(path_);
  if (place.status != 0) return unusable(place.status, place.why);
  if (const FileText seen = Inspect(place); seen.status != 0)
    return unusable(seen.status, seen.why);
  if (place.missing.size() > kMostMade) {
    lines_.clear();
    Refuse(ENOENT, "would be made below a directory that is not there ('" +
                       ShowArgument(place.missing.front(), SIZE_MAX) +
                       "'): using the defaults, making nothing");
    return refused_;
  }

  const int madeDirectory = place.own ? MakeMissing(place) : 0;
  const FileLock lock(place.dir.get(), "." + place.name + ".lock",
                      place.own && place.missing.empty());
  if (lock.timedOut() && !saidLocked_) {
    saidLocked_ = true;
    const std::string line = "tovarin: settings file '" + ShowArgument(path_, SIZE_MAX) +
                             "' stayed locked by another process for " +
                             std::to_string(kLockWaitNs / 1'000'000'000) +
                             " s: going on without the lock\n";
    std::fputs(line.c_str(), stderr);
  }
  if (lock.held() && place.own) RemoveStaleTemps(place.dir.get(), place.name);

  const FileText read = ReadText(place);
  if (read.status != 0) return unusable(read.status, read.why);
  lines_ = SplitLines(read.text);

  std::vector<std::pair<std::string, std::uint32_t>> wanted;
  if (repair) {
    for (int i = 0; i < kStoredValueCount; ++i) {
      StoredValue value = StoredValueAt(i);
      if (!Lookup(lines_, value.name))
        wanted.emplace_back(std::move(value.name), value.defaultValue);
    }
  }
  wanted.insert(wanted.end(), changes.begin(), changes.end());
  std::vector<std::string> lines = Apply(lines_, wanted);
  if (lines == lines_) return 0;

  const char* using_ = read.exists ? "using its values" : "using the defaults";
  if (!place.own) {
    Refuse(EPERM, std::string(read.exists ? "is" : "would be made") +
                      " in another user's directory: " + using_ +
                      (read.exists ? ", writing nothing" : ", making nothing"));
    return refused_;
  }
  if (read.exists && read.info.st_nlink > 1) {
    Refuse(EMLINK, "has more than one link: using its values, leaving it as it is");
    return refused_;
  }
  if (read.exists && IsReadOnly(place, read.info)) {
    Refuse(EACCES, "is read-only: using its values, leaving it as it is");
    return refused_;
  }
  const std::string text = JoinLines(lines);
  if (text.size() > kMaxFileBytes) {
    Refuse(EFBIG, "would grow past " + std::to_string(kMaxFileBytes) + " bytes: " + using_ +
                      ", leaving it as it is");
    return refused_;
  }
  const int status = madeDirectory != 0 ? madeDirectory
                                        : ReplaceFileAt(place.dir.get(), place.name,
                                                        read.exists ? &read.info : nullptr, 0600,
                                                        [&](int fd) { return WriteAll(fd, text); });
  if (status != 0) {
    Refuse(status, "cannot be written (" + ErrorText(status) + "): the settings are not saved");
    return refused_;
  }
  lines_ = std::move(lines);
  return 0;
}

std::optional<std::uint32_t> FileSettingsStore::QueryValue(std::string_view name) {
  if (!loaded_) Update({}, true);
  return Lookup(lines_, name);
}

std::int32_t FileSettingsStore::WriteValue(std::string_view name, std::uint32_t value) {
  return Update({{std::string(name), value}}, false);
}

}  // namespace tovarin
