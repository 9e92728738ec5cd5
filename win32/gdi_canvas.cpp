#include "win32/gdi_canvas.h"

#include <cstddef>

#include "win32/scrnsave/host.h"

namespace tovarin {

void GdiCanvas::BeginWalkerTick() {
  dc_ = GetDC(hwnd_);
  if (palette_ != nullptr) {
    SelectPalette(dc_, palette_, FALSE);  // as the foreground palette
    RealizePalette(dc_);
  }
}

void GdiCanvas::BeginMonitor(std::uint32_t, const Rect& monitor) {
  // Each monitor's clip replaces the one before: back to the whole window, then cut to it.
  // No region object is made, so nothing is left to delete.
  SelectClipRgn(dc_, nullptr);
  IntersectClipRect(dc_, monitor.left, monitor.top, monitor.right, monitor.bottom);
  clipped_ = true;
}

void GdiCanvas::EraseStrip(const Rect& strip) {
  const RECT rect{strip.left, strip.top, strip.right, strip.bottom};
  FillRect(dc_, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void GdiCanvas::DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
  const SpriteFrame& source = frames_.FrameTable[frame];
  // Every frame is drawn with frame 0's header and the recoloured colour table.
  const auto* info = reinterpret_cast<const BITMAPINFO*>(frames_.SharedBitmapInfo.data());
  StretchDIBits(dc_, x, y, width, height, 0, 0, source.width, source.height, source.pixels, info,
                DIB_RGB_COLORS, SRCCOPY);
}

void GdiCanvas::EndWalkerTick() {
  if (clipped_) SelectClipRgn(dc_, nullptr);
  clipped_ = false;
  ReleaseDC(hwnd_, dc_);
  dc_ = nullptr;
}

void GdiCanvas::DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                                std::int32_t size) {
  HDC windowDc = GetDC(hwnd_);
  HDC memoryDc = CreateCompatibleDC(windowDc);
  // Compatible with the window, not with the memory DC, which starts out monochrome.
  HBITMAP square = CreateCompatibleBitmap(windowDc, size, size);
  // The bitmap the memory DC started with is not put back: deleting the DC releases it.
  SelectObject(memoryDc, square);
  const RECT box{0, 0, size, size};
  FillRect(memoryDc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawIconEx(memoryDc, 0, 0, icons_[static_cast<std::size_t>(icon)], size, size, 0, nullptr,
             DI_NORMAL);
  BitBlt(windowDc, x, y, size, size, memoryDc, 0, 0, SRCCOPY);
  DeleteDC(memoryDc);
  ReleaseDC(hwnd_, windowDc);
  DeleteObject(square);
}

PreviewIconHandles LoadPreviewIcons() {
  PreviewIconHandles icons{};
  for (int i = 0; i < kPreviewIconCount; ++i) {
    icons[static_cast<std::size_t>(i)] =
        LoadIconA(hMainInstance, MAKEINTRESOURCEA(kFirstPreviewIconId + i));
  }
  return icons;
}

HPALETTE CreateSaverPalette(const SaverPaletteEntries& entries) {
  // LOGPALETTE declares one entry; the block holds all 16 after its header.
  const SIZE_T size = offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * entries.size();
  auto* record = static_cast<LOGPALETTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
  if (record == nullptr) return nullptr;
  record->palVersion = 0x300;
  record->palNumEntries = static_cast<WORD>(entries.size());
  PALETTEENTRY* out = record->palPalEntry;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out[i].peRed = entries[i].peRed;
    out[i].peGreen = entries[i].peGreen;
    out[i].peBlue = entries[i].peBlue;
    out[i].peFlags = entries[i].peFlags;
  }
  HPALETTE palette = CreatePalette(record);
  HeapFree(GetProcessHeap(), 0, record);
  return palette;
}

}  // namespace tovarin
