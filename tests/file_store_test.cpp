#include "settings/file_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tovarin {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tovarin-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    path = dir / "tovarin" / "settings";
  }
  void TearDown() override { fs::remove_all(dir); }

  void WriteFile(const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string ReadFile() const {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path dir;
  fs::path path;
};

TEST_F(SettingsFile, FirstRunCreatesTheDirectoryAndAll26Values) {
  FileSettingsStore store(path.string());
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 120u);
  FileSettingsStore reopened(path.string());
  for (int i = 0; i < kStoredValueCount; ++i) {
    EXPECT_EQ(reopened.QueryValue(StoredValueAt(i).name), StoredValueAt(i).defaultValue);
  }
  EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    EXPECT_EQ(entry.path(), path) << "no temporary file is left behind";
  }
}

TEST_F(SettingsFile, WritesRoundTripAndKeepOtherLines) {
  WriteFile("# mine\nGirls = 9\nUnknown=5\n\nGirls=3\n");
  FileSettingsStore store(path.string());
  EXPECT_EQ(store.QueryValue("Girls"), 9u) << "the first line of a name counts";
  EXPECT_EQ(store.WriteRegistryDword("Girls", 4294967295u), 0);
  EXPECT_EQ(store.WriteRegistryDword("Speed", 0), 0);
  EXPECT_EQ(store.QueryValue("Girls"), 4294967295u);
  EXPECT_EQ(store.QueryValue("Speed"), 0u);
  EXPECT_EQ(ReadFile(), "# mine\nGirls=4294967295\nUnknown=5\n\nSpeed=0\n");
}

struct BadValue {
  const char* name;
  const char* text;
};

class UnreadableValue : public SettingsFile, public ::testing::WithParamInterface<BadValue> {};

TEST_P(UnreadableValue, TakesTheDefaultAndIsRepaired) {
  WriteFile(std::string("Girls=7\nSpeed=") + GetParam().text + "\n");
  FileSettingsStore store(path.string());
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 120u);
  EXPECT_EQ(settings.Girls, 7u);
  EXPECT_EQ(store.QueryValue("Speed"), 120u);
}

INSTANTIATE_TEST_SUITE_P(Values, UnreadableValue,
                         ::testing::Values(BadValue{"empty", ""}, BadValue{"word", "fast"},
                                           BadValue{"negative", "-1"}, BadValue{"hex", "0x10"},
                                           BadValue{"fraction", "1.5"}, BadValue{"trailing", "12a"},
                                           BadValue{"overflow", "4294967296"},
                                           BadValue{"huge", "99999999999999999999999"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsFile, GarbageOrTruncatedFilesReadAsDefaults) {
  WriteFile(std::string("\x00\xFF\x01Speed", 8) + "\nSpe");
  FileSettingsStore store(path.string());
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 120u);
  EXPECT_EQ(FileSettingsStore(path.string()).QueryValue("ColorSkirtB"), 255u);

  WriteFile("Speed=250");  // cut short before its newline: still a whole value
  EXPECT_EQ(store.QueryValue("Speed"), 250u);
}

TEST_F(SettingsFile, AStoreThatCannotBeWrittenReportsAndReadsAsDefaults) {
  fs::path blocked = dir / "file";
  std::ofstream(blocked) << "x";
  FileSettingsStore store((blocked / "settings").string());  // a parent that is a file
  EXPECT_NE(store.WriteRegistryDword("Speed", 1), 0);
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 120u);
  std::ifstream file(blocked);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "x");
}

// What stands at the settings path but cannot be read is never replaced: it may hold the
// user's settings. The tests may run as root, where permissions would not stop a read, so a
// socket stands for the unreadable file: opening it fails, and a rename would replace it.
TEST_F(SettingsFile, SomethingUnreadableAtThePathIsLeftAlone) {
  fs::create_directories(path.parent_path());
  const int unreadable = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(unreadable, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(unreadable, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  FileSettingsStore store(path.string());
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 120u);
  EXPECT_NE(store.WriteRegistryDword("Speed", 1), 0);
  EXPECT_TRUE(fs::is_socket(path));
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    EXPECT_EQ(entry.path(), path) << "no temporary file is left behind";
  }
  close(unreadable);
}

TEST(SettingsFilePath, FollowsXdgConfigHomeThenHome) {
  const auto pathWith = [](const char* xdg, const char* home) {
    xdg ? setenv("XDG_CONFIG_HOME", xdg, 1) : unsetenv("XDG_CONFIG_HOME");
    home ? setenv("HOME", home, 1) : unsetenv("HOME");
    return FileSettingsStore::DefaultPath();
  };
  const char* savedXdg = getenv("XDG_CONFIG_HOME");
  const std::string xdg = savedXdg ? savedXdg : "";
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  EXPECT_EQ(pathWith("/x/conf", "/home/u"), "/x/conf/tovarin/settings");
  EXPECT_EQ(pathWith("relative", "/home/u"), "/home/u/.config/tovarin/settings");
  EXPECT_EQ(pathWith(nullptr, "/home/u"), "/home/u/.config/tovarin/settings");
  EXPECT_EQ(pathWith(nullptr, nullptr), "");
  savedXdg ? setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace tovarin
