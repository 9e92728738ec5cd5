#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "settings/file_store.h"

namespace tovarin {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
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

// The file's lines; nothing when it is there but cannot be read. A missing file has no lines.
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return lines;
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      errno = error;
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(std::move(line));
  return lines;
}

std::string Directory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// mkdir -p, owner-only for what it creates.
int MakeDirectories(const std::string& dir) {
  struct stat info;
  if (stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (dir != "/" && dir != ".") {
    if (const int status = MakeDirectories(Directory(dir)); status != 0) return status;
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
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

// Writes `text` to a new file beside `path`, flushes it to disk and renames it over `path`.
std::int32_t ReplaceFile(const std::string& path, const std::string& text) {
  const std::string dir = Directory(path);
  if (const int status = MakeDirectories(dir); status != 0) return status;
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return errno;
  int status = 0;
  if (!WriteAll(fd, text)) status = errno != 0 ? errno : EIO;
  if (status == 0 && fsync(fd) != 0) status = errno;
  if (close(fd) != 0 && status == 0) status = errno;
  if (status == 0 && rename(temp.c_str(), path.c_str()) != 0) status = errno;
  if (status != 0) {
    unlink(temp.c_str());
    return status;
  }
  // Make the rename itself durable.
  if (const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY); dirFd >= 0) {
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

std::optional<std::uint32_t> FileSettingsStore::QueryValue(std::string_view name) {
  const std::optional<std::vector<std::string>> lines = ReadLines(path_);
  if (!lines) return std::nullopt;
  for (const std::string& line : *lines) {
    std::string_view value;
    if (LineName(line, &value) == name) return ParseValue(value);
  }
  return std::nullopt;
}

std::int32_t FileSettingsStore::WriteRegistryDword(std::string_view name, std::uint32_t value) {
  // A file that is there but cannot be read is left alone rather than replaced with what
  // little is known here: the settings in it would be lost.
  std::optional<std::vector<std::string>> read = ReadLines(path_);
  if (!read) return errno != 0 ? errno : EIO;
  std::vector<std::string>& lines = *read;
  if (lines.empty()) lines.push_back("# Tovarin settings: one value a line, Name=decimal number");
  const std::string entry = std::string(name) + "=" + std::to_string(value);
  bool replaced = false;
  std::ostringstream text;
  for (const std::string& line : lines) {
    if (LineName(line) == name) {
      if (replaced) continue;  // a later duplicate would only confuse the next reader
      text << entry << '\n';
      replaced = true;
    } else {
      text << line << '\n';
    }
  }
  if (!replaced) text << entry << '\n';
  return ReplaceFile(path_, text.str());
}

}  // namespace tovarin
