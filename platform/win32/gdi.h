// The drawing half of the desktop API subset (GDI): brushes, fonts, stock objects, regions,
// device-context attributes, text output and device-independent bitmaps, as far as the player,
// the dialog controls and class backgrounds use them. The USER calls that hand out device
// contexts (BeginPaint, GetDC) and FillRect / DrawTextW are in user.h, as on the platform.
//
// Each top-level window has a 32-bit picture of its client area; a device context draws into it
// at the window's place, clipped as the platform clips (paint.cpp says how).
#pragma once

#include "platform/win32/base.h"

DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);

// ---- stock objects ----------------------------------------------------------------------------
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18

#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR (0xFFFFFFFFL)

// ---- background modes -------------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2

// ---- fonts ------------------------------------------------------------------------------------
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define GB2312_CHARSET 134
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)

#define LF_FACESIZE 32

struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW* LPLOGFONTW;

// ---- device-independent bitmaps ---------------------------------------------------------------
#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define SRCCOPY 0x00CC0020u

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: the rows run top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

// ---- objects ----------------------------------------------------------------------------------
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HGDIOBJ WINAPI GetStockObject(int index);
HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font);
HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL WINAPI DeleteObject(HGDIOBJ object);
// Answers the object it replaces, or none when the object is not one a device context takes.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);

// On the platform every GDI handle converts to HGDIOBJ; base.h's handles are distinct types.
inline HGDIOBJ AsGdiObject(HBRUSH brush) { return reinterpret_cast<HGDIOBJ>(brush); }
inline HGDIOBJ AsGdiObject(HFONT font) { return reinterpret_cast<HGDIOBJ>(font); }
inline HGDIOBJ AsGdiObject(HRGN region) { return reinterpret_cast<HGDIOBJ>(region); }
inline BOOL DeleteObject(HBRUSH brush) { return DeleteObject(AsGdiObject(brush)); }
inline BOOL DeleteObject(HRGN region) { return DeleteObject(AsGdiObject(region)); }
inline BOOL DeleteObject(HFONT font) { return DeleteObject(AsGdiObject(font)); }
inline HGDIOBJ SelectObject(HDC dc, HBRUSH brush) { return SelectObject(dc, AsGdiObject(brush)); }
inline HGDIOBJ SelectObject(HDC dc, HFONT font) { return SelectObject(dc, AsGdiObject(font)); }

// ---- device-context attributes ----------------------------------------------------------------
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC dc);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC dc);
int WINAPI SetBkMode(HDC dc, int mode);
int WINAPI GetBkMode(HDC dc);

// ---- text -------------------------------------------------------------------------------------
// The text's cell has its top-left corner at (x, y).
BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);

// ---- bitmaps ----------------------------------------------------------------------------------
// 32 bits per pixel, BI_RGB (or BI_BITFIELDS with the standard masks), SRCCOPY; the high byte of
// each pixel is ignored. Answers the number of scan lines drawn, 0 on failure.
int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int WINAPI SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage);
