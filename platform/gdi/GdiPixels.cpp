// Pixel formats of the drawing layer: rows of 1, 8, 24 and 32 bits read as and written from
// BGRA values (0xAARRGGBB as a little-endian word), nearest-colour mapping for indexed rasters,
// and the ternary raster operations evaluated on whole words.
#include <cstring>

#include "platform/gdi/GdiCore.h"

namespace nyx::gdi {

// Moves pixels between raster rows of differing depth and arrays with one 32-bit word per pixel,
// so that raster operations need not know the depth. LoadRow unpacks a run, ApplyRopRow combines
// pattern, source and destination runs, and StoreRow packs a run back. Indexed depths pass through
// the colour table on the way in and through NearestIndex on the way out. The row functions do not
// check x or n against the raster width, so callers must pass a run that lies inside it.
uint32_t BgraOf(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Swaps the outer two colour bytes and clears the top one, so alpha is lost: 0xFFFF8000 becomes
// 0x000080FF.
COLORREF ColorOfBgra(uint32_t bgra) {
  return ((bgra & 0xFF) << 16) | (bgra & 0xFF00) | ((bgra >> 16) & 0xFF);
}

// Order counts: black must be entry 0 and white entry 1. Each rgbReserved is compared with itself,
// so its value has no influence.
bool IsBlackWhite(const std::vector<RGBQUAD>& colors) {
  return colors.size() == 2 && colors[0] == RGBQUAD{0, 0, 0, colors[0].rgbReserved} &&
         colors[1] == RGBQUAD{255, 255, 255, colors[1].rgbReserved};
}

namespace {

// The top byte stays zero, so pixels loaded from indexed rasters carry alpha 0 whatever
// rgbReserved holds.
uint32_t TableBgra(const RGBQUAD& q) {
  return (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

}  // namespace

// Picks the smallest squared RGB distance and ignores alpha. The strict comparison gives ties to
// the lowest index, and an empty table yields 0. The result is a byte, so count must not exceed
// 256.
uint8_t NearestIndex(const RGBQUAD* table, int32_t count, uint32_t bgra) {
  const int r = (bgra >> 16) & 0xFF, g = (bgra >> 8) & 0xFF, b = bgra & 0xFF;
  int best = 0;
  int bestDistance = INT32_MAX;
  for (int i = 0; i < count; ++i) {
    const int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

// Delivers raw bit values, 0 or 1, rather than colours; LoadRow maps them through the table
// afterwards.
void LoadBits(const GdiRaster& r, int32_t x, int32_t y, int32_t n, uint32_t* out) {
  const uint8_t* row = r.Row(y);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t px = x + i;
    // The leftmost pixel is the highest bit: px 10 lies in byte 1, shifted right by 5.
    out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
  }
}

void LoadRow(const GdiRaster& r, int32_t x, int32_t y, int32_t n, uint32_t* out) {
  const uint8_t* row = r.Row(y);
  switch (r.BitsPerPixel) {
    case 32:
      std::memcpy(out, row + static_cast<size_t>(x) * 4, static_cast<size_t>(n) * 4);
      break;
    case 24: {
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      for (int32_t i = 0; i < n; ++i, p += 3)
        out[i] = p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
      break;
    }
    case 8:
      for (int32_t i = 0; i < n; ++i) out[i] = TableBgra(r.ColorTable[row[x + i]]);
      break;
    case 1:
      LoadBits(r, x, y, n, out);
      for (int32_t i = 0; i < n; ++i) out[i] = TableBgra(r.ColorTable[out[i]]);
      break;
    default:
      // An unhandled depth reads as zero words, so the caller never sees uninitialised output.
      std::memset(out, 0, static_cast<size_t>(n) * 4);
  }
}

void StoreRow(const GdiRaster& r, int32_t x, int32_t y, int32_t n, const uint32_t* in) {
  uint8_t* row = r.Row(y);
  switch (r.BitsPerPixel) {
    case 32:
      // At this depth the top byte is stored too, so whatever alpha the caller passes lands in the
      // raster.
      std::memcpy(row + static_cast<size_t>(x) * 4, in, static_cast<size_t>(n) * 4);
      break;
    case 24: {
      uint8_t* p = row + static_cast<size_t>(x) * 3;
      for (int32_t i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<uint8_t>(in[i]);
        p[1] = static_cast<uint8_t>(in[i] >> 8);
        p[2] = static_cast<uint8_t>(in[i] >> 16);
      }
      break;
    }
    case 8: {
      // Runs of one colour are common (fills, text backgrounds): remember the last answer.
      uint32_t lastColor = 0;
      // The seed has to be the index for colour 0, matching lastColor; otherwise a run that starts
      // with black would store a wrong index.
      uint8_t lastIndex = NearestIndex(r.ColorTable, r.ColorCount, 0);
      for (int32_t i = 0; i < n; ++i) {
        // Dropping alpha first lets pixels that differ only in the top byte share the remembered
        // index.
        const uint32_t c = in[i] & 0x00FFFFFF;
        if (c != lastColor) {
          lastColor = c;
          lastIndex = NearestIndex(r.ColorTable, r.ColorCount, c);
        }
        row[x + i] = lastIndex;
      }
      break;
    }
    case 1:
      for (int32_t i = 0; i < n; ++i) {
        const int32_t px = x + i;
        const uint8_t bit = NearestIndex(r.ColorTable, r.ColorCount, in[i] & 0x00FFFFFF);
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (px & 7));
        // Only the masked bit changes, so neighbouring pixels in the same byte survive when a run
        // starts or ends inside it.
        row[px >> 3] = static_cast<uint8_t>(bit ? row[px >> 3] | mask : row[px >> 3] & ~mask);
      }
      break;
    default:
      break;
  }
}

// The listed cases are shortcuts for what the general loop would give. All 32 bits take part,
// alpha included; ApplyRopRow is what shields the top byte.
uint32_t ApplyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0x00:
      return 0;
    case 0xFF:
      return 0xFFFFFFFFu;
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0xAA:
      return d;
    case 0x88:
      return s & d;
    case 0x66:
      return s ^ d;
    case 0xEE:
      return s | d;
    case 0x33:
      return ~s;
    case 0x55:
      return ~d;
    case 0x5A:
      return p ^ d;
    case 0x44:
      return s & ~d;
    case 0x11:
      return ~(s | d);
    case 0xC0:
      return p & s;
    case 0xBB:
      return ~s | d;
    default:
      break;
  }
  // Bit i of the code is the result for pattern = i & 4, source = i & 2, destination = i & 1.
  uint32_t result = 0;
  // Each set bit adds one combination of p, s and d. Code 0x88 has bits 3 and 7, giving (~p & s &
  // d) | (p & s & d), which is s & d.
  for (int i = 0; i < 8; ++i)
    if (code & (1 << i)) result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return result;
}

namespace {

// One loop per operation, so the compiler sees straight-line word arithmetic.
template <class F>
void RowLoop(const uint32_t* p, const uint32_t* s, const uint32_t* d, uint32_t* out, int32_t n, F f) {
  // The top byte comes from the destination: inverting 0xFF000000 gives 0xFFFFFFFF, not
  // 0x00FFFFFF.
  for (int32_t i = 0; i < n; ++i) out[i] = (f(p[i], s[i], d[i]) & 0x00FFFFFF) | (d[i] & 0xFF000000);
}

}  // namespace

// All three inputs are read for n words even when the operation ignores one, so p and s must
// always point at readable rows.
void ApplyRopRow(uint8_t code, const uint32_t* p, const uint32_t* s, const uint32_t* d, uint32_t* out,
                 int32_t n) {
  switch (code) {
    case 0x88:
      RowLoop(p, s, d, out, n, [](uint32_t, uint32_t s, uint32_t d) { return s & d; });
      break;
    case 0x66:
      RowLoop(p, s, d, out, n, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; });
      break;
    case 0xEE:
      RowLoop(p, s, d, out, n, [](uint32_t, uint32_t s, uint32_t d) { return s | d; });
      break;
    case 0x5A:
      RowLoop(p, s, d, out, n, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; });
      break;
    case 0x55:
      RowLoop(p, s, d, out, n, [](uint32_t, uint32_t, uint32_t d) { return ~d; });
      break;
    default:
      RowLoop(p, s, d, out, n,
              [code](uint32_t p, uint32_t s, uint32_t d) { return ApplyRop(code, p, s, d); });
  }
}

}  // namespace nyx::gdi

namespace nyx {

COLORREF GdiReadRasterPixel(const GdiRaster& raster, int32_t x, int32_t y) {
  uint32_t v = 0;
  gdi::LoadRow(raster, x, y, 1, &v);
  return gdi::ColorOfBgra(v);
}

}  // namespace nyx
