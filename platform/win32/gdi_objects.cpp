// GDI objects: solid brushes, fonts, rounded regions, stock objects, system colours, and the
// attributes of a device context (gdi_state.h has the model).
//
// A region given to SetWindowRgn belongs to the window from then on: DeleteObject refuses it,
// and the window deletes it when it gets another region or is destroyed.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/win32/gdi_state.h"

namespace nubo::win32::user {
namespace {

// Made handles start above the stock range, which ends at 0x2F012, and the counter is only ever
// raised, so a made handle can't be mistaken for a stock object or for a system colour brush
// (values 1 to 31).
uintptr_t g_nextGdi = 0x30010;
constexpr uintptr_t kStockBase = 0x2F000;
// One more than the highest stock index, DC_BRUSH (18); the two indexes that are not offered still
// take up a value in the range.
constexpr int kStockCount = 19;
constexpr int kSystemColors = 31;

// Turns a handle back into its stock index: 0x2F00D gives 13, SYSTEM_FONT. Null, made handles and
// system colour brushes give -1. Membership in the range is the whole test, so callers that care
// about the two gaps ask StockExists as well.
int StockIndex(HGDIOBJ object) {
  auto value = reinterpret_cast<uintptr_t>(object);
  if (value < kStockBase || value >= kStockBase + kStockCount) return -1;
  return static_cast<int>(value - kStockBase);
}

// Index 9 and the palette (15) are not offered.
bool StockExists(int index) { return index >= 0 && index < kStockCount && index != 9 && index != 15; }

// The platform's default colours, as RGB.
const COLORREF kSystemColorTable[kSystemColors] = {
    RGB(0xC8, 0xC8, 0xC8), RGB(0x00, 0x00, 0x00), RGB(0x99, 0xB4, 0xD1), RGB(0xBF, 0xCD, 0xDB), RGB(0xF0, 0xF0, 0xF0),
    RGB(0xFF, 0xFF, 0xFF), RGB(0x64, 0x64, 0x64), RGB(0x00, 0x00, 0x00), RGB(0x00, 0x00, 0x00), RGB(0x00, 0x00, 0x00),
    RGB(0xB4, 0xB4, 0xB4), RGB(0xF4, 0xF7, 0xFC), RGB(0xAB, 0xAB, 0xAB), RGB(0x00, 0x78, 0xD7), RGB(0xFF, 0xFF, 0xFF),
    RGB(0xF0, 0xF0, 0xF0), RGB(0xA0, 0xA0, 0xA0), RGB(0x6D, 0x6D, 0x6D), RGB(0x00, 0x00, 0x00), RGB(0x00, 0x00, 0x00),
    RGB(0xFF, 0xFF, 0xFF), RGB(0x69, 0x69, 0x69), RGB(0xE3, 0xE3, 0xE3), RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xE1),
    RGB(0x00, 0x00, 0x00), RGB(0x00, 0x66, 0xCC), RGB(0xB9, 0xD1, 0xEA), RGB(0xD7, 0xE4, 0xF2), RGB(0x33, 0x99, 0xFF),
    RGB(0xF0, 0xF0, 0xF0),
};

// Answers false, leaving the colour alone, for NULL_BRUSH and for the indexes of pens and fonts;
// BrushPixel passes that on as "no pixel". DC_BRUSH is a fixed white here, as no context carries a
// brush colour of its own.
bool StockBrushColor(int index, COLORREF* color) {
  switch (index) {
    case WHITE_BRUSH:
      *color = RGB(0xFF, 0xFF, 0xFF);
      return true;
    case LTGRAY_BRUSH:
      *color = RGB(0xC0, 0xC0, 0xC0);
      return true;
    case GRAY_BRUSH:
      *color = RGB(0x80, 0x80, 0x80);
      return true;
    case DKGRAY_BRUSH:
      *color = RGB(0x40, 0x40, 0x40);
      return true;
    case BLACK_BRUSH:
      *color = RGB(0x00, 0x00, 0x00);
      return true;
    case DC_BRUSH:
      *color = RGB(0xFF, 0xFF, 0xFF);
      return true;
    default:
      return false;
  }
}

// Heights keep the sign convention PixelSize reads: -13 is 13 pixels of em, while 16 is a cell
// height and comes out at about 13.7 pixels of em.
FontSpec StockFont(int index) {
  FontSpec font;
  switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      font.height = -13;
      font.pitchAndFamily = FIXED_PITCH | FF_MODERN;
      font.face = u"DejaVu Sans Mono";
      break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      font.height = 16;
      font.weight = FW_BOLD;
      font.face = u"System";
      break;
    default:  // DEFAULT_GUI_FONT, ANSI_VAR_FONT: the dialog font
      font.height = -11;
      font.face = u"MS Shell Dlg";
      break;
  }
  return font;
}

bool IsFontObject(HGDIOBJ object) {
  int stock = StockIndex(object);
  // The font indexes run from 10 to 17 with a hole at 15, which StockExists takes out.
  if (stock >= 0) return stock >= OEM_FIXED_FONT && stock <= DEFAULT_GUI_FONT && StockExists(stock);
  auto found = GdiObjects().find(reinterpret_cast<uintptr_t>(object));
  return found != GdiObjects().end() && found->second.kind == GdiKind::Font;
}

bool IsBrushObject(HGDIOBJ object) {
  int stock = StockIndex(object);
  if (stock >= 0) return stock <= NULL_BRUSH || stock == DC_BRUSH;
  auto found = GdiObjects().find(reinterpret_cast<uintptr_t>(object));
  return found != GdiObjects().end() && found->second.kind == GdiKind::Brush;
}

// An attribute of a live context, or the failure value.
template <typename T, typename F>
T WithDC(HDC handle, T failure, F&& f) {
  // The lock is held over both the lookup and the callback, so the context can't go away while its
  // attribute is read or changed. LookupDC has already set the error when the failure value is
  // returned.
  Guard lock(StateLock());
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return failure;
  return f(*dc);
}

}  // namespace

// Built on first use and never destroyed, so the table can still be used while static objects are
// torn down at exit.
std::map<uintptr_t, GdiObject>& GdiObjects() {
  static auto* objects = new std::map<uintptr_t, GdiObject>;
  return *objects;
}

// Takes over the object and files it under a fresh value. The counter and the table change
// together, which is why the state lock has to be held here.
uintptr_t NewGdiHandle(GdiObject object) {
  uintptr_t value = g_nextGdi;
  g_nextGdi += 2;
  GdiObjects()[value] = std::move(object);
  return value;
}

bool IsStockObject(HGDIOBJ object) { return StockIndex(object) >= 0; }

// The pointer is borrowed from the table's shared_ptr. Use it only under the lock that covered the
// lookup, since removing the entry may free the context.
DeviceContext* LookupDC(HDC dc) {
  auto found = GdiObjects().find(reinterpret_cast<uintptr_t>(dc));
  if (found == GdiObjects().end() || found->second.kind != GdiKind::DeviceContext) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return found->second.dc.get();
}

HDC NewDC(std::shared_ptr<DeviceContext> dc) {
  GdiObject object;
  object.kind = GdiKind::DeviceContext;
  object.dc = std::move(dc);
  return reinterpret_cast<HDC>(NewGdiHandle(std::move(object)));
}

COLORREF SystemColor(int index) { return index >= 0 && index < kSystemColors ? kSystemColorTable[index] : 0; }

// Tells three kinds of handle apart by value, in this order: 1 to 31 is a system colour plus one
// (6 reads table entry 5, white), then the stock range, then the table of made objects. Null fits
// none of them and answers false. The pixel is written only on success.
bool BrushPixel(HBRUSH brush, uint32_t* pixel) {
  auto value = reinterpret_cast<uintptr_t>(brush);
  COLORREF color = 0;
  if (value >= 1 && value <= kSystemColors) {
    color = SystemColor(static_cast<int>(value) - 1);
  } else if (int stock = StockIndex(reinterpret_cast<HGDIOBJ>(brush)); stock >= 0) {
    if (!StockBrushColor(stock, &color)) return false;
  } else {
    auto found = GdiObjects().find(value);
    if (found == GdiObjects().end() || found->second.kind != GdiKind::Brush) return false;
    color = found->second.color;
  }
  *pixel = PixelOf(color);
  return true;
}

// Never fails: a null handle, a deleted font or a made object of another kind falls through to the
// system font. The result is a copy, so it stays good if the font is deleted later.
FontSpec FontFor(HGDIOBJ font) {
  int stock = StockIndex(font);
  if (stock >= 0) return StockFont(stock);
  auto found = GdiObjects().find(reinterpret_cast<uintptr_t>(font));
  if (found != GdiObjects().end() && found->second.kind == GdiKind::Font) return found->second.font;
  return StockFont(SYSTEM_FONT);
}

void Touch(DeviceContext& dc, const RECT& area) { dc.touched = Bounds(dc.touched, area); }

// Erases without looking at the owner, unlike DeleteObject, because this is how a window's own
// region is let go. Null is accepted, and a handle no longer in the table does nothing.
void DeleteRegion(HRGN region) {
  if (region != nullptr) GdiObjects().erase(reinterpret_cast<uintptr_t>(region));
}

// Tests read a window's region through the desktop API.
bool RegionOf(HWND window, RECT* box, int* ellipseWidth, int* ellipseHeight) {
  std::shared_ptr<Window> target = PeekWindow(window);
  // On failure the three results are left as the caller set them.
  if (!target || target->region == nullptr) return false;
  auto found = GdiObjects().find(reinterpret_cast<uintptr_t>(target->region));
  if (found == GdiObjects().end()) return false;
  *box = found->second.box;
  *ellipseWidth = found->second.ellipseWidth;
  *ellipseHeight = found->second.ellipseHeight;
  return true;
}

// Knows only brushes made by CreateSolidBrush: stock and system colour brushes are not in the
// table and come back as not found, with colour 0. BrushPixel is the one that covers those too.
COLORREF BrushColor(HBRUSH brush, bool* found) {
  auto it = GdiObjects().find(reinterpret_cast<uintptr_t>(brush));
  *found = it != GdiObjects().end() && it->second.kind == GdiKind::Brush;
  return *found ? it->second.color : 0;
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  Guard lock(StateLock());
  GdiObject brush;
  brush.kind = GdiKind::Brush;
  // A COLORREF holds its channels in the low three bytes; the top byte is dropped so that stored
  // colours are plain RGB.
  brush.color = color & 0x00FFFFFF;
  return reinterpret_cast<HBRUSH>(NewGdiHandle(std::move(brush)));
}

// Computes the handle from the index with no table entry and no lock: DEFAULT_GUI_FONT (17) is
// 0x2F011. The same index gives the same handle each time.
HGDIOBJ WINAPI GetStockObject(int index) {
  if (!StockExists(index)) return nullptr;
  return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<uintptr_t>(index));
}

DWORD WINAPI GetSysColor(int index) { return SystemColor(index); }

HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || index >= kSystemColors) return nullptr;
  // The added one keeps colour 0 from becoming a null handle; BrushPixel takes it off again.
  return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1));
}

// The unnamed parameters (width, angles, character set, precisions, quality) have no effect on the
// font made.
HFONT WINAPI CreateFontW(int height, int, int, int, int weight, DWORD italic, DWORD underline, DWORD strikeOut, DWORD,
                         DWORD, DWORD, DWORD, DWORD pitchAndFamily, LPCWSTR faceName) {
  GdiObject font;
  font.kind = GdiKind::Font;
  font.font.height = height;
  // FW_DONTCARE (0) and negative weights become 400, and anything heavier than 1000 is held there.
  font.font.weight = weight <= 0 ? FW_NORMAL : std::min(weight, 1000);
  font.font.italic = italic != 0;
  font.font.underline = underline != 0;
  font.font.strikeOut = strikeOut != 0;
  font.font.pitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName != nullptr) {
    // Keeps at most 31 units, the room a LOGFONTW face has beside its terminator. A null name
    // leaves the face empty.
    for (int i = 0; i < LF_FACESIZE - 1 && faceName[i] != 0; ++i) font.font.face.push_back(faceName[i]);
  }
  // The object is filled in before the lock is taken, as nothing shared is touched until it goes
  // into the table.
  Guard lock(StateLock());
  return reinterpret_cast<HFONT>(NewGdiHandle(std::move(font)));
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  WCHAR face[LF_FACESIZE];
  std::copy(font->lfFaceName, font->lfFaceName + LF_FACESIZE, face);
  // The caller's array may be full with no terminator; ending the copy here leaves the caller's
  // structure untouched and gives CreateFontW a proper string.
  face[LF_FACESIZE - 1] = 0;
  return CreateFontW(font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight,
                     font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision,
                     font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily, face);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  // Deleting a stock object succeeds and changes nothing, so callers need not know where a handle
  // came from. The test looks at the value alone and needs no lock.
  if (IsStockObject(object)) return TRUE;
  Guard lock(StateLock());
  auto found = GdiObjects().find(reinterpret_cast<uintptr_t>(object));
  // A device context is released with ReleaseDC or EndPaint, never deleted as an object.
  if (found == GdiObjects().end() || found->second.owner != nullptr || found->second.kind == GdiKind::DeviceContext) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiObjects().erase(found);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
  Guard lock(StateLock());
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return nullptr;
  HGDIOBJ previous = nullptr;
  // The object's kind picks the slot, so a brush and a font can be selected side by side. Regions
  // and contexts fit neither and are refused with both slots unchanged.
  if (IsBrushObject(object)) {
    previous = dc->brush;
    dc->brush = object;
  } else if (IsFontObject(object)) {
    previous = dc->font;
    dc->font = object;
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return previous;
}

HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  Guard lock(StateLock());
  GdiObject region;
  region.kind = GdiKind::Region;
  // Corners given in any order are sorted: (10, 20, 0, 0) is stored as left 0, top 0, right 10,
  // bottom 20.
  region.box = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  region.ellipseWidth = std::abs(ellipseWidth);
  region.ellipseHeight = std::abs(ellipseHeight);
  return reinterpret_cast<HRGN>(NewGdiHandle(std::move(region)));
}

int WINAPI SetWindowRgn(HWND window, HRGN region, BOOL) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return 0;
  if (region != nullptr) {
    auto found = GdiObjects().find(reinterpret_cast<uintptr_t>(region));
    // A region has one owner at most. Giving a window the region it already has is allowed; one
    // that belongs to another window is refused before anything changes.
    if (found == GdiObjects().end() || found->second.kind != GdiKind::Region ||
        (found->second.owner != nullptr && found->second.owner != window)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // From here DeleteObject refuses the handle, which keeps the window's region from being
    // deleted under it.
    found->second.owner = window;
  }
  // Setting the same region again must not erase it, or the window would keep a handle with
  // nothing behind it. A null region simply drops the old one.
  if (target->region != region) DeleteRegion(target->region);
  target->region = region;
  return 1;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  // Stores the new colour and answers the old one in a single step. As the top byte is masked off,
  // a stored colour can't equal CLR_INVALID, so that answer means failure alone.
  return WithDC(dc, CLR_INVALID, [&](DeviceContext& c) { return std::exchange(c.textColor, color & 0xFFFFFF); });
}
COLORREF WINAPI GetTextColor(HDC dc) {
  return WithDC(dc, CLR_INVALID, [](DeviceContext& c) { return c.textColor; });
}
COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  return WithDC(dc, CLR_INVALID, [&](DeviceContext& c) { return std::exchange(c.backColor, color & 0xFFFFFF); });
}
COLORREF WINAPI GetBkColor(HDC dc) {
  return WithDC(dc, CLR_INVALID, [](DeviceContext& c) { return c.backColor; });
}
int WINAPI SetBkMode(HDC dc, int mode) {
  // Checked before the context is looked up, so a bad mode leaves the context's mode as it was. 0
  // can serve as the failure value because the two modes are 1 and 2.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDC(dc, 0, [&](DeviceContext& c) { return std::exchange(c.backMode, mode); });
}
int WINAPI GetBkMode(HDC dc) {
  return WithDC(dc, 0, [](DeviceContext& c) { return c.backMode; });
}
