// Replacing a file as a whole: the new contents go to a temporary file beside it, which is
// flushed to disk and renamed over it, so a crash, a kill or a full disk leaves the old file or
// the new one, never a torn one. Shared by the settings file and the tools' pictures.
//
// The temporary file is `.NAME.new-XXXXXX` beside `NAME` and is held under flock while it is
// written, so that another process can tell one that a killed writer left (nobody holds it)
// from one being written.
#pragma once

#include <sys/types.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace tovarin {

// The directory part of `path`: "." when it has none, "/" for a name in the root.
std::string Directory(const std::string& path);
// The last part of `path`, after its last slash.
std::string BaseName(const std::string& path);

// Writes the new file's contents into `fd`: 0, or the errno of the failure.
using FileContents = std::function<int(int fd)>;

// Replaces the entry `name` of the directory open as `dirFd` by a file holding what `contents`
// writes. `old` describes the file there now: the new one takes its mode and, where the process
// may set them, its owner and group. With no old file the new one is made with `newMode` less
// the umask. Returns 0, or the errno of the first step that failed, after which the old file
// is as it was and no temporary file is left.
int ReplaceFileAt(int dirFd, const std::string& name, const struct stat* old, mode_t newMode,
                  const FileContents& contents);

// Removes the temporary files of `name` in `dirFd` that no writer holds: those left by a
// writer killed before its rename. Nothing else is touched.
void RemoveStaleTemps(int dirFd, const std::string& name);

// The same for a program that writes many files into one directory (a picture sequence): each
// directory is listed once, at the first write into it, rather than at every write.
class StaleTempRemover {
 public:
  // Also the stale temporary files of every other name in `dirFd` for which `sibling` is true
  // (the other files of the same sequence, which a killed run may have been writing).
  void RemoveFor(int dirFd, const std::string& name,
                 const std::function<bool(std::string_view name)>& sibling = {});

 private:
  struct Listed {
    dev_t device;
    ino_t inode;
    std::set<std::string> temps;  // the temporary files found there, not yet looked at
  };
  std::vector<Listed> listed_;
};

// From now on SIGTERM, SIGINT and SIGHUP first remove the temporary file being written, then
// end the process as they would have; those the process ignores stay ignored. For programs
// that leave those signals at their default.
void RemoveTempFilesOnSignals();

}  // namespace tovarin
