#include "tools/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovarin {
namespace {

// Where the encoder's bytes go, and what went wrong on the way. It lives outside the frame
// that calls setjmp, so its contents are well defined after a longjmp.
struct Output {
  int fd = -1;
  int writeError = 0;      // errno of the write that failed
  std::string pngMessage;  // libpng's own message, for the one line the caller prints
};

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  while (length > 0) {
    const ssize_t wrote = write(out->fd, data, length);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      out->writeError = wrote < 0 ? errno : EIO;
      png_error(png, "write error");
    }
    data += wrote;
    length -= static_cast<png_size_t>(wrote);
  }
}

void FlushData(png_structp) {}

// libpng prints nothing itself: its errors end the write with their message kept, and its
// warnings (none for what is written here) are dropped.
void OnPngError(png_structp png, png_const_charp message) {
  static_cast<Output*>(png_get_error_ptr(png))->pngMessage = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes the picture into out.fd; false when libpng or a write failed.
bool Encode(Output& out, std::int32_t width, std::int32_t height,
            const std::vector<std::uint32_t>& pixels) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, &OnPngError, &OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    out.pngMessage = "out of memory";
    return false;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, &WriteData, &FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* source = pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<png_byte>(source[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string Cause(const Output& out) {
  if (out.writeError != 0) return std::strerror(out.writeError);
  return "libpng: " + out.pngMessage;
}

std::string Directory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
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

bool WriteInPlace(const std::string& path, std::int32_t width, std::int32_t height,
                  const std::vector<std::uint32_t>& pixels, std::string& cause) {
  Output out;
  out.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (out.fd < 0) {
    cause = std::strerror(errno);
    return false;
  }
  const bool encoded = Encode(out, width, height, pixels);
  if (!encoded) cause = Cause(out);
  if (close(out.fd) != 0 && encoded) {
    cause = std::strerror(errno);
    return false;
  }
  return encoded;
}

// Writes a temporary file beside `file`, flushes it and renames it over `file`.
bool ReplaceFile(const std::string& file, std::int32_t width, std::int32_t height,
                 const std::vector<std::uint32_t>& pixels, std::string& cause) {
  const std::string dir = Directory(file);
  const std::string base = file.substr(file.find_last_of('/') + 1);
  std::string temp = dir + "/." + base + ".new-XXXXXX";
  Output out;
  out.fd = mkostemp(temp.data(), O_CLOEXEC);
  if (out.fd < 0) {
    cause = std::strerror(errno);
    return false;
  }
  struct stat old;
  if (stat(file.c_str(), &old) == 0) {
    if (fchown(out.fd, old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(out.fd, static_cast<uid_t>(-1), old.st_gid);
    }
    [[maybe_unused]] const int ignored = fchmod(out.fd, old.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    [[maybe_unused]] const int ignored = fchmod(out.fd, 0666 & ~mask);
  }
  bool good = Encode(out, width, height, pixels);
  if (!good) cause = Cause(out);
  if (good && fsync(out.fd) != 0) {
    cause = std::strerror(errno);
    good = false;
  }
  if (close(out.fd) != 0 && good) {
    cause = std::strerror(errno);
    good = false;
  }
  if (good && rename(temp.c_str(), file.c_str()) != 0) {
    cause = std::strerror(errno);
    good = false;
  }
  if (!good) {
    unlink(temp.c_str());
    return false;
  }
  if (const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

}  // namespace

bool WritePng(const std::string& path, std::int32_t width, std::int32_t height,
              const std::vector<std::uint32_t>& pixels, std::string& error) {
  const std::string file = FollowLinks(path);
  struct stat info;
  const bool special =
      IsSystemPath(file) || (stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode));
  return special ? WriteInPlace(file, width, height, pixels, error)
                 : ReplaceFile(file, width, height, pixels, error);
}

}  // namespace tovarin
