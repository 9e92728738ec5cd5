#include "posix/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tovarin {
namespace {

constexpr std::string_view kTempMark = ".new-";
constexpr std::size_t kTempSuffixLength = 6;

std::string TempPrefix(const std::string& name) { return "." + name + std::string(kTempMark); }

// The temporary file being written, for the signal handler: its directory and name are set
// before `active` is, with the signals blocked.
struct PendingTemp {
  int dirFd = -1;
  char name[256] = {};
  volatile std::sig_atomic_t active = 0;
};
PendingTemp pending;
bool removeOnSignals = false;
constexpr int kCleanedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Blocks the cleaned signals for its lifetime, when their handler is installed, so that the
// handler never sees a temporary file half registered.
class SignalsHeld {
 public:
  SignalsHeld() {
    if (!removeOnSignals) return;
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanedSignals) sigaddset(&set, signal);
    held_ = sigprocmask(SIG_BLOCK, &set, &before_) == 0;
  }
  ~SignalsHeld() {
    if (held_) sigprocmask(SIG_SETMASK, &before_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
  bool held_ = false;
};

void RemovePendingAndDie(int signal) {
  if (pending.active) unlinkat(pending.dirFd, pending.name, 0);
  // The handler was reset on entry (SA_RESETHAND) and the signal is blocked until it returns:
  // it is then delivered again, with its default action.
  raise(signal);
}

std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTempSuffixLength] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A 64-bit generator whatever the width of long (32 bits on armhf).
    std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^
                        (static_cast<std::uint64_t>(getpid()) << 20) ^
                        static_cast<std::uint64_t>(now.tv_sec);
    for (unsigned char& byte : bytes) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<unsigned char>(mix >> 33);
    }
  }
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += kLetters[byte % (sizeof kLetters - 1)];
  return suffix;
}

// Makes and locks a new temporary file for `name`, registered for the signal handler; its
// descriptor, or -1 with errno set. A file that a cleaner removed between its creation and its
// lock is given up for another.
int MakeTemp(int dirFd, const std::string& name, mode_t mode, std::string& temp) {
  const std::string prefix = TempPrefix(name);
  if (prefix.size() + kTempSuffixLength >= sizeof pending.name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = prefix + RandomSuffix();
    const SignalsHeld held;
    const int fd = openat(dirFd, temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat info;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &info) != 0 || info.st_nlink == 0) {
      close(fd);
      continue;
    }
    pending.dirFd = dirFd;
    std::memcpy(pending.name, temp.c_str(), temp.size() + 1);
    pending.active = 1;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int WriteContents(int fd, const struct stat* old, const FileContents& contents) {
  if (old != nullptr) {
    // The owner first: changing it may clear set-id bits that the mode then puts back.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    [[maybe_unused]] const int ignored = fchmod(fd, old->st_mode & 07777);
  }
  if (const int status = contents(fd); status != 0) return status;
  return fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

std::string Directory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int ReplaceFileAt(int dirFd, const std::string& name, const struct stat* old, mode_t newMode,
                  const FileContents& contents) {
  std::string temp;
  const int fd = MakeTemp(dirFd, name, old != nullptr ? 0600 : newMode, temp);
  if (fd < 0) return errno;
  int status = WriteContents(fd, old, contents);
  {
    // Renamed while still locked and open, so that no cleaner takes it for a killed writer's.
    const SignalsHeld held;
    if (status == 0 && renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) status = errno;
    if (status != 0) unlinkat(dirFd, temp.c_str(), 0);
    pending.active = 0;
  }
  // Flushed before the rename, so a failing close loses nothing.
  close(fd);
  if (status == 0) fsync(dirFd);  // makes the rename itself durable
  return status;
}

namespace {

bool IsTempName(std::string_view found, std::string_view prefix) {
  return found.size() == prefix.size() + kTempSuffixLength &&
         found.substr(0, prefix.size()) == prefix;
}

// Calls `take` with each name in `dirFd`.
template <class Take>
void ListDirectory(int dirFd, Take&& take) {
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listFd), &closedir);
  if (!dir) {
    close(listFd);
    return;
  }
  while (const dirent* entry = readdir(dir.get())) take(std::string_view(entry->d_name));
}

void RemoveIfStale(int dirFd, const std::string& temp) {
  const int fd =
      openat(dirFd, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat info;
  // A writer at work holds its file locked; one that was killed holds nothing.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    unlinkat(dirFd, temp.c_str(), 0);
  }
  close(fd);
}

}  // namespace

void RemoveStaleTemps(int dirFd, const std::string& name) {
  const std::string prefix = TempPrefix(name);
  std::vector<std::string> temps;
  ListDirectory(dirFd, [&](std::string_view found) {
    if (IsTempName(found, prefix)) temps.emplace_back(found);
  });
  for (const std::string& temp : temps) RemoveIfStale(dirFd, temp);
}

void StaleTempRemover::RemoveFor(int dirFd, const std::string& name,
                                 const std::function<bool(std::string_view name)>& sibling) {
  struct stat info;
  if (fstat(dirFd, &info) != 0) return;
  auto listed = std::find_if(listed_.begin(), listed_.end(), [&](const Listed& l) {
    return l.device == info.st_dev && l.inode == info.st_ino;
  });
  if (listed == listed_.end()) {
    Listed fresh{info.st_dev, info.st_ino, {}};
    ListDirectory(dirFd, [&](std::string_view found) {
      const auto mark = found.rfind(kTempMark);
      if (found.size() > 1 && found.front() == '.' && mark != std::string_view::npos &&
          mark + kTempMark.size() + kTempSuffixLength == found.size()) {
        fresh.temps.emplace(found);
      }
    });
    listed_.push_back(std::move(fresh));
    listed = listed_.end() - 1;
  }
  const std::string prefix = TempPrefix(name);
  auto temp = listed->temps.lower_bound(prefix);
  while (temp != listed->temps.end() && temp->compare(0, prefix.size(), prefix) == 0) {
    if (IsTempName(*temp, prefix)) {
      RemoveIfStale(dirFd, *temp);
      temp = listed->temps.erase(temp);
    } else {
      ++temp;
    }
  }
  if (!sibling) return;
  for (temp = listed->temps.begin(); temp != listed->temps.end();) {
    // .NAME.new-XXXXXX, as listed: NAME is what it was to become.
    const std::string_view found = *temp;
    const std::string_view target =
        found.substr(1, found.size() - 1 - kTempMark.size() - kTempSuffixLength);
    if (sibling(target)) {
      RemoveIfStale(dirFd, *temp);
      temp = listed->temps.erase(temp);
    } else {
      ++temp;
    }
  }
}

void RemoveTempFilesOnSignals() {
  struct sigaction action {};
  action.sa_handler = &RemovePendingAndDie;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kCleanedSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kCleanedSignals) {
    // A signal the parent had ignored (nohup, a background job's SIGINT) stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  removeOnSignals = true;
}

}  // namespace tovarin
