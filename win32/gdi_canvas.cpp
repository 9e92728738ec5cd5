#include "win32/gdi_canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "win32/scrnsave/host.h"

namespace tovarin {

bool SaverSurface::Create(std::int32_t width, std::int32_t height) {
  Destroy();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = std::max(width, 1);
  info.bmiHeader.biHeight = -std::max(height, 1);  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  dc_ = CreateCompatibleDC(nullptr);
  if (bitmap_ == nullptr || dc_ == nullptr || bits == nullptr) {
    Destroy();
    return false;
  }
  previous_ = SelectObject(dc_, bitmap_);
  bits_ = static_cast<std::uint32_t*>(bits);  // a new DIB section is all zero: black
  width_ = info.bmiHeader.biWidth;
  height_ = -info.bmiHeader.biHeight;
  return true;
}

void SaverSurface::Destroy() {
  if (dc_ != nullptr) {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

void SaverSurface::CopyTo(HDC target, const RECT& rect) const {
  BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dc_,
         rect.left, rect.top, SRCCOPY);
}

const std::uint32_t* FrameImages::Get(const FrameSet& frames, std::int32_t frame,
                                      std::int32_t width, std::int32_t height) {
  if (width != width_ || height != height_) {
    Clear();
    width_ = width;
    height_ = height;
  }
  std::vector<std::uint32_t>& image = images_[static_cast<std::size_t>(frame)];
  if (image.empty()) {
    const FrameReader reader(frames.FrameTable[frame], width, height);
    const std::array<std::uint32_t, kColorTableSize> colors = SharedColorsRgb(frames);
    image.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint32_t* out = image.data();
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = reader.Row(y);
      for (std::int32_t x = 0; x < width; ++x) *out++ = colors[reader.IndexAt(row, x)];
    }
  }
  return image.data();
}

void FrameImages::Clear() {
  for (std::vector<std::uint32_t>& image : images_) std::vector<std::uint32_t>().swap(image);
  width_ = height_ = 0;
}

Rect GdiCanvas::Clip(const Rect& rect) const {
  return {std::clamp(rect.left, clip_.left, clip_.right),
          std::clamp(rect.top, clip_.top, clip_.bottom),
          std::clamp(rect.right, clip_.left, clip_.right),
          std::clamp(rect.bottom, clip_.top, clip_.bottom)};
}

void GdiCanvas::Changed(const Rect& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  if (!changed_.empty()) {
    Rect& last = changed_.back();
    // A walker's erased strip and her frame below it, or anything inside what is already
    // noted, make one rectangle with it.
    const bool sameColumns = rect.left == last.left && rect.right == last.right &&
                             rect.top <= last.bottom && last.top <= rect.bottom;
    const bool sameRows = rect.top == last.top && rect.bottom == last.bottom &&
                          rect.left <= last.right && last.left <= rect.right;
    const bool inside = rect.left >= last.left && rect.right <= last.right &&
                        rect.top >= last.top && rect.bottom <= last.bottom;
    if (sameColumns || sameRows || inside) {
      last = {std::min(last.left, rect.left), std::min(last.top, rect.top),
              std::max(last.right, rect.right), std::max(last.bottom, rect.bottom)};
      return;
    }
  }
  changed_.push_back(rect);
}

void GdiCanvas::BeginWalkerTick() {
  GdiFlush();  // GDI's own drawing on the surface is done before it is written directly
  clip_ = {0, 0, surface_.width(), surface_.height()};
  changed_.clear();
}

void GdiCanvas::BeginMonitor(std::uint32_t, const Rect& monitor) {
  clip_ = {0, 0, surface_.width(), surface_.height()};
  const Rect cut = Clip(monitor);
  clip_ = cut.left < cut.right && cut.top < cut.bottom ? cut : Rect{};
}

void GdiCanvas::EraseStrip(const Rect& strip) {
  const Rect area = Clip(strip);
  if (area.right <= area.left) return;
  const auto bytes = static_cast<std::size_t>(area.right - area.left) * sizeof(std::uint32_t);
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    std::memset(surface_.Row(y) + area.left, 0, bytes);
  }
  Changed(area);
}

void GdiCanvas::DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
  const Rect area = Clip({x, y, x + width, y + height});
  if (area.right <= area.left || area.bottom <= area.top) return;
  const std::uint32_t* image = images_.Get(frames_, frame, width, height);
  const auto bytes = static_cast<std::size_t>(area.right - area.left) * sizeof(std::uint32_t);
  for (std::int32_t dy = area.top; dy < area.bottom; ++dy) {
    const std::uint32_t* source =
        image + static_cast<std::size_t>(dy - y) * width + (area.left - x);
    std::memcpy(surface_.Row(dy) + area.left, source, bytes);
  }
  Changed(area);
}

void GdiCanvas::EndWalkerTick() {
  clip_ = {0, 0, surface_.width(), surface_.height()};
  Show();
}

void GdiCanvas::Show() {
  if (!show_ || changed_.empty()) return;
  HDC dc = GetDC(hwnd_);
  if (palette_ != nullptr) {
    SelectPalette(dc, palette_, FALSE);  // as the foreground palette
    RealizePalette(dc);
  }
  for (const Rect& r : changed_) surface_.CopyTo(dc, {r.left, r.top, r.right, r.bottom});
  ReleaseDC(hwnd_, dc);
  changed_.clear();
}

void GdiCanvas::DrawPreviewIcon(std::int32_t icon, std::int32_t x, std::int32_t y,
                                std::int32_t size) {
  clip_ = {0, 0, surface_.width(), surface_.height()};
  changed_.clear();
  HDC dc = surface_.dc();
  const RECT box{x, y, x + size, y + size};
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawIconEx(dc, x, y, icons_[static_cast<std::size_t>(icon)], size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  Changed(Clip({x, y, x + size, y + size}));
  Show();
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
