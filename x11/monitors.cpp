#include "x11/monitors.h"

#include <X11/extensions/Xrandr.h>

namespace tovarin {

std::vector<Rect> WindowMonitors(Display* display, Window window, std::int32_t width,
                                 std::int32_t height) {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
      !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
    return {};
  }
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return {};
  // The window's top-left corner in the root window's coordinates, where monitors live.
  int originX = 0, originY = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &originX, &originY, &child)) {
    return {};
  }

  int count = 0;
  XRRMonitorInfo* infos = XRRGetMonitors(display, attributes.root, True, &count);
  std::vector<DisplayMonitor> monitors;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& info = infos[i];
    monitors.push_back({{info.x - originX, info.y - originY, info.x - originX + info.width,
                         info.y - originY + info.height},
                        info.primary != 0});
  }
  if (infos != nullptr) XRRFreeMonitors(infos);
  return SaverWindowMonitors(monitors, {0, 0, width, height});
}

int SelectMonitorChanges(Display* display, Window root) {
  int eventBase = 0, errorBase = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) return -1;
  XRRSelectInput(display, root,
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  return eventBase;
}

bool IsMonitorChange(int eventBase, const XEvent& event) {
  if (eventBase < 0 ||
      (event.type != eventBase + RRScreenChangeNotify && event.type != eventBase + RRNotify)) {
    return false;
  }
  XEvent copy = event;
  XRRUpdateConfiguration(&copy);
  return true;
}

}  // namespace tovarin
