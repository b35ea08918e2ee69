// The demonstration's pictures. Everything is computed from fixed numbers (no clock, no
// unseeded randomness), so the same source always gives the same bytes.
#include "tools/demo-pictures/DemoPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "demo/DemoSettings.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"

namespace nyx::demo {

namespace {

constexpr double kPi = std::numbers::pi;

// The panel: a rounded rectangle above the gear's lowest teeth.
constexpr double kPanelLeft = 0, kPanelTop = 0, kPanelRight = kSplashWidth, kPanelBottom = 186;
constexpr double kPanelCorner = 20;
// The gap between the gear and the notch it sits in.
constexpr double kNotchGap = 5;

struct TRgb {
  double R = 0, G = 0, B = 0;
};
TRgb operator+(TRgb a, TRgb b) {
  return {a.R + b.R, a.G + b.G, a.B + b.B};
}
TRgb operator*(TRgb a, double k) {
  return {a.R * k, a.G * k, a.B * k};
}
TRgb Mix(TRgb a, TRgb b, double t) {
  return a * (1 - t) + b * t;
}
TRgb Hex(uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}
// Light added the way a glow adds to what is below, never past white.
TRgb Screen(TRgb a, TRgb b) {
  return {1 - (1 - a.R) * (1 - b.R), 1 - (1 - a.G) * (1 - b.G), 1 - (1 - a.B) * (1 - b.B)};
}

double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}
double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct TCanvasF {
  int32_t W, H;
  std::vector<TRgb> P;
  TCanvasF(int32_t w, int32_t h) : W(w), H(h), P(static_cast<size_t>(w) * h) {}
  TRgb& At(int32_t x, int32_t y) { return P[static_cast<size_t>(y) * W + x]; }
};

using TPlane = std::vector<double>;

// A small deterministic generator for the stars and the cells.
struct TRand {
  uint32_t S;
  double Next() {
    S = S * 1664525u + 1013904223u;
    return (S >> 8) / 16777216.0;
  }
};

// Three box passes each way: close to a Gaussian of the given radius.
TPlane Blur(const TPlane& in, int32_t w, int32_t h, int32_t radius) {
  TPlane a = in, b(in.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        double s = 0;
        for (int32_t k = -radius; k <= radius; ++k) s += a[y * w + std::clamp(x + k, 0, w - 1)];
        b[y * w + x] = s / (2 * radius + 1);
      }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        double s = 0;
        for (int32_t k = -radius; k <= radius; ++k) s += b[std::clamp(y + k, 0, h - 1) * w + x];
        a[y * w + x] = s / (2 * radius + 1);
      }
  }
  return a;
}

// Text drawn by the platform's own text service (white on black), read back as coverage.
TPlane TextCoverage(std::u16string_view text, const char* face, int32_t height, int32_t weight, int32_t x,
                    int32_t y, double spacing = 0) {
  TPlane cover(static_cast<size_t>(kSplashWidth) * kSplashHeight, 0.0);
  BITMAPINFO256 info{};
  info.bmiHeader.biWidth = kSplashWidth;
  info.bmiHeader.biHeight = -kSplashHeight;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(HDC(), info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC dc = CreateCompatibleDC(HDC());
  const LOGFONTW lf = MakeLogFont(face, -height, weight);
  const HFONT font = CreateFontIndirectW(&lf);
  if (!bitmap || !dc || !bits || !font) throw std::runtime_error("cannot draw the splash text");
  const HBITMAP oldBitmap = SelectObject(dc, bitmap);
  const HFONT oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  double pen = x;
  if (spacing == 0) {
    TextOutW(dc, x, y, text);
  } else {
    for (char16_t c : text) {
      TextOutW(dc, static_cast<int32_t>(std::lround(pen)), y, std::u16string_view(&c, 1));
      SIZE size{};
      GetTextExtentPoint32W(dc, std::u16string_view(&c, 1), &size);
      pen += size.cx + spacing;
    }
  }
  const auto* px = static_cast<const uint8_t*>(bits);
  for (size_t i = 0; i < cover.size(); ++i) cover[i] = px[i * 4 + 1] / 255.0;
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return cover;
}

bool InRoundRect(double x, double y, double l, double t, double r, double b, double radius) {
  if (x < l || x >= r || y < t || y >= b) return false;
  const double cx = std::clamp(x, l + radius, r - radius);
  const double cy = std::clamp(y, t + radius, b - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Fraction of a pixel's 4 x 4 samples for which `inside` holds.
template <class F>
double Coverage(int32_t x, int32_t y, F inside) {
  int n = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) n += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
  return n / 16.0;
}

TRgb Background(double x, double y) {
  // Night blue at the upper left, violet towards the lower right.
  const double t = Clamp01(0.62 * x / kSplashWidth + 0.38 * y / kSplashHeight);
  TRgb c = Mix(Hex(0x0b1233), Hex(0x35105c), t);
  // A faint light from the lower right, where the text column is.
  const double d = std::hypot(x - 380, y - 230) / 260;
  c = c + Hex(0x401a60) * (0.35 * std::exp(-d * d * 2));
  return c;
}

// Soft ribbons of light across the upper part: the "lumeo" over the "nyx".
TRgb Aurora(double x, double y) {
  struct TRibbon {
    double Base, Amp, Freq, Phase, Slope, Width;
    uint32_t Colour;
    double Strength;
  };
  static const TRibbon ribbons[] = {
      {86, 14, 1 / 62.0, 0.4, -0.10, 9, 0x2be3c6, 0.55},
      {100, 18, 1 / 81.0, 2.1, -0.14, 13, 0x3d8bff, 0.45},
      {74, 10, 1 / 47.0, 4.0, -0.05, 6, 0xc05cff, 0.35},
  };
  TRgb sum;
  for (const TRibbon& r : ribbons) {
    const double centre = r.Base + r.Amp * std::sin(x * r.Freq + r.Phase) + r.Slope * x;
    const double dy = y - centre;
    // Brighter above the line than below it, like a curtain.
    const double w = dy < 0 ? r.Width * 2.4 : r.Width;
    const double fade = 0.55 + 0.45 * std::sin(x / 37.0 + r.Phase * 1.7);
    sum = sum + Hex(r.Colour) * (r.Strength * std::exp(-dy * dy / (2 * w * w)) * fade);
  }
  return sum;
}

}  // namespace

double TGear::Radius(double angle) const {
  // Flat-topped teeth with straight flanks: tip for 36 % of a period, root for 36 %, flanks between.
  double phase = angle * Teeth / (2 * kPi) + 0.25;
  phase -= std::floor(phase);
  const double d = std::abs(phase - 0.5);
  const double t = Smooth(0.18, 0.32, d);  // 0 on the tip, 1 at the root
  return Tip + (Root - Tip) * t;
}

bool TGear::Contains(double x, double y, double grow) const {
  const double dx = x - Cx, dy = y - Cy;
  const double r = std::hypot(dx, dy);
  return r < Radius(std::atan2(dy, dx)) + grow;
}

bool SplashShapeContains(double x, double y) {
  if (kSplashGear.Contains(x, y)) return true;
  if (!InRoundRect(x, y, kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kPanelCorner)) return false;
  return !kSplashGear.Contains(x, y, kNotchGap);
}

TRawImage MakeSplashMask() {
  TRawImage mask;
  mask.Allocate(kSplashWidth, kSplashHeight, 4);
  mask.Palette.resize(16);
  for (int k = 0; k < 16; ++k) {
    const auto g = static_cast<uint8_t>(17 * k);
    mask.Palette[k] = RGBQUAD{g, g, g, 0};
  }
  for (int32_t y = 0; y < kSplashHeight; ++y) {
    uint8_t* row = mask.Row(y);
    for (int32_t x = 0; x < kSplashWidth; ++x) {
      const int inside = static_cast<int>(std::lround(Coverage(x, y, SplashShapeContains) * 16));
      // All 16 samples inside: black; none: white (15); the edge in between.
      const int level = inside == 16 ? 0 : std::max(1, 15 - (inside * 15) / 16);
      uint8_t& b = row[x / 2];
      b = static_cast<uint8_t>(x % 2 == 0 ? (b & 0x0F) | (level << 4) : (b & 0xF0) | level);
    }
  }
  return mask;
}

TRawImage MakeSplashPicture() {
  const int32_t W = kSplashWidth, H = kSplashHeight;
  TCanvasF c(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      TRgb v = Background(px, py);
      TRgb a = Aurora(px, py);
      // The text column stays calm.
      if (px > 262) a = a * (1 - 0.7 * Smooth(262, 300, px));
      c.At(x, y) = Screen(v, a);
    }

  // Stars: small soft points, fewer where the ribbons are bright.
  TRand rand{20260612u};
  for (int i = 0; i < 70; ++i) {
    const double sx = rand.Next() * W, sy = rand.Next() * 120, size = 0.45 + rand.Next() * 0.6;
    const double bright = 0.35 + 0.65 * rand.Next();
    for (int32_t y = std::max(0, int(sy) - 3); y < std::min(H, int(sy) + 4); ++y)
      for (int32_t x = std::max(0, int(sx) - 3); x < std::min(W, int(sx) + 4); ++x) {
        const double d2 = (x + 0.5 - sx) * (x + 0.5 - sx) + (y + 0.5 - sy) * (y + 0.5 - sy);
        const double k = bright * std::exp(-d2 / (2 * size * size));
        c.At(x, y) = Screen(c.At(x, y), Hex(0xdfe8ff) * k);
      }
  }

  // A moon at the upper right with its halo.
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 330; x < W; ++x) {
      const double d = std::hypot(x + 0.5 - 404, y + 0.5 - 30);
      const double disc = Clamp01(13.5 - d);
      const double halo = 0.45 * std::exp(-(d - 12) * (d - 12) / 180.0) * (d > 12 ? 1 : 0);
      TRgb v = Screen(c.At(x, y), Hex(0x9fd8ff) * halo);
      const TRgb face =
          Mix(Hex(0xf4f7ff), Hex(0xb9c9f2), Clamp01((x + 0.5 - 396) / 18 + (y + 0.5 - 22) / 26));
      c.At(x, y) = Mix(v, face, disc);
    }

  // A transition caught half way: cells of a diagonal dissolve between the title and the text.
  {
    const double left = 166, top = 102, cell = 9;
    TRand cells{7u};
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 10; ++i) {
        const double progress = (i + (7 - j)) / 16.0 + (cells.Next() - 0.5) * 0.45;
        if (progress < 0.28) continue;
        const double strength = Smooth(0.28, 0.9, progress);
        const TRgb colour = Mix(Hex(0x34e0d0), Hex(0xb56bff), (i + j) / 16.0);
        const double inset = 1.5 + 2.5 * (1 - strength);
        for (int32_t y = int(top + j * cell); y < int(top + (j + 1) * cell); ++y)
          for (int32_t x = int(left + i * cell); x < int(left + (i + 1) * cell); ++x) {
            const double cov = Coverage(x, y, [&](double sx, double sy) {
              return InRoundRect(sx, sy, left + i * cell + inset, top + j * cell + inset,
                                 left + (i + 1) * cell - inset, top + (j + 1) * cell - inset, 1.5);
            });
            c.At(x, y) = Mix(c.At(x, y), colour, cov * (0.25 + 0.6 * strength));
          }
      }
  }

  // The panel behind the splash sentence: a darker glass pane with a light rim.
  for (int32_t y = 40; y < H; ++y)
    for (int32_t x = 260; x < W; ++x) {
      const auto pane = [](double sx, double sy) { return InRoundRect(sx, sy, 268, 50, 434, 178, 9); };
      const auto inner = [](double sx, double sy) { return InRoundRect(sx, sy, 269, 51, 433, 177, 8); };
      const double cov = Coverage(x, y, pane), in = Coverage(x, y, inner);
      const double rim = cov - in;
      TRgb v = Mix(c.At(x, y), Hex(0x0a0c26), 0.55 * in);
      v = Mix(v, Hex(0x8fa8ff), 0.45 * rim);
      c.At(x, y) = v;
    }

  // The title with a cyan glow, the subtitle spaced out below it.
  {
    const TPlane title = TextCoverage(u"Nyx Lumeo", "Liberation Sans", 44, FW_BOLD, 22, 12);
    const TPlane glow = Blur(title, W, H, 4);
    const TPlane sub =
        TextCoverage(u"TRANSITION EFFECTS LIBRARY", "Liberation Sans", 10, FW_BOLD, 25, 66, 1.8);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const size_t i = static_cast<size_t>(y) * W + x;
        TRgb v = Screen(c.At(x, y), Hex(0x38d8ff) * std::min(1.0, glow[i] * 0.9));
        const TRgb face = Mix(Hex(0xffffff), Hex(0xa9ecff), Clamp01((y - 16) / 36.0));
        v = Mix(v, face, title[i]);
        v = Mix(v, Hex(0xb8c4ff), sub[i] * 0.95);
        c.At(x, y) = v;
      }
    // A thin line under the subtitle that fades out to the right.
    for (int32_t x = 25; x < 250; ++x) {
      const double k = 0.8 * (1 - Smooth(60, 250, x));
      c.At(x, 84) = Mix(c.At(x, 84), Hex(0x6fe3ff), k);
    }
  }

  // The gear: shaded steel with a bevel lit from the upper left, a dark hub for the countdown.
  {
    const TGear& g = kSplashGear;
    const double hub = 39;
    for (int32_t y = int(g.Cy - g.Tip) - 1; y < H; ++y)
      for (int32_t x = int(g.Cx - g.Tip) - 1; x < int(g.Cx + g.Tip) + 2; ++x) {
        if (x < 0 || y < 0) continue;
        const double cov = Coverage(x, y, [&](double sx, double sy) { return g.Contains(sx, sy); });
        if (cov == 0) continue;
        const double dx = x + 0.5 - g.Cx, dy = y + 0.5 - g.Cy;
        const double r = std::hypot(dx, dy), angle = std::atan2(dy, dx);
        const double edge = g.Radius(angle) - r;  // distance inside the outline, radially
        // Light from the upper left: +1 facing it, -1 facing away.
        const double facing = -(dx + dy) / (std::max(r, 1e-6) * std::numbers::sqrt2);
        TRgb steel = Mix(Hex(0x4a5680), Hex(0x1e2446), Clamp01((dy + g.Tip) / (2 * g.Tip)));
        if (edge < 3) steel = steel + Hex(0x5a6aa0) * (0.55 * facing * (1 - edge / 3));
        // The groove and bright ring around the hub.
        const double ring = std::exp(-(r - hub - 1.5) * (r - hub - 1.5) / 1.2);
        steel = Mix(steel, Hex(0x7fe6ff), 0.7 * ring * (0.6 + 0.4 * facing));
        if (r < hub) {
          const TRgb inner = Mix(Hex(0x1b2250), Hex(0x0c0f2a), Clamp01(r / hub));
          steel = Mix(steel, inner, Clamp01(hub - r));
          // Inner shadow at the top of the hub.
          steel = steel * (1 - 0.25 * Smooth(hub - 6, hub, r) * Clamp01(-dy / hub));
        }
        c.At(x, y) = Mix(c.At(x, y), steel, cov);
      }
  }

  // A light rim just inside the shape's outline keeps its edge crisp on any desktop.
  {
    std::vector<uint8_t> inside(static_cast<size_t>(W) * H);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) inside[y * W + x] = SplashShapeContains(x + 0.5, y + 0.5);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        if (!inside[y * W + x]) continue;
        double nearest = 9;
        for (int32_t oy = -2; oy <= 2; ++oy)
          for (int32_t ox = -2; ox <= 2; ++ox) {
            const int32_t nx = x + ox, ny = y + oy;
            const bool out = nx < 0 || ny < 0 || nx >= W || ny >= H || !inside[ny * W + nx];
            if (out) nearest = std::min(nearest, std::hypot(double(ox), double(oy)));
          }
        if (nearest < 9) c.At(x, y) = Screen(c.At(x, y), Hex(0x8db4ff) * (nearest <= 1 ? 0.32 : 0.12));
      }
  }

  TRawImage out;
  out.Allocate(W, H, 32);
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = out.Row(y);
    for (int32_t x = 0; x < W; ++x) {
      const TRgb v = c.At(x, y);
      row[x * 4 + 0] = static_cast<uint8_t>(std::lround(Clamp01(v.B) * 255));
      row[x * 4 + 1] = static_cast<uint8_t>(std::lround(Clamp01(v.G) * 255));
      row[x * 4 + 2] = static_cast<uint8_t>(std::lround(Clamp01(v.R) * 255));
      row[x * 4 + 3] = 255;
    }
  }
  return out;
}

TRawImage MakeThresholdPicture() {
  const int32_t W = kThresholdWidth, H = kThresholdHeight;
  TRawImage out;
  out.Allocate(W, H, 8);
  out.Palette.resize(256);
  for (int k = 0; k < 256; ++k) out.Palette[k] = RGBQUAD{uint8_t(k), uint8_t(k), uint8_t(k), 0};
  const double cx = W / 2.0, cy = H / 2.0;
  const double along = 0.27;  // blob centres at this fraction of the size from the middle
  const double sigma = 0.13 * std::min(W, H);
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* row = out.Row(y);
    for (int32_t x = 0; x < W; ++x) {
      double v = 0;
      for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
          const double bx = cx + sx * along * W, by = cy + sy * along * H;
          const double d2 = (x + 0.5 - bx) * (x + 0.5 - bx) + (y + 0.5 - by) * (y + 0.5 - by);
          v += std::exp(-d2 / (2 * sigma * sigma));
        }
      row[x] = static_cast<uint8_t>(std::lround(Clamp01(v) * 255));
    }
  }
  return out;
}

std::vector<uint8_t> GraphicData(std::string_view className, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  out.reserve(1 + className.size() + 4 + bytes.size());
  out.push_back(static_cast<uint8_t>(className.size()));
  for (const char ch : className) out.push_back(static_cast<uint8_t>(ch));
  const auto size = static_cast<uint32_t>(bytes.size());
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(size >> (8 * k)));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::string FormBinary(const std::vector<uint8_t>& bytes, std::string_view indent) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "{";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) {
      out += "\n";
      out += indent;
      out += "  ";
    }
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  out += "}";
  return out;
}

std::string FormString(std::string_view utf8) {
  std::string out;
  bool quoted = false;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32) {
      if (quoted) out += '\'';
      quoted = false;
      out.push_back('#');
      out.append(std::to_string(c));
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    out += ch;
    if (ch == '\'') out += '\'';
  }
  if (quoted) out += '\'';
  if (out.empty()) out = "''";
  return out;
}

std::string FillTemplate(std::string_view text, const std::map<std::string, std::string>& values) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t at = text.find('@', pos);
    if (at == std::string_view::npos) {
      out += text.substr(pos);
      break;
    }
    const size_t end = text.find('@', at + 1);
    if (end == std::string_view::npos) throw std::runtime_error("unclosed @ in a form template");
    out += text.substr(pos, at - pos);
    const std::string name(text.substr(at + 1, end - at - 1));
    const auto found = values.find(name);
    if (found == values.end()) throw std::runtime_error("no value for @" + name + "@ in a form template");
    // Continuation lines of a value take the indentation of the line it starts on.
    const size_t lineStart = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
    const std::string indent = out.substr(lineStart, out.find_first_not_of(' ', lineStart) - lineStart);
    for (const char ch : found->second) {
      out += ch;
      if (ch == '\n') out += indent;
    }
    pos = end + 1;
  }
  return out;
}

std::map<std::string, std::string> FormTemplateValues() {
  std::map<std::string, std::string> v;
  const auto picture = [](std::string_view className, const std::vector<uint8_t>& bytes) {
    return FormBinary(GraphicData(className, bytes), "");
  };
  v["SplashPicture"] = picture("TJPEGImage", EncodeJpeg(MakeSplashPicture(), 92, false));
  v["SplashMask"] = picture("TBitmap", EncodeBmp(MakeSplashMask()));
  v["ThresholdPicture"] = picture("TBitmap", EncodeBmp(MakeThresholdPicture()));
  v["SplashText"] = FormString(kSplashText);
  v["ProductName"] = FormString(kProductName);
  v["ProductPrice"] = FormString(kProductPrice);
  v["PriceText"] = FormString(kPriceText);
  std::string includes;
  for (size_t i = 0; i < std::size(kPriceIncludes); ++i) {
    if (i) includes += " +\n  #13#10 +\n  ";
    includes += FormString(kPriceIncludes[i]);
  }
  v["PriceIncludes"] = includes;
  return v;
}

}  // namespace nyx::demo
