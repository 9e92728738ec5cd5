// Settings kept in one small text file, for platforms without the registry: one value a line
// as Name=decimal, comments starting with '#'. Every write replaces the file atomically, so a
// crash or a full disk leaves the old file or the new one, never a torn one.
#pragma once

#include <string>

#include "settings/settings.h"

namespace tovarin {

class FileSettingsStore : public SettingsStore {
 public:
  explicit FileSettingsStore(std::string path) : path_(std::move(path)) {}

  // $XDG_CONFIG_HOME/tovarin/settings, or ~/.config/tovarin/settings when that is unset or
  // not an absolute path; empty when neither it nor HOME is known.
  static std::string DefaultPath();

  const std::string& path() const { return path_; }

  // A value that is missing, not a plain decimal number, or above 4294967295 is unreadable;
  // when a name occurs more than once, the first line counts.
  std::optional<std::uint32_t> QueryValue(std::string_view name) override;
  // Rewrites the file with the value's line replaced or appended, keeping every other line;
  // creates the directory when missing. Returns 0, or the errno of the step that failed.
  std::int32_t WriteRegistryDword(std::string_view name, std::uint32_t value) override;

 private:
  std::string path_;
};

}  // namespace tovarin
