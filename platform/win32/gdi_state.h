// The GDI object table and device contexts. Layer-internal; call everything with StateLock() held.
//
// GDI handles come from their own never-reused counter; stock objects and the system colour
// brushes ((HBRUSH)(COLOR_x + 1), as a class background names them) are fixed values that are
// never deleted. A device context records where its window's client area lies in the picture of
// the window's top-level window and which rectangles of it may be drawn; objects selected into
// it are kept as handles, so deleting one leaves the context drawing with the default instead.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/win32/picture.h"
#include "platform/win32/user_state.h"

namespace nubo::win32::user {

enum class GdiKind { Brush, Region, DeviceContext, Font };

struct FontSpec {
  LONG height = 0;  // the platform's: negative is the character height, positive the cell height
  LONG weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  BYTE pitchAndFamily = 0;
  std::u16string face;
};

struct DeviceContext {
  HWND window = nullptr;
  bool painting = false;             // made by BeginPaint
  std::shared_ptr<Picture> picture;  // none: the window shows nowhere and nothing is drawn
  POINT origin{};                    // the client area's top-left corner in the picture
  RectList clip;                     // picture coordinates
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  COLORREF textColor = 0;
  COLORREF backColor = 0xFFFFFF;
  int backMode = OPAQUE;
  RECT touched{};  // what was drawn, in picture coordinates
};

struct GdiObject {
  GdiKind kind = GdiKind::Brush;
  COLORREF color = 0;
  RECT box{};
  int ellipseWidth = 0;
  int ellipseHeight = 0;
  HWND owner = nullptr;  // regions handed to a window
  FontSpec font;
  std::shared_ptr<DeviceContext> dc;
};

std::map<uintptr_t, GdiObject>& GdiObjects();
uintptr_t NewGdiHandle(GdiObject object);
bool IsStockObject(HGDIOBJ object);

// The context behind a handle, or none with ERROR_INVALID_HANDLE set.
DeviceContext* LookupDC(HDC dc);
HDC NewDC(std::shared_ptr<DeviceContext> dc);

// A brush's colour as a pixel; false for a hollow or unknown brush.
bool BrushPixel(HBRUSH brush, uint32_t* pixel);
COLORREF SystemColor(int index);
// The font a handle stands for (a stock font, a made one, or the system font for anything else).
FontSpec FontFor(HGDIOBJ font);

// Notes what a context drew (picture coordinates), for the display backend.
void Touch(DeviceContext& dc, const RECT& area);

}  // namespace nubo::win32::user

typedef struct _cairo cairo_t;

namespace nubo::win32::user {

// Text through pango (gdi_text.cpp): one line's size in pixels, and the line drawn with its
// cell's top-left corner at (x, y).
SIZE MeasureLine(std::u16string_view text, const FontSpec& font);
void DrawLine(cairo_t* cr, std::u16string_view text, const FontSpec& font, double x, double y, uint32_t pixel);

}  // namespace nubo::win32::user
