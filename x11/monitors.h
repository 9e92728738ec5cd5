// The monitors a saver window lies on, from XRandR, for laying out one walker field each.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "core/saver_animation.h"

namespace tovarin {

// The active RandR monitors of `window`'s screen (XRRGetMonitors), as rectangles in the
// window's client pixels: the primary monitor first, then the others in the server's order,
// each cut to the width by height window, leaving out those that show none of it or that
// overlap one before them (a mirrored output). Empty when the server has no RandR 1.5
// monitors, or when one monitor shows the whole window, as XScreenSaver's window on each
// monitor is: the window then has one field over all of it.
std::vector<Rect> WindowMonitors(Display* display, Window window, std::int32_t width,
                                 std::int32_t height);

// Asks for RandR's notices of changed screens, outputs and CRTCs on `root`; returns RandR's
// event base, or -1 when the server has no RandR.
int SelectMonitorChanges(Display* display, Window root);

// Whether `event` is one of those notices (and brings Xlib's idea of the screen up to date).
bool IsMonitorChange(int eventBase, const XEvent& event);

}  // namespace tovarin
