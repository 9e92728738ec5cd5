#include "host/x11_monitors_x11.h"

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
  std::vector<Rect> ordered;
  for (const bool primary : {true, false}) {
    for (int i = 0; i < count; ++i) {
      const XRRMonitorInfo& info = infos[i];
      if ((info.primary != 0) != primary) continue;
      ordered.push_back({info.x - originX, info.y - originY, info.x - originX + info.width,
                         info.y - originY + info.height});
    }
  }
  if (infos != nullptr) XRRFreeMonitors(infos);

  const Rect client{0, 0, width, height};
  std::vector<Rect> kept = FieldMonitors(ordered, client);
  if (kept.size() == 1 && kept[0] == client) kept.clear();
  return kept;
}

}  // namespace tovarin
