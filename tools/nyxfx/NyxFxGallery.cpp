// The gallery plays every registered effect (and the bitmap pseudo-effect on a radial threshold
// picture) for two seconds — one percent a 20 ms tick — and keeps the first frame at or past each
// asked percent. Text goes through the platform's own font drawing.
#include "tools/nyxfx/NyxFxGallery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/codecs/ImageCodecs.h"
#include "platform/wnd/Wnd.h"
#include "tools/nyxfx/NyxFxAnimated.h"

namespace nyx {
namespace {

// Doubles as the space between cells, the right and bottom margin of the sheet and the inset of
// the label text.
constexpr int32_t kGap = 4;
constexpr int32_t kLabelWidth = 250;
constexpr int32_t kHeaderHeight = 22;
constexpr TColor kSheetColour = 0xF4F4F4;

// Accepts text only if all of it is a number within lo..hi. from_chars skips no blanks and takes
// no plus sign, the ptr test turns down a tail such as '12a', and a value too big for int32_t
// comes back as an error in ec.
int32_t Number(std::string_view what, std::string_view text, int32_t lo, int32_t hi) {
  int32_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < lo || v > hi)
    throw TNyxFxOptionError{std::string(what) + " must be an integer from " + std::to_string(lo) + " to " +
                            std::to_string(hi) + ", not '" + std::string(text) + "'"};
  return v;
}

// Copies a 32-bit platform bitmap into an opaque Fx image.
void ToImage(TBitmap& from, TNyxFxBitmap& to) {
  // The source must be 32 bits a pixel, as Prepare makes it, because each row is copied as width *
  // 4 bytes.
  to.SetSize(from.Width(), from.Height());
  for (int32_t y = 0; y < to.Height(); ++y)
    std::memcpy(to.GetScanLine(y), from.ScanLine(y), static_cast<size_t>(to.Width()) * 4);
  to.SetAlpha(255);
  to.SetAlphaBlend(false);
  to.SetTransparent(false);
}

// Code that reads ScanLine as uint32_t or copies 4 bytes a pixel depends on this format.
void Prepare(TBitmap& b, int32_t w, int32_t h) {
  b.SetPixelFormat(pf32bit);
  b.SetSize(w, h);
}

// The two sample pictures: a dark blue "A" with stripes, a warm "B" with a disc.
void DrawSamples(int32_t w, int32_t h, TNyxFxBitmap& oldImage, TNyxFxBitmap& newImage) {
  // The letter takes 11/20 of the cell height, 55 for a height of 100, and never less than 8.
  const int32_t big = std::max(8, h * 11 / 20);
  {
    TBitmap b;
    Prepare(b, w, h);
    TCanvas& c = *b.Canvas();
    c.Brush()->SetColor(0x803010);
    c.FillRect(RECT{0, 0, w, h});
    c.Brush()->SetColor(0xA04818);
    // Starts left of the canvas at -h and relies on clipping. A 160x100 cell gets stripes 8 wide
    // every 16 pixels, the first visible one running from -4 to 4.
    for (int32_t x = -h; x < w; x += std::max(6, w / 10)) c.FillRect(RECT{x, 0, x + std::max(3, w / 20), h});
    c.Font()->SetName("Arial");
    c.Font()->SetHeight(-big);
    c.Font()->SetStyle(TFontStyles{fsBold});
    c.Font()->SetColor(clWhite);
    // A clear brush keeps TextOut from painting a box behind the letter over the stripes.
    c.Brush()->SetStyle(bsClear);
    const SIZE s = c.TextExtent("A");
    c.TextOut((w - s.cx) / 2, (h - s.cy) / 2, "A");
    ToImage(b, oldImage);
  }
  {
    TBitmap b;
    Prepare(b, w, h);
    TCanvas& c = *b.Canvas();
    c.Brush()->SetColor(0x30A0F0);
    c.FillRect(RECT{0, 0, w, h});
    c.Brush()->SetColor(0x2050C0);
    // The pen matches the brush so the disc has no rim of another colour.
    c.Pen()->SetColor(0x2050C0);
    const int32_t r = h * 2 / 5;
    c.Ellipse(w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r);
    c.Font()->SetName("Arial");
    c.Font()->SetHeight(-big);
    c.Font()->SetStyle(TFontStyles{fsBold});
    c.Font()->SetColor(clWhite);
    c.Brush()->SetStyle(bsClear);
    const SIZE s = c.TextExtent("B");
    c.TextOut((w - s.cx) / 2, (h - s.cy) / 2, "B");
    ToImage(b, newImage);
  }
}

// The threshold picture of the bitmap row: dark in the middle, light at the corners, so the new
// picture grows out of the centre.
void DrawThreshold(TBitmap& b, int32_t w, int32_t h) {
  Prepare(b, w, h);
  // The extra 1 in far keeps the corners below 255: at 160x100 the corner distance is 93.65, which
  // gives 255 * 93.65 / 94.65, rounded to 252.
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, far = std::hypot(cx, cy) + 1;
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint32_t*>(b.ScanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      const auto g = static_cast<uint32_t>(std::lround(255.0 * std::hypot(x - cx, y - cy) / far));
      row[x] = 0xFF000000u | g << 16 | g << 8 | g;
    }
  }
}

// Handed to the frame hook as its Data. Cells.size() is also the index of the next percent to
// catch, so Cells[k] belongs to (*Percents)[k]. Screen and Percents are borrowed and must outlive
// the playback.
struct Capture {
  const TNyxFxBitmap* Screen;
  const std::vector<int32_t>* Percents;
  std::vector<std::vector<uint32_t>> Cells;
};

// Copies the pixels out, since the next frame is drawn over the same screen. The rows are packed
// without padding, which the sheet code counts on when it steps by cellW.
void Keep(Capture& cap) {
  std::vector<uint32_t> px(static_cast<size_t>(cap.Screen->Width()) * cap.Screen->Height());
  for (int32_t y = 0; y < cap.Screen->Height(); ++y)
    std::memcpy(px.data() + static_cast<size_t>(y) * cap.Screen->Width(), cap.Screen->GetScanLine(y),
                static_cast<size_t>(cap.Screen->Width()) * 4);
  cap.Cells.push_back(std::move(px));
}

// Loops because one frame can serve several percents: with 50,50 the frame at 50 is kept twice,
// and if the frames jump from 49 to 52, both 50 and 51 get the one at 52.
void OnFrame(int32_t, uint8_t Percent, void* Data) {
  auto& cap = *static_cast<Capture*>(Data);
  while (cap.Cells.size() < cap.Percents->size() && Percent >= (*cap.Percents)[cap.Cells.size()]) Keep(cap);
}

}  // namespace

// Checks all arguments before anything is drawn, then plays one row per effect into a single sheet
// and writes it at the end. A repeated option replaces its earlier value.
int RunNyxFxGallery(const std::vector<std::string>& Args) {
  std::string out;
  int32_t cellW = 160, cellH = 100;
  std::vector<int32_t> percents{25, 50, 75};
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a != "--out" && a != "--cell" && a != "--percents")
      throw TNyxFxOptionError{a.rfind("--", 0) == 0 ? "unknown option '" + a + "'"
                                                    : "gallery takes no argument '" + a + "'"};
    if (i + 1 >= Args.size()) throw TNyxFxOptionError{"option '" + a + "' needs a value"};
    const std::string& v = Args[++i];
    if (a == "--out") {
      out = v;
    } else if (a == "--cell") {
      const size_t x = v.find('x');
      if (x == std::string::npos) throw TNyxFxOptionError{"--cell must be WxH, not '" + v + "'"};
      // Splits at the first 'x'. A missing side is an empty string and a second 'x' ends up in the
      // height, and Number refuses both.
      cellW = Number("--cell width", std::string_view(v).substr(0, x), 16, 640);
      cellH = Number("--cell height", std::string_view(v).substr(x + 1), 16, 480);
    } else {
      percents.clear();
      size_t start = 0;
      for (;;) {
        // For the last item comma is npos and the huge count is cut to the end of the string by
        // substr. A trailing comma leaves an empty item, which Number refuses.
        const size_t comma = v.find(',', start);
        percents.push_back(
            Number("a percent of --percents", std::string_view(v).substr(start, comma - start), 0, 100));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      if (percents.size() > 10) throw TNyxFxOptionError{"--percents takes at most 10 percents"};
      // Capture only looks at the next percent, so the list must not fall. Equal neighbours pass.
      if (!std::is_sorted(percents.begin(), percents.end()))
        throw TNyxFxOptionError{"--percents must rise, not '" + v + "'"};
    }
  }
  if (out.empty()) throw TNyxFxOptionError{"gallery needs --out FILE.png"};

  TNyxFxBitmap oldImage, newImage;
  DrawSamples(cellW, cellH, oldImage, newImage);
  TBitmap threshold;
  DrawThreshold(threshold, cellW, cellH);

  std::vector<std::string> names;
  for (int32_t i = 0; i < FxEffectNames->Count(); ++i)
    if (FxEffectNames->Get(i) != kFxRandomEffect) names.push_back(FxEffectNames->Get(i));
  // The bitmap pseudo-effect last, after the registered ones in catalogue order.
  std::stable_partition(names.begin(), names.end(),
                        [](const std::string& n) { return n != kFxBitmapEffect; });

  const int32_t cols = static_cast<int32_t>(percents.size());
  // A row is at least 18 high before the gap, so a cell 16 high still has room for its label.
  const int32_t rowH = std::max(cellH, 18) + kGap;
  // With the defaults this is 250 + 3 * 164 + 4 = 746 pixels.
  const int32_t sheetW = kLabelWidth + cols * (cellW + kGap) + kGap;
  const int32_t sheetH = kHeaderHeight + static_cast<int32_t>(names.size()) * rowH + kGap;
  TBitmap sheet;
  Prepare(sheet, sheetW, sheetH);
  TCanvas& c = *sheet.Canvas();
  c.Brush()->SetColor(kSheetColour);
  c.FillRect(RECT{0, 0, sheetW, sheetH});
  c.Font()->SetName("Arial");
  c.Font()->SetHeight(-12);
  c.Font()->SetColor(0x202020);
  c.Brush()->SetStyle(bsClear);
  for (int32_t k = 0; k < cols; ++k) {
    const std::string head = std::to_string(percents[k]) + " %";
    // Centres the heading over its column, whose left edge is computed as for the cells below.
    const int32_t x = kLabelWidth + k * (cellW + kGap) + (cellW - c.TextWidth(head)) / 2;
    c.TextOut(x, (kHeaderHeight - c.TextHeight(head)) / 2, head);
  }

  TNyxFxBitmap screen;
  screen.SetSize(cellW, cellH);
  TCanvas target;
  for (size_t row = 0; row < names.size(); ++row) {
    // Fresh settings for each row, so the bitmap row's threshold does not carry over to another
    // effect.
    TNyxFxAnimationRec settings(nullptr);
    settings.SetEffect(names[row]);
    settings.SetTime(2000);
    const bool bitmapRow = names[row] == kFxBitmapEffect;
    if (bitmapRow) settings.SetBitmap(&threshold);
    // The screen is shared by all rows and still shows the end of the previous one, so the old
    // picture is put back first.
    oldImage.Draw(screen, 0, 0);
    Capture cap{&screen, &percents, {}};
    // Percent 0 is the old picture as it stands before the first frame.
    while (cap.Cells.size() < percents.size() && percents[cap.Cells.size()] == 0) Keep(cap);
    target.SetHandle(screen.DC());
    // The hook holds a pointer to the local cap, so it is taken out right after the playback.
    FxSetFrameHook(&OnFrame, &cap);
    PlayTransition(&target, 0, 0, &oldImage, &newImage, &settings);
    FxSetFrameHook(nullptr, nullptr);
    // Lets go of the screen's DC, which the canvas only borrows for the playback.
    target.SetHandle(HDC());
    if (cap.Cells.empty()) throw std::runtime_error("the engine played no frame of '" + names[row] + "'");
    while (cap.Cells.size() < percents.size()) Keep(cap);  // past the last frame: the new picture

    const int32_t top = kHeaderHeight + static_cast<int32_t>(row) * rowH;
    for (int32_t k = 0; k < cols; ++k) {
      const int32_t left = kLabelWidth + k * (cellW + kGap);
      // left counts pixels, as the sheet's rows are addressed as uint32_t.
      for (int32_t y = 0; y < cellH; ++y)
        std::memcpy(static_cast<uint32_t*>(sheet.ScanLine(top + y)) + left,
                    cap.Cells[k].data() + static_cast<size_t>(y) * cellW, static_cast<size_t>(cellW) * 4);
    }
    int32_t textRight = kLabelWidth - kGap;
    if (bitmapRow) {
      // The threshold picture beside the name, at a third of the cell.
      const int32_t tw = cellW / 3, th = cellH / 3;
      // Right-aligned against the cells: with 160x100 cells it is 53x33, from x 193 to 246, and
      // the label then ends at 189.
      c.StretchDraw(
          RECT{kLabelWidth - kGap - tw, top + (cellH - th) / 2, kLabelWidth - kGap, top + (cellH + th) / 2},
          &threshold);
      textRight -= tw + kGap;
    }
    const std::string& label = names[row];
    // Clipping to the rectangle stops a long name from running into the thumbnail or the cells.
    c.TextRect(RECT{kGap, top, textRight, top + cellH}, kGap, top + (cellH - c.TextHeight(label)) / 2, label);
  }

  // Through the product's PNG encoder, written beside the file and renamed.
  TRawImage image;
  // 24 bits leave out the alpha byte, so whatever the drawing calls put there cannot show in the
  // PNG.
  image.Allocate(sheetW, sheetH, 24);
  for (int32_t y = 0; y < sheetH; ++y) {
    const auto* src = static_cast<const uint32_t*>(sheet.ScanLine(y));
    uint8_t* row = image.Row(y);
    for (int32_t x = 0; x < sheetW; ++x) {
      row[3 * x] = static_cast<uint8_t>(src[x]);
      row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
    }
  }
  // Encoded in memory before the file is opened, so a failing encoder leaves no partial file.
  const std::vector<uint8_t> png = EncodePng(image);
  const std::string part = out + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write '" + out + "': " + std::strerror(errno));
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // Saved at once because fclose and remove may change errno.
  const int writeErrno = errno;
  // fclose comes first in the test so that it runs even after a short write. Buffered bytes may
  // only reach the disk here, so its result counts as part of the write.
  if (std::fclose(f) != 0 || !written) {
    std::remove(part.c_str());
    throw std::runtime_error("cannot write '" + out + "': " + std::strerror(written ? errno : writeErrno));
  }
  // OUT is replaced only by a complete file, and a failed rename takes the partial one away.
  if (std::rename(part.c_str(), out.c_str()) != 0) {
    const int renameErrno = errno;
    std::remove(part.c_str());
    throw std::runtime_error("cannot write '" + out + "': " + std::strerror(renameErrno));
  }
  std::printf("%s %dx%d, %zu effects\n", out.c_str(), sheetW, sheetH, names.size());
  return 0;
}

}  // namespace nyx
