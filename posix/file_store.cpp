#include "posix/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark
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

std::string Directory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files are named `.<name>.new-XXXXXX` beside the file `<name>`: nothing else in the
// directory looks like that, so what is found under the lock was left by a killed writer.
std::string TempPrefix(const std::string& file) { return "." + BaseName(file) + ".new-"; }
constexpr std::size_t kTempSuffixLength = 6;  // mkstemp's XXXXXX

std::string LockPath(const std::string& file) {
  return Directory(file) + "/." + BaseName(file) + ".lock";
}

// Something the process made at `path` goes to the owner of the directory it is in, where the
// process may do that: a settings file first made by `sudo -E tovarin` belongs to the user
// whose directory it is in, not to root.
void TakeDirectoryOwner(int fd, const std::string& path) {
  struct stat dir;
  if (stat(Directory(path).c_str(), &dir) != 0 || dir.st_uid == geteuid()) return;
  [[maybe_unused]] const int ignored = fchown(fd, dir.st_uid, dir.st_gid);
}

// mkdir -p, owner-only for what it creates.
int MakeDirectories(const std::string& dir) {
  struct stat info;
  if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (dir != "/" && dir != ".") {
    if (const int status = MakeDirectories(Directory(dir)); status != 0) return status;
  }
  if (mkdir(dir.c_str(), 0700) != 0) return errno == EEXIST ? 0 : errno;
  if (const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    TakeDirectoryOwner(fd, dir);
    close(fd);
  }
  return 0;
}

std::int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// An exclusive flock on the lock file, held from construction to destruction. The wait polls
// rather than blocks, so that it ends even when a holder never lets go.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ =
        open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd_ >= 0) {
      struct stat info;
      if (fstat(fd_, &info) == 0 && info.st_uid == geteuid()) TakeDirectoryOwner(fd_, path);
    } else {
      // A lock file made by another user may still be locked through a read-only descriptor.
      fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    }
    if (fd_ < 0) return;
    struct stat info;
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
    const std::int64_t deadline = MonotonicNs() + kLockWaitNs;
    for (;;) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if ((errno != EWOULDBLOCK && errno != EINTR) || MonotonicNs() >= deadline) return;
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

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Removes the temporary files beside `file` that a writer killed before its rename left.
// Only called under the lock, when no writer can be at work.
void RemoveStaleTemps(const std::string& file) {
  const std::string prefix = TempPrefix(file);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(Directory(file).c_str()), &closedir);
  if (!dir) return;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kTempSuffixLength ||
        name.substr(0, prefix.size()) != prefix) {
      continue;
    }
    struct stat info;
    if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      unlinkat(dirfd(dir.get()), entry->d_name, 0);
    }
  }
}

// What stands at the settings path, followed through symbolic links.
struct Target {
  std::string file;  // the settings path, or the final target of the link there
  int status = 0;    // nonzero when the path cannot be used, with `why`
  std::string why;
};

Target Resolve(const std::string& path) {
  Target target{path, 0, {}};
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) target = {path, errno, "cannot be read (" + ErrorText(errno) + ")"};
    return target;
  }
  if (!S_ISLNK(info.st_mode)) return target;
  std::unique_ptr<char, void (*)(void*)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) {
    if (errno == ENOENT) return {path, ENOENT, "is a symbolic link to a file that is not there"};
    return {path, errno, "cannot be read (" + ErrorText(errno) + ")"};
  }
  target.file = resolved.get();
  return target;
}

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

// The settings file read once into memory.
struct FileText {
  bool exists = false;
  struct stat info {};
  std::string text;
  int status = 0;  // nonzero when it is there but cannot be read, with `why`
  std::string why;
};

// What stands at `file` before anything is opened, made or locked: a device or a FIFO is
// never opened, and nothing is made beside it.
FileText Inspect(const std::string& file) {
  FileText result;
  if (stat(file.c_str(), &result.info) != 0) {
    if (errno != ENOENT)
      result = {false, {}, {}, errno, "cannot be read (" + ErrorText(errno) + ")"};
    return result;
  }
  result.exists = true;
  if (!S_ISREG(result.info.st_mode)) {
    result.status = EINVAL;
    result.why = NotRegularWhy(result.info.st_mode);
  } else if (static_cast<std::uint64_t>(result.info.st_size) > FileSettingsStore::kMaxFileBytes) {
    result.status = EFBIG;
    result.why = kTooLargeWhy;
  }
  return result;
}

FileText ReadText(const std::string& file) {
  FileText result = Inspect(file);
  if (!result.exists || result.status != 0) return result;
  // Not blocking, in case something other than a regular file has taken its place since.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return {true, result.info, {}, errno, "cannot be read (" + ErrorText(errno) + ")"};
  }
  if (fstat(fd, &result.info) != 0 || !S_ISREG(result.info.st_mode)) {
    close(fd);
    return {true, result.info, {}, EINVAL, NotRegularWhy(result.info.st_mode)};
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      return {true, result.info, {}, error, "cannot be read (" + ErrorText(error) + ")"};
    }
    if (got == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(got));
    if (result.text.size() > FileSettingsStore::kMaxFileBytes) {  // it grew since the fstat
      close(fd);
      return {true, result.info, {}, EFBIG, kTooLargeWhy};
    }
  }
  close(fd);
  return result;
}

// A file nobody may write, or that this process may not write, is the user's to change.
bool IsReadOnly(const std::string& file, const struct stat& info) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Writes `text` to a new file beside `file`, flushes it to disk and renames it over `file`.
// The new file takes the mode, owner and group of `old` when there is one.
int ReplaceFile(const std::string& file, const std::string& text, const struct stat* old) {
  std::string temp = Directory(file) + "/" + TempPrefix(file) + "XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  if (old != nullptr) {
    // The owner first: changing it may clear set-id bits that the mode then puts back.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    [[maybe_unused]] const int ignored = fchmod(fd, old->st_mode & 07777);
  } else {
    TakeDirectoryOwner(fd, temp);
  }
  int status = 0;
  if (!WriteAll(fd, text)) status = errno != 0 ? errno : EIO;
  if (status == 0 && fsync(fd) != 0) status = errno;
  if (close(fd) != 0 && status == 0) status = errno;
  if (status == 0 && rename(temp.c_str(), file.c_str()) != 0) status = errno;
  if (status != 0) {
    unlink(temp.c_str());
    return status;
  }
  // Make the rename itself durable.
  if (const int dirFd = open(Directory(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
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
  const Target target = Resolve(path_);
  if (target.status != 0) {
    lines_.clear();
    Refuse(target.status, target.why + ": using the defaults, leaving it as it is");
    return refused_;
  }
  const std::string& file = target.file;
  if (const FileText seen = Inspect(file); seen.status != 0) {
    lines_.clear();
    Refuse(seen.status, seen.why + ": using the defaults, leaving it as it is");
    return refused_;
  }

  const int madeDirectory = MakeDirectories(Directory(file));
  const FileLock lock(LockPath(file));
  if (lock.held()) RemoveStaleTemps(file);

  const FileText read = ReadText(file);
  if (read.status != 0) {
    lines_.clear();
    Refuse(read.status, read.why + ": using the defaults, leaving it as it is");
    return refused_;
  }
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

  if (read.exists && IsReadOnly(file, read.info)) {
    Refuse(EACCES, "is read-only: using its values, leaving it as it is");
    return refused_;
  }
  const int status = madeDirectory != 0
                         ? madeDirectory
                         : ReplaceFile(file, JoinLines(lines), read.exists ? &read.info : nullptr);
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
