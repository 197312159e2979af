// The canvas engine on its own: exact pixels where the standard fixes them, coverage for
// antialiased edges, text found where it is drawn, and bad values that change nothing.
#include "platform/player/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace nubo::player {
namespace {

using Pixel = std::array<int, 4>;  // non-premultiplied RGBA

constexpr double kPi = 3.14159265358979323846;
const Pixel kClear{0, 0, 0, 0};
const Pixel kRed{255, 0, 0, 255};
const Pixel kBlack{0, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

// Reads through GetImageData, so the canvas's transform, clip and alpha do not affect the answer.
// A position outside the canvas reads as kClear, the same as an unpainted pixel.
Pixel At(Canvas& canvas, int x, int y) {
  uint8_t rgba[4];
  canvas.GetImageData(x, y, 1, 1, rgba);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// The string must be a colour ParseCssColor accepts, since the result is dereferenced without a
// check. The null second member means no gradient.
CanvasStyle Solid(const char* css) { return CanvasStyle{*ParseCssColor(css), nullptr}; }

// Positions are pixel indices, with y growing downwards: pixel 9 spans coordinates 9 to 10, so a
// shape starting at 10 leaves it untouched.
struct Probe {
  int x, y;
  Pixel expected;
};

struct Drawing {
  const char* name;
  std::function<void(Canvas&)> draw;
  std::vector<Probe> probes;
  int tolerance = 0;  // per channel; 0 where the standard fixes the value exactly
};

// Each drawing gets its own 40×40 canvas, so styles, clips and transforms cannot leak from one row
// to the next. Probes have to lie within 0..39 to say anything. EXPECT lets the remaining probes
// and channels report after a failure.
void Check(const Drawing& d) {
  Canvas canvas(40, 40);
  d.draw(canvas);
  for (const Probe& p : d.probes) {
    const Pixel got = At(canvas, p.x, p.y);
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(got[c], p.expected[c], d.tolerance)
          << d.name << ": pixel (" << p.x << ", " << p.y << ") channel " << c;
    }
  }
}

TEST(CanvasPixels, DrawingsGiveTheExactPixelsTheStandardFixes) {
  // Most rows pair a painted pixel with a neighbour just past the edge, so a shape that is shifted
  // or one pixel too large fails as well as a missing one.
  const std::vector<Drawing> drawings = {
      {"fillRect covers its pixels and no others",
       [](Canvas& c) {
         c.SetFillStyle(Solid("red"));
         // Covers 10 up to but not including 30 on both axes, hence red at 29 and clear at 30.
         c.FillRect(10, 10, 20, 20);
       },
       {{10, 10, kRed}, {29, 29, kRed}, {9, 10, kClear}, {30, 29, kClear}, {29, 30, kClear}}},
      {"the default fill is opaque black", [](Canvas& c) { c.FillRect(0, 0, 5, 5); }, {{2, 2, kBlack}, {6, 6, kClear}}},
      {"a negative size fills towards the origin",
       [](Canvas& c) { c.FillRect(10, 10, -5, -5); },
       {{5, 5, kBlack}, {9, 9, kBlack}, {10, 10, kClear}}},
      {"clearRect makes transparent black",
       [](Canvas& c) {
         c.FillRect(0, 0, 40, 40);
         c.ClearRect(5, 5, 10, 10);
       },
       {{5, 5, kClear}, {14, 14, kClear}, {15, 15, kBlack}, {4, 4, kBlack}}},
      {"globalAlpha scales the source",
       [](Canvas& c) {
         // 0.5 * 255 is 127.5, which may round either way, so this row allows a difference of 1.
         // The colour stays 255 because pixels are read back non-premultiplied.
         c.SetGlobalAlpha(0.5);
         c.SetFillStyle(Solid("#ffffff"));
         c.FillRect(0, 0, 10, 10);
       },
       {{5, 5, {255, 255, 255, 128}}},
       1},
      {"source-over blends a translucent colour",
       [](Canvas& c) {
         c.SetFillStyle(Solid("red"));
         c.FillRect(0, 0, 10, 10);
         // Half of the red stays and half of the blue is added, about 127.5 each, while the opaque
         // backdrop keeps the alpha at 255.
         c.SetFillStyle(Solid("rgba(0, 0, 255, 0.5)"));
         c.FillRect(0, 0, 10, 10);
       },
       {{5, 5, {127, 0, 128, 255}}},
       1},
      {"translate moves later drawing",
       [](Canvas& c) {
         c.Translate(10, 10);
         c.FillRect(0, 0, 5, 5);
       },
       {{10, 10, kBlack}, {14, 14, kBlack}, {2, 2, kClear}, {15, 15, kClear}}},
      {"scale multiplies coordinates",
       [](Canvas& c) {
         c.Scale(2, 3);
         // The rectangle 1..3 becomes x 2..6 and y 3..9, so (5, 8) is its last pixel.
         c.FillRect(1, 1, 2, 2);
       },
       {{2, 3, kBlack}, {5, 8, kBlack}, {6, 8, kClear}, {5, 9, kClear}, {1, 3, kClear}}},
      {"rotate turns clockwise on the screen",
       [](Canvas& c) {
         // Translating first makes (20, 20) the pivot. The quarter turn then sends (x, y) to (20 -
         // y, 20 + x).
         c.Translate(20, 20);
         c.Rotate(kPi / 2);
         c.FillRect(0, 0, 10, 4);  // becomes x 16..20, y 20..30
       },
       {{17, 25, kBlack}, {25, 17, kClear}, {22, 25, kClear}}},
      {"setTransform replaces and resetTransform clears",
       [](Canvas& c) {
         c.Translate(30, 30);
         // Were this multiplied onto the translation, the square would start at (35, 30), which is
         // why that pixel is probed as clear.
         c.SetTransform(1, 0, 0, 1, 5, 0);
         c.FillRect(0, 0, 2, 2);
         c.ResetTransform();
         c.FillRect(0, 10, 2, 2);
       },
       {{5, 0, kBlack}, {35, 30, kClear}, {0, 10, kBlack}}},
      {"transform composes with the current one",
       [](Canvas& c) {
         c.Translate(10, 0);
         // The new matrix acts on points before the earlier translation: x = 1 gives 10 + 2 * 1 =
         // 12. The opposite order would give (1 + 10) * 2 = 22.
         c.Transform(2, 0, 0, 2, 0, 0);
         c.FillRect(1, 1, 1, 1);  // x 12..14, y 2..4
       },
       {{12, 2, kBlack}, {13, 3, kBlack}, {14, 2, kClear}, {2, 2, kClear}}},
      {"clip keeps drawing inside the path",
       [](Canvas& c) {
         c.Rect(0, 0, 10, 10);
         // Clip takes the current path as its region, so the rectangle has to be added first.
         c.Clip(FillRule::NonZero);
         c.FillRect(0, 0, 40, 40);
       },
       {{5, 5, kBlack}, {9, 9, kBlack}, {10, 10, kClear}, {20, 5, kClear}}},
      {"restore undoes the clip, transform and style",
       [](Canvas& c) {
         c.Save();
         c.SetFillStyle(Solid("red"));
         c.Translate(20, 20);
         c.Rect(0, 0, 5, 5);
         c.Clip(FillRule::NonZero);
         c.Restore();
         // The current path is not part of the state that Save and Restore handle, so the clip
         // rectangle is still in it until this call. Had the transform and clip survived the
         // restore, the fill would land on (22, 22) instead of (5, 5).
         c.BeginPath();
         c.FillRect(0, 0, 10, 10);
       },
       {{5, 5, kBlack}, {22, 22, kClear}}},
      {"an unbalanced restore does nothing",
       [](Canvas& c) {
         c.SetFillStyle(Solid("blue"));
         // Nothing was saved, so the blue set just before must survive.
         c.Restore();
         c.FillRect(0, 0, 4, 4);
       },
       {{1, 1, kBlue}}},
      {"non-zero fills a same-direction hole, even-odd leaves it",
       [](Canvas& c) {
         c.Rect(0, 0, 20, 20);
         // Both rectangles wind the same way, so points in the inner one have a winding count of
         // 2: non-zero fills them, while even-odd treats 2 as outside.
         c.Rect(5, 5, 10, 10);
         c.Fill(FillRule::NonZero);
         c.BeginPath();
         c.Rect(20, 20, 20, 20);
         c.Rect(25, 25, 10, 10);
         c.Fill(FillRule::EvenOdd);
       },
       {{10, 10, kBlack}, {2, 2, kBlack}, {30, 30, kClear}, {22, 22, kBlack}}},
      {"a stroke of width 2 on y=10 covers rows 9 and 10",
       [](Canvas& c) {
         // A stroke is centred on its line, so y = 10 with width 2 spans 9 to 11. The default butt
         // cap ends exactly at x = 5, leaving pixel 4 clear.
         c.SetLineWidth(2);
         c.MoveTo(5, 10);
         c.LineTo(30, 10);
         c.Stroke();
       },
       {{10, 9, kBlack}, {10, 10, kBlack}, {10, 8, kClear}, {10, 11, kClear}, {4, 10, kClear}}},
      {"a square cap reaches half the width beyond the end",
       [](Canvas& c) {
         c.SetLineWidth(4);
         // Half of width 4 is 2, so the line from 10 to 20 covers x 8 to 22.
         c.SetLineCap("square");
         c.MoveTo(10, 10);
         c.LineTo(20, 10);
         c.Stroke();
       },
       {{8, 10, kBlack}, {21, 10, kBlack}, {7, 10, kClear}, {22, 10, kClear}}},
      {"dashes switch on and off",
       [](Canvas& c) {
         c.SetLineDash({2, 2});
         // At y = 10.5 the default width of 1 covers row 10 exactly, so the probes see full or
         // empty pixels, not two half-covered rows.
         c.MoveTo(0, 10.5);
         c.LineTo(20, 10.5);
         c.Stroke();
       },
       {{0, 10, kBlack}, {1, 10, kBlack}, {2, 10, kClear}, {3, 10, kClear}, {4, 10, kBlack}}},
      {"strokeRect draws the outline and leaves the inside",
       [](Canvas& c) {
         c.SetLineWidth(2);
         // The outline straddles the edge at x = 10 and covers columns 9 and 10. Column 11 already
         // belongs to the empty inside.
         c.StrokeRect(10, 10, 20, 20);
       },
       {{9, 20, kBlack}, {10, 20, kBlack}, {20, 20, kClear}, {11, 20, kClear}}},
      {"rectangle calls leave the current path alone",
       [](Canvas& c) {
         // This path has to outlast the two rectangle calls and be what Fill paints. Pixel (30,
         // 30), cleared before the fill, would turn black if FillRect had added its rectangle to
         // the path.
         c.Rect(0, 0, 5, 5);
         c.FillRect(30, 30, 5, 5);
         c.ClearRect(30, 30, 2, 2);
         c.Fill(FillRule::NonZero);
       },
       {{2, 2, kBlack}, {30, 30, kClear}, {33, 33, kBlack}}},
      {"a later transform does not move the path already made",
       [](Canvas& c) {
         c.Rect(0, 0, 5, 5);
         // Path points are transformed when they are added, so the rectangle keeps its place at
         // the origin.
         c.Translate(20, 20);
         c.Fill(FillRule::NonZero);
       },
       {{2, 2, kBlack}, {22, 22, kClear}}},
  };
  for (const Drawing& d : drawings) Check(d);
}

TEST(CanvasPixels, ImagesAreDrawnInTheirThreeForms) {
  // A 2×2 picture: red, green / blue, white.
  const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::shared_ptr<CanvasImage> picture = CanvasImage::FromRgba(2, 2, rgba);
  // The drawings below dereference the picture, so a failed creation has to end the test here.
  ASSERT_NE(picture, nullptr);
  const uint8_t blueBytes[4] = {0, 0, 255, 255};
  std::vector<uint8_t> solid;
  for (int i = 0; i < 9; ++i) solid.insert(solid.end(), blueBytes, blueBytes + 4);
  std::shared_ptr<CanvasImage> blue = CanvasImage::FromRgba(3, 3, solid.data());

  // DrawImage takes the source rectangle first, then the destination, each as x, y, width, height.
  // In the cut case, source x -3..3 maps one to one onto destination 0..6, and only source 0..3
  // exists, so just destination 3..6 is painted. The lambdas hold the pictures by reference, so
  // both must live until the loop below has finished.
  const std::vector<Drawing> drawings = {
      {"three arguments: the picture at its size",
       [&](Canvas& c) { c.DrawImage(*picture, 0, 0, 2, 2, 3, 4, 2, 2); },
       {{3, 4, kRed}, {4, 4, {0, 255, 0, 255}}, {3, 5, kBlue}, {4, 5, {255, 255, 255, 255}}, {5, 5, kClear}}},
      {"nine arguments: one source pixel",
       [&](Canvas& c) { c.DrawImage(*picture, 1, 1, 1, 1, 0, 0, 1, 1); },
       {{0, 0, {255, 255, 255, 255}}, {1, 0, kClear}}},
      {"five arguments: a uniform picture stretched stays uniform",
       [&](Canvas& c) { c.DrawImage(*blue, 0, 0, 3, 3, 10, 10, 9, 6); },
       {{10, 10, kBlue}, {18, 15, kBlue}, {19, 15, kClear}, {18, 16, kClear}, {9, 10, kClear}}},
      {"a source rectangle beyond the picture is cut, the destination with it",
       [&](Canvas& c) { c.DrawImage(*blue, -3, 0, 6, 3, 0, 0, 6, 3); },
       {{2, 1, kClear}, {3, 1, kBlue}, {5, 1, kBlue}}},
      {"globalAlpha reaches pictures",
       [&](Canvas& c) {
         c.SetGlobalAlpha(0.5);
         c.DrawImage(*blue, 0, 0, 3, 3, 0, 0, 3, 3);
       },
       {{1, 1, {0, 0, 255, 128}}},
       1},
  };
  for (const Drawing& d : drawings) Check(d);
}

TEST(CanvasPixels, ImageDataRoundTripsAndIgnoresTransformAlphaAndClip) {
  Canvas canvas(8, 8);
  // This state would shift, fade and cut an ordinary drawing to the single pixel (3, 3), so a 4×4
  // block that comes back whole shows that image data bypasses it.
  canvas.Translate(3, 3);
  canvas.SetGlobalAlpha(0.2);
  canvas.Rect(0, 0, 1, 1);
  canvas.Clip(FillRule::NonZero);
  std::vector<uint8_t> pattern(4 * 4 * 4);
  for (size_t i = 0; i < pattern.size(); i += 4) {
    // The cast wraps modulo 256: at i = 60 the product 420 is stored as 164. Varying all three
    // channels exposes swapped channels or rows, and full alpha means premultiplying loses
    // nothing.
    pattern[i] = static_cast<uint8_t>(i * 7);
    pattern[i + 1] = static_cast<uint8_t>(255 - i);
    pattern[i + 2] = static_cast<uint8_t>(i * 3);
    pattern[i + 3] = 255;
  }
  pattern[4 * 5 + 0] = 200;  // one transparent pixel with colour: it reads back as transparent black
  pattern[4 * 5 + 3] = 0;
  // The block lands on x 1..5 and y 2..6, wholly inside the 8×8 canvas, and the read below uses
  // the same origin and size.
  canvas.PutImageData(pattern.data(), 4, 4, 1, 2, 0, 0, 4, 4);
  std::vector<uint8_t> back(pattern.size());
  canvas.GetImageData(1, 2, 4, 4, back.data());
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (i / 4 == 5) {
      EXPECT_EQ(back[i], 0) << "byte " << i;
    } else {
      EXPECT_EQ(back[i], pattern[i]) << "byte " << i;
    }
  }
  // Translucent pixels keep what 8 premultiplied bits can.
  const uint8_t translucent[4] = {200, 100, 50, 128};
  // Red 200 at alpha 128 is stored as 200 * 128 / 255, about 100, and comes back as 100 * 255 /
  // 128, about 199. That loss is why colours get a tolerance of 2 while alpha must match exactly.
  canvas.PutImageData(translucent, 1, 1, 0, 0, 0, 0, 1, 1);
  const Pixel got = At(canvas, 0, 0);
  EXPECT_NEAR(got[0], 200, 2);
  EXPECT_NEAR(got[1], 100, 2);
  EXPECT_NEAR(got[2], 50, 2);
  EXPECT_EQ(got[3], 128);
}

TEST(CanvasPixels, ImageDataOutsideTheCanvasIsTransparentAndTheDirtyRectangleLimitsWrites) {
  Canvas canvas(4, 4);
  canvas.FillRect(0, 0, 4, 4);
  // Prefilled with 99 so that a byte GetImageData leaves unwritten cannot pass for a transparent
  // 0.
  std::vector<uint8_t> back(6 * 6 * 4, 99);
  canvas.GetImageData(-1, -1, 6, 6, back.data());
  // The read starts at (-1, -1), so canvas pixel (x, y) sits at row y + 1, column x + 1 of a
  // six-wide buffer; the + 3 picks its alpha byte.
  EXPECT_EQ(back[0 * 4 + 3], 0);              // (-1, -1)
  EXPECT_EQ(back[(1 * 6 + 1) * 4 + 3], 255);  // (0, 0)
  EXPECT_EQ(back[(5 * 6 + 5) * 4 + 3], 0);    // (4, 4)

  // All bytes are 255, so what gets written is opaque white, which stands out against the black
  // fill.
  const std::vector<uint8_t> red(4 * 4 * 4, 255);
  // A negative height extends upwards from y = 1, so row 0 is written and row 1 stays black.
  canvas.PutImageData(red.data(), 4, 4, 0, 0, 1, 1, 2, -1);  // the dirty rectangle is (1, 0) 2×1
  EXPECT_EQ(At(canvas, 1, 0), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(At(canvas, 2, 0), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(At(canvas, 3, 0), kBlack);
  EXPECT_EQ(At(canvas, 1, 1), kBlack);
  // Writes that land outside the canvas are dropped.
  canvas.PutImageData(red.data(), 4, 4, 3, 3, 0, 0, 4, 4);
  // Only the picture's first pixel falls inside the canvas at this offset.
  EXPECT_EQ(At(canvas, 3, 3), (Pixel{255, 255, 255, 255}));
}

// The coverage rule: an edge pixel is as opaque as the share of it the shape covers.
TEST(CanvasCoverage, EdgePixelsCarryTheirCoveredShare) {
  Canvas canvas(100, 100);
  // Spans x 10.5 to 15.5, covering half of columns 10 and 15, about 128 of 255. The vertical edges
  // of the range lie on whole pixels, so row 12 shows only the horizontal share.
  canvas.FillRect(10.5, 10, 5, 5);
  EXPECT_NEAR(At(canvas, 10, 12)[3], 128, 2);
  EXPECT_EQ(At(canvas, 11, 12)[3], 255);
  EXPECT_NEAR(At(canvas, 15, 12)[3], 128, 2);
  EXPECT_EQ(At(canvas, 16, 12)[3], 0);

  // The rectangle has to go, or its pixels would be next to the circle in the buffer; BeginPath
  // likewise starts the circle from an empty path.
  canvas.ClearRect(0, 0, 100, 100);
  canvas.BeginPath();
  canvas.Arc(50, 50, 20, 0, 2 * kPi, false);
  canvas.Fill(FillRule::NonZero);
  double total = 0;
  int partial = 0;
  for (int y = 25; y < 75; ++y) {
    for (int x = 25; x < 75; ++x) {
      const int a = At(canvas, x, y)[3];
      // Adding up the covered shares gives the area in pixels. The circle reaches from 30 to 70 on
      // both axes, so the 25..75 window holds it whole, and the expected sum is about 1257 with a
      // margin of about 6.
      total += a / 255.0;
      if (a > 0 && a < 255) ++partial;
    }
  }
  EXPECT_NEAR(total, kPi * 20 * 20, kPi * 20 * 20 * 0.005);  // area within half a percent
  EXPECT_GT(partial, 60);                                    // the rim is antialiased, not stair-stepped
  EXPECT_EQ(At(canvas, 50, 50)[3], 255);
  // The circle's top is at y = 30, so row 28 lies outside it and row 31 is fully covered at x =
  // 50.
  EXPECT_EQ(At(canvas, 50, 28)[3], 0);
  EXPECT_EQ(At(canvas, 50, 31)[3], 255);
}

TEST(CanvasPaths, ArcsEllipsesAndRoundedRectanglesAreWhereTheyShouldBe) {
  Canvas canvas(100, 100);
  // Half a circle, clockwise from 0 to pi: the lower half.
  canvas.Arc(50, 50, 20, 0, kPi, false);
  // Fill closes the open arc with a straight line between its ends. With y growing downwards,
  // going clockwise from 0 to pi passes through (50, 70).
  canvas.Fill(FillRule::NonZero);
  EXPECT_EQ(At(canvas, 50, 60)[3], 255);
  EXPECT_EQ(At(canvas, 50, 40)[3], 0);
  // The same, anticlockwise: the upper half.
  canvas.ClearRect(0, 0, 100, 100);
  canvas.BeginPath();
  // The angles are unchanged; only the direction flag decides which half is traced.
  canvas.Arc(50, 50, 20, 0, kPi, true);
  canvas.Fill(FillRule::NonZero);
  EXPECT_EQ(At(canvas, 50, 40)[3], 255);
  EXPECT_EQ(At(canvas, 50, 60)[3], 0);
  // A flat ellipse turned a quarter: tall and thin.
  canvas.ClearRect(0, 0, 100, 100);
  canvas.BeginPath();
  // The long radius of 30 is turned onto the y axis, so the shape spans y 20..80 but only x
  // 45..55.
  canvas.Ellipse(50, 50, 30, 5, kPi / 2, 0, 2 * kPi, false);
  canvas.Fill(FillRule::NonZero);
  EXPECT_EQ(At(canvas, 50, 25)[3], 255);
  EXPECT_EQ(At(canvas, 25, 50)[3], 0);
  // A rounded corner leaves the corner pixel empty, the middle of each side full.
  canvas.ClearRect(0, 0, 100, 100);
  canvas.BeginPath();
  EXPECT_EQ(canvas.RoundRect(10, 10, 40, 40, {{10, 10}}), Outcome::Done);
  canvas.Fill(FillRule::NonZero);
  // The corner's centre is (20, 20). Even the nearest point of this pixel, (11, 11), is about 12.7
  // away, beyond the radius of 10. Pixel (49, 49) mirrors it, so the single radius pair applies to
  // the opposite corner too.
  EXPECT_EQ(At(canvas, 10, 10)[3], 0);
  EXPECT_EQ(At(canvas, 30, 10)[3], 255);
  EXPECT_EQ(At(canvas, 10, 30)[3], 255);
  EXPECT_EQ(At(canvas, 49, 49)[3], 0);
  // arcTo rounds the corner between two lines.
  canvas.ClearRect(0, 0, 100, 100);
  canvas.BeginPath();
  canvas.MoveTo(10, 80);
  // The arc touches the two lines at (70, 80) and (90, 60) around the centre (70, 60). Pixel (89,
  // 79) is about 27 from that centre, outside the radius of 20.
  canvas.ArcTo(90, 80, 90, 10, 20);
  canvas.LineTo(90, 10);
  canvas.LineTo(10, 10);
  canvas.ClosePath();
  canvas.Fill(FillRule::NonZero);
  EXPECT_EQ(At(canvas, 89, 79)[3], 0);
  EXPECT_EQ(At(canvas, 70, 70)[3], 255);
  // Negative radii are refused and add nothing.
  EXPECT_EQ(canvas.Arc(0, 0, -1, 0, 1, false), Outcome::IndexSizeError);
  EXPECT_EQ(canvas.Ellipse(0, 0, 1, -1, 0, 0, 1, false), Outcome::IndexSizeError);
  EXPECT_EQ(canvas.ArcTo(0, 0, 1, 1, -1), Outcome::IndexSizeError);
  EXPECT_EQ(canvas.RoundRect(0, 0, 1, 1, {{-1, 0}}), Outcome::IndexSizeError);
}

TEST(CanvasPaths, PointInPathUsesCanvasCoordinatesAndTheFillRule) {
  Canvas canvas(50, 50);
  // The translation applies to the path as it is built, so the rectangles occupy 10..30 and
  // 15..25, while the points tested below are plain canvas coordinates.
  canvas.Translate(10, 10);
  canvas.Rect(0, 0, 20, 20);
  canvas.Rect(5, 5, 10, 10);
  EXPECT_TRUE(canvas.IsPointInPath(15, 15, FillRule::NonZero));
  // This point is inside both rectangles, a count of 2, which even-odd calls outside.
  EXPECT_FALSE(canvas.IsPointInPath(20, 20, FillRule::EvenOdd));
  EXPECT_TRUE(canvas.IsPointInPath(12, 12, FillRule::EvenOdd));
  // If the point were translated as well, it would become (15, 15) and wrongly count as inside.
  EXPECT_FALSE(canvas.IsPointInPath(5, 5, FillRule::NonZero));
  EXPECT_TRUE(canvas.IsPointInPath(10, 10, FillRule::NonZero));  // on the edge
  EXPECT_TRUE(canvas.IsPointInStroke(10, 20));
  // The default line width of 1 reaches 0.5 to each side, and this point is 2.5 from the nearest
  // edge of either rectangle.
  EXPECT_FALSE(canvas.IsPointInStroke(12.5, 12.5));
}

TEST(CanvasValues, BadValuesChangeNothing) {
  const double nan = std::nan(""), inf = INFINITY;
  Canvas canvas(20, 20);
  canvas.FillRect(nan, 0, 5, 5);
  canvas.FillRect(0, 0, inf, 5);
  // One non-finite argument voids the whole call, so the matrix read below must still be the
  // identity.
  canvas.Translate(nan, 1);
  canvas.Scale(1, inf);
  canvas.Rotate(nan);
  canvas.MoveTo(0, 0);
  canvas.LineTo(nan, 10);
  canvas.Arc(10, 10, inf, 0, 1, false);
  EXPECT_EQ(At(canvas, 2, 2), kClear);
  const cairo_matrix_t m = canvas.GetTransform();
  EXPECT_EQ(m.xx, 1);
  EXPECT_EQ(m.x0, 0);

  // Zero is refused here along with negative and non-finite values, so the starting width of 1 and
  // miter limit of 10 remain.
  for (double bad : {0.0, -1.0, nan, inf}) {
    canvas.SetLineWidth(bad);
    canvas.SetMiterLimit(bad);
  }
  EXPECT_EQ(canvas.lineWidth(), 1);
  EXPECT_EQ(canvas.miterLimit(), 10);
  for (double bad : {-0.1, 1.1, nan}) canvas.SetGlobalAlpha(bad);
  EXPECT_EQ(canvas.globalAlpha(), 1);
  // A single bad entry rejects the whole list; the valid 1 is not kept.
  canvas.SetLineDash({1, -1});
  canvas.SetLineDash({1, nan});
  EXPECT_TRUE(canvas.lineDash().empty());
  canvas.SetLineDash({1, 2, 3});
  EXPECT_EQ(canvas.lineDash(), (std::vector<double>{1, 2, 3, 1, 2, 3}));  // odd lists repeat
  // Keywords must match exactly, case included: "ROUND" is refused although "round" is a valid
  // join.
  canvas.SetLineCap("wide");
  canvas.SetLineJoin("ROUND");
  canvas.SetTextAlign("middle");
  canvas.SetTextBaseline("center");
  EXPECT_STREQ(canvas.lineCap(), "butt");
  EXPECT_STREQ(canvas.lineJoin(), "miter");
  EXPECT_STREQ(canvas.textAlign(), "start");
  EXPECT_STREQ(canvas.textBaseline(), "alphabetic");
  // A font string without a size is refused, and the previous font stays in force.
  EXPECT_FALSE(canvas.SetFont("bold"));
  EXPECT_EQ(canvas.font(), "10px sans-serif");
}

// Regression: a singular transform used to put cairo into its sticky error state, after which the
// canvas drew nothing ever again.
TEST(CanvasValues, ASingularTransformDrawsNothingAndLeavesTheCanvasUsable) {
  Canvas canvas(20, 20);
  // Scaling by zero leaves a matrix that has no inverse.
  canvas.Scale(0, 0);
  canvas.FillRect(0, 0, 10, 10);
  canvas.MoveTo(0, 0);
  canvas.LineTo(10, 10);
  canvas.Stroke();
  EXPECT_EQ(At(canvas, 5, 5), kClear);
  // SetTransform replaces the matrix, which is what recovers the canvas: no further multiplication
  // could undo a zero scale.
  canvas.SetTransform(1, 0, 0, 1, 0, 0);
  canvas.FillRect(0, 0, 10, 10);
  EXPECT_EQ(At(canvas, 5, 5), kBlack);
  // An all-zero dash list strokes solid instead of breaking cairo.
  canvas.SetLineDash({0, 0});
  canvas.SetStrokeStyle(Solid("red"));
  canvas.BeginPath();
  canvas.MoveTo(0, 15.5);
  // Row 15 lies below the black square, and width 1 at y = 15.5 fills it exactly, so the expected
  // red can only come from this stroke.
  canvas.LineTo(20, 15.5);
  canvas.Stroke();
  EXPECT_EQ(At(canvas, 10, 15), kRed);
}

TEST(CanvasSize, ResizeClearsAndResetsAndHugeSizesGiveAnEmptyCanvas) {
  Canvas canvas(10, 10);
  canvas.SetFillStyle(Solid("red"));
  canvas.Translate(2, 2);
  canvas.Save();
  canvas.FillRect(0, 0, 5, 5);
  canvas.Resize(30, 20);
  EXPECT_EQ(canvas.width(), 30);
  EXPECT_EQ(canvas.height(), 20);
  // The red square covered 2..7 before the resize, so this pixel shows that the old content is
  // gone.
  EXPECT_EQ(At(canvas, 3, 3), kClear);
  canvas.FillRect(0, 0, 1, 1);
  // A surviving fill style would give red here, and a surviving translation would leave the pixel
  // clear.
  EXPECT_EQ(At(canvas, 0, 0), kBlack);  // style and transform back to their defaults

  // One past the limit gives width 0, not a clamped size. Drawing and reading must still be
  // possible on such a canvas, although it has no pixels to hand out.
  Canvas huge(Canvas::kMaxSide + 1, 10);
  EXPECT_EQ(huge.width(), 0);
  huge.FillRect(0, 0, 5, 5);
  EXPECT_EQ(At(huge, 0, 0), kClear);
  EXPECT_EQ(huge.Pixels(), nullptr);
}

TEST(CanvasGradients, StopsAreInterpolatedAlongTheLine) {
  Canvas canvas(100, 4);
  std::shared_ptr<CanvasGradient> g = CanvasGradient::Linear(0, 0, 100, 0);
  g->AddStop(0, *ParseCssColor("red"));
  g->AddStop(1, *ParseCssColor("blue"));
  canvas.SetFillStyle(CanvasStyle{{}, g});
  canvas.FillRect(0, 0, 100, 4);
  // Colours are sampled at pixel centres: pixel 0 sits at 0.5 of 100, giving red 255 * 0.995,
  // about 254. Pixel 50 sits at 50.5, giving red about 126 and blue about 129.
  EXPECT_NEAR(At(canvas, 0, 1)[0], 254, 2);
  EXPECT_NEAR(At(canvas, 99, 1)[2], 254, 2);
  const Pixel middle = At(canvas, 50, 1);
  EXPECT_NEAR(middle[0], 126, 3);
  EXPECT_NEAR(middle[2], 129, 3);
  EXPECT_EQ(middle[3], 255);
  // A stop added later reaches later fills with the same gradient.
  g->AddStop(0.5, *ParseCssColor("lime"));
  canvas.FillRect(0, 0, 100, 4);
  EXPECT_NEAR(At(canvas, 50, 1)[1], 255, 3);
  // No stops, or a zero-length line: nothing is painted.
  Canvas empty(10, 10);
  empty.SetFillStyle(CanvasStyle{{}, CanvasGradient::Linear(0, 0, 10, 0)});
  empty.FillRect(0, 0, 10, 10);
  std::shared_ptr<CanvasGradient> point = CanvasGradient::Linear(5, 5, 5, 5);
  point->AddStop(0, *ParseCssColor("red"));
  empty.SetFillStyle(CanvasStyle{{}, point});
  empty.FillRect(0, 0, 10, 10);
  EXPECT_EQ(At(empty, 5, 5), kClear);
}

// The box of the pixels that are not transparent.
struct Box {
  // The inverted start lets the first inked pixel set all four sides. Right and bottom are
  // exclusive, and a right of -1 after the scan means no ink was found.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box InkBox(Canvas& canvas) {
  Box box;
  std::vector<uint8_t> rgba(static_cast<size_t>(canvas.width()) * canvas.height() * 4);
  canvas.GetImageData(0, 0, canvas.width(), canvas.height(), rgba.data());
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // Alpha alone decides, so even the faintest antialiased pixel counts as ink and can widen
      // the box.
      if (rgba[(static_cast<size_t>(y) * canvas.width() + x) * 4 + 3] == 0) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

TEST(CanvasText, TextIsDrawnWhereItsMetricsSay) {
  struct Case {
    const char* align;
    const char* baseline;
  };
  const Case cases[] = {
      {"start", "alphabetic"}, {"center", "middle"}, {"right", "top"}, {"left", "bottom"}, {"end", "hanging"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + " / " + c.baseline);
    Canvas canvas(400, 120);
    ASSERT_TRUE(canvas.SetFont("bold 24px sans-serif"));
    canvas.SetTextAlign(c.align);
    canvas.SetTextBaseline(c.baseline);
    // Measured after alignment and baseline are set, since the actual distances are taken from the
    // anchor point and change with both.
    const TextMetrics m = canvas.MeasureText("Kestrel gyp");
    canvas.FillText("Kestrel gyp", 200, 60);
    const Box box = InkBox(canvas);
    // Left and ascent count positive away from the anchor, leftwards and upwards, so they are
    // subtracted. The margin of 1.5 absorbs the rounding of glyph edges out to whole pixels.
    EXPECT_NEAR(box.left, 200 - m.actualLeft, 1.5);
    EXPECT_NEAR(box.right, 200 + m.actualRight, 1.5);
    EXPECT_NEAR(box.top, 60 - m.actualAscent, 1.5);
    EXPECT_NEAR(box.bottom, 60 + m.actualDescent, 1.5);
    // The bounds are loose because sans-serif is a generic family whose actual font depends on the
    // machine.
    EXPECT_GT(m.width, 100);
    EXPECT_LT(m.width, 200);
  }
}

TEST(CanvasText, MeasuresScaleWithTheFontAndMaxWidthSquashes) {
  Canvas canvas(400, 100);
  canvas.SetFont("20px sans-serif");
  const double small = canvas.MeasureText("Hello, world").width;
  canvas.SetFont("40px sans-serif");
  const double large = canvas.MeasureText("Hello, world").width;
  // The tolerance leaves room for glyph widths that do not scale exactly with size.
  EXPECT_NEAR(large / small, 2.0, 0.03);
  EXPECT_EQ(canvas.MeasureText("").width, 0);
  // Line breaks are blanks: one line, as wide as with a space.
  EXPECT_NEAR(canvas.MeasureText("a\nb").width, canvas.MeasureText("a b").width, 0.01);

  // The font is still 40px, and the last argument caps the width at 100. The upper bound of 101
  // allows for partly covered edge pixels, and the lower one shows that the text is squeezed to
  // fit, not shrunk far below the limit.
  canvas.FillText("Hello, world", 10, 50, 100);
  const Box box = InkBox(canvas);
  EXPECT_LE(box.right - box.left, 101);
  EXPECT_GT(box.right - box.left, 90);
  // A maxWidth of 0 draws nothing.
  canvas.ClearRect(0, 0, 400, 100);
  canvas.FillText("Hello", 10, 50, 0);
  EXPECT_EQ(InkBox(canvas).right, -1);
}

TEST(CanvasText, StrokeTextOutlinesTheGlyphs) {
  Canvas canvas(200, 80);
  canvas.SetFont("48px sans-serif");
  canvas.StrokeText("O", 20, 60);
  const Box box = InkBox(canvas);
  // Without ink the box keeps its starting values, and the midpoint computed next would mean
  // nothing.
  ASSERT_GT(box.right, box.left);
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  EXPECT_EQ(At(canvas, cx, cy)[3], 0) << "the inside of an outlined O stays empty";
}

}  // namespace
}  // namespace nubo::player
