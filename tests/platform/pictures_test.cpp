// Window pictures: what painting leaves in them, where children land, clipping, DIBs, text and
// the composed screen.
#include <cairo.h>

#include <cstdio>
#include <filesystem>

#include "platform/win32/display_backend.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/message_pump.h"

namespace nubo::win32::testing {
namespace {

// Colours here are 0x00RRGGBB, as Pixels returns them. A COLORREF has red and blue the other way
// round, so these must not be passed to GDI directly.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

void Drain() { nubo::test::PumpPending(); }

class Pictures : public WindowTest {
 protected:
  // UnregisterClassW fails while a window of the class still exists, so the classes go only after
  // the thread has been cleared. The Answerer is reset first, so no test's answers reach messages
  // sent during the clean-up.
  void TearDown() override {
    Answerer() = nullptr;
    desktop::ClearCallingThread();
    for (const std::u16string& name : classes_) UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
    WindowTest::TearDown();
  }

  // A recording class whose background is a solid brush of the colour (0x00RRGGBB).
  const char16_t* ColouredClass(uint32_t rgb, UINT style = 0) {
    // The suffix is the number of classes so far: the first is NuboPictureClassA, the next
    // NuboPictureClassB. Each call therefore registers a new name, even for a colour already used.
    classes_.push_back(u"NuboPictureClass" + std::u16string(1, static_cast<char16_t>(u'A' + classes_.size())));
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.style = style;
    cls.lpfnWndProc = RecordingProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    // The channels are taken apart and put together again by RGB, which turns 0x0A141E into the
    // COLORREF 0x1E140A. The brush then belongs to the class, so the test does not delete it.
    cls.hbrBackground = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    cls.lpszClassName = classes_.back().c_str();
    EXPECT_NE(RegisterClassExW(&cls), 0);
    // Pass the pointer to Make at once. A later call grows classes_ and may move the strings it
    // points into.
    return classes_.back().c_str();
  }

  HWND Make(const char16_t* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD ex = 0) {
    return CreateWindowExW(ex, cls, u"picture", style, x, y, w, h, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  }

  std::vector<std::u16string> classes_;
};

desktop::Pixels PixelsOf(HWND window) {
  std::optional<desktop::Pixels> pixels = desktop::WindowPixels(window);
  // A window without a picture fails the test here but does not stop it; the caller goes on with
  // an empty picture.
  EXPECT_TRUE(pixels.has_value());
  return pixels.value_or(desktop::Pixels{});
}

TEST_F(Pictures, TheClassBackgroundErasesTheWholeClientArea) {
  HWND window = Make(ColouredClass(0x0A141E), WS_POPUP | WS_VISIBLE, 10, 10, 50, 40);
  Drain();
  desktop::Pixels pixels = PixelsOf(window);
  ASSERT_EQ(pixels.width, 50);
  ASSERT_EQ(pixels.height, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(pixels.At(x, y), 0x0A141Eu) << x << "," << y;
  // Exactly one erase for the first showing; a second would mean that the background is painted
  // twice.
  ASSERT_EQ(EntriesOf(window, WM_ERASEBKGND).size(), 1u);
  EXPECT_NE(EntriesOf(window, WM_ERASEBKGND)[0].wParam, 0u) << "the paint context";
}

TEST_F(Pictures, AChildIsDrawnAtItsPlaceAndCutToItsParent) {
  HWND parent = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  // The child would reach to 120, 110 but the parent ends at 100, 100, so only its left 20 columns
  // and upper 30 rows can be seen.
  HWND child = Make(ColouredClass(kRed), WS_CHILD | WS_VISIBLE, 80, 70, 40, 40, parent);
  Drain();
  desktop::Pixels top = PixelsOf(parent);
  struct Row {
    int x, y;
    uint32_t expected;
  } rows[] = {{79, 75, kWhite}, {80, 75, kRed}, {99, 99, kRed}, {85, 69, kWhite}, {10, 10, kWhite}};
  for (const Row& row : rows) EXPECT_EQ(top.At(row.x, row.y), row.expected) << row.x << "," << row.y;
  desktop::Pixels own = PixelsOf(child);
  EXPECT_EQ(own.width, 40);
  EXPECT_EQ(own.At(0, 0), kRed);
  // The last visible pixel of the child, which is 99, 99 in the parent.
  EXPECT_EQ(own.At(19, 29), kRed);
  EXPECT_EQ(own.At(25, 35), 0u) << "outside the parent: nowhere on screen";
}

TEST_F(Pictures, ClipChildrenKeepsAParentFromPaintingOverItsChildren) {
  struct Row {
    DWORD parentStyle;
    // Without WS_CLIPCHILDREN the parent's erase goes over the child, which then has to paint once
    // more. With the style the child's area is left out and the child has nothing to do.
    size_t childPaintsAfterParentInvalidated;
  } rows[] = {{0, 1}, {WS_CLIPCHILDREN, 0}};
  for (const Row& row : rows) {
    HWND parent = Make(ColouredClass(kBlue), WS_POPUP | WS_VISIBLE | row.parentStyle, 0, 0, 60, 60);
    HWND child = Make(ColouredClass(kGreen), WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
    Drain();
    // Drops the paints from the first showing, so the counts below belong to the invalidation
    // alone.
    Log().clear();
    InvalidateRect(parent, nullptr, TRUE);
    Drain();
    EXPECT_EQ(EntriesOf(child, WM_PAINT).size(), row.childPaintsAfterParentInvalidated) << row.parentStyle;
    desktop::Pixels pixels = PixelsOf(parent);
    EXPECT_EQ(pixels.At(15, 15), kGreen) << "the child shows either way";
    EXPECT_EQ(pixels.At(5, 5), kBlue);
    // Moving the child shows the parent where it was.
    MoveWindow(child, 30, 30, 20, 20, TRUE);
    Drain();
    pixels = PixelsOf(parent);
    // The place the child left must be repainted by the parent with either style, since nothing
    // else would remove the green.
    EXPECT_EQ(pixels.At(15, 15), kBlue) << row.parentStyle;
    EXPECT_EQ(pixels.At(35, 35), kGreen) << row.parentStyle;
    // Clears the screen for the next row, whose parent is made at the same place.
    DestroyWindow(parent);
  }
}

TEST_F(Pictures, BeginPaintDrawsOnlyInsideTheUpdateRectangle) {
  HWND window = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
  Drain();
  RECT part{10, 10, 20, 15};
  InvalidateRect(window, &part, FALSE);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  ASSERT_NE(dc, nullptr);
  // The invalidation passed FALSE for the erase flag, and the earlier erase was already dealt with
  // in Drain.
  EXPECT_FALSE(paint.fErase) << "no erase was asked for";
  // Larger than the update area on purpose, so the cut at its edges is the work of the context and
  // not of the rectangle.
  RECT all{0, 0, 40, 40};
  EXPECT_TRUE(FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EndPaint(window, &paint);
  desktop::Pixels pixels = PixelsOf(window);
  EXPECT_EQ(pixels.At(10, 10), 0u);
  // Right and bottom are exclusive: with the area 10, 10, 20, 15 the last pixel filled is 19, 14,
  // and 20, 14 stays white.
  EXPECT_EQ(pixels.At(19, 14), 0u);
  EXPECT_EQ(pixels.At(20, 14), kWhite);
  EXPECT_EQ(pixels.At(10, 15), kWhite);
  EXPECT_EQ(pixels.At(0, 0), kWhite);
}

TEST_F(Pictures, FillRectTakesSolidStockAndSystemColourBrushes) {
  HWND window = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  Drain();
  // The rows run in order on one window. The null brush and the invalid handle leave no mark, so
  // they expect the highlight colour of the row before them. A system colour may also be passed as
  // its index plus one in place of a handle.
  struct Row {
    HBRUSH brush;
    BOOL ok;
    uint32_t expected;
  } rows[] = {
      {CreateSolidBrush(RGB(1, 2, 3)), TRUE, 0x010203},
      {reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)), TRUE, 0x808080},
      {reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)), TRUE, 0xF0F0F0},
      {GetSysColorBrush(COLOR_HIGHLIGHT), TRUE, 0x0078D7},
      {reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), TRUE, 0x0078D7},  // paints nothing
      {reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x777777)), FALSE, 0x0078D7},
  };
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  RECT box{2, 2, 8, 8};
  for (const Row& row : rows) {
    EXPECT_EQ(FillRect(dc, &box, row.brush) != 0, row.ok != FALSE);
    EXPECT_EQ(PixelsOf(window).At(5, 5), row.expected);
  }
  EXPECT_EQ(PixelsOf(window).At(9, 9), kWhite);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  // The first release ended the context, so the second finds nothing to give back.
  EXPECT_EQ(ReleaseDC(window, dc), 0) << "released already";
  SetLastError(0);
  // The brush is still valid at this point, so the failure can only come from the context. That is
  // also why the brush is deleted after this call and not before.
  EXPECT_EQ(FillRect(dc, &box, rows[0].brush), 0) << "a released context";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DeleteObject(rows[0].brush);
}

// A 3 x 2 image, rows top to bottom: a b c / d e f.
constexpr uint32_t kA = 0x110000, kB = 0x220000, kC = 0x330000, kD = 0x004400, kE = 0x005500, kF = 0x006600;

// Describes 32-bit rows, which need neither a colour table nor padding. A positive height means
// the bottom row comes first in memory, a negative one the top row.
BITMAPINFO Header(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

TEST_F(Pictures, StretchDIBitsPlacesScalesAndMirrorsTopDownAndBottomUpImages) {
  // The same upright image in both row orders; the high byte must be ignored.
  const uint32_t topDown[] = {kA | 0xFF000000, kB, kC, kD, kE, kF};
  // The same picture with its two rows swapped in memory, as a positive height requires.
  const uint32_t bottomUp[] = {kD, kE, kF, kA, kB, kC};
  struct Row {
    const char* name;
    // A negative size mirrors and counts back from the given edge: xSrc 3 with srcWidth -3 reads
    // columns 2, 1, 0, and yDest 2 with destHeight -2 fills rows 1 and 0. With the destination at
    // -1, -1 the image's pixel 1, 1, which is e, lands at 0, 0.
    int xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight;
    std::vector<std::vector<uint32_t>> expected;  // rows of the 6 x 4 window, 0 = untouched (white)
  } rows[] = {
      {"one to one at (1,1)",
       1,
       1,
       3,
       2,
       0,
       0,
       3,
       2,
       {{0, 0, 0, 0, 0, 0}, {0, kA, kB, kC, 0, 0}, {0, kD, kE, kF, 0, 0}, {0, 0, 0, 0, 0, 0}}},
      {"doubled",
       0,
       0,
       6,
       4,
       0,
       0,
       3,
       2,
       {{kA, kA, kB, kB, kC, kC}, {kA, kA, kB, kB, kC, kC}, {kD, kD, kE, kE, kF, kF}, {kD, kD, kE, kE, kF, kF}}},
      {"mirrored left to right",
       0,
       0,
       3,
       2,
       3,
       0,
       -3,
       2,
       {{kC, kB, kA, 0, 0, 0}, {kF, kE, kD, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
      {"upside down",
       0,
       2,
       3,
       -2,
       0,
       0,
       3,
       2,
       {{kD, kE, kF, 0, 0, 0}, {kA, kB, kC, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
      {"cut off at the window's left and top",
       -1,
       -1,
       3,
       2,
       0,
       0,
       3,
       2,
       {{kE, kF, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
  };
  for (bool upright : {true, false}) {
    for (const Row& row : rows) {
      // A new window for each row, so no pixel of an earlier image can pass for the result of this
      // one.
      HWND window = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 0, 0, 6, 4);
      Drain();
      // The sign has to match the array passed below; both pairs describe the same upright image,
      // so one expected table serves for both.
      BITMAPINFO info = Header(3, upright ? -2 : 2);
      HDC dc = GetDC(window);
      int lines =
          StretchDIBits(dc, row.xDest, row.yDest, row.destWidth, row.destHeight, row.xSrc, row.ySrc, row.srcWidth,
                        row.srcHeight, upright ? topDown : bottomUp, &info, DIB_RGB_COLORS, SRCCOPY);
      // The result counts rows of the source and not of the window, so it is 2 even when the image
      // is doubled to 4 rows or partly cut off.
      EXPECT_EQ(lines, 2) << row.name;
      ReleaseDC(window, dc);
      desktop::Pixels pixels = PixelsOf(window);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
          // 0 marks an untouched pixel in the table. That is possible because none of the six
          // image colours is 0.
          uint32_t want = row.expected[y][x] ? row.expected[y][x] : kWhite;
          EXPECT_EQ(pixels.At(x, y), want)
              << row.name << (upright ? " top-down" : " bottom-up") << " at " << x << "," << y;
        }
      }
      DestroyWindow(window);
    }
  }
}

TEST_F(Pictures, ASourceRectangleCountsRowsFromTheImagesOrigin) {
  // For a bottom-up image the origin is the bottom row: ySrc 0, height 1 is the row d e f.
  const uint32_t bottomUp[] = {kD, kE, kF, kA, kB, kC};
  const uint32_t topDown[] = {kA, kB, kC, kD, kE, kF};
  struct Row {
    const uint32_t* bits;
    // The sign tells the row order, and with it which row ySrc 0 refers to: the bottom one for 2,
    // the top one for -2.
    int height;
    uint32_t expected;
  } rows[] = {{bottomUp, 2, kD}, {topDown, -2, kA}};
  for (const Row& row : rows) {
    HWND window = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 0, 0, 4, 4);
    Drain();
    BITMAPINFO info = Header(3, row.height);
    HDC dc = GetDC(window);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, row.bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    ReleaseDC(window, dc);
    EXPECT_EQ(PixelsOf(window).At(0, 0), row.expected) << row.height;
    DestroyWindow(window);
  }
}

TEST_F(Pictures, SetDIBitsToDeviceCopiesOneToOneAndBadHeadersAreRefused) {
  HWND window = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 0, 0, 6, 4);
  Drain();
  const uint32_t bottomUp[] = {kD, kE, kF, kA, kB, kC};
  BITMAPINFO info = Header(3, 2);
  HDC dc = GetDC(window);
  // All rows are supplied, from scan 0 with a count of 2. The image lands upright with its top
  // left corner at 2, 1, so a is found there and f at 4, 2.
  EXPECT_EQ(SetDIBitsToDevice(dc, 2, 1, 3, 2, 0, 0, 0, 2, bottomUp, &info, DIB_RGB_COLORS), 2);
  desktop::Pixels pixels = PixelsOf(window);
  EXPECT_EQ(pixels.At(2, 1), kA);
  EXPECT_EQ(pixels.At(4, 2), kF);
  EXPECT_EQ(pixels.At(1, 1), kWhite);

  // Each row differs from the good 3 x 2 header in one respect, so a refusal can be put down to
  // that field.
  struct Bad {
    const char* name;
    LONG width, height;
    WORD bits;
    DWORD compression;
  } bad[] = {{"24 bits", 3, 2, 24, BI_RGB},
             {"no width", 0, 2, 32, BI_RGB},
             {"no height", 3, 0, 32, BI_RGB},
             {"huge", 1 << 20, 2, 32, BI_RGB},
             {"compressed", 3, 2, 32, 1}};
  for (const Bad& b : bad) {
    BITMAPINFO wrong = Header(b.width, b.height);
    wrong.bmiHeader.biBitCount = b.bits;
    wrong.bmiHeader.biCompression = b.compression;
    SetLastError(0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, bottomUp, &wrong, DIB_RGB_COLORS, SRCCOPY), 0) << b.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << b.name;
  }
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, nullptr, &info, DIB_RGB_COLORS, SRCCOPY), 0) << "no bits";
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, bottomUp, &info, DIB_RGB_COLORS, 0x00EE0086), 0)
      << "only SRCCOPY";
  // The refused calls aimed at 0, 0, which the good copy at 2, 1 did not touch, so this pixel
  // would show any drawing they did.
  EXPECT_EQ(PixelsOf(window).At(0, 0), kWhite) << "nothing drawn by the refused calls";
  ReleaseDC(window, dc);
}

// The bounding box of the pixels that differ from the background.
RECT InkBox(const desktop::Pixels& pixels, uint32_t background) {
  // Starts inside out, so the first differing pixel sets every side. Right and bottom are
  // exclusive: a lone pixel at 3, 4 gives 3, 4, 4, 5. A picture without ink keeps left above
  // right, and its width comes out negative.
  RECT box{pixels.width, pixels.height, 0, 0};
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      if (pixels.At(x, y) == background) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

TEST_F(Pictures, TextIsMeasuredAndDrawnWhereItIsMeasured) {
  HWND window = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 0, 0, 300, 60);
  Drain();
  HDC dc = GetDC(window);
  // A negative height asks for characters of 20 pixels without the internal leading. The line is
  // usually a little taller, so the checks below accept 20 to 30.
  HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Arial");
  ASSERT_NE(font, nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT)) << "a new context has the system font";
  SIZE one{}, two{}, none{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"W", 1, &one));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"WW", 2, &two));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"", 0, &none));
  EXPECT_GT(one.cx, 10);
  // Two pixels of play, because advances may be rounded once for the whole text or once for each
  // letter.
  EXPECT_NEAR(two.cx, 2 * one.cx, 2);
  EXPECT_GE(one.cy, 20);
  EXPECT_LE(one.cy, 30);
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, one.cy) << "an empty text still has the font's height";

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  SIZE size{};
  GetTextExtentPoint32W(dc, u"Kestrel", 7, &size);
  ASSERT_TRUE(TextOutW(dc, 40, 10, u"Kestrel", 7));
  RECT ink = InkBox(PixelsOf(window), kWhite);
  EXPECT_GE(ink.left, 40);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.right, 40 + size.cx + 1);
  EXPECT_LE(ink.bottom, 10 + size.cy);
  // Needed because an empty picture would pass the four checks above: its box is left 300 and
  // right 0. Here the width would be -300 and fail.
  EXPECT_GT(ink.right - ink.left, size.cx / 2) << "the text was drawn";
  EXPECT_EQ(PixelsOf(window).At(ink.left + 1, ink.top - 1), kWhite) << "transparent: the background stays";

  // A deleted font leaves the context drawing with the system font instead.
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(TextOutW(dc, 0, 0, u"x", 1));
  ReleaseDC(window, dc);
}

TEST_F(Pictures, DrawTextAlignsInsideItsRectangleAndCutsAtIt) {
  struct Row {
    UINT format;
    const char* name;
  } rows[] = {{DT_LEFT | DT_SINGLELINE | DT_VCENTER, "left"},
              {DT_CENTER | DT_SINGLELINE | DT_VCENTER, "centre"},
              {DT_RIGHT | DT_SINGLELINE | DT_BOTTOM, "right"}};
  for (const Row& row : rows) {
    HWND window = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 0, 0, 200, 60);
    Drain();
    HDC dc = GetDC(window);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, RGB(0, 0, 0));
    // A yellow background in the default opaque mode fills the whole text cell. The ink box then
    // measures the cell and can be compared with the size from DT_CALCRECT, which the bare letters
    // would not match.
    SetBkColor(dc, RGB(0xFF, 0xFF, 0x00));
    RECT box{20, 10, 180, 50};
    // DT_CALCRECT changes the rectangle it is given, so it works on a copy and box stays whole for
    // the real drawing.
    RECT measured = box;
    int height = DrawTextW(dc, u"OK", -1, &measured, row.format | DT_CALCRECT);
    EXPECT_GT(height, 8) << row.name;
    EXPECT_EQ(measured.left, 20);
    // Two letters need far less than the 160 pixels of the box, so a rectangle that was not shrunk
    // is noticed.
    EXPECT_LT(measured.right - measured.left, 40) << row.name;
    EXPECT_GT(DrawTextW(dc, u"OK", -1, &box, row.format), 0) << row.name;
    ReleaseDC(window, dc);
    RECT ink = InkBox(PixelsOf(window), kWhite);  // the opaque background shows the cell
    LONG width = measured.right - measured.left;
    // The box runs from 20 to 180. A text 20 wide would start at 20 + 70 = 90 when centred and at
    // 160 when aligned right.
    LONG expectedLeft = row.format & DT_CENTER ? 20 + (160 - width) / 2 : row.format & DT_RIGHT ? 180 - width : 20;
    EXPECT_NEAR(ink.left, expectedLeft, 1) << row.name;
    EXPECT_NEAR(ink.right - ink.left, width, 1) << row.name;
    if (row.format & DT_BOTTOM) {
      EXPECT_EQ(ink.bottom, 50) << row.name;
    } else {
      // The box spans 10 to 50, so its middle is 30; the play covers a cell height that does not
      // divide evenly.
      EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 1.5) << row.name;
    }
    DestroyWindow(window);
  }
  // Text longer than its box stays inside it.
  HWND window = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 0, 0, 200, 60);
  Drain();
  HDC dc = GetDC(window);
  // Only 30 pixels wide, far less than the text needs, and no DT_NOCLIP is given, so the drawing
  // must stop at its edges.
  RECT narrow{10, 10, 40, 30};
  DrawTextW(dc, u"a rather long line of text", -1, &narrow, DT_LEFT | DT_SINGLELINE);
  ReleaseDC(window, dc);
  RECT ink = InkBox(PixelsOf(window), kWhite);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 40);
  EXPECT_LE(ink.bottom, 30);
}

TEST_F(Pictures, TheScreenShowsWindowsInZOrderWithTopMostOnesAbove) {
  HWND back = Make(ColouredClass(kRed), WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND topMost = Make(ColouredClass(kGreen), WS_POPUP | WS_VISIBLE, 150, 150, 100, 100, nullptr, WS_EX_TOPMOST);
  // Created last, so it would lie above the green window if that one were not top-most. The two
  // overlap from 200, 200 to 250, 250.
  HWND front = Make(ColouredClass(kBlue), WS_POPUP | WS_VISIBLE, 200, 200, 200, 200);
  HWND hidden = Make(ColouredClass(kWhite), WS_POPUP, 0, 0, 500, 500);
  HWND framed = Make(ColouredClass(kWhite), WS_OVERLAPPED | WS_VISIBLE, 600, 100, 200, 100);
  SetWindowPos(topMost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Drain();
  desktop::Pixels screen = desktop::ScreenPixels();
  ASSERT_EQ(screen.width, 1920);
  ASSERT_EQ(screen.height, 1080);
  struct Row {
    int x, y;
    uint32_t expected;
    const char* what;
  } rows[] = {{120, 120, kRed, "the back window alone"},
              {160, 160, kGreen, "top-most over the back window"},
              {220, 220, kGreen, "top-most over the front window too"},
              {350, 350, kBlue, "the front window over the back one"},
              {10, 10, screen.At(10, 10), "the hidden window shows nothing"},
              {700, 170, kWhite, "a framed window's client area"}};
  for (const Row& row : rows) EXPECT_EQ(screen.At(row.x, row.y), row.expected) << row.what;
  // The hidden window would cover 0, 0 to 500, 500 in white, so a white pixel here would mean it
  // had been drawn.
  EXPECT_NE(screen.At(10, 10), kWhite);
  // Ten pixels below the top of the framed window. Its client area is white, so another colour
  // here shows that a frame was drawn around it.
  EXPECT_NE(screen.At(700, 110), kWhite) << "the caption";
  (void)back, (void)front, (void)hidden, (void)framed;

  std::string path = (std::filesystem::temp_directory_path() / "nubo-pictures-capture.png").string();
  ASSERT_TRUE(desktop::CaptureScreen(path));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 1920);
  EXPECT_EQ(cairo_image_surface_get_height(png), 1080);
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
  // Cairo gives the stride in bytes, while the data is read as 32-bit pixels.
  int stride = cairo_image_surface_get_stride(png) / 4;
  // The top byte is alpha or unused, depending on the format Cairo chose for the PNG, so only the
  // colour is compared.
  EXPECT_EQ(data[350 * stride + 350] & 0xFFFFFF, kBlue);
  cairo_surface_destroy(png);
  std::remove(path.c_str());
  // A folder that does not exist must be reported as false and not pass for a written capture.
  EXPECT_FALSE(desktop::CaptureScreen("/nonexistent-folder/x.png"));
}

TEST_F(Pictures, ARoundedWindowRegionCutsTheCornersOnScreen) {
  HWND window = Make(ColouredClass(kRed), WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  // The region is not kept or deleted here, because a successful call hands it to the window.
  SetWindowRgn(window, CreateRoundRectRgn(0, 0, 200, 100, 40, 40), TRUE);
  Drain();
  desktop::Pixels screen = desktop::ScreenPixels();
  // Corner ellipses of 40 give a radius of 20 around 120, 120. The point 101, 101 is 19 away in
  // both directions, about 27 in all, so it lies outside the arc.
  EXPECT_NE(screen.At(101, 101), kRed) << "the corner is cut";
  EXPECT_EQ(screen.At(120, 120), kRed);
  EXPECT_EQ(screen.At(200, 101), kRed) << "the top edge between the corners";
  // No other window is open there, so a click in the cut corner finds nothing at all.
  EXPECT_EQ(WindowFromPoint(POINT{101, 101}), nullptr) << "the cut corner is not the window's";
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), window);
}

}  // namespace
}  // namespace nubo::win32::testing

namespace nubo::win32::testing {
namespace {

// A display backend that records what it is shown and, once, hands the loop an event of its own.
class RecordingBackend : public display::Backend {
 public:
  const char* Name() const override { return "recording"; }
  // The area is copied, since the reference need not stay valid after the call.
  void PictureChanged(HWND window, const RECT& area) override { changes.emplace_back(window, area); }
  bool HasEvents() const override { return true; }
  // Delivers its one event on the first poll and only counts the later ones, so a loop that polls
  // often still sees a single mouse move.
  std::optional<std::chrono::steady_clock::time_point> Poll() override {
    ++polls;
    if (pending) {
      // Cleared before the mouse is moved, so a poll from within that call could not move it
      // again.
      pending = false;
      desktop::MoveMouse(110, 160);  // a person's hand, read from the display
    }
    return std::nullopt;
  }
  std::vector<std::pair<HWND, RECT>> changes;
  int polls = 0;
  bool pending = true;
};

TEST_F(Pictures, TheDisplayBackendIsShownWhatWasDrawnAndFeedsItsEventsToTheLoop) {
  auto owned = std::make_unique<RecordingBackend>();
  // Install takes ownership, so the test keeps a plain pointer to read the records. It is valid
  // only as long as the backend stays installed.
  RecordingBackend* backend = owned.get();
  display::Install(std::move(owned));
  EXPECT_STREQ(display::Current().Name(), "recording");
  HWND top = Make(ColouredClass(kWhite), WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND child = Make(ColouredClass(kRed), WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top);
  Drain();
  // Drops the changes reported while the two windows were first drawn.
  backend->changes.clear();
  RECT part{5, 5, 15, 15};
  InvalidateRect(child, &part, TRUE);
  Drain();
  ASSERT_EQ(backend->changes.size(), 1u);
  EXPECT_EQ(backend->changes[0].first, top) << "the top-level window's picture changed";
  // The child sits at 20, 10 in its parent, so its 5, 5, 15, 15 becomes 25, 15, 35, 25.
  EXPECT_EQ(backend->changes[0].second, (RECT{25, 15, 35, 25})) << "in its client coordinates";

  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0)) << "the backend's event ends the wait";
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
  // The backend moves the mouse to 110, 160 on screen. The child covers 120, 110 to 170, 150, so
  // that point misses it and the message goes to the top-level window.
  EXPECT_EQ(msg.hwnd, top);
  EXPECT_GE(backend->polls, 1);
}

}  // namespace
}  // namespace nubo::win32::testing
