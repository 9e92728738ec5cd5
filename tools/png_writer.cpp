#include "tools/png_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/atomic_file.h"
#include "tools/png/png_encoder.h"

namespace tovarin {
namespace {

// Encodes the 0xRRGGBB picture as RGB rows into `fd`; 0, or with the cause in `cause`.
bool EncodeTo(int fd, std::int32_t width, std::int32_t height,
              const std::vector<std::uint32_t>& pixels, std::string& cause) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  PngImage image;
  image.width = width;
  image.height = height;
  image.row = [&](std::int32_t y) {
    const std::uint32_t* source = pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(source[x] >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(source[x] >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(source[x]);
    }
    return row.data();
  };
  const PngSink sink = [fd](const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
      const ssize_t wrote = write(fd, data, length);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return wrote < 0 ? errno : EIO;
      data += wrote;
      length -= static_cast<std::size_t>(wrote);
    }
    return 0;
  };
  return EncodePng(image, sink, cause);
}

// Under /dev and /proc a path names a device or an open descriptor (/dev/stdout), never a
// file to replace, even where it leads to one.
bool IsSystemPath(const std::string& path) {
  return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// The file `path` names once its symbolic links are followed, whether it exists or not; the
// links are not followed into /dev or /proc.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40 && !IsSystemPath(path); ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) break;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : Directory(path) + "/" + target;
  }
  return path;
}

bool WriteInPlace(const std::string& path, const PictureEncoder& encode, std::string& cause) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    cause = std::strerror(errno);
    return false;
  }
  const bool encoded = encode(fd, cause);
  if (close(fd) != 0 && encoded) {
    cause = std::strerror(errno);
    return false;
  }
  return encoded;
}

bool ReplaceFile(const std::string& file, const PictureEncoder& encode, std::string& cause,
                 const SiblingName& sibling) {
  const int dirFd = open(Directory(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    cause = std::strerror(errno);
    return false;
  }
  const std::string name = BaseName(file);
  static StaleTempRemover staleTemps;
  staleTemps.RemoveFor(dirFd, name, sibling);
  struct stat old;
  const bool exists = fstatat(dirFd, name.c_str(), &old, 0) == 0;
  std::string encodeCause;
  const int status = ReplaceFileAt(dirFd, name, exists ? &old : nullptr, 0666,
                                   [&](int fd) { return encode(fd, encodeCause) ? 0 : EIO; });
  close(dirFd);
  if (status != 0) cause = encodeCause.empty() ? std::strerror(status) : encodeCause;
  return status == 0;
}

}  // namespace

bool WritePicture(const std::string& path, const PictureEncoder& encode, std::string& error,
                  const SiblingName& sibling) {
  const std::string file = FollowLinks(path);
  struct stat info;
  const bool special =
      IsSystemPath(file) || (stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode));
  return special ? WriteInPlace(file, encode, error) : ReplaceFile(file, encode, error, sibling);
}

bool WritePng(const std::string& path, std::int32_t width, std::int32_t height,
              const std::vector<std::uint32_t>& pixels, std::string& error,
              const SiblingName& sibling) {
  return WritePicture(
      path, [&](int fd, std::string& cause) { return EncodeTo(fd, width, height, pixels, cause); },
      error, sibling);
}

}  // namespace tovarin
