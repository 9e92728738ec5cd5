// ScreenSaverProc: the saver window's life. WM_CREATE loads and lays out everything the
// animation needs, decodes the frames for drawing and starts the timer; the first WM_PAINT,
// after the window's black background, draws one tick, so that the animation is on screen as
// soon as the window is shown, and each WM_TIMER is one more tick of the current mode;
// WM_ERASEBKGND paints black, and WM_DESTROY releases the frames, the palette and the timer.
#include "win32/saver_window.h"

#include <ctime>

#include "win32/gdi_canvas.h"
#include "win32/registry_store.h"
#include "win32/scrnsave/host.h"

namespace tovarin {
namespace {

SaverState SaverStateOfProcess;
HPALETTE SaverPalette = nullptr;
UINT_PTR SaverTimer = 0;
PreviewIconHandles PreviewIcons{};
FrameSheet Sheet;
bool Painted = false;  // the window has had its first WM_PAINT

Rect ClientRect(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return {client.left, client.top, client.right, client.bottom};
}

void CreateSaver(HWND hwnd) {
  SaverState& state = SaverStateOfProcess;
  RegistrySettingsStore store;
  SaverPalette = CreateSaverPalette(LoadSaverAssets(state, store));
  PreviewIcons = LoadPreviewIcons();
  SeedRandom(state.random, static_cast<std::int64_t>(std::time(nullptr)));
  const Rect client = ClientRect(hwnd);
  if (fChildPreview) {
    // The preview is one square in the middle of its window, whatever the monitors.
    LayOutSaver(state, true, client);
  } else {
    // One field per monitor; with one monitor, or none reported, the single field.
    LayOutSaver(state, false, client,
                SaverWindowMonitors(ClientMonitors(hwnd, Calls().enumMonitors()), client));
    // Every field draws its walkers at the same size. Without the sheet (no memory for it)
    // the frames are drawn from their resource bits instead.
    Sheet.Create(state.frames, state.field.ScaledWidth, state.field.ScaledHeight);
  }
  Painted = false;
  // The period goes to the system as stored; it bounds it to its own limits.
  SaverTimer = Calls().setTimer(hwnd, kSaverTimerId, state.settings.Speed, nullptr);
}

void Tick(HWND hwnd) {
  SaverState& state = SaverStateOfProcess;
  GdiCanvas canvas(hwnd, state.frames, Sheet, SaverPalette, PreviewIcons);
  TickSaver(state, fChildPreview != FALSE, canvas);
}

void DestroySaver(HWND hwnd) {
  Sheet.Destroy();
  DeleteObject(SaverPalette);
  SaverPalette = nullptr;
  if (SaverTimer != 0) Calls().killTimer(hwnd, kSaverTimerId);
}

}  // namespace

std::vector<DisplayMonitor> ClientMonitors(HWND hwnd, const std::vector<SystemMonitor>& monitors) {
  POINT origin{0, 0};  // the client area's top-left corner in virtual-screen coordinates
  ClientToScreen(hwnd, &origin);
  std::vector<DisplayMonitor> client;
  client.reserve(monitors.size());
  for (const SystemMonitor& monitor : monitors) {
    client.push_back({{monitor.rect.left - origin.x, monitor.rect.top - origin.y,
                       monitor.rect.right - origin.x, monitor.rect.bottom - origin.y},
                      monitor.primary});
  }
  return client;
}

SaverState& SaverProcessState() { return SaverStateOfProcess; }
HPALETTE SaverPaletteHandle() { return SaverPalette; }
UINT_PTR SaverTimerValue() { return SaverTimer; }

}  // namespace tovarin

LRESULT WINAPI ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      tovarin::CreateSaver(hwnd);
      break;
    case WM_TIMER:
      // The window runs no other timer: whatever the id, this is one animation tick.
      tovarin::Tick(hwnd);
      break;
    case WM_PAINT: {
      // The first paint comes when the window is first shown: after its black background, one
      // tick, so that the animation is on screen at once rather than one period later. It is
      // always exactly one, so that the number of ticks drawn stays exact whatever came first.
      const LRESULT result = DefScreenSaverProc(hwnd, message, wParam, lParam);
      if (!tovarin::Painted) {
        tovarin::Painted = true;
        tovarin::Tick(hwnd);
      }
      return result;
    }
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client,
               static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      return 0;
    }
    case WM_DESTROY:
      tovarin::DestroySaver(hwnd);
      break;
    default:
      break;
  }
  return DefScreenSaverProc(hwnd, message, wParam, lParam);
}
