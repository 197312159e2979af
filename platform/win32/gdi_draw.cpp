// Filling and device-independent bitmaps into a device context's picture.
//
// Coordinates are the window's client coordinates (the mapping mode is always MM_TEXT); every
// pixel written is inside the context's clip. StretchDIBits scales by nearest neighbour, the
// platform's default stretch mode for colour pictures, and mirrors when the source and
// destination extents have opposite signs. A DIB's source rectangle counts rows from the
// image's origin: the bottom row for a bottom-up DIB, the top row for a top-down one.
#include <algorithm>
#include <cstring>

#include "platform/win32/gdi_state.h"

namespace nubo::win32::user {
namespace {

// The largest DIB side taken; anything larger is refused as a bad header.
constexpr LONG kMaxDibSide = 1 << 15;

struct DibView {
  const uint8_t* bits = nullptr;
  LONG width = 0;
  LONG height = 0;  // rows in the image
  bool bottomUp = false;
  size_t stride = 0;
  LONG firstScan = 0;  // the rows present (SetDIBitsToDevice hands over a band)
  LONG scans = 0;

  // Row y of the upright image (0 at the top), or none when it was not handed over.
  const uint32_t* UprightRow(LONG y) const {
    LONG scan = bottomUp ? height - 1 - y : y;
    if (scan < firstScan || scan >= firstScan + scans) return nullptr;
    return reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(scan - firstScan) * stride);
  }
};

bool ReadHeader(const BITMAPINFO* info, const void* bits, DibView* view) {
  if (info == nullptr || bits == nullptr) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biPlanes != 1) return false;
  if (h.biCompression == BI_BITFIELDS) {
    // Only the standard layout, whose masks follow the header.
    const auto* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    if (masks[0] != 0x00FF0000u || masks[1] != 0x0000FF00u || masks[2] != 0x000000FFu) return false;
  } else if (h.biCompression != BI_RGB) {
    return false;
  }
  LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biWidth <= 0 || height <= 0 || h.biWidth > kMaxDibSide || height > kMaxDibSide) return false;
  view->bits = static_cast<const uint8_t*>(bits);
  view->width = h.biWidth;
  view->height = height;
  view->bottomUp = h.biHeight > 0;
  view->stride = static_cast<size_t>(h.biWidth) * 4;
  view->firstScan = 0;
  view->scans = height;
  return true;
}

struct Extent {
  LONG start, size;
  bool flipped;
};

Extent Normalised(LONG start, LONG size) {
  if (size < 0) return Extent{start + size, -size, true};
  return Extent{start, size, false};
}

// Draws the source rectangle (upright image coordinates) into the destination rectangle
// (client coordinates); answers false when nothing could be drawn at all.
bool Blit(DeviceContext& dc, const DibView& dib, LONG xDest, LONG yDest, LONG destWidth, LONG destHeight, LONG xSrc,
          LONG ySrc, LONG srcWidth, LONG srcHeight) {
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return false;
  Extent dx = Normalised(xDest, destWidth), dy = Normalised(yDest, destHeight);
  Extent sx = Normalised(xSrc, srcWidth), sy = Normalised(ySrc, srcHeight);
  bool flipX = dx.flipped != sx.flipped, flipY = dy.flipped != sy.flipped;
  if (!dc.picture) return true;
  Picture& picture = *dc.picture;
  RECT dest{dx.start + dc.origin.x, dy.start + dc.origin.y, dx.start + dx.size + dc.origin.x,
            dy.start + dy.size + dc.origin.y};
  bool oneToOne = dx.size == sx.size && dy.size == sy.size && !flipX && !flipY;
  for (const RECT& clip : dc.clip) {
    RECT area = Intersect(clip, dest);
    if (IsEmpty(area)) continue;
    Touch(dc, area);
    for (LONG y = area.top; y < area.bottom; ++y) {
      LONG row = y - dest.top;
      LONG sourceRow = oneToOne ? row : static_cast<LONG>((static_cast<int64_t>(row) * sy.size) / dy.size);
      if (flipY) sourceRow = sy.size - 1 - sourceRow;
      const uint32_t* source = dib.UprightRow(sy.start + sourceRow);
      if (source == nullptr) continue;
      uint32_t* target = picture.Row(static_cast<int>(y));
      if (oneToOne) {
        // Columns of the source outside the image are left alone.
        LONG from = std::max<LONG>(area.left, dest.left - sx.start);
        LONG to = std::min<LONG>(area.right, dest.left - sx.start + dib.width);
        if (from < to) std::memcpy(target + from, source + (sx.start + from - dest.left), (to - from) * 4);
        continue;
      }
      for (LONG x = area.left; x < area.right; ++x) {
        LONG column = static_cast<LONG>((static_cast<int64_t>(x - dest.left) * sx.size) / dx.size);
        if (flipX) column = sx.size - 1 - column;
        LONG sourceX = sx.start + column;
        if (sourceX >= 0 && sourceX < dib.width) target[x] = source[sourceX];
      }
    }
  }
  return true;
}

}  // namespace
}  // namespace nubo::win32::user

using namespace nubo::win32::user;

int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Guard lock(StateLock());
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  uint32_t pixel = 0;
  if (!BrushPixel(brush, &pixel)) {
    // A hollow brush paints nothing; anything that is no brush fails.
    if (brush == reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH))) return 1;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!dc->picture) return 1;
  RectList area = ClipTo(dc->clip, Offset(*rect, dc->origin.x, dc->origin.y));
  FillRects(*dc->picture, area, pixel);
  for (const RECT& r : area) Touch(*dc, r);
  return 1;
}

int WINAPI StretchDIBits(HDC handle, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  Guard lock(StateLock());
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  DibView dib;
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY || !ReadHeader(info, bits, &dib)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The source rectangle's y counts from the image's origin; the view counts from the top.
  Extent sy = Normalised(ySrc, srcHeight);
  LONG top = dib.bottomUp ? dib.height - (sy.start + sy.size) : sy.start;
  LONG uprightY = srcHeight < 0 ? top + sy.size : top;
  if (!Blit(*dc, dib, xDest, yDest, destWidth, destHeight, xSrc, uprightY, srcWidth, srcHeight)) return 0;
  return sy.size;
}

int WINAPI SetDIBitsToDevice(HDC handle, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
  Guard lock(StateLock());
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  DibView dib;
  if (usage != DIB_RGB_COLORS || !ReadHeader(info, bits, &dib) || width > static_cast<DWORD>(kMaxDibSide) ||
      height > static_cast<DWORD>(kMaxDibSide) || startScan >= static_cast<UINT>(dib.height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  dib.firstScan = static_cast<LONG>(startScan);
  dib.scans = std::min<LONG>(static_cast<LONG>(scanLines), dib.height - dib.firstScan);
  LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
  LONG top = dib.bottomUp ? dib.height - (ySrc + h) : ySrc;
  if (!Blit(*dc, dib, xDest, yDest, w, h, xSrc, top, w, h)) return 0;
  return dib.scans;
}
