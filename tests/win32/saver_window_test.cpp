// ScreenSaverProc on real windows: the creation sequence, what each message does, and which
// messages reach DefScreenSaverProc (recorded by the test host).
#include "win32/saver_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ctime>

#include "tests/win32/test_host.h"
#include "win32/registry_store.h"
#include "win32/scrnsave/host.h"

namespace {

using tovarin_test::DefScreenSaverAnswer;
using tovarin_test::DefScreenSaverMessages;
using tovarin_test::SaverStateOf;

struct TimerCall {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  bool callback;
  std::size_t defMessagesBefore;  // how many messages DefScreenSaverProc had seen by then
};
std::vector<TimerCall> SetTimerCalls;
std::vector<std::pair<HWND, UINT_PTR>> KillTimerCalls;
bool SetTimerFails = false;

UINT_PTR WINAPI RecordSetTimer(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC callback) {
  SetTimerCalls.push_back({hwnd, id, period, callback != nullptr, DefScreenSaverMessages.size()});
  return SetTimerFails ? 0 : id;  // never a real timer: the tests send the ticks themselves
}
BOOL WINAPI RecordKillTimer(HWND hwnd, UINT_PTR id) {
  KillTimerCalls.emplace_back(hwnd, id);
  return TRUE;
}

class NullCanvas : public tovarin::Canvas {
 public:
  void EraseStrip(const tovarin::Rect&) override {}
  void DrawFrame(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void DrawPreviewIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
};

// The monitors the fake enumeration reports, and how often the saver asked for them.
std::vector<tovarin::SystemMonitor> FakeMonitors;
int MonitorQueries = 0;
std::vector<tovarin::SystemMonitor> EnumFakeMonitors() {
  ++MonitorQueries;
  return FakeMonitors;
}

// Whether `actual` holds the fields that a layout over `monitors` in a client area of `client`
// gives from the stored settings, seeded from one of the seconds from `before` to `after` (the
// saver read its clock in between).
bool LaidOutAs(const tovarin::SaverState& actual, std::uint32_t before, std::uint32_t after,
               const tovarin::Rect& client, const std::vector<tovarin::Rect>& monitors) {
  for (std::uint32_t seconds = before; seconds <= after; ++seconds) {
    tovarin::SaverState expected;
    // The stored settings, as the saver read them before its layout capped Girls.
    tovarin::RegistrySettingsStore store;
    tovarin::LoadSaverAssets(expected, store);
    tovarin::SeedRandom(expected.random, seconds);
    tovarin::LayOutSaver(expected, false, client, monitors);
    if (FieldCount(expected) != FieldCount(actual) ||
        expected.random.state != actual.random.state) {
      continue;
    }
    bool same = true;
    for (std::size_t i = 0; i < FieldCount(actual); ++i) {
      const tovarin::WalkerField& a = FieldAt(actual, i);
      const tovarin::WalkerField& e = FieldAt(expected, i);
      same = same && a.Walkers == e.Walkers && a.count == e.count && a.FieldRect == e.FieldRect;
    }
    if (same) return true;
  }
  return false;
}

void StoreSetting(const char* name, DWORD value) {
  ASSERT_EQ(tovarin::WriteRegistryDword(HKEY_CURRENT_USER, tovarin::kSettingsSubKey, name, value),
            0);
}

class SaverWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, tovarin::kSettingsSubKey);
    fChildPreview = FALSE;
    SetTimerCalls.clear();
    KillTimerCalls.clear();
    SetTimerFails = false;
    DefScreenSaverMessages.clear();
    DefScreenSaverAnswer.reset();
    tovarin::Calls().setTimer = RecordSetTimer;
    tovarin::Calls().killTimer = RecordKillTimer;
    FakeMonitors.clear();
    MonitorQueries = 0;
    tovarin::Calls().enumMonitors = EnumFakeMonitors;
  }
  void TearDown() override {
    if (saver_ != nullptr) DestroyWindow(saver_);
    if (parent_ != nullptr) DestroyWindow(parent_);
    tovarin::Calls() = tovarin::SystemDefaults();
    fChildPreview = FALSE;
    RegDeleteTreeA(HKEY_CURRENT_USER, tovarin::kSettingsSubKey);
  }

  // A full-screen-style saver window of width by height client pixels at x, y of the virtual
  // screen (not shown).
  HWND CreateFullScreen(int width, int height, int x = 0, int y = 0) {
    saver_ = CreateWindowExA(0, tovarin_test::SaverTestClass(), "Screen Saver", WS_POPUP, x, y,
                             width, height, nullptr, nullptr, hMainInstance, nullptr);
    return saver_;
  }

  // A preview saver window filling a parent with a client area of width by height.
  HWND CreatePreview(int width, int height) {
    fChildPreview = TRUE;
    parent_ = CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, width, height, nullptr,
                              nullptr, hMainInstance, nullptr);
    saver_ = CreateWindowExA(0, tovarin_test::SaverTestClass(), "Preview", WS_CHILD, 0, 0, width,
                             height, parent_, nullptr, hMainInstance, nullptr);
    return saver_;
  }

  HWND saver_ = nullptr;
  HWND parent_ = nullptr;
};

TEST_F(SaverWindowTest, FullScreenCreationReadsLoadsSeedsLaysOutThenStartsTheTimer) {
  StoreSetting("Speed", 333);
  StoreSetting("Girls", 3);
  StoreSetting("ColorSkirtR", 10);
  StoreSetting("ColorSkirtG", 21);
  StoreSetting("ColorSkirtB", 0x1FF);  // only the low 8 bits count
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  HWND hwnd = CreateFullScreen(800, 600);
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  ASSERT_NE(hwnd, nullptr);

  const tovarin::SaverState& state = SaverStateOf(hwnd);
  // The settings, including those written back with their defaults.
  EXPECT_EQ(state.settings.Speed, 333u);
  EXPECT_EQ(state.settings.ActionWind, 1u);
  // Seeded with the low 16 bits of the time in seconds, before the field took its draws:
  // the walkers stand where a field laid out from that seed puts them.
  bool seedMatches = false;
  for (std::uint32_t seconds = before; seconds <= after; ++seconds) {
    tovarin::SaverState expected;
    expected.settings = state.settings;
    expected.frames = state.frames;
    tovarin::SeedRandom(expected.random, seconds);
    tovarin::PlaceWalkers(expected, {0, 0, 800, 600});
    seedMatches = seedMatches || (expected.field.Walkers == state.field.Walkers &&
                                  expected.random.state == state.random.state);
  }
  EXPECT_TRUE(seedMatches);
  EXPECT_EQ(state.field.count, 3u);
  EXPECT_EQ(state.field.FieldRect, (tovarin::Rect{0, 0, 800, 600}));
  EXPECT_EQ(state.preview.box, tovarin::Rect{}) << "the preview is not laid out";

  // The palette holds the recoloured colour table: the uniform and its half-bright shadow.
  const tovarin::SaverWindow* window = tovarin::FindSaverWindow(hwnd);
  ASSERT_NE(window, nullptr);
  HPALETTE palette = window->palette;
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entries[17]{};
  EXPECT_EQ(GetPaletteEntries(palette, 0, 17, entries), 16u);
  EXPECT_EQ((std::array{entries[12].peRed, entries[12].peGreen, entries[12].peBlue}),
            (std::array<BYTE, 3>{10, 21, 0xFF}));
  EXPECT_EQ((std::array{entries[4].peRed, entries[4].peGreen, entries[4].peBlue}),
            (std::array<BYTE, 3>{5, 10, 0x7F}));
  EXPECT_EQ(entries[0].peFlags, 0);

  // Timer 151 at the stored period, no callback, before WM_CREATE went on.
  ASSERT_EQ(SetTimerCalls.size(), 1u);
  EXPECT_EQ(SetTimerCalls[0].hwnd, hwnd);
  EXPECT_EQ(SetTimerCalls[0].id, 151u);
  EXPECT_EQ(SetTimerCalls[0].period, 333u);
  EXPECT_FALSE(SetTimerCalls[0].callback);
  const auto created =
      std::find(DefScreenSaverMessages.begin(), DefScreenSaverMessages.end(), WM_CREATE);
  ASSERT_NE(created, DefScreenSaverMessages.end());
  EXPECT_GE(static_cast<std::size_t>(created - DefScreenSaverMessages.begin()),
            SetTimerCalls[0].defMessagesBefore);
  EXPECT_EQ(window->timer, 151u);
}

// The system's monitors in virtual-screen coordinates, in its enumeration order; the saver
// window covering the virtual screen; the monitor list the fields must be laid out on.
struct MonitorCase {
  const char* name;
  RECT window;
  std::vector<tovarin::SystemMonitor> system;
  std::vector<tovarin::Rect> expected;
};

TEST_F(SaverWindowTest, FieldsGoOnTheMonitorsPrimaryFirstInClientPixels) {
  StoreSetting("Girls", 16);
  const std::vector<MonitorCase> cases = {
      {"two equal, primary on the left",
       {0, 0, 2048, 768},
       {{{0, 0, 1024, 768}, true}, {{1024, 0, 2048, 768}, false}},
       {{0, 0, 1024, 768}, {1024, 0, 2048, 768}}},
      {"different sizes, the primary enumerated second",
       {0, 0, 2304, 1024},
       {{{1280, 0, 2304, 768}, false}, {{0, 0, 1280, 1024}, true}},
       {{0, 0, 1280, 1024}, {1280, 0, 2304, 768}}},
      {"primary on the right: the virtual screen starts left of 0",
       {-1024, 0, 1280, 1024},
       {{{-1024, 0, 0, 768}, false}, {{0, 0, 1280, 1024}, true}},
       {{1024, 0, 2304, 1024}, {0, 0, 1024, 768}}},
      {"three, the primary in the middle, one above the others",
       {-800, -600, 1024, 768},
       {{{-800, 0, 0, 600}, false}, {{0, 0, 1024, 768}, true}, {{0, -600, 800, 0}, false}},
       {{800, 600, 1824, 1368}, {0, 600, 800, 1200}, {800, 0, 1600, 600}}},
  };
  for (const MonitorCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMonitors = c.system;
    MonitorQueries = 0;
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    HWND hwnd = CreateFullScreen(c.window.right - c.window.left, c.window.bottom - c.window.top,
                                 c.window.left, c.window.top);
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(MonitorQueries, 1);

    const tovarin::SaverState& state = SaverStateOf(hwnd);
    ASSERT_EQ(FieldCount(state), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(FieldAt(state, i).FieldRect, c.expected[i]) << "field " << i;
    }
    const tovarin::Rect client{0, 0, c.window.right - c.window.left,
                               c.window.bottom - c.window.top};
    EXPECT_TRUE(LaidOutAs(state, before, after, client, c.expected));
    DestroyWindow(hwnd);
    saver_ = nullptr;
  }
}

TEST_F(SaverWindowTest, OneMonitorOrNoneGivesTheSingleFieldOfTheWindow) {
  StoreSetting("Girls", 16);
  const std::vector<std::vector<tovarin::SystemMonitor>> lists = {{}, {{{0, 0, 1280, 1024}, true}}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.size());
    FakeMonitors = list;
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    HWND hwnd = CreateFullScreen(1280, 1024);
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_NE(hwnd, nullptr);
    const tovarin::SaverState& state = SaverStateOf(hwnd);
    ASSERT_EQ(FieldCount(state), 1u);
    EXPECT_EQ(state.field.FieldRect, (tovarin::Rect{0, 0, 1280, 1024}));
    EXPECT_EQ(state.field.count, 16u);
    // Exactly what the single field of the whole window holds, draw for draw.
    EXPECT_TRUE(LaidOutAs(state, before, after, {0, 0, 1280, 1024}, {}));
    DestroyWindow(hwnd);
    saver_ = nullptr;
  }
}

TEST_F(SaverWindowTest, PreviewCreationCentresTheIconAndPlacesNoWalker) {
  StoreSetting("ImageSize", 1);
  HWND hwnd = CreatePreview(100, 75);
  ASSERT_NE(hwnd, nullptr);
  const tovarin::SaverState& state = SaverStateOf(hwnd);
  EXPECT_EQ(state.preview.x, 18);
  EXPECT_EQ(state.preview.y, 5);
  EXPECT_EQ(state.preview.box, (tovarin::Rect{0, 0, 64, 64}));
  EXPECT_EQ(state.field.count, 0u);
  EXPECT_EQ(state.field.Walkers, decltype(state.field.Walkers){});
  EXPECT_EQ(FieldCount(state), 1u);
  EXPECT_EQ(MonitorQueries, 0) << "the preview is one square whatever the monitors";
  // The frames and the palette are made in the preview as well.
  ASSERT_NE(tovarin::FindSaverWindow(hwnd), nullptr);
  EXPECT_NE(tovarin::FindSaverWindow(hwnd)->palette, nullptr);
  EXPECT_EQ(state.frames.FrameTable[28].width, 80);
  ASSERT_EQ(SetTimerCalls.size(), 1u);
  EXPECT_EQ(SetTimerCalls[0].period, 120u);
}

TEST_F(SaverWindowTest, AnyTimerIdIsOneTickOfTheCurrentMode) {
  HWND hwnd = CreateFullScreen(640, 480);
  ASSERT_NE(hwnd, nullptr);
  for (WPARAM id : {WPARAM{151}, WPARAM{7}, WPARAM{0}}) {
    tovarin::SaverState expected = SaverStateOf(hwnd);
    NullCanvas canvas;
    tovarin::TickWalkers(expected, canvas);
    SendMessageA(hwnd, WM_TIMER, id, 0);
    EXPECT_EQ(SaverStateOf(hwnd).field.Walkers, expected.field.Walkers) << "timer id " << id;
  }
}

TEST_F(SaverWindowTest, PreviewTimerAdvancesThePreviewOnly) {
  HWND hwnd = CreatePreview(100, 75);
  ASSERT_NE(hwnd, nullptr);
  // The first row of the sequence lasts four ticks, then the second row begins.
  for (int tick = 1; tick <= 4; ++tick) SendMessageA(hwnd, WM_TIMER, 999, 0);
  EXPECT_EQ(SaverStateOf(hwnd).preview.row, 1);
  EXPECT_EQ(SaverStateOf(hwnd).preview.tickCount, 0);
  EXPECT_EQ(SaverStateOf(hwnd).field.count, 0u);
}

TEST_F(SaverWindowTest, EraseBackgroundFillsBlackAndStopsThere) {
  HWND hwnd = CreateFullScreen(40, 30);
  ASSERT_NE(hwnd, nullptr);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 50, 40);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const RECT all{0, 0, 50, 40};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  DefScreenSaverMessages.clear();
  DefScreenSaverAnswer = 1234;
  EXPECT_EQ(ScreenSaverProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0), 0);
  EXPECT_TRUE(DefScreenSaverMessages.empty());
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(memory, 39, 29), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(memory, 40, 29), RGB(255, 255, 255)) << "only the client area is filled";

  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST_F(SaverWindowTest, EveryOtherMessageGoesOnAndItsResultIsReturned) {
  HWND hwnd = CreateFullScreen(64, 48);
  ASSERT_NE(hwnd, nullptr);
  for (UINT message : {UINT{WM_TIMER}, UINT{WM_PAINT}, UINT{WM_KEYDOWN}, UINT{WM_MOUSEMOVE},
                       UINT{WM_SETCURSOR}, UINT{WM_USER + 5}}) {
    DefScreenSaverMessages.clear();
    DefScreenSaverAnswer = 0x5A5A;
    EXPECT_EQ(ScreenSaverProc(hwnd, message, 0, 0), 0x5A5A) << message;
    EXPECT_EQ(DefScreenSaverMessages, std::vector<UINT>{message});
  }
}

// The first paint is the window being shown: it draws one tick at once, so the animation does
// not wait a whole period; later paints draw none. Each goes on, for the black background.
TEST_F(SaverWindowTest, TheFirstPaintIsOneTickAndLaterPaintsAreNone) {
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "full screen");
    HWND hwnd = preview ? CreatePreview(100, 75) : CreateFullScreen(640, 480);
    ASSERT_NE(hwnd, nullptr);
    const tovarin::SaverState before = SaverStateOf(hwnd);
    tovarin::SaverState expected = before;
    NullCanvas canvas;
    tovarin::TickSaver(expected, preview, canvas);
    DefScreenSaverMessages.clear();
    DefScreenSaverAnswer = 0x77;
    for (int paint = 0; paint < 3; ++paint) {
      EXPECT_EQ(ScreenSaverProc(hwnd, WM_PAINT, 0, 0), 0x77);
      EXPECT_EQ(SaverStateOf(hwnd).field.Walkers, expected.field.Walkers) << "paint " << paint;
      EXPECT_EQ(SaverStateOf(hwnd).preview.tickCount, expected.preview.tickCount);
    }
    // One tick is seen: it moves the preview on, and every walker's tick count.
    if (preview) {
      EXPECT_EQ(SaverStateOf(hwnd).preview.tickCount, before.preview.tickCount + 1);
    } else {
      EXPECT_NE(SaverStateOf(hwnd).field.Walkers, before.field.Walkers);
    }
    EXPECT_EQ(std::count(DefScreenSaverMessages.begin(), DefScreenSaverMessages.end(), WM_PAINT),
              3);
    DefScreenSaverAnswer.reset();
    DestroyWindow(hwnd);
    saver_ = nullptr;
    if (parent_ != nullptr) DestroyWindow(parent_);
    parent_ = nullptr;
  }
}

// Each window keeps its own saver: a second window's creation and ticks leave the first's
// layout and walkers as they were, and destroying the first leaves the second its palette
// and its ticks.
TEST_F(SaverWindowTest, EachWindowKeepsItsOwnSaver) {
  StoreSetting("Girls", 16);
  HWND first = CreateFullScreen(640, 480);
  ASSERT_NE(first, nullptr);
  HWND second = CreateFullScreen(320, 240);  // the fixture destroys this one
  ASSERT_NE(second, nullptr);
  const tovarin::SaverWindow* firstWindow = tovarin::FindSaverWindow(first);
  const tovarin::SaverWindow* secondWindow = tovarin::FindSaverWindow(second);
  ASSERT_NE(firstWindow, nullptr);
  ASSERT_NE(secondWindow, nullptr);
  EXPECT_NE(firstWindow->palette, secondWindow->palette);
  EXPECT_EQ(SaverStateOf(first).field.FieldRect, (tovarin::Rect{0, 0, 640, 480}));
  EXPECT_EQ(SaverStateOf(second).field.FieldRect, (tovarin::Rect{0, 0, 320, 240}));

  NullCanvas canvas;
  tovarin::SaverState firstExpected = SaverStateOf(first);
  tovarin::TickWalkers(firstExpected, canvas);
  for (int i = 0; i < 3; ++i) SendMessageA(second, WM_TIMER, 151, 0);
  SendMessageA(first, WM_TIMER, 151, 0);
  EXPECT_EQ(SaverStateOf(first).field.Walkers, firstExpected.field.Walkers);

  HPALETTE secondPalette = secondWindow->palette;
  tovarin::SaverState secondExpected = SaverStateOf(second);
  tovarin::TickWalkers(secondExpected, canvas);
  DestroyWindow(first);
  EXPECT_EQ(tovarin::FindSaverWindow(second), secondWindow);
  EXPECT_EQ(GetObjectType(secondPalette), static_cast<DWORD>(OBJ_PAL));
  EXPECT_EQ(KillTimerCalls, (std::vector<std::pair<HWND, UINT_PTR>>{{first, 151}}));
  SendMessageA(second, WM_TIMER, 151, 0);
  EXPECT_EQ(SaverStateOf(second).field.Walkers, secondExpected.field.Walkers);
}

TEST_F(SaverWindowTest, DestroyDeletesThePaletteAndStopsTheRunningTimer) {
  HWND hwnd = CreateFullScreen(64, 48);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_NE(tovarin::FindSaverWindow(hwnd), nullptr);
  HPALETTE palette = tovarin::FindSaverWindow(hwnd)->palette;
  ASSERT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));
  DestroyWindow(hwnd);
  saver_ = nullptr;
  EXPECT_EQ(GetObjectType(palette), 0u);
  EXPECT_EQ(KillTimerCalls, (std::vector<std::pair<HWND, UINT_PTR>>{{hwnd, 151}}));
  EXPECT_NE(std::find(DefScreenSaverMessages.begin(), DefScreenSaverMessages.end(), WM_DESTROY),
            DefScreenSaverMessages.end());
}

TEST_F(SaverWindowTest, WithoutATimerTheWindowStaysBlackAndDestroyKillsNoTimer) {
  SetTimerFails = true;
  HWND hwnd = CreateFullScreen(64, 48);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_NE(tovarin::FindSaverWindow(hwnd), nullptr);
  EXPECT_EQ(tovarin::FindSaverWindow(hwnd)->timer, 0u);
  DestroyWindow(hwnd);
  saver_ = nullptr;
  EXPECT_TRUE(KillTimerCalls.empty());
}

}  // namespace
