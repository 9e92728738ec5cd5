// The GDI drawing of the saver on real windows: what the preview puts on screen, each monitor's
// field drawn inside its monitor only, and that neither mode holds on to a device context, a
// drawing object or memory from tick to tick.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/software_canvas.h"
#include "tests/win32/gdi_count.h"
#include "tests/win32/test_host.h"
#include "win32/gdi_canvas.h"
#include "win32/registry_store.h"
#include "win32/saver_window.h"
#include "win32/scrnsave/host.h"

namespace {

using tovarin_test::LiveGdiObjects;
using tovarin_test::PrivateBytes;
using tovarin_test::SaverStateOf;

UINT_PTR WINAPI NoTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return 0; }

class SaverDrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, tovarin::kSettingsSubKey);
    // The test sends the ticks itself.
    tovarin::Calls().setTimer = NoTimer;
  }
  void TearDown() override {
    if (saver_ != nullptr) DestroyWindow(saver_);
    if (parent_ != nullptr) DestroyWindow(parent_);
    tovarin::Calls() = tovarin::SystemDefaults();
    fChildPreview = FALSE;
    RegDeleteTreeA(HKEY_CURRENT_USER, tovarin::kSettingsSubKey);
  }

  void Store(const char* name, DWORD value) {
    tovarin::WriteRegistryDword(HKEY_CURRENT_USER, tovarin::kSettingsSubKey, name, value);
  }

  // A shown parent window with a client area of width by height, and the preview in it.
  HWND ShowPreview(int width, int height) {
    fChildPreview = TRUE;
    parent_ = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "preview parent", WS_POPUP | WS_VISIBLE, 10,
                              10, width, height, nullptr, nullptr, hMainInstance, nullptr);
    saver_ = CreateWindowExA(0, tovarin_test::SaverTestClass(), "Preview", WS_CHILD | WS_VISIBLE, 0,
                             0, width, height, parent_, nullptr, hMainInstance, nullptr);
    UpdateWindow(parent_);
    return saver_;
  }

  // A full-screen-style saver window of width by height, made but not yet shown.
  HWND CreateFullScreen(int width, int height) {
    fChildPreview = FALSE;
    saver_ =
        CreateWindowExA(WS_EX_TOPMOST, tovarin_test::SaverTestClass(), "Screen Saver", WS_POPUP, 0,
                        0, width, height, nullptr, nullptr, hMainInstance, nullptr);
    return saver_;
  }

  // Shown and painted: the first paint draws the first tick.
  HWND ShowFullScreen(int width, int height) {
    if (CreateFullScreen(width, height) == nullptr) return nullptr;
    ShowWindow(saver_, SW_SHOWNA);
    UpdateWindow(saver_);
    return saver_;
  }

  HWND saver_ = nullptr;
  HWND parent_ = nullptr;
};

// The colour (0xBBGGRR) and transparency of each pixel of an icon's image, top row first.
struct IconPixels {
  int size = 0;
  std::vector<COLORREF> color;
  std::vector<bool> transparent;
};

std::vector<DWORD> BitmapRows(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<std::size_t>(width * height));
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

IconPixels ReadIcon(HICON icon) {
  ICONINFO info{};
  GetIconInfo(icon, &info);
  BITMAP color{};
  GetObjectA(info.hbmColor, sizeof color, &color);
  IconPixels out;
  out.size = color.bmWidth;
  HDC screen = GetDC(nullptr);
  const std::vector<DWORD> colors = BitmapRows(screen, info.hbmColor, out.size, out.size);
  const std::vector<DWORD> mask = BitmapRows(screen, info.hbmMask, out.size, out.size);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const DWORD c = colors[i];  // 0x00RRGGBB
    out.color.push_back(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    out.transparent.push_back((mask[i] & 0xFFFFFF) != 0);
  }
  return out;
}

TEST_F(SaverDrawingTest, PreviewShowsTheCentredIconThroughItsMaskOnBlack) {
  HWND hwnd = ShowPreview(100, 75);
  ASSERT_NE(hwnd, nullptr);
  // Whatever the window showed before, the square's transparent pixels come out black.
  HDC dc = GetDC(hwnd);
  const RECT all{0, 0, 100, 75};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(hwnd, dc);

  SendMessageA(hwnd, WM_TIMER, 151, 0);  // the first row shows icon 182
  const IconPixels icon = ReadIcon(LoadIconA(hMainInstance, MAKEINTRESOURCEA(182)));
  ASSERT_EQ(icon.size, 32);

  dc = GetDC(hwnd);
  int transparent = 0, mismatches = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 32 + x);
      const COLORREF expected = icon.transparent[i] ? RGB(0, 0, 0) : icon.color[i];
      transparent += icon.transparent[i] ? 1 : 0;
      if (GetPixel(dc, 34 + x, 21 + y) != expected) ++mismatches;
    }
  }
  // Just outside the square nothing was drawn.
  EXPECT_EQ(GetPixel(dc, 33, 21), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 66, 52), RGB(255, 255, 255));
  ReleaseDC(hwnd, dc);
  EXPECT_GT(transparent, 0) << "the icon has a transparent surround";
  EXPECT_EQ(mismatches, 0);
}

// The window's client area as 0xRRGGBB per pixel, top row first, read in one copy.
std::vector<std::uint32_t> WindowPixels(HWND hwnd, int width, int height) {
  HDC dc = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  std::vector<std::uint32_t> pixels;
  for (DWORD pixel : BitmapRows(dc, bitmap, width, height)) pixels.push_back(pixel & 0xFFFFFF);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(hwnd, dc);
  return pixels;
}

std::vector<tovarin::SystemMonitor> TwoMonitorsWithAGap() {
  // The left half of a 640 by 480 window, and the top half of its right half: the bottom right
  // quarter lies on no monitor.
  return {{{0, 0, 320, 480}, true}, {{320, 0, 640, 240}, false}};
}

// A reference canvas that ignores the monitors: what the window would show unclipped.
class UnclippedCanvas : public tovarin::SoftwareCanvas {
 public:
  using SoftwareCanvas::SoftwareCanvas;
  void BeginMonitor(std::uint32_t, const tovarin::Rect&) override {}
};

TEST_F(SaverDrawingTest, EachMonitorShowsItsFieldAsTheReferenceDrawsItAndNoMonitorStaysBlack) {
  Store("Girls", 16);
  tovarin::Calls().enumMonitors = TwoMonitorsWithAGap;
  HWND hwnd = CreateFullScreen(640, 480);
  ASSERT_NE(hwnd, nullptr);
  tovarin::SaverState reference = SaverStateOf(hwnd);
  ASSERT_EQ(FieldCount(reference), 2u);
  const tovarin::PreviewIconImages icons = tovarin::LoadPreviewIconImages();
  tovarin::SoftwareCanvas canvas(640, 480, reference.frames, icons);
  tovarin::SaverState unclippedState = reference;
  UnclippedCanvas unclipped(640, 480, reference.frames, icons);
  // Shown: its first paint is the first tick. Then long enough for walkers of the short
  // monitor to walk out at its bottom.
  ShowWindow(hwnd, SW_SHOWNA);
  UpdateWindow(hwnd);
  for (int i = 0; i < 301; ++i) {
    if (i > 0) ScreenSaverProc(hwnd, WM_TIMER, 151, 0);
    tovarin::TickWalkers(reference, canvas);
    tovarin::TickWalkers(unclippedState, unclipped);
  }
  const std::vector<std::uint32_t> shown = WindowPixels(hwnd, 640, 480);
  ASSERT_EQ(shown.size(), canvas.pixels().size());
  std::size_t differing = 0, litLeft = 0, litRight = 0, litNowhere = 0, unclippedNowhere = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 640 + x);
      differing += shown[i] != canvas.pixels()[i] ? 1 : 0;
      if (shown[i] == 0) continue;
      if (x < 320) ++litLeft;
      if (x >= 320 && y < 240) ++litRight;
      if (x >= 320 && y >= 240) ++litNowhere;
    }
  }
  for (int y = 240; y < 480; ++y) {
    for (int x = 320; x < 640; ++x) unclippedNowhere += unclipped.At(x, y) != 0 ? 1 : 0;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(litLeft, 0u);
  EXPECT_GT(litRight, 0u);
  EXPECT_EQ(litNowhere, 0u);
  // The fixture reaches the clip: drawn unclipped, walkers would show below the short monitor.
  EXPECT_GT(unclippedNowhere, 0u);
}

// Shown, the window shows the first tick at once, on its black background.
TEST_F(SaverDrawingTest, TheFirstPaintShowsTheFirstTick) {
  Store("Girls", 16);
  Store("ImageSize", 1);
  HWND hwnd = CreateFullScreen(640, 480);
  ASSERT_NE(hwnd, nullptr);
  tovarin::SaverState reference = SaverStateOf(hwnd);
  const tovarin::PreviewIconImages icons = tovarin::LoadPreviewIconImages();
  tovarin::SoftwareCanvas canvas(640, 480, reference.frames, icons);
  tovarin::TickWalkers(reference, canvas);
  ShowWindow(hwnd, SW_SHOWNA);
  UpdateWindow(hwnd);
  const std::vector<std::uint32_t> shown = WindowPixels(hwnd, 640, 480);
  EXPECT_EQ(shown, canvas.pixels());
  EXPECT_NE(std::count(shown.begin(), shown.end(), 0u), static_cast<std::ptrdiff_t>(shown.size()))
      << "the first tick shows walkers";
  EXPECT_EQ(SaverStateOf(hwnd).field.Walkers, reference.field.Walkers);
}

// Both ways of drawing a frame give the reference's pixels: from the decoded sheet (a step as
// one copy of her strip and her frame, or a frame alone after a respawn) and, where no sheet
// could be made, from the resource bits.
TEST_F(SaverDrawingTest, FramesFromTheSheetOrTheResourceBitsGiveTheReferencePixels) {
  Store("Girls", 16);
  HWND hwnd = ShowFullScreen(640, 480);
  ASSERT_NE(hwnd, nullptr);
  const tovarin::PreviewIconHandles icons = tovarin::LoadPreviewIcons();
  const tovarin::PreviewIconImages images = tovarin::LoadPreviewIconImages();
  for (const bool withSheet : {true, false}) {
    SCOPED_TRACE(withSheet ? "sheet" : "resource bits");
    HDC dc = GetDC(hwnd);
    const RECT all{0, 0, 640, 480};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(hwnd, dc);
    tovarin::SaverState state = SaverStateOf(hwnd);
    tovarin::SaverState reference = state;
    tovarin::GdiFrameSheet sheet;
    if (withSheet) {
      ASSERT_TRUE(sheet.Create(state.frames, state.field.ScaledWidth, state.field.ScaledHeight));
    }
    tovarin::GdiCanvas canvas(hwnd, state.frames, sheet, nullptr, icons);
    tovarin::SoftwareCanvas expected(640, 480, reference.frames, images);
    // Long enough for walkers to leave at the bottom and come back at the top.
    for (int i = 0; i < 400; ++i) {
      tovarin::TickWalkers(state, canvas);
      tovarin::TickWalkers(reference, expected);
    }
    EXPECT_EQ(WindowPixels(hwnd, 640, 480), expected.pixels());
  }
}

// Making and destroying a saver window, either mode, leaves no GDI object behind: the decoded
// frames and their device context go with the window.
TEST_F(SaverDrawingTest, DestroyingTheWindowFreesItsFrames) {
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "full screen");
    const auto cycle = [&] {
      HWND hwnd = preview ? ShowPreview(152, 112) : ShowFullScreen(640, 480);
      ASSERT_NE(hwnd, nullptr);
      for (int i = 0; i < 10; ++i) ScreenSaverProc(hwnd, WM_TIMER, 151, 0);
      DestroyWindow(hwnd);
      if (parent_ != nullptr) DestroyWindow(parent_);
      saver_ = parent_ = nullptr;
    };
    cycle();  // fills the system's caches
    const std::size_t before = LiveGdiObjects();
    cycle();
    EXPECT_EQ(LiveGdiObjects(), before);
  }
}

// Ticks `ticks` times and returns how many GDI objects and bytes of memory the process gained
// over them, after a first stretch of ticks that lets every cache settle.
struct Growth {
  long long objects;
  long long bytes;
};

Growth GrowthOver(HWND hwnd, int ticks) {
  for (int i = 0; i < 1000; ++i) ScreenSaverProc(hwnd, WM_TIMER, 151, 0);
  const std::size_t objects = LiveGdiObjects();
  const std::size_t bytes = PrivateBytes();
  for (int i = 0; i < ticks; ++i) ScreenSaverProc(hwnd, WM_TIMER, 151, 0);
  return {static_cast<long long>(LiveGdiObjects()) - static_cast<long long>(objects),
          static_cast<long long>(PrivateBytes()) - static_cast<long long>(bytes)};
}

constexpr int kLongRun = 100000;
constexpr long long kMemorySlack = 512 * 1024;

TEST_F(SaverDrawingTest, WalkerTicksHoldNoObjectOrMemory) {
  struct Case {
    DWORD imageSize;
    decltype(tovarin::SystemCalls::enumMonitors)
        monitors;  // the display's own, or two with their clip rectangles
  };
  for (const Case c : {Case{0, &tovarin::EnumSystemMonitors}, Case{1, &tovarin::EnumSystemMonitors},
                       Case{0, TwoMonitorsWithAGap}}) {
    SCOPED_TRACE(testing::Message()
                 << "ImageSize " << c.imageSize << ", "
                 << (c.monitors == TwoMonitorsWithAGap ? "two monitors"
                                                       : "the display's monitors"));
    Store("Girls", 16);
    Store("ImageSize", c.imageSize);
    tovarin::Calls().enumMonitors = c.monitors;
    HWND hwnd = ShowFullScreen(640, 480);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_GT(LiveGdiObjects(), 0u);
    const Growth growth = GrowthOver(hwnd, kLongRun);
    EXPECT_EQ(growth.objects, 0);
    EXPECT_LT(growth.bytes, kMemorySlack);
    DestroyWindow(hwnd);
    saver_ = nullptr;
  }
}

TEST_F(SaverDrawingTest, PreviewTicksHoldNoObjectOrMemory) {
  for (DWORD imageSize : {0u, 1u}) {
    Store("ImageSize", imageSize);
    HWND hwnd = ShowPreview(152, 112);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_GT(LiveGdiObjects(), 0u);
    const Growth growth = GrowthOver(hwnd, kLongRun);
    EXPECT_EQ(growth.objects, 0) << "ImageSize " << imageSize;
    EXPECT_LT(growth.bytes, kMemorySlack) << "ImageSize " << imageSize;
    DestroyWindow(hwnd);
    DestroyWindow(parent_);
    saver_ = parent_ = nullptr;
  }
}

// The counter itself: a canvas that forgets to delete its memory DC and bitmap each tick
// shows up at once.
class LeakingPreviewCanvas : public tovarin::GdiCanvas {
 public:
  using GdiCanvas::GdiCanvas;
  void DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                       std::int32_t size) override {
    GdiCanvas::DrawPreviewIcon(icon, x, y, size);
    HDC dc = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(dc);
    SelectObject(memory, CreateCompatibleBitmap(dc, size, size));
    ReleaseDC(nullptr, dc);
  }
};

TEST_F(SaverDrawingTest, TheCountSeesALeakOfOneDcAndOneBitmapPerTick) {
  HWND hwnd = ShowPreview(100, 75);
  ASSERT_NE(hwnd, nullptr);
  tovarin::SaverState state = SaverStateOf(hwnd);
  const tovarin::PreviewIconHandles icons = tovarin::LoadPreviewIcons();
  tovarin::GdiFrameSheet sheet;
  LeakingPreviewCanvas leaking(hwnd, state.frames, sheet, nullptr, icons);
  // A first tick fills the system's caches (the screen DC and the like).
  tovarin::TickPreview(state, leaking);
  const std::size_t before = LiveGdiObjects();
  for (int i = 0; i < 100; ++i) tovarin::TickPreview(state, leaking);
  EXPECT_EQ(LiveGdiObjects() - before, 200u);
}

}  // namespace
