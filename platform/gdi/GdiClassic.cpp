// The classic 3-D look: edges from the four shading colours of the system scheme, frame
// controls built from those edges plus glyphs drawn as pixel masks (check marks, caption
// button symbols, scroll arrows), and the inverting dotted focus frame.
#include "platform/gdi/GdiClassic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "platform/gdi/GdiClassicPaint.h"

namespace nyx {

namespace {

struct EdgeColors {
  COLORREF TopLeft;
  COLORREF BottomRight;
};

// Colours of one border line pair. Raised: light above, dark below; sunken the other way. The
// soft variant swaps the two light (or two dark) tones between outer and inner line.
EdgeColors EdgeLayerColors(bool outer, bool raised, uint32_t flags) {
  if (flags & BF_MONO) {
    const COLORREF c = GetSysColor(outer ? COLOR_WINDOWFRAME : COLOR_WINDOW);
    return {c, c};
  }
  if (flags & BF_FLAT) {
    const COLORREF c = GetSysColor(outer ? COLOR_BTNSHADOW : COLOR_BTNFACE);
    return {c, c};
  }
  const bool soft = (flags & BF_SOFT) != 0;
  if (outer && raised)
    return {GetSysColor(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW)};
  if (outer) return {GetSysColor(soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)};
  if (raised) return {GetSysColor(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)};
  return {GetSysColor(soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)};
}

// One one-pixel border on the flagged sides of r; r shrinks by it on those sides.
void DrawEdgeLayer(ClassicPainter& p, RECT& r, const EdgeColors& colors, uint32_t flags) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  const bool left = flags & BF_LEFT, top = flags & BF_TOP, right = flags & BF_RIGHT,
             bottom = flags & BF_BOTTOM;
  if (left) p.VLine(r.Left, r.Top, r.Bottom - (bottom ? 1 : 0), colors.TopLeft);
  if (top) p.HLine(r.Left, r.Right - (right ? 1 : 0), r.Top, colors.TopLeft);
  if (right) p.VLine(r.Right - 1, r.Top, r.Bottom, colors.BottomRight);
  if (bottom) p.HLine(r.Left, r.Right, r.Bottom - 1, colors.BottomRight);
  if (left) ++r.Left;
  if (top) ++r.Top;
  if (right) --r.Right;
  if (bottom) --r.Bottom;
}

// Draws the edge and answers the rectangle inside it.
RECT PaintEdge(ClassicPainter& p, const RECT& rect, uint32_t edge, uint32_t flags) {
  RECT r = rect;
  const uint32_t outer = edge & BDR_OUTER;
  const uint32_t inner = edge & BDR_INNER;
  if (outer) DrawEdgeLayer(p, r, EdgeLayerColors(true, (outer & BDR_RAISEDOUTER) != 0, flags), flags);
  if (inner) DrawEdgeLayer(p, r, EdgeLayerColors(false, (inner & BDR_RAISEDINNER) != 0, flags), flags);
  if (flags & BF_MIDDLE) p.Fill(r, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  return r;
}

// Extents in 64 bits, clamped: a rectangle may span the whole coordinate range.
int32_t Width(const RECT& r) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{r.Right} - r.Left, INT32_MAX));
}
int32_t Height(const RECT& r) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{r.Bottom} - r.Top, INT32_MAX));
}

// A glyph as rows of '#' (set) and '.' (clear), drawn scaled by whole pixels and centred.
template <size_t Rows>
struct Glyph {
  std::array<std::string_view, Rows> Lines;
};

template <size_t Rows>
void DrawGlyph(ClassicPainter& p, const RECT& box, const Glyph<Rows>& glyph, int32_t scale, int32_t dx,
               int32_t dy, COLORREF color) {
  const int32_t w = static_cast<int32_t>(glyph.Lines[0].size()) * scale;
  const int32_t h = static_cast<int32_t>(Rows) * scale;
  const int32_t x0 = box.Left + (Width(box) - w) / 2 + dx;
  const int32_t y0 = box.Top + (Height(box) - h) / 2 + dy;
  for (size_t row = 0; row < Rows; ++row) {
    const std::string_view line = glyph.Lines[row];
    for (size_t col = 0; col < line.size(); ++col) {
      if (line[col] != '#') continue;
      p.Fill({x0 + static_cast<int32_t>(col) * scale, y0 + static_cast<int32_t>(row) * scale,
              x0 + static_cast<int32_t>(col + 1) * scale, y0 + static_cast<int32_t>(row + 1) * scale},
             color);
    }
  }
}

// Draws a glyph in the normal or the embossed disabled look (a highlight copy one pixel down
// and right under the shadow-coloured glyph).
template <size_t Rows>
void DrawStateGlyph(ClassicPainter& p, const RECT& box, const Glyph<Rows>& glyph, int32_t scale,
                    uint32_t state) {
  const int32_t shift = (state & DFCS_PUSHED) ? 1 : 0;
  if (state & DFCS_INACTIVE) {
    DrawGlyph(p, box, glyph, scale, shift + 1, shift + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawGlyph(p, box, glyph, scale, shift, shift, GetSysColor(COLOR_BTNSHADOW));
  } else {
    DrawGlyph(p, box, glyph, scale, shift, shift, GetSysColor(COLOR_BTNTEXT));
  }
}

// Caption-button symbols at their classic size for a 16 x 14 button.
constexpr Glyph<7> kCloseGlyph{
    {"##....##", ".##..##.", "..####..", "...##...", "..####..", ".##..##.", "##....##"}};
constexpr Glyph<7> kMinGlyph{
    {"........", "........", "........", "........", "........", ".######.", ".######."}};
constexpr Glyph<8> kMaxGlyph{
    {"#########", "#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"}};
constexpr Glyph<8> kRestoreGlyph{
    {"..######", "..######", "..#....#", "######.#", "######.#", "#....###", "#....#..", "######.."}};
constexpr Glyph<8> kHelpGlyph{
    {"..####..", ".##..##.", ".....##.", "....##..", "...##...", "...##...", "........", "...##..."}};
// The check mark of a 13 x 13 box.
constexpr Glyph<7> kCheckGlyph{{"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."}};

bool DrawPushFace(ClassicPainter& p, RECT* rect, uint32_t state) {
  const bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
  uint32_t flags = BF_RECT | BF_SOFT;
  if (state & DFCS_FLAT) flags |= BF_FLAT;
  if (state & DFCS_MONO) flags |= BF_MONO;
  const RECT inside = PaintEdge(p, *rect, pushed ? EDGE_SUNKEN : EDGE_RAISED, flags);
  if ((state & DFCS_CHECKED) && !(state & DFCS_PUSHED))
    p.Checker(inside, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE));
  else
    p.Fill(inside, GetSysColor((state & DFCS_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  if (state & DFCS_ADJUSTRECT) *rect = inside;
  return true;
}

RECT CenteredSquare(const RECT& r) {
  const int32_t side = std::max(0, std::min(Width(r), Height(r)));
  const int32_t x = r.Left + (Width(r) - side) / 2;
  const int32_t y = r.Top + (Height(r) - side) / 2;
  return {x, y, x + side, y + side};
}

bool DrawCheckBox(ClassicPainter& p, const RECT& rect, uint32_t state) {
  const RECT box = CenteredSquare(rect);
  uint32_t flags = BF_RECT;
  if (state & DFCS_FLAT) flags |= BF_FLAT;
  if (state & DFCS_MONO) flags |= BF_MONO;
  const RECT inside = PaintEdge(p, box, (state & DFCS_FLAT) ? BDR_SUNKENOUTER : EDGE_SUNKEN, flags);
  const bool threeState = (state & 0x1F) == DFCS_BUTTON3STATE;
  const bool dim = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  if (threeState && (state & DFCS_CHECKED) && !dim)
    p.Checker(inside, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE));
  else
    p.Fill(inside, GetSysColor(dim ? COLOR_BTNFACE : COLOR_WINDOW));
  if (state & DFCS_CHECKED) {
    const bool grey = threeState || (state & DFCS_INACTIVE);
    const int32_t scale = std::max(1, Width(inside) / 9);
    DrawGlyph(p, inside, kCheckGlyph, scale, 0, 0, GetSysColor(grey ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
  }
  return true;
}

// A round option box: a ring shaded like the sunken edge, the window colour inside and a dot
// when checked. Drawn from distances to the centre, so any size works.
bool DrawRadio(ClassicPainter& p, const RECT& rect, uint32_t state) {
  const RECT box = CenteredSquare(rect);
  const int32_t side = Width(box);
  if (side <= 0) return true;
  const double c = (side - 1) / 2.0;
  const double outer = side / 2.0;
  const bool dim = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
  const RECT visible = p.Visible(box);
  for (int32_t y = visible.Top - box.Top; y < visible.Bottom - box.Top; ++y) {
    for (int32_t x = visible.Left - box.Left; x < visible.Right - box.Left; ++x) {
      const double dx = x - c, dy = y - c;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d > outer) continue;
      const bool upperLeft = dx + dy < 0;
      COLORREF color;
      if (d > outer - 1)
        color = GetSysColor(upperLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      else if (d > outer - 2)
        color = GetSysColor(upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
      else if ((state & DFCS_CHECKED) && d <= side / 6.0 + 0.5)
        color = GetSysColor((state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
      else
        color = GetSysColor(dim ? COLOR_BTNFACE : COLOR_WINDOW);
      p.Pixel(box.Left + x, box.Top + y, color);
    }
  }
  return true;
}

bool DrawCaptionButton(ClassicPainter& p, RECT* rect, uint32_t state) {
  const uint32_t kind = state & 0xFF;
  if (kind > DFCS_CAPTIONHELP) return false;
  RECT face = *rect;
  DrawPushFace(p, &face, (state & ~DFCS_CHECKED) | DFCS_ADJUSTRECT);
  // The symbols grow in whole pixels with the button; 16 x 14 is the classic size.
  const int32_t scale = std::max(1, std::min(Width(*rect) / 16, Height(*rect) / 14));
  switch (kind) {
    case DFCS_CAPTIONCLOSE:
      DrawStateGlyph(p, face, kCloseGlyph, scale, state);
      break;
    case DFCS_CAPTIONMIN:
      DrawStateGlyph(p, face, kMinGlyph, scale, state);
      break;
    case DFCS_CAPTIONMAX:
      DrawStateGlyph(p, face, kMaxGlyph, scale, state);
      break;
    case DFCS_CAPTIONRESTORE:
      DrawStateGlyph(p, face, kRestoreGlyph, scale, state);
      break;
    case DFCS_CAPTIONHELP:
      DrawStateGlyph(p, face, kHelpGlyph, scale, state);
      break;
  }
  if (state & DFCS_ADJUSTRECT) *rect = face;
  return true;
}

// A filled triangle pointing in `direction` (0 up, 1 down, 2 left, 3 right), centred in box.
void DrawArrow(ClassicPainter& p, const RECT& box, uint32_t direction, int32_t shift, COLORREF color) {
  const int32_t depth = std::max(2, (std::min(Width(box), Height(box)) + 1) / 3);
  const int32_t base = 2 * depth - 1;
  const bool vertical = direction <= DFCS_SCROLLDOWN;
  const int32_t w = vertical ? base : depth;
  const int32_t h = vertical ? depth : base;
  const int32_t x0 = box.Left + (Width(box) - w) / 2 + shift;
  const int32_t y0 = box.Top + (Height(box) - h) / 2 + shift;
  for (int32_t i = 0; i < depth; ++i) {
    // Row i of the triangle counted from its tip: 2i + 1 pixels wide.
    const int32_t from = depth - 1 - i, to = depth + i;
    switch (direction) {
      case DFCS_SCROLLUP:
        p.HLine(x0 + from, x0 + to, y0 + i, color);
        break;
      case DFCS_SCROLLDOWN:
        p.HLine(x0 + from, x0 + to, y0 + depth - 1 - i, color);
        break;
      case DFCS_SCROLLLEFT:
        p.VLine(x0 + i, y0 + from, y0 + to, color);
        break;
      default:
        p.VLine(x0 + depth - 1 - i, y0 + from, y0 + to, color);
        break;
    }
  }
}

bool DrawScrollArrow(ClassicPainter& p, RECT* rect, uint32_t state) {
  const uint32_t direction = state & 0xFF;
  if (direction > DFCS_SCROLLRIGHT) return false;
  RECT face = *rect;
  // A pressed arrow button goes flat, with the arrow moved one pixel down and right.
  const uint32_t faceState = (state & DFCS_PUSHED) ? (state | DFCS_FLAT) & ~DFCS_PUSHED : state;
  DrawPushFace(p, &face, (faceState & ~DFCS_CHECKED) | DFCS_ADJUSTRECT);
  const int32_t shift = (state & DFCS_PUSHED) ? 1 : 0;
  if (state & DFCS_INACTIVE) {
    DrawArrow(p, face, direction, shift + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawArrow(p, face, direction, shift, GetSysColor(COLOR_BTNSHADOW));
  } else {
    DrawArrow(p, face, direction, shift, GetSysColor(COLOR_BTNTEXT));
  }
  if (state & DFCS_ADJUSTRECT) *rect = face;
  return true;
}

}  // namespace

bool DrawEdge(HDC dc, RECT* rect, uint32_t edge, uint32_t flags) {
  if (!rect) return false;
  constexpr uint32_t kDiagonal = 0x0010;
  if (flags & kDiagonal) return false;  // diagonal edges are not part of this look
  ClassicPainter p(dc);
  if (!p.Valid()) return false;
  const RECT inside = PaintEdge(p, *rect, edge, flags);
  if (flags & BF_ADJUST) *rect = inside;
  return true;
}

bool DrawFrameControl(HDC dc, RECT* rect, uint32_t type, uint32_t state) {
  if (!rect) return false;
  ClassicPainter p(dc);
  if (!p.Valid()) return false;
  switch (type) {
    case DFC_BUTTON:
      switch (state & 0x1F) {
        case DFCS_BUTTONPUSH:
          return DrawPushFace(p, rect, state);
        case DFCS_BUTTONCHECK:
        case DFCS_BUTTON3STATE:
          return DrawCheckBox(p, *rect, state);
        case DFCS_BUTTONRADIO:
          return DrawRadio(p, *rect, state);
        default:
          return false;
      }
    case DFC_CAPTION:
      return DrawCaptionButton(p, rect, state);
    case DFC_SCROLL:
      return DrawScrollArrow(p, rect, state);
    default:
      return false;
  }
}

bool DrawFocusRect(HDC dc, const RECT* rect) {
  if (!rect) return false;
  ClassicPainter p(dc);
  if (!p.Valid()) return false;
  const RECT& r = *rect;
  if (r.Right <= r.Left || r.Bottom <= r.Top) return true;
  // Every other pixel along the border, counted in device pixels from the brush origin so that
  // two focus frames of neighbouring controls share one dot pattern; xor with white inverts it.
  const COLORREF invert = RGB(255, 255, 255);
  const POINT org = p.View().BrushOrg;
  auto dot = [&](int32_t x, int32_t y) {
    const POINT d = p.View().ToDevice(x, y);
    if (((d.X - org.X + d.Y - org.Y) & 1) == 0) p.Fill({x, y, x + 1, y + 1}, invert, GdiSpanOp::Xor);
  };
  // Only the visible stretch of each side is walked.
  const RECT v = p.Visible(r);
  for (int32_t x = v.Left; x < v.Right; ++x) {
    if (v.Top == r.Top) dot(x, r.Top);
    if (r.Bottom - 1 > r.Top && v.Bottom == r.Bottom) dot(x, r.Bottom - 1);
  }
  for (int32_t y = std::max(v.Top, r.Top + 1); y < std::min(v.Bottom, r.Bottom - 1); ++y) {
    if (v.Left == r.Left) dot(r.Left, y);
    if (r.Right - 1 > r.Left && v.Right == r.Right) dot(r.Right - 1, y);
  }
  return true;
}

}  // namespace nyx
