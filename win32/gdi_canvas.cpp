#include "win32/gdi_canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/frame_images.h"
#include "win32/scrnsave/host.h"

namespace tovarin {

bool GdiFrameSheet::Create(const FrameSet& frames, std::int32_t width, std::int32_t height) {
  Destroy();
  if (width <= 0 || height <= 0) return false;
  const std::int32_t pitch = kStepPixels + height;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -pitch * kFrameCount;  // top row first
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
  width_ = width;
  height_ = height;
  // A new DIB section is all zero, so every strip is black already.
  FrameImages images(frames);
  auto* out = static_cast<std::uint32_t*>(bits);
  for (int f = 0; f < kFrameCount; ++f) {
    const std::uint32_t* in = images.Frame(f, width, height);
    std::uint32_t* picture = out + static_cast<std::size_t>(f * pitch + kStepPixels) * width;
    std::memcpy(picture, in, sizeof(std::uint32_t) * static_cast<std::size_t>(width) * height);
    Columns& inked = inked_[static_cast<std::size_t>(f)];
    inked = {width, 0};  // none yet
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        if (*in++ != 0) inked = {std::min(inked.left, x), std::max(inked.right, x + 1)};
      }
    }
  }
  return true;
}

const GdiFrameSheet::Shown* GdiFrameSheet::ShownAt(std::int32_t x, std::int32_t y) const {
  for (const Shown& shown : shown_) {
    if (shown.x == x && shown.y == y) return &shown;
  }
  return nullptr;
}

GdiFrameSheet::Columns GdiFrameSheet::ChangedColumns(std::int32_t frame, std::int32_t x,
                                                     std::int32_t y) const {
  const Shown* before = ShownAt(x, y);
  if (before == nullptr) return {0, width_};
  const Columns a = inked_[static_cast<std::size_t>(before->frame)];
  const Columns b = inked_[static_cast<std::size_t>(frame)];
  return {std::min(a.left, b.left), std::max(a.right, b.right)};
}

void GdiFrameSheet::Drawn(std::int32_t frame, std::int32_t x, std::int32_t from, std::int32_t y) {
  Erased(x, from);
  Erased(x, y);
  // One record a walker; more would only be left by a layout this does not foresee, and
  // forgetting them all costs no more than drawing whole frames once.
  if (shown_.size() >= 4 * kWalkerSlots * 16) shown_.clear();
  shown_.push_back({x, y, frame});
}

void GdiFrameSheet::Erased(std::int32_t x, std::int32_t y) {
  std::erase_if(shown_, [&](const Shown& shown) { return shown.x == x && shown.y == y; });
}

void GdiFrameSheet::Destroy() {
  if (dc_ != nullptr) {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  width_ = height_ = 0;
  shown_.clear();
}

void GdiCanvas::BeginWalkerTick() {
  dc_ = GetDC(hwnd_);
  // A palette changes what a palette device shows; on a display of true colours the frames'
  // 32-bit pixels go as they are, and realizing the palette each tick would only cost time.
  if (palette_ != nullptr && (GetDeviceCaps(dc_, RASTERCAPS) & RC_PALETTE) != 0) {
    SelectPalette(dc_, palette_, FALSE);  // as the foreground palette
    RealizePalette(dc_);
  }
}

void GdiCanvas::BeginMonitor(std::uint32_t, const Rect& monitor) {
  FillPendingStrip();
  // Each monitor's clip replaces the one before: back to the whole window, then cut to it.
  // No region object is made, so nothing is left to delete.
  SelectClipRgn(dc_, nullptr);
  IntersectClipRect(dc_, monitor.left, monitor.top, monitor.right, monitor.bottom);
  clipped_ = true;
}

void GdiCanvas::FillPendingStrip() {
  if (!pendingStrip_) return;
  // A strip that her frame does not follow is the top of her last place: she is brought back
  // elsewhere.
  sheet_.Erased(pendingStrip_->left, pendingStrip_->top);
  const RECT rect{pendingStrip_->left, pendingStrip_->top, pendingStrip_->right,
                  pendingStrip_->bottom};
  FillRect(dc_, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  pendingStrip_.reset();
}

void GdiCanvas::EraseStrip(const Rect& strip) {
  FillPendingStrip();
  pendingStrip_ = strip;
}

void GdiCanvas::DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
  if (sheet_.Holds(width, height)) {
    const std::int32_t sheetTop = frame * sheet_.Pitch();
    // A step: the strip she left lies right above her frame, and the sheet holds the two
    // together.
    const bool step = pendingStrip_ && *pendingStrip_ == Rect{x, y - kStepPixels, x + width, y};
    const std::int32_t from = step ? y - kStepPixels : y;
    const GdiFrameSheet::Columns columns = sheet_.ChangedColumns(frame, x, from);
    if (step) {
      pendingStrip_.reset();
    } else {
      FillPendingStrip();
    }
    if (columns.left < columns.right) {
      BitBlt(dc_, x + columns.left, from, columns.right - columns.left, y + height - from,
             sheet_.dc(), columns.left, sheetTop + kStepPixels - (y - from), SRCCOPY);
    }
    sheet_.Drawn(frame, x, from, y);
    return;
  }
  FillPendingStrip();
  const SpriteFrame& source = frames_.FrameTable[frame];
  // Every frame is drawn with frame 0's header and the recoloured colour table.
  const auto* info = reinterpret_cast<const BITMAPINFO*>(frames_.SharedBitmapInfo.data());
  StretchDIBits(dc_, x, y, width, height, 0, 0, source.width, source.height, source.pixels, info,
                DIB_RGB_COLORS, SRCCOPY);
}

void GdiCanvas::EndWalkerTick() {
  FillPendingStrip();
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
