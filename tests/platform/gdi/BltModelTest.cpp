// Blits against a per-pixel model: random source formats, raster operations, origins, sizes
// (stretched and mirrored too) and multi-rectangle clip regions onto a 32-bit target. The model
// states the documented rules one pixel at a time; the layer works in clipped rows.
#include <gtest/gtest.h>

#include <random>

#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestUtil.h"

namespace nyx {
namespace {

using test::Canvas;

uint32_t Bgra(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int bit = 0; bit < 32; ++bit) {
    const int index = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
    r |= static_cast<uint32_t>((code >> index) & 1) << bit;
  }
  return r;
}

// Nearest sample of destination index i of n over a source of m, mirrored when asked.
int64_t Sample(int64_t i, int64_t n, int64_t m, bool mirror) {
  if (mirror) i = n - 1 - i;
  return ((2 * i + 1) * m) / (2 * n);
}

const std::vector<RGBQUAD> kPalette{{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
const std::vector<RGBQUAD> kBlackWhite{{0, 0, 0, 0}, {255, 255, 255, 0}};

uint32_t TableBgra(const RGBQUAD& q) {
  return (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
}

// Index of the table colour nearest to a BGRA value (squared distance, first wins).
size_t Nearest(const std::vector<RGBQUAD>& table, uint32_t c) {
  size_t best = 0;
  int bestDistance = INT32_MAX;
  for (size_t i = 0; i < table.size(); ++i) {
    const int dr = table[i].rgbRed - static_cast<int>((c >> 16) & 0xFF);
    const int dg = table[i].rgbGreen - static_cast<int>((c >> 8) & 0xFF);
    const int db = table[i].rgbBlue - static_cast<int>(c & 0xFF);
    if (dr * dr + dg * dg + db * db < bestDistance) {
      bestDistance = dr * dr + dg * dg + db * db;
      best = i;
    }
  }
  return best;
}

// A pixel of any of the test formats as a BGRA value (alpha only for 32 bits).
uint32_t Read(const Canvas& c, int64_t x, int32_t y) {
  const uint8_t* row = c.Row(y);
  switch (c.Bpp) {
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + x * 4, 4);
      return v;
    }
    case 24:
      return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    case 8:
      return TableBgra(kPalette[row[x]]);
    default:
      return TableBgra(kBlackWhite[(row[x >> 3] >> (7 - (x & 7))) & 1]);
  }
}

// What storing a computed value into a format leaves there, read back as above.
uint32_t Stored(int bpp, uint32_t v) {
  switch (bpp) {
    case 32:
      return v;
    case 24:
      return v & 0x00FFFFFF;
    case 8:
      return TableBgra(kPalette[Nearest(kPalette, v)]);
    default:
      return TableBgra(kBlackWhite[Nearest(kBlackWhite, v)]);
  }
}

const std::vector<RGBQUAD>& TableFor(int bpp) {
  static const std::vector<RGBQUAD> none;
  return bpp == 8 ? kPalette : bpp == 1 ? kBlackWhite : none;
}

int PickFormat(int choice) {
  return choice == 0 ? 32 : choice == 1 ? 24 : choice == 2 ? 8 : 1;
}

TEST(BltModel, RandomTransfersMatchThePixelModel) {
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const uint32_t rops[] = {SRCCOPY, SRCAND,    SRCINVERT, SRCPAINT,  NOTSRCCOPY, SRCERASE,
                           PATCOPY, PATINVERT, DSTINVERT, MERGECOPY, MERGEPAINT, 0x00B8074A};
  int64_t transferred = 0;  // pixels the model wrote, so the comparison is known to bite
  for (int trial = 0; trial < 3000; ++trial) {
    const int bpp = PickFormat(pick(0, 3)), dstBpp = PickFormat(pick(0, 3));
    const int sw = pick(1, 12), sh = pick(1, 10) * (pick(0, 1) ? 1 : -1);
    Canvas src(sw, sh, bpp, TableFor(bpp));
    Canvas dst(12, pick(0, 1) ? 10 : -10, dstBpp, TableFor(dstBpp));
    const bool dstMono = dstBpp == 1, srcMono = bpp == 1;
    std::uniform_int_distribution<uint32_t> any;
    for (int i = 0; i < dst.Stride * dst.Height; ++i)
      dst.Bits[i] = static_cast<uint8_t>(dstBpp == 8 ? any(rng) % 4 : any(rng));
    for (int i = 0; i < src.Stride * src.Height; ++i)
      src.Bits[i] = static_cast<uint8_t>(bpp == 8 ? any(rng) % 4 : any(rng));
    // Some source pixels equal to the source background, so colour-to-mono sees both cases.
    const COLORREF srcBk = RGB(pick(0, 1) * 255, 0, 0);
    SetBkColor(src.Dc, srcBk);
    const COLORREF text = RGB(pick(0, 255), pick(0, 255), pick(0, 255)),
                   back = RGB(pick(0, 255), pick(0, 255), pick(0, 255)), brushColor = any(rng) & 0xFFFFFF;
    SetTextColor(dst.Dc, text);
    SetBkColor(dst.Dc, back);
    // A solid brush, a colour pattern or a monochrome pattern, anchored at a random brush origin.
    const int brushKind = pick(0, 2);
    const int patW = pick(1, 8), patH = pick(1, 8);
    Canvas pattern(patW, -patH, brushKind == 2 ? 1 : 32,
                   brushKind == 2 ? kBlackWhite : std::vector<RGBQUAD>{});
    for (int i = 0; i < pattern.Stride * pattern.Height; ++i)
      pattern.Bits[i] = static_cast<uint8_t>(any(rng));
    const HBRUSH brush = brushKind == 0 ? CreateSolidBrush(brushColor) : CreatePatternBrush(pattern.Bitmap);
    const POINT brushOrg{pick(-9, 9), pick(-9, 9)};
    SetBrushOrgEx(dst.Dc, brushOrg.X, brushOrg.Y, nullptr);
    const HBRUSH oldBrush = SelectObject(dst.Dc, brush);
    const POINT srcOrg{pick(-2, 2), pick(-2, 2)}, dstOrg{pick(-2, 2), pick(-2, 2)};
    SetWindowOrgEx(src.Dc, srcOrg.X, srcOrg.Y, nullptr);
    SetWindowOrgEx(dst.Dc, dstOrg.X, dstOrg.Y, nullptr);
    std::vector<RECT> clipRects;
    for (int i = pick(1, 3); i > 0; --i)
      clipRects.push_back({pick(-2, 6), pick(-2, 5), pick(4, 14), pick(3, 12)});
    const HRGN clip = CreateRegionFromRects(clipRects.data(), clipRects.size());
    SelectClipRgn(dst.Dc, clip);

    const uint32_t rop = rops[pick(0, static_cast<int>(std::size(rops)) - 1)];
    const bool stretch = pick(0, 2) == 0;
    const int32_t x = pick(-3, 8), y = pick(-3, 6), sx = pick(-1, 3), sy = pick(-1, 3);
    int32_t w = pick(1, 10), h = pick(1, 8), ssw = w, ssh = h;
    if (stretch) {
      ssw = pick(1, 6) * (pick(0, 3) ? 1 : -1);
      ssh = pick(1, 6);
      w *= pick(0, 3) ? 1 : -1;
    }

    // A colour-keyed copy now and then, keyed on a colour the source really has.
    const bool keyed = pick(0, 5) == 0;
    if (keyed) {
      w = std::abs(w);
      ssw = std::abs(ssw);
    }
    const uint32_t keyBgra = Read(src, pick(0, src.Width - 1), pick(0, src.Height - 1)) & 0x00FFFFFF;
    const COLORREF key = RGB((keyBgra >> 16) & 0xFF, (keyBgra >> 8) & 0xFF, keyBgra & 0xFF);

    // The model, computed before the call from the untouched pixels.
    std::vector<uint32_t> expected(static_cast<size_t>(dst.Width) * dst.Height);
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    const bool readsDest = ((code ^ (code >> 1)) & 0x55) != 0;
    const int64_t dx0 = std::min<int64_t>(x, int64_t{x} + w) - dstOrg.X,
                  dy0 = std::min<int64_t>(y, y + h) - dstOrg.Y;
    const int64_t aw = std::abs(w), ah = std::abs(h);
    const int64_t sx0 = std::min<int64_t>(sx, sx + ssw) - srcOrg.X,
                  sy0 = std::min<int64_t>(sy, sy + ssh) - srcOrg.Y;
    const int64_t asw = std::abs(ssw), ash = std::abs(ssh);
    const bool mirrorX = (w < 0) != (ssw < 0);
    for (int py = 0; py < dst.Height; ++py)
      for (int px = 0; px < dst.Width; ++px) {
        uint32_t& e = expected[static_cast<size_t>(py) * dst.Width + px];
        e = Read(dst, px, py);
        if (!PtInRegion(clip, px, py) || px < dx0 || px >= dx0 + aw || py < dy0 || py >= dy0 + ah) continue;
        const int64_t cx = sx0 + (stretch ? Sample(px - dx0, aw, asw, mirrorX) : px - dx0);
        const int64_t cy = sy0 + (stretch ? Sample(py - dy0, ah, ash, false) : py - dy0);
        uint32_t s = 0;
        if (keyed || ((code ^ (code >> 2)) & 0x33) != 0) {
          if (cx < 0 || cy < 0 || cx >= src.Width || cy >= src.Height) continue;  // no source pixel there
          s = Read(src, cx, static_cast<int32_t>(cy));
          if (keyed && (s & 0x00FFFFFF) == keyBgra) continue;  // the key leaves the destination
          // The colour and monochrome rules.
          if (srcMono && !dstMono)
            s = Bgra(s ? back : text);
          else if (!srcMono && dstMono)
            s = (s & 0x00FFFFFF) == Bgra(srcBk) ? 0x00FFFFFF : 0;
        }
        ++transferred;
        uint32_t p = Bgra(brushColor);
        if (brushKind != 0) {
          const int bx = ((px - brushOrg.X) % patW + patW) % patW,
                    by = ((py - brushOrg.Y) % patH + patH) % patH;
          p = Read(pattern, bx, by) & 0x00FFFFFF;
          if (brushKind == 2) p = Bgra(p ? back : text);
        }
        if (dstMono) p = Nearest(kBlackWhite, p) ? 0x00FFFFFF : 0;
        const uint32_t d = e;
        if (keyed)
          e = (s & 0x00FFFFFF) | (d & 0xFF000000);
        else if (code == 0xCC)
          e = s;
        else if (readsDest)
          e = (Rop3(code, p, s, d) & 0x00FFFFFF) | (d & 0xFF000000);
        else
          e = Rop3(code, p, s, d) & 0x00FFFFFF;
        e = Stored(dstBpp, e);
      }

    if (keyed)
      ASSERT_TRUE(TransparentBlt(dst.Dc, x, y, w, h, src.Dc, sx, sy, ssw, ssh, key));
    else if (stretch)
      ASSERT_TRUE(StretchBlt(dst.Dc, x, y, w, h, src.Dc, sx, sy, ssw, ssh, rop));
    else
      ASSERT_TRUE(BitBlt(dst.Dc, x, y, w, h, src.Dc, sx, sy, rop));
    for (int py = 0; py < dst.Height; ++py)
      for (int px = 0; px < dst.Width; ++px)
        ASSERT_EQ(Read(dst, px, py), expected[static_cast<size_t>(py) * dst.Width + px])
            << "trial " << trial << " bpp " << bpp << " to " << dstBpp << " keyed " << keyed << " rop "
            << std::hex << rop << std::dec << " stretch " << stretch << " at " << px << "," << py;
    SelectObject(dst.Dc, oldBrush);
    DeleteObject(brush);
    DeleteObject(clip);
  }
  EXPECT_GT(transferred, 3000);
}

}  // namespace
}  // namespace nyx
