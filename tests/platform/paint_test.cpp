/*
 * Checks when windows get WM_PAINT, what BeginPaint reports, and who owns regions and brushes. The
 * painting tests make a window, invalidate parts of it, run the message loop through Drain and
 * count the WM_PAINT entries logged for it. The region and brush tests need no loop: they read the
 * state back through the desktop helpers and use DeleteObject to learn whether a handle still
 * belongs to the caller.
 */
#include "tests/platform/window_test_support.h"
#include "tests/support/message_pump.h"

namespace nubo::win32::testing {
namespace {

using Paint = WindowTest;

void Drain() { nubo::test::PumpPending(); }

TEST_F(Paint, UpdateWindowPaintsOnlyAnInvalidVisibleWindow) {
  HWND window = Create(WS_POPUP, 0, 0, 100, 100);
  UpdateWindow(window);
  EXPECT_TRUE(EntriesOf(window, WM_PAINT).empty()) << "hidden";
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  EXPECT_EQ(EntriesOf(window, WM_PAINT).size(), 1u);
  UpdateWindow(window);
  EXPECT_EQ(EntriesOf(window, WM_PAINT).size(), 1u) << "the default procedure validated it";
  Drain();
  EXPECT_EQ(EntriesOf(window, WM_PAINT).size(), 1u) << "nothing left to paint";
}

TEST_F(Paint, TheLoopPaintsOncePerInvalidation) {
  HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // A procedure that never validates must not keep the loop busy with WM_PAINT.
  Answerer() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Answering without BeginPaint leaves the window invalid, unlike the default procedure, which
    // validates it.
    if (message == WM_PAINT) return 0;
    return std::nullopt;
  };
  Drain();
  EXPECT_EQ(EntriesOf(window, WM_PAINT).size(), 1u);
  InvalidateRect(window, nullptr, TRUE);
  Drain();
  EXPECT_EQ(EntriesOf(window, WM_PAINT).size(), 2u);
}

TEST_F(Paint, BeginPaintHandsOutTheInvalidAreaAndValidatesIt) {
  HWND window = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  PAINTSTRUCT paint;
  // This first pair uses up the area left invalid by showing the window, so only the two
  // rectangles below count later.
  ASSERT_NE(BeginPaint(window, &paint), nullptr);
  EndPaint(window, &paint);
  RECT a{10, 10, 20, 20}, b{50, 5, 60, 15};
  InvalidateRect(window, &a, FALSE);
  InvalidateRect(window, &b, FALSE);
  ASSERT_NE(BeginPaint(window, &paint), nullptr);
  // The smallest box around both areas: left is min(10, 50), top min(10, 5), right max(20, 60) and
  // bottom max(20, 15).
  EXPECT_EQ(paint.rcPaint, (RECT{10, 5, 60, 20}));
  EXPECT_TRUE(EndPaint(window, &paint));
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
  RECT outside{200, 200, 300, 300};
  InvalidateRect(window, &outside, FALSE);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) << "outside the client area";
}

TEST_F(Paint, AWindowOwnsTheRegionItIsGiven) {
  HWND window = Create(WS_POPUP, 0, 0, 300, 200);
  HRGN first = CreateRoundRectRgn(0, 0, 300, 200, 16, 16);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SetWindowRgn(window, first, FALSE), 1);
  std::optional<desktop::WindowInfo> info = desktop::Describe(window);
  ASSERT_TRUE(info && info->hasRegion);
  EXPECT_EQ(info->regionBox, (RECT{0, 0, 300, 200}));
  EXPECT_EQ(info->regionEllipseWidth, 16);
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(first)) << "the window owns it now";

  HRGN second = CreateRoundRectRgn(0, 0, 100, 100, 4, 4);
  EXPECT_EQ(SetWindowRgn(window, second, TRUE), 1);
  EXPECT_FALSE(DeleteObject(first)) << "replacing deleted the first region";
  EXPECT_EQ(SetWindowRgn(window, nullptr, FALSE), 1);
  EXPECT_FALSE(desktop::Describe(window)->hasRegion);

  // Deleted on purpose before use, to get a handle that is well formed but no longer names a
  // region.
  HRGN loose = CreateRoundRectRgn(0, 0, 1, 1, 1, 1);
  EXPECT_TRUE(DeleteObject(loose));
  SetLastError(0);
  EXPECT_EQ(SetWindowRgn(window, loose, FALSE), 0) << "a deleted region";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Paint, BrushesKeepTheirColourAndStockObjectsStay) {
  HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  // A COLORREF keeps red in the low byte, so 0x12, 0x34, 0x56 reads back as 0x563412.
  EXPECT_EQ(desktop::SolidBrushColor(brush), std::optional<COLORREF>(0x563412));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(desktop::SolidBrushColor(brush).has_value());
  EXPECT_FALSE(DeleteObject(brush));
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  ASSERT_NE(black, nullptr);
  // Deleting a stock object reports success but has no effect, which the next call shows.
  EXPECT_TRUE(DeleteObject(black));
  EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);
  EXPECT_EQ(GetStockObject(99), nullptr);
}

}  // namespace
}  // namespace nubo::win32::testing
