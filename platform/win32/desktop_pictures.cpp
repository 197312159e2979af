// What the headless desktop shows: a window's pixels and the whole screen, composed the way a
// window manager would show it (desktop.h). The frame a window's style gives it is drawn in the
// platform's default colours: a border, and a caption band with the title.
#include <cairo.h>

#include <algorithm>
#include <cstdio>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi_state.h"

namespace nubo::win32::desktop {

using namespace nubo::win32::user;

namespace {

// Draws windows with cairo and hands the result out as arrays of 0x00RRGGBB pixels. ScreenPixels
// holds the state lock while it paints the windows one over another onto a single picture; for
// each, DrawWindow moves the origin to the window's corner, clips to its region, and draws the
// frame before the client picture. WindowPixels skips that composition and copies from the
// top-level window's own picture, so neither frame, region nor overlapping windows affect it.
// CaptureScreen writes the composed pixels to disk after the lock has been released.
constexpr uint32_t kDesktopBackground = 0x1E3A5F;

void FillBox(cairo_t* cr, double x, double y, double w, double h, uint32_t pixel) {
  cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// A rectangle with elliptical corners, as CreateRoundRectRgn shapes it.
void RoundRectPath(cairo_t* cr, const RECT& box, double ellipseWidth, double ellipseHeight) {
  // Half the ellipse is the corner radius, held to half the box so that neighbouring corners
  // cannot overlap: a 100 x 20 box with a 40 x 40 ellipse gets rx = 20 and ry = 10.
  double rx = std::min(ellipseWidth / 2, (box.right - box.left) / 2.0);
  double ry = std::min(ellipseHeight / 2, (box.bottom - box.top) / 2.0);
  // Scaling by zero would put the cairo context in an error state, so a zero radius on either axis
  // gives a plain rectangle.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    return;
  }
  // Each corner is a unit circle stretched by rx and ry. Restoring the matrix keeps the arc,
  // because cairo does not save the path with the rest of the state.
  auto corner = [&](double cx, double cy, double from, double to) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, to);
    cairo_restore(cr);
  };
  const double pi = 3.14159265358979323846;
  cairo_new_sub_path(cr);
  // With y pointing down, growing angles run clockwise. cairo_arc joins each arc to the previous
  // point with a straight line, which draws the right, bottom and left sides; closing the path
  // adds the top.
  corner(box.right - rx, box.top + ry, -pi / 2, 0);
  corner(box.right - rx, box.bottom - ry, 0, pi / 2);
  corner(box.left + rx, box.bottom - ry, pi / 2, pi);
  corner(box.left + rx, box.top + ry, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

void DrawFrame(cairo_t* cr, const Window& window, const RECT& rect) {
  Frame frame = NonClientFrame(window.style, window.exStyle);
  if (frame.left == 0 && frame.top == 0) return;
  double w = rect.right - rect.left, h = rect.bottom - rect.top;
  FillBox(cr, 0, 0, w, h, PixelOf(SystemColor(COLOR_ACTIVEBORDER)));
  FillBox(cr, 0.5, 0.5, w - 1, h - 1, PixelOf(SystemColor(COLOR_BTNFACE)));
  // The top inset holds border and caption together, and the left inset stands for the border's
  // thickness: left 8 and top 31 leave a band of 23.
  LONG caption = frame.top - frame.left;
  if (caption <= 0) return;
  FillBox(cr, frame.left, frame.left, w - 2 * frame.left, caption, PixelOf(SystemColor(COLOR_ACTIVECAPTION)));
  FontSpec font;
  font.height = -12;
  font.face = u"Segoe UI";
  SIZE size = MeasureLine(window.title, font);
  cairo_save(cr);
  cairo_rectangle(cr, frame.left, frame.left, w - 2 * frame.left, caption);
  // Without the clip, a title wider or taller than the band would run over the rest of the frame.
  cairo_clip(cr);
  DrawLine(cr, window.title, font, frame.left + 6, frame.left + (caption - size.cy) / 2.0,
           PixelOf(SystemColor(COLOR_CAPTIONTEXT)));
  cairo_restore(cr);
}

void DrawWindow(cairo_t* cr, Window& window) {
  RECT rect = ScreenRect(window);
  cairo_save(cr);
  cairo_translate(cr, rect.left, rect.top);
  RECT box{};
  int ew = 0, eh = 0;
  if (RegionOf(window.handle, &box, &ew, &eh)) {
    RoundRectPath(cr, box, ew, eh);
    cairo_clip(cr);
  }
  DrawFrame(cr, window, rect);
  std::shared_ptr<Picture> picture = PictureOf(window);
  POINT origin = ClientOriginOnScreen(window);
  if (picture->width > 0 && picture->height > 0) {
    cairo_surface_t* surface = picture->Surface();
    // The offset is the client area's place inside the window. The source and the rectangle must
    // use the same one, or the picture would be shifted or cut.
    cairo_set_source_surface(cr, surface, origin.x - rect.left, origin.y - rect.top);
    cairo_rectangle(cr, origin.x - rect.left, origin.y - rect.top, picture->width, picture->height);
    cairo_fill(cr);
    cairo_surface_destroy(surface);
  }
  cairo_restore(cr);
}

}  // namespace

uint32_t Pixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF;
}

std::optional<Pixels> WindowPixels(HWND handle) {
  Guard lock(StateLock());
  std::shared_ptr<Window> window = PeekWindow(handle);
  if (!window) return std::nullopt;
  std::shared_ptr<Window> top = TopLevelOf(*window);
  if (!top) return std::nullopt;
  std::shared_ptr<Picture> picture = PictureOf(*top);
  POINT base = ClientOriginOnScreen(*top), origin = ClientOriginOnScreen(*window);
  SIZE size = ClientSize(*window);
  Pixels out;
  out.width = size.cx;
  out.height = size.cy;
  out.rgb.assign(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy), 0);
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx; ++x) {
      // Turns a point in this window's client area into one in the top-level picture: for a child
      // whose client origin lies 30 pixels further right, x = 5 reads column 35. Points outside
      // the picture keep the 0 set above.
      LONG px = origin.x - base.x + x, py = origin.y - base.y + y;
      if (px < 0 || py < 0 || px >= picture->width || py >= picture->height) continue;
      out.rgb[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)] =
          picture->Row(static_cast<int>(py))[px] & 0xFFFFFF;
    }
  }
  return out;
}

Pixels ScreenPixels() {
  Guard lock(StateLock());
  SIZE screen = Desktop().screen;
  Picture composed(screen.cx, screen.cy, kDesktopBackground);
  cairo_surface_t* surface = composed.Surface();
  cairo_t* cr = cairo_create(surface);
  std::vector<HWND> order = TopLevelOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    std::shared_ptr<Window> window = PeekWindow(*it);
    if (!window || !VisibleOnScreen(*window) || (window->style & WS_MINIMIZE)) continue;
    DrawWindow(cr, *window);
  }
  cairo_destroy(cr);
  // The surface draws into composed.pixels, so pending drawing has to land there before the array
  // is moved out below.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  Pixels out;
  out.width = composed.width;
  out.height = composed.height;
  out.rgb = std::move(composed.pixels);
  for (uint32_t& p : out.rgb) p &= 0xFFFFFF;
  return out;
}

bool CaptureScreen(const std::string& hostPath) {
  Pixels screen = ScreenPixels();
  // The surface borrows the array, so screen must outlive it. RGB24 takes four bytes a pixel and
  // ignores the top one, which is why the rows need no conversion.
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(screen.rgb.data()), CAIRO_FORMAT_RGB24,
                                          screen.width, screen.height, screen.width * 4);
  // A surface that could not be created carries its error into this status, so one check covers
  // both steps.
  cairo_status_t status = cairo_surface_write_to_png(surface, hostPath.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "capture: cannot write %s: %s\n", hostPath.c_str(), cairo_status_to_string(status));
    return false;
  }
  return true;
}

}  // namespace nubo::win32::desktop
