#include "posix/file_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace tovarin {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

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
  std::string ReadFile() const { return ReadText(path); }
  // The names in the settings file's directory.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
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
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries(), (std::set<std::string>{"settings", ".settings.lock"}))
      << "no temporary file is left behind";
}

TEST_F(SettingsFile, WritesRoundTripAndKeepOtherLines) {
  WriteFile("# mine\nGirls = 9\nUnknown=5\n\nGirls=3\n");
  FileSettingsStore store(path.string());
  EXPECT_EQ(store.WriteValue("Girls", 4294967295u), 0);
  EXPECT_EQ(store.WriteValue("Speed", 0), 0);
  EXPECT_EQ(store.QueryValue("Girls"), 4294967295u);
  EXPECT_EQ(store.QueryValue("Speed"), 0u);
  EXPECT_EQ(ReadFile(), "# mine\nGirls=4294967295\nUnknown=5\n\nSpeed=0\n");

  WriteFile("# mine\nGirls = 9\nUnknown=5\n\nGirls=3\n");
  EXPECT_EQ(FileSettingsStore(path.string()).QueryValue("Girls"), 9u)
      << "the first line of a name counts";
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
  EXPECT_EQ(FileSettingsStore(path.string()).QueryValue("Speed"), 250u);
}

TEST_F(SettingsFile, AStoreThatCannotBeWrittenReportsAndReadsAsDefaults) {
  fs::path blocked = dir / "file";
  std::ofstream(blocked) << "x";
  FileSettingsStore store((blocked / "settings").string());  // a parent that is a file
  EXPECT_NE(store.WriteValue("Speed", 1), 0);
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
  EXPECT_NE(store.WriteValue("Speed", 1), 0);
  EXPECT_TRUE(fs::is_socket(path));
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    EXPECT_EQ(entry.path(), path) << "no temporary file is left behind";
  }
  close(unreadable);
}

// Problems in the file's text: each of the 26 values must stand in it exactly once, with
// its default.
std::string DefaultsMissingFrom(const std::string& text) {
  std::string problems;
  for (int i = 0; i < kStoredValueCount; ++i) {
    const StoredValue value = StoredValueAt(i);
    const std::string line = value.name + "=" + std::to_string(value.defaultValue);
    int count = 0;
    std::istringstream lines(text);
    for (std::string got; std::getline(lines, got);) count += got == line ? 1 : 0;
    if (count != 1) problems += " " + line + " x" + std::to_string(count);
  }
  return problems;
}

bool AreDefaults(const SaverSettings& settings) {
  const SaverSettings defaults = DefaultSettings();
  return std::memcmp(&settings, &defaults, sizeof settings) == 0;
}

// Processes started together on a missing file each read, repair and write it; every one
// of them must see the defaults and the file must end up whole.
TEST_F(SettingsFile, EightProcessesStartedTogetherLeaveOneCompleteFile) {
  constexpr int kRounds = 25, kProcesses = 8;
  for (int round = 0; round < kRounds; ++round) {
    fs::remove_all(path.parent_path());
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(gate[1]);
        char byte;
        [[maybe_unused]] const ssize_t got = read(gate[0], &byte, 1);  // returns when opened
        FileSettingsStore store(path.string());
        SaverSettings settings;
        ReadSettings(settings, store);
        _exit(AreDefaults(settings) ? 0 : 1);
      }
      children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);  // lets them all go at once
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    const std::string problems = DefaultsMissingFrom(ReadFile());
    ASSERT_EQ(problems, "") << "round " << round << ":\n" << ReadFile();
  }
}

// What stands at a path: its kind, inode, link text and contents.
struct PathState {
  bool exists = false;
  mode_t type = 0;
  ino_t inode = 0;
  std::string link;
  std::string content;
  bool operator==(const PathState&) const = default;
};

PathState StateOf(const fs::path& at) {
  PathState state;
  struct stat info;
  if (lstat(at.c_str(), &info) != 0) return state;
  state = {true, info.st_mode & S_IFMT, info.st_ino, {}, {}};
  if (S_ISLNK(info.st_mode)) state.link = fs::read_symlink(at).string();
  if (S_ISREG(info.st_mode)) state.content = ReadText(at);
  return state;
}

struct PathKind {
  const char* name;
  void (*make)(const fs::path& dir, const fs::path& path);
  std::uint32_t speed;         // what the store reads for Speed
  const char* message;         // in the one line on stderr; empty for none
  const char* writtenThrough;  // the link target, relative to dir, that gets the settings
};

class SettingsPathKind : public SettingsFile, public ::testing::WithParamInterface<PathKind> {};

// Each kind gives its values and one line saying why; whatever stands at the path stays as it
// was, except a link to a file, whose target is repaired while the link stays.
TEST_P(SettingsPathKind, IsReadOnceAndNeverReplaced) {
  const PathKind& kind = GetParam();
  // Reading must never block or run away: a FIFO or /dev/zero would hang the test here.
  alarm(30);
  fs::create_directories(path.parent_path());
  kind.make(dir, path);
  const PathState before = StateOf(path);

  FileSettingsStore store(path.string());
  SaverSettings settings;
  testing::internal::CaptureStderr();
  ReadSettings(settings, store);
  store.WriteValue("Girls", 9);
  const std::string said = testing::internal::GetCapturedStderr();
  alarm(0);

  EXPECT_EQ(settings.Speed, kind.speed);
  EXPECT_EQ(settings.Girls, 4u);
  EXPECT_EQ(settings.CustomColors, kDefaultCustomColors);
  if (kind.message[0] == '\0') {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(kind.message), std::string::npos) << said;
    EXPECT_NE(said.find(path.string()), std::string::npos) << said;
  }
  if (kind.writtenThrough == nullptr) {
    EXPECT_EQ(StateOf(path), before) << "replaced";
    EXPECT_NE(store.WriteValue("Speed", 1), 0);
  } else {
    EXPECT_EQ(StateOf(path).link, before.link) << "the link stays";
    const std::string target = ReadText(dir / kind.writtenThrough);
    EXPECT_NE(target.find("Speed=300\n"), std::string::npos) << target;
    EXPECT_NE(target.find("Girls=9\n"), std::string::npos) << target;
    EXPECT_NE(target.find("UserColor15="), std::string::npos) << target;
  }
  for (const std::string& name : Entries()) {
    EXPECT_EQ(name.find(".new-"), std::string::npos) << "temporary file left: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SettingsPathKind,
    ::testing::Values(
        PathKind{"Fifo", [](const fs::path&, const fs::path& at) { mkfifo(at.c_str(), 0600); }, 120,
                 "a FIFO", nullptr},
        PathKind{"Directory", [](const fs::path&, const fs::path& at) { fs::create_directory(at); },
                 120, "a directory", nullptr},
        PathKind{"LinkToDevZero",
                 [](const fs::path&, const fs::path& at) { fs::create_symlink("/dev/zero", at); },
                 120, "a device", nullptr},
        PathKind{"DanglingLink",
                 [](const fs::path& top, const fs::path& at) {
                   fs::create_symlink(top / "nowhere" / "settings", at);
                 },
                 120, "symbolic link to a file that is not there", nullptr},
        PathKind{"OneMegabyteFile",
                 [](const fs::path&, const fs::path& at) {
                   std::ofstream(at) << "Speed=300\n" << std::string(1 << 20, '#') << "\n";
                 },
                 120, "larger than 65536 bytes", nullptr},
        PathKind{"ReadOnlyFile",
                 [](const fs::path&, const fs::path& at) {
                   std::ofstream(at) << "Speed=300\n";
                   fs::permissions(at, fs::perms::owner_read | fs::perms::group_read);
                 },
                 300, "read-only", nullptr},
        PathKind{"LinkToFile",
                 [](const fs::path& top, const fs::path& at) {
                   fs::create_directories(top / "dotfiles");
                   std::ofstream(top / "dotfiles" / "tovarin") << "Speed=300\n";
                   fs::create_symlink(top / "dotfiles" / "tovarin", at);
                 },
                 300, "", "dotfiles/tovarin"},
        // Replacing a file of two links would part them, so it is left as it is.
        PathKind{"HardLinkedFile",
                 [](const fs::path& top, const fs::path& at) {
                   std::ofstream(at) << "Speed=300\n";
                   fs::create_hard_link(at, top / "other-name");
                 },
                 300, "has more than one link", nullptr},
        // The repair would take it past the read limit, after which no run would read it.
        PathKind{"RepairWouldPassTheReadLimit",
                 [](const fs::path&, const fs::path& at) {
                   std::ofstream(at) << "Speed=300\n#" << std::string(65400, '#') << "\n";
                 },
                 300, "would grow past 65536 bytes: using its values", nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

// A replaced file keeps its permission bits and, where the process may set them, its owner
// and group.
TEST_F(SettingsFile, WriteBackKeepsModeAndOwner) {
  WriteFile("Speed=300\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const uid_t other = 65534;  // nobody
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), other, other), 0);
  }
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  FileSettingsStore store(path.string());
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 300u);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the file was not repaired";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

// In a directory of another user (root run with a user's HOME) the store reads what is there
// and makes and writes nothing, not even its lock file; one line says so.
TEST_F(SettingsFile, InAnotherUsersDirectoryNothingIsMadeOrWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "a directory of another user needs root to set up";
  const uid_t other = 65534;  // nobody
  fs::create_directories(path.parent_path());
  ASSERT_EQ(chown(path.parent_path().c_str(), other, other), 0);
  for (const bool present : {false, true}) {
    if (present) WriteFile("Speed=300\n");
    const PathState before = StateOf(path);
    FileSettingsStore store(path.string());
    SaverSettings settings;
    testing::internal::CaptureStderr();
    ReadSettings(settings, store);
    EXPECT_NE(store.WriteValue("Girls", 9), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(settings.Speed, present ? 300u : 120u);
    EXPECT_EQ(StateOf(path), before);
    EXPECT_EQ(Entries(), present ? std::set<std::string>{"settings"} : std::set<std::string>{});
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(present ? "is in another user's directory: using its values"
                                : "would be made in another user's directory: using the defaults"),
              std::string::npos)
        << said;
  }
  // Nor are missing directories made in it.
  const fs::path deeper = path.parent_path() / "a" / "b" / "settings";
  SaverSettings settings;
  testing::internal::CaptureStderr();
  FileSettingsStore store(deeper.string());
  ReadSettings(settings, store);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("would be made in another user's"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(path.parent_path() / "a"));
}

// A link of another user is followed only in that user's directory (the kernel's
// protected-symlinks rule); in a world-writable directory of the process's own, a planted one
// is not followed at all, and its target stays as it was.
TEST_F(SettingsFile, ALinkOfAnotherUserIsNotFollowedInTheProcesssDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to set up";
  fs::create_directories(path.parent_path());
  fs::permissions(path.parent_path(), fs::perms::all);
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "mine\n";
  fs::create_symlink(victim, path);
  ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
  const PathState before = StateOf(victim);

  FileSettingsStore store(path.string());
  SaverSettings settings;
  testing::internal::CaptureStderr();
  ReadSettings(settings, store);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(AreDefaults(settings));
  EXPECT_EQ(StateOf(victim), before);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("is a symbolic link of another user"), std::string::npos) << said;
}

// The test user of the cases that need root: only a number, no account.
constexpr uid_t kUser = 54321;

// What is under `top`, links not followed: each entry's path, kind, inode, size and owner, so
// that anything made, replaced or written shows.
std::set<std::string> Tree(const fs::path& top) {
  std::set<std::string> tree;
  std::error_code error;
  for (fs::recursive_directory_iterator it(top, error), end; it != end; it.increment(error)) {
    struct stat info;
    if (lstat(it->path().c_str(), &info) != 0) continue;
    tree.insert(it->path().string() + " " + std::to_string(info.st_mode) + " " +
                std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " " +
                std::to_string(info.st_uid));
  }
  return tree;
}

// The one line a refused settings file gives in another user's directory.
constexpr const char* kNotTheirPlainFile =
    "is in another user's directory and is not a regular file of one name owned by them or by "
    "this user (no link is followed there): using the defaults";

// Root run with a user's HOME: in the user's directory only a regular file of one name, the
// user's or root's, is read. Whatever a link or a second name leads to (here root's own file,
// or nothing) gives the defaults and the same line, so that the line never tells the user what
// exists where only root may look; nothing is made or written.
TEST_F(SettingsFile, InAnotherUsersDirectoryOnlyTheirPlainFileIsRead) {
  if (geteuid() != 0) GTEST_SKIP() << "a directory of another user needs root to set up";
  // `root` is root's alone; `home/tovarin` the user's settings directory.
  const fs::path root = dir / "root", home = dir / "home", mine = root / "settings";
  const auto own = [](const fs::path& at, uid_t user) {
    ASSERT_EQ(lchown(at.c_str(), user, user), 0) << at;
  };
  const auto write = [](const fs::path& at, const char* text, uid_t user) {
    std::ofstream(at) << text;
    ASSERT_EQ(chown(at.c_str(), user, user), 0);
  };
  struct Case {
    const char* name;
    std::function<void()> make;  // what the user (or root) put at the settings path
    std::uint32_t speed;
    const char* message;
  };
  const fs::path at = home / "tovarin" / "settings";
  const std::vector<Case> cases = {
      {"their file", [&] { write(at, "Speed=300\n", kUser); }, 300,
       "is in another user's directory: using its values, writing nothing"},
      {"root's file", [&] { write(at, "Speed=300\n", 0); }, 300,
       "is in another user's directory: using its values, writing nothing"},
      {"their link to root's file",
       [&] {
         fs::create_symlink(mine, at);
         own(at, kUser);
       },
       120, kNotTheirPlainFile},
      {"their link to nothing",
       [&] {
         fs::create_symlink(root / "nothing", at);
         own(at, kUser);
       },
       120, kNotTheirPlainFile},
      {"root's link to root's file", [&] { fs::create_symlink(mine, at); }, 120,
       kNotTheirPlainFile},
      {"their link to their file",
       [&] {
         write(home / "real", "Speed=300\n", kUser);
         fs::create_symlink(home / "real", at);
         own(at, kUser);
       },
       120, kNotTheirPlainFile},
      {"a second name of root's file", [&] { fs::create_hard_link(mine, at); }, 120,
       kNotTheirPlainFile},
      {"a second name of their file",
       [&] {
         write(at, "Speed=300\n", kUser);
         fs::create_hard_link(at, home / "other-name");
       },
       120, kNotTheirPlainFile},
      {"a third user's file", [&] { write(at, "Speed=300\n", kUser + 1); }, 120,
       kNotTheirPlainFile},
      {"their FIFO",
       [&] {
         ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
         own(at, kUser);
       },
       120, kNotTheirPlainFile},
      {"their link to /proc/kmsg",
       [&] {
         fs::create_symlink("/proc/kmsg", at);
         own(at, kUser);
       },
       120, kNotTheirPlainFile},
      {"their link at the settings directory",
       [&] {
         fs::remove(at.parent_path());
         fs::create_directory_symlink(root, at.parent_path());
         own(at.parent_path(), kUser);
       },
       120, kNotTheirPlainFile},
  };
  std::string refusedLine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::remove_all(home);
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_all);
    std::ofstream(mine) << "Speed=7\n";
    fs::permissions(mine, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(at.parent_path());
    own(home, kUser);
    own(at.parent_path(), kUser);
    c.make();
    const std::set<std::string> before = Tree(dir);

    alarm(30);  // a FIFO opened for reading would hang the test here
    FileSettingsStore store(at.string());
    SaverSettings settings;
    testing::internal::CaptureStderr();
    ReadSettings(settings, store);
    const std::int32_t wrote = store.WriteValue("Girls", 9);
    const std::string said = testing::internal::GetCapturedStderr();
    alarm(0);

    EXPECT_EQ(settings.Speed, c.speed);
    EXPECT_EQ(settings.Girls, 4u);
    EXPECT_NE(wrote, 0);
    EXPECT_EQ(Tree(dir), before) << "something was made, replaced or written";
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("tovarin: settings file '" + at.string() + "' " + c.message, 0), 0)
        << said;
    if (c.message == kNotTheirPlainFile) {
      if (refusedLine.empty()) refusedLine = said;
      EXPECT_EQ(said, refusedLine) << "the line tells one refusal from another";
    }
  }
}

// A user swapping their settings file for a link to root's file, and back, as fast as they
// can, while root reads it again and again: root never gets root's file's values, and says
// nothing but the two lines of another user's directory.
TEST_F(SettingsFile, ALinkSwappedInWhileRootReadsIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "a user to race root needs root to set up";
  const fs::path root = dir / "root", home = dir / "home", mine = root / "settings";
  const fs::path at = home / "settings";
  fs::create_directories(root);
  fs::permissions(root, fs::perms::owner_all);
  std::ofstream(mine) << "Speed=7\n";
  fs::permissions(mine, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(home);
  ASSERT_EQ(chown(home.c_str(), kUser, kUser), 0);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

  const pid_t parent = getpid();
  const pid_t racer = fork();
  ASSERT_GE(racer, 0);
  if (racer == 0) {
    if (setgid(kUser) != 0 || setuid(kUser) != 0) _exit(2);
    // Set after the change of user, which clears it: the racer ends with the test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(2);
    const std::string link = (home / ".link").string(), file = (home / ".file").string();
    for (;;) {
      if (symlink(mine.c_str(), link.c_str()) == 0) rename(link.c_str(), at.c_str());
      const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        [[maybe_unused]] const ssize_t wrote = write(fd, "Speed=5\n", 8);
        close(fd);
        rename(file.c_str(), at.c_str());
      }
    }
  }
  for (int wait = 0; wait < 10000 && !fs::exists(fs::symlink_status(at)); ++wait) usleep(1000);
  if (!fs::exists(fs::symlink_status(at))) {
    kill(racer, SIGKILL);
    waitpid(racer, nullptr, 0);
    FAIL() << "the racer made nothing in 10 s";
  }

  int theirs = 0, refused = 0, roots = 0;
  std::string other;
  testing::internal::CaptureStderr();
  for (int run = 0; run < 20000; ++run) {
    FileSettingsStore store(at.string());
    const std::optional<std::uint32_t> speed = store.QueryValue("Speed");
    (speed == 7u ? roots : speed == 5u ? theirs : refused) += 1;
  }
  const std::string said = testing::internal::GetCapturedStderr();
  kill(racer, SIGKILL);
  waitpid(racer, nullptr, 0);
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(kNotTheirPlainFile) == std::string::npos &&
        line.find("is in another user's directory: using its values") == std::string::npos) {
      other = line;
    }
  }
  EXPECT_EQ(roots, 0) << "root's file was read";
  EXPECT_EQ(other, "") << "a line of another kind";
  EXPECT_GT(theirs, 0);
  EXPECT_GT(refused, 0) << "the race never showed root the link";
  std::ifstream kept(mine);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "Speed=7\n");
}

// Only the settings directory and the one above it are made (~/.config and tovarin, or
// XDG_CONFIG_HOME and tovarin): a HOME or an XDG_CONFIG_HOME parent that is not there is never
// made, and the defaults are used, with one line.
TEST_F(SettingsFile, NothingIsMadeAboveTheDirectoryOverTheSettingsDirectory) {
  struct Case {
    const char* path;  // below `dir`, which exists
    bool made;
  };
  for (const Case& c :
       {Case{"home/.config/tovarin/settings", true}, Case{"home/conf/tovarin/settings", true},
        Case{"gone/.config/tovarin/settings", false},
        Case{"gone/X/.config/tovarin/settings", false},
        Case{"gone/conf/tovarin/settings", false}}) {
    SCOPED_TRACE(c.path);
    fs::remove_all(dir / "gone");
    fs::remove_all(dir / "home");
    fs::create_directory(dir / "home");
    const fs::path at = dir / c.path;
    const std::set<std::string> before = Tree(dir);
    FileSettingsStore store(at.string());
    SaverSettings settings;
    testing::internal::CaptureStderr();
    ReadSettings(settings, store);
    const std::int32_t wrote = store.WriteValue("Girls", 9);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.made) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(wrote, 0);
      EXPECT_EQ(DefaultsMissingFrom(ReadText(at)), " Girls=4 x0");
    } else {
      EXPECT_TRUE(AreDefaults(settings));
      EXPECT_EQ(wrote, ENOENT);
      EXPECT_EQ(Tree(dir), before) << "something was made";
      EXPECT_EQ(said, "tovarin: settings file '" + at.string() +
                          "' would be made below a directory that is not there ('gone'): using "
                          "the defaults, making nothing\n");
    }
  }
}

// A file that starts with several byte-order marks reads the same on every run, repaired or not.
TEST_F(SettingsFile, TwoByteOrderMarksReadTheSameOnEveryRun) {
  WriteFile("\xEF\xBB\xBF\xEF\xBB\xBFSpeed=300\n");
  for (int run = 1; run <= 3; ++run) {
    FileSettingsStore store(path.string());
    SaverSettings settings;
    ReadSettings(settings, store);
    EXPECT_EQ(settings.Speed, 300u) << "run " << run;
  }
  EXPECT_EQ(DefaultsMissingFrom(ReadFile()), " Speed=120 x0");
}

// A lock never let go (its holder stopped) delays the store by the wait, then one line says so
// and the store goes on without it.
TEST_F(SettingsFile, ALockNeverLetGoIsSaidInOneLine) {
  WriteFile("Speed=300\n");
  const int holder = open((path.parent_path() / ".settings.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);  // another open file description, as another process's
  FileSettingsStore store(path.string());
  SaverSettings settings;
  testing::internal::CaptureStderr();
  ReadSettings(settings, store);
  store.WriteValue("Girls", 9);
  const std::string said = testing::internal::GetCapturedStderr();
  close(holder);
  EXPECT_EQ(settings.Speed, 300u);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("stayed locked by another process for 5 s: going on without the lock"),
            std::string::npos)
      << said;
  EXPECT_NE(ReadFile().find("Girls=9\n"), std::string::npos);
}

// A byte-order mark is no part of the first name; names match in any case and are written
// back in their own spelling, other lines staying where they were.
TEST_F(SettingsFile, ByteOrderMarkAndNamesInAnyCase) {
  WriteFile("\xEF\xBB\xBFSpeed=300\n# note\ngirls=7\nCOLORSKIRTR = 12\nExtra=1\n");
  FileSettingsStore store(path.string());
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 300u);
  EXPECT_EQ(settings.Girls, 7u);
  EXPECT_EQ(settings.ColorSkirtR, 12u);
  EXPECT_EQ(DefaultsMissingFrom(ReadFile()).find("ActionWind"), std::string::npos);

  EXPECT_EQ(store.WriteValue("Girls", 5), 0);
  EXPECT_EQ(store.WriteValue("colorskirtr", 6), 0);
  const std::string text = ReadFile();
  const std::string kept = "Speed=300\n# note\nGirls=5\nColorSkirtR=6\nExtra=1\nColorMode=0\n";
  EXPECT_EQ(text.substr(0, kept.size()), kept);
  EXPECT_EQ(text.find("Speed", 1), std::string::npos) << "Speed is there twice:\n" << text;
  EXPECT_EQ(DefaultsMissingFrom(text), " Speed=120 x0 Girls=4 x0 ColorSkirtR=0 x0");
}

// A writer killed before its rename leaves its temporary file; the next process to take the
// lock removes it, and nothing else.
TEST_F(SettingsFile, TemporaryFilesOfKilledWritersAreRemoved) {
  WriteFile("Speed=1\n");
  std::ofstream(path.parent_path() / "settings.backup") << "mine";
  std::ofstream(path.parent_path() / ".settings.new-mine") << "mine too";
  const std::set<std::string> kept{"settings", "settings.backup", ".settings.new-mine",
                                   ".settings.lock"};
  std::set<std::string> left;
  for (int kill = 0; kill < 200; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileSettingsStore store(path.string());
      for (std::uint32_t value = 0;; ++value) store.WriteValue("Speed", value);
    }
    usleep(static_cast<useconds_t>(2000 + kill * 97 % 5000));
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    left = Entries();
    for (const std::string& name : kept) left.erase(name);
    if (!left.empty()) break;
  }
  ASSERT_FALSE(left.empty()) << "no kill landed inside a write";

  FileSettingsStore store(path.string());
  EXPECT_TRUE(store.QueryValue("Speed").has_value());
  EXPECT_EQ(Entries(), kept);
  EXPECT_EQ(ReadText(path.parent_path() / ".settings.new-mine"), "mine too");
}

// Without the lock (here a directory stands where the lock file goes) the store still reads
// and repairs the file.
TEST_F(SettingsFile, WorksWithoutTheLock) {
  WriteFile("Speed=300\n");
  fs::create_directory(path.parent_path() / ".settings.lock");
  FileSettingsStore store(path.string());
  SaverSettings settings;
  ReadSettings(settings, store);
  EXPECT_EQ(settings.Speed, 300u);
  EXPECT_EQ(DefaultsMissingFrom(ReadFile()), " Speed=120 x0");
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
