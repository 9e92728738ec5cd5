// ScreenSaverProc: the saver window's life. WM_CREATE makes the window's Saver (which reads
// the settings and loads the frames), lays it out for the client area and its monitors,
// decodes the frames for drawing and starts the timer; the first WM_PAINT, after the window's
// black background, draws one tick, so that the animation is on screen as soon as the window
// is shown, and each WM_TIMER is one more tick of the current mode; WM_ERASEBKGND paints
// black, and WM_DESTROY releases the frames, the palette and the timer with the rest.
#include "win32/saver_window.h"

#include <ctime>

#include "win32/registry_store.h"
#include "win32/scrnsave/host.h"

namespace tovarin {
namespace {

Rect ClientRect(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return {client.left, client.top, client.right, client.bottom};
}

void CreateSaver(HWND hwnd) {
  RegistrySettingsStore store;
  SaverOptions options;
  options.preview = fChildPreview != FALSE;
  auto* window = new SaverWindow(store, options);
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  Saver& saver = window->saver;
  window->palette = CreateSaverPalette(saver.palette());
  window->previewIcons = LoadPreviewIcons();
  const Rect client = ClientRect(hwnd);
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  if (saver.preview()) {
    // The preview is one square in the middle of its window, whatever the monitors.
    saver.Reshape(client, {}, now);
  } else {
    // One field per monitor; with one monitor, or none reported, the single field.
    saver.Reshape(client, SaverWindowMonitors(ClientMonitors(hwnd, Calls().enumMonitors()), client),
                  now);
    // Every field draws its walkers at the same size.
    const WalkerField& field = saver.state().field;
    window->sheet.Create(saver.state().frames, field.ScaledWidth, field.ScaledHeight);
  }
  // The period goes to the system as stored; it bounds it to its own limits.
  window->timer = Calls().setTimer(hwnd, kSaverTimerId, saver.settings().Speed, nullptr);
}

void Tick(HWND hwnd, SaverWindow& window) {
  GdiCanvas canvas(hwnd, window.saver.state().frames, window.sheet, window.palette,
                   window.previewIcons);
  window.saver.Step(canvas);
}

void DestroySaver(HWND hwnd) {
  SaverWindow* window = FindSaverWindow(hwnd);
  if (window == nullptr) return;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  window->sheet.Destroy();
  DeleteObject(window->palette);
  if (window->timer != 0) Calls().killTimer(hwnd, kSaverTimerId);
  delete window;
}

}  // namespace

SaverWindow* FindSaverWindow(HWND hwnd) {
  return reinterpret_cast<SaverWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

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

}  // namespace tovarin

LRESULT WINAPI ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      tovarin::CreateSaver(hwnd);
      break;
    case WM_TIMER:
      // The window runs no other timer: whatever the id, this is one animation tick.
      if (tovarin::SaverWindow* window = tovarin::FindSaverWindow(hwnd)) {
        tovarin::Tick(hwnd, *window);
      }
      break;
    case WM_PAINT: {
      // The first paint comes when the window is first shown: after its black background, one
      // tick, so that the animation is on screen at once rather than one period later. It is
      // always exactly one, so that the number of ticks drawn stays exact whatever came first.
      const LRESULT result = DefScreenSaverProc(hwnd, message, wParam, lParam);
      tovarin::SaverWindow* window = tovarin::FindSaverWindow(hwnd);
      if (window != nullptr && !window->painted) {
        window->painted = true;
        tovarin::Tick(hwnd, *window);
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
