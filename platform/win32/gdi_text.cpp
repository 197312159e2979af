// Text output with pango on cairo: DrawTextW, TextOutW, GetTextExtentPoint32W.
//
// A font's face name is looked up by fontconfig, with the platform's usual faces mapped onto the
// distribution's (the dialog faces and the system font onto DejaVu Sans, Courier New onto DejaVu
// Sans Mono, Times New Roman onto DejaVu Serif); characters a face lacks, such as CJK, come
// from fontconfig's fallback. Heights follow the platform: a negative height is the character
// (em) height in pixels, a positive one the cell height, 0 a 12-pixel default. Glyphs are
// antialiased in grey. DrawTextW takes the formats the controls need: left, centred or right,
// single line with vertical centring or bottom alignment, word breaks, an end ellipsis,
// DT_CALCRECT, and "&" prefixes (the next character underlined, "&&" a plain ampersand).
// The layer's headers first: glib keeps their TRUE and FALSE.
#include "platform/win32/gdi_state.h"
#include "platform/win32/utf.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace nubo::win32::user {
namespace {

// DejaVu Sans's cell (ascent plus descent) is this many em.
constexpr double kCellPerEm = 1.164;

// Folds case for ASCII letters only; other characters, such as the Chinese face names, must match
// exactly. Both names must also end together, so "arial" equals "Arial" but "Arial Black" does
// not.
bool SameFace(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

std::string FamilyFor(const FontSpec& font) {
  static const char16_t* kSans[] = {u"",
                                    u"System",
                                    u"MS Shell Dlg",
                                    u"MS Shell Dlg 2",
                                    u"MS Sans Serif",
                                    u"Microsoft Sans Serif",
                                    u"Tahoma",
                                    u"Segoe UI",
                                    u"Arial",
                                    u"Verdana",
                                    u"SimSun",
                                    u"宋体",
                                    u"Microsoft YaHei",
                                    u"微软雅黑"};
  for (const char16_t* face : kSans) {
    if (SameFace(font.face, face)) return "DejaVu Sans";
  }
  if (SameFace(font.face, u"Courier New") || SameFace(font.face, u"Courier") || SameFace(font.face, u"Consolas"))
    return "DejaVu Sans Mono";
  if (SameFace(font.face, u"Times New Roman")) return "DejaVu Serif";
  if (font.face.empty()) return (font.pitchAndFamily & 0x3) == FIXED_PITCH ? "DejaVu Sans Mono" : "DejaVu Sans";
  // Any other face is asked for by its own name, with DejaVu Sans next in the comma-separated
  // family list for when it is not installed.
  return Utf8FromUtf16(font.face) + ",DejaVu Sans";
}

double PixelSize(const FontSpec& font) {
  // Widened to double before the sign is changed, as the lowest LONG has no positive counterpart.
  // Both branches stop at 2000 pixels.
  if (font.height < 0) return std::min(-static_cast<double>(font.height), 2000.0);
  // A cell height covers ascent and descent, so it is divided down to the em: 16 becomes about
  // 13.7 pixels.
  if (font.height > 0) return std::min(font.height / kCellPerEm, 2000.0);
  return 12.0;
}

PangoContext* Context() {
  // One context per thread, made on that thread's first text call and kept from then on, so that
  // the font options are set up once rather than for each layout.
  thread_local PangoContext* context = [] {
    PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Rounds font metrics to whole pixels, which suits the whole-pixel sizes LayoutSize reports.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(made, options);
    cairo_font_options_destroy(options);
    return made;
  }();
  return context;
}

struct LayoutText {
  std::string utf8;
  // Counted in UTF-8 because pango's attributes are indexed by byte.
  std::vector<std::pair<int, int>> underlined;  // byte ranges
};

// Makes the UTF-8 text pango gets and finds what the prefixes underline. "&Save && Exit" becomes
// "Save & Exit" with bytes 0 to 1 underlined. With prefixes off, each "&" is kept as an ordinary
// character.
LayoutText Prepare(std::u16string_view text, bool prefixes, bool singleLine) {
  LayoutText out;
  std::u16string plain;
  std::vector<size_t> marks;  // positions in plain to underline
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (prefixes && c == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        plain.push_back(u'&');
        ++i;
        continue;
      }
      // The mark is where the next character will land in the stripped text. An "&" at the very
      // end has nothing to underline and is just dropped.
      if (i + 1 < text.size()) marks.push_back(plain.size());
      continue;
    }
    // Pango would start a new line at a line break, so in single-line text each CR or LF turns
    // into a space.
    if (singleLine && (c == u'\r' || c == u'\n')) c = u' ';
    if (c == 0) c = u' ';  // pango stops at a NUL
    plain.push_back(c);
  }
  // Turns UTF-16 positions into byte ranges by converting the text before each mark: in "é&x" the
  // mark is 1, but "é" takes two bytes, so the range is 2 to 3.
  for (size_t mark : marks) {
    std::string before = Utf8FromUtf16(std::u16string_view(plain).substr(0, mark));
    // A character outside the basic plane is a surrogate pair; both halves have to be converted
    // together to give one valid UTF-8 sequence.
    size_t units = (mark + 1 < plain.size() && plain[mark] >= 0xD800 && plain[mark] <= 0xDBFF) ? 2 : 1;
    std::string glyph = Utf8FromUtf16(std::u16string_view(plain).substr(mark, units));
    out.underlined.emplace_back(static_cast<int>(before.size()), static_cast<int>(before.size() + glyph.size()));
  }
  out.utf8 = Utf8FromUtf16(plain);
  return out;
}

// Owns one reference to a layout and drops it on every way out of the scope. Don't copy a holder:
// both copies would release the same reference.
struct LayoutHolder {
  PangoLayout* layout;
  ~LayoutHolder() { g_object_unref(layout); }
};

// The caller owns the layout returned, and the callers here put it straight into a LayoutHolder.
// No width is set, so lines break only at line breaks in the text until DrawTextW sets one.
PangoLayout* MakeLayout(const LayoutText& text, const FontSpec& font) {
  PangoLayout* layout = pango_layout_new(Context());
  PangoFontDescription* description = pango_font_description_new();
  std::string family = FamilyFor(font);
  pango_font_description_set_family(description, family.c_str());
  // Absolute sizes are in pango units of 1/1024 pixel, so 12 pixels is passed as 12288. An
  // absolute size is not scaled by the screen's resolution.
  pango_font_description_set_absolute_size(description, PixelSize(font) * PANGO_SCALE);
  pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp<LONG>(font.weight, 100, 1000)));
  pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, description);
  // The layout keeps its own copy of the description, so this one can go.
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.utf8.data(), static_cast<int>(text.utf8.size()));
  PangoAttrList* attributes = pango_attr_list_new();
  // Inserting hands the attribute over to the list, so it is not freed here.
  auto add = [&](PangoAttribute* attribute, int from, int to) {
    attribute->start_index = static_cast<guint>(from);
    attribute->end_index = static_cast<guint>(to);
    pango_attr_list_insert(attributes, attribute);
  };
  if (font.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), 0, static_cast<int>(text.utf8.size()));
  if (font.strikeOut) add(pango_attr_strikethrough_new(TRUE), 0, static_cast<int>(text.utf8.size()));
  for (auto [from, to] : text.underlined) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), from, to);
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

SIZE LayoutSize(PangoLayout* layout) {
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  return SIZE{width, height};
}

// The pixel has red in bits 16 to 23, green in 8 to 15 and blue in the low byte; cairo wants each
// as a fraction, so 0xFF8000 becomes 1.0, about 0.5 and 0.
void SetPixelSource(cairo_t* cr, uint32_t pixel) {
  cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0);
}

// Draws the layout at (x, y) client coordinates inside the clip, with the context's colours.
void Render(DeviceContext& dc, PangoLayout* layout, LONG x, LONG y, const RectList& clip) {
  if (!dc.picture || clip.empty()) return;
  SIZE size = LayoutSize(layout);
  RECT cell{x + dc.origin.x, y + dc.origin.y, x + dc.origin.x + size.cx, y + dc.origin.y + size.cy};
  RectList area = ClipTo(clip, cell);
  if (area.empty()) return;
  // Filled before the text is drawn, or it would cover the glyphs. In TRANSPARENT mode the picture
  // shows through between them.
  if (dc.backMode == OPAQUE) FillRects(*dc.picture, area, PixelOf(dc.backColor));
  cairo_surface_t* surface = dc.picture->Surface();
  cairo_t* cr = cairo_create(surface);
  for (const RECT& r : area) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    Touch(dc, r);
  }
  // The rectangles added above form one path, so the clip is their union and the layout needs
  // drawing only once.
  cairo_clip(cr);
  SetPixelSource(cr, PixelOf(dc.textColor));
  cairo_move_to(cr, cell.left, cell.top);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  // Finishes cairo's pending drawing before the surface is let go, as code such as FillRects also
  // works on the picture without going through cairo.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

// A negative length means the text runs to its NUL. Otherwise the length is taken as given, and a
// NUL inside it counts as a character, which Prepare turns into a space.
std::u16string_view TextView(LPCWSTR text, int length) {
  if (length < 0) return std::u16string_view(text);
  return std::u16string_view(text, static_cast<size_t>(length));
}

}  // namespace

// Goes through the same Prepare and MakeLayout settings as TextOutW, so the size measured is that
// of the line it draws.
SIZE MeasureLine(std::u16string_view text, const FontSpec& font) {
  LayoutHolder held{MakeLayout(Prepare(text, false, true), font)};
  return LayoutSize(held.layout);
}

// Draws straight into the caller's cairo context: no background is filled and no clip is set, so
// both are up to the caller.
void DrawLine(cairo_t* cr, std::u16string_view text, const FontSpec& font, double x, double y, uint32_t pixel) {
  LayoutHolder held{MakeLayout(Prepare(text, false, true), font)};
  SetPixelSource(cr, pixel);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, held.layout);
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

int WINAPI DrawTextW(HDC handle, LPCWSTR text, int length, LPRECT rect, UINT format) {
  if (text == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard lock(StateLock());
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  bool single = (format & DT_SINGLELINE) != 0;
  LayoutHolder held{
      MakeLayout(Prepare(TextView(text, length), (format & DT_NOPREFIX) == 0, single), FontFor(dc->font))};
  PangoLayout* layout = held.layout;
  // A rectangle whose right edge lies left of its left edge counts as having no width.
  LONG boxWidth = std::max<LONG>(rect->right - rect->left, 0);
  // DT_SINGLELINE wins over DT_WORDBREAK. WORD_CHAR breaks between words where it can and inside a
  // word that is wider than the box.
  if (format & DT_WORDBREAK && !single) {
    pango_layout_set_width(layout, static_cast<int>(boxWidth) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else if (format & DT_END_ELLIPSIS) {
    pango_layout_set_width(layout, static_cast<int>(boxWidth) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  PangoAlignment align = (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                         : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                               : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout, align);
  SIZE size = LayoutSize(layout);
  // Pango reports a width of -1 when none was set, so this is true just when one of the two
  // branches above gave the layout a box.
  bool boxed = pango_layout_get_width(layout) >= 0;
  // Measures only: left and top stay, right and bottom move, and nothing is drawn. In a box 80
  // wide, wrapped text never reports more than 80, while unboxed text 95 wide reports 95.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + (boxed ? std::max<LONG>(std::min<LONG>(size.cx, boxWidth), 0) : size.cx);
    rect->bottom = rect->top + size.cy;
    return size.cy;
  }
  LONG x = rect->left;
  // Without a width the layout knows no box, so it is placed here: for text 40 wide in a box of
  // 100, centring adds 30 and right alignment 60.
  if (!boxed) {
    if (format & DT_CENTER) x += (boxWidth - size.cx) / 2;
    else if (format & DT_RIGHT) x += boxWidth - size.cx;
  }
  LONG y = rect->top;
  int answer = size.cy;
  // Vertical placement applies to single lines only, and DT_BOTTOM wins over DT_VCENTER. For a
  // 16-pixel line in a 40-pixel box, centring moves y by 12 and answers 28; the bottom moves it by
  // 24 and answers 40.
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) {
    LONG boxHeight = rect->bottom - rect->top;
    y += (format & DT_BOTTOM) ? boxHeight - size.cy : (boxHeight - size.cy) / 2;
    answer = static_cast<int>(y - rect->top + size.cy);
  }
  RectList clip = dc->clip;
  // DT_NOCLIP lifts the limit of the rectangle alone; the context's own clip still holds.
  if ((format & DT_NOCLIP) == 0) clip = ClipTo(clip, Offset(*rect, dc->origin.x, dc->origin.y));
  Render(*dc, layout, x, y, clip);
  return answer;
}

BOOL WINAPI TextOutW(HDC handle, int x, int y, LPCWSTR text, int length) {
  if (length < 0 || (text == nullptr && length > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard lock(StateLock());
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return FALSE;
  // Tested after the lookup, so an empty string on a dead handle still fails.
  if (length == 0) return TRUE;
  // Prefixes are off here, so "&" is drawn as it stands.
  LayoutHolder held{MakeLayout(Prepare(TextView(text, length), false, true), FontFor(dc->font))};
  Render(*dc, held.layout, x, y, dc->clip);
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC handle, LPCWSTR text, int length, SIZE* size) {
  if (size == nullptr || length < 0 || (text == nullptr && length > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Guard lock(StateLock());
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return FALSE;
  // The pointer may be null when the length is 0, so the empty view is made without it.
  std::u16string_view view = length == 0 ? std::u16string_view() : TextView(text, length);
  *size = MeasureLine(view, FontFor(dc->font));
  // An empty layout still has the height of a line in its font, so an empty string measures 0 wide
  // and one line high.
  if (length == 0) size->cx = 0;
  return TRUE;
}
