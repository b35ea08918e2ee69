// Slide and Push on small images: where the new image stands at a percent for each rotation,
// that the old picture moves as a whole under Push, and the ends of the range; Push made band by
// band against the whole picture moved, then Dest laid over it, on random images; the band forms
// the engine uses (straight from the old image) against the procedures on a copy of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "base/NyxArith.h"
#include "base/NyxUtils.h"
#include "effects/NyxFxEffectSlide.h"
#include "effects/NyxFxEffectTable.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "engine/NyxFxEffectCompose.h"
#include "platform/ui/Graphics.h"

namespace nyx {
namespace {

class ManualEffectEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    InitializeNyxUtils();
    InitializeNyxFxBitmap();
  }
};
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new ManualEffectEnvironment);

// Opaque pictures that tell old from new and every position from every other.
TNyxFxColor Old(int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
}
TNyxFxColor New(int32_t x, int32_t y) {
  return Old(x, y) | 0x00800000u;
}

void Paint(TNyxFxBitmap& b, int32_t w, int32_t h, TNyxFxColor (*f)(int32_t, int32_t)) {
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, f(x, y));
}

using Frame = void (*)(TNyxFxBitmap&, TNyxFxBitmap&, TNyxFxRotation, uint8_t);
using Expect = std::function<TNyxFxColor(int32_t x, int32_t y)>;

void CheckFrame(Frame frame, TNyxFxRotation rotation, int w, int h, int p, const Expect& expected,
                const char* what) {
  TNyxFxBitmap work, dest;
  Paint(work, w, h, Old);
  Paint(dest, w, h, New);
  frame(work, dest, rotation, static_cast<uint8_t>(p));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      ASSERT_EQ(work.GetPixel(x, y), expected(x, y))
          << what << " rotation " << static_cast<int>(rotation) << " p=" << p << " at " << x << "," << y;
    }
  }
}

constexpr TNyxFxRotation kRotations[] = {krNone, krRotate90, krRotate180, krRotate270};

TEST(EffectManual, ZeroKeepsTheOldImageAndHundredShowsTheNewOne) {
  for (Frame frame : {FxSlideFrame, FxPushFrame}) {
    for (TNyxFxRotation r : kRotations) {
      CheckFrame(frame, r, 9, 7, 0, Old, "p=0");
      CheckFrame(frame, r, 9, 7, 100, New, "p=100");
    }
  }
}

TEST(EffectManual, SlideCoversTheOldImageFromTheEntryEdge) {
  const int w = 10, h = 8;  // a = 4 across (krNone, krRotate180), 3 down (MulDiv(8, 40, 100))
  const struct {
    TNyxFxRotation rotation;
    Expect expected;
  } cases[] = {
      {krNone, [](int x, int y) { return x < 4 ? New(x + 6, y) : Old(x, y); }},
      {krRotate90, [](int x, int y) { return y >= 5 ? New(x, y - 5) : Old(x, y); }},
      {krRotate180, [](int x, int y) { return x >= 6 ? New(x - 6, y) : Old(x, y); }},
      {krRotate270, [](int x, int y) { return y < 3 ? New(x, y + 5) : Old(x, y); }},
  };
  for (const auto& c : cases) CheckFrame(FxSlideFrame, c.rotation, w, h, 40, c.expected, "Slide");
}

TEST(EffectManual, PushMovesTheOldImageOutThroughTheOppositeEdge) {
  const int w = 10, h = 8;
  const struct {
    TNyxFxRotation rotation;
    Expect expected;
  } cases[] = {
      {krNone, [](int x, int y) { return x < 4 ? New(x + 6, y) : Old(x - 4, y); }},
      {krRotate90, [](int x, int y) { return y >= 5 ? New(x, y - 5) : Old(x, y + 3); }},
      {krRotate180, [](int x, int y) { return x >= 6 ? New(x - 6, y) : Old(x + 4, y); }},
      {krRotate270, [](int x, int y) { return y < 3 ? New(x, y + 5) : Old(x, y - 3); }},
  };
  for (const auto& c : cases) CheckFrame(FxPushFrame, c.rotation, w, h, 40, c.expected, "Push");
}

TEST(EffectManual, PushRotate270AtFiftyOnAHundredPixelHighImage) {
  CheckFrame(
      FxPushFrame, krRotate270, 3, 100, 50,
      [](int x, int y) { return y >= 50 ? Old(x, y - 50) : New(x, y + 50); }, "Push");
}

TEST(EffectManual, RegisteredProceduresTakeTheRotationFromTheSettings) {
  // Through the table's procedures, as the engine calls them.
  TNyxFxManualProc slide = nullptr, push = nullptr;
  for (const TNyxFxEffectEntry& e : FxEffectTable()) {
    if (std::string(e.Name) == "Slide") slide = e.ManualProc();
    if (std::string(e.Name) == "Push") push = e.ManualProc();
  }
  ASSERT_NE(slide, nullptr);
  ASSERT_NE(push, nullptr);
  TNyxFxAnimationRec settings(nullptr);
  settings.SetRotation(krRotate270);
  const struct {
    TNyxFxManualProc proc;
    Expect expected;
  } cases[] = {
      {slide, [](int x, int y) { return y < 50 ? New(x, y + 50) : Old(x, y); }},
      {push, [](int x, int y) { return y >= 50 ? Old(x, y - 50) : New(x, y + 50); }},
  };
  for (const auto& c : cases) {
    TNyxFxBitmap work, dest;
    Paint(work, 4, 100, Old);
    Paint(dest, 4, 100, New);
    c.proc(work, dest, settings, 50);
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(work.GetPixel(x, y), c.expected(x, y)) << x << "," << y;
  }
}

TEST(EffectManual, TransparentNewPixelsShowThePictureBehind) {
  // The engine clears the alpha of key-coloured pixels before the call; those never cover.
  TNyxFxBitmap work, dest;
  Paint(work, 6, 4, Old);
  Paint(dest, 6, 4, New);
  dest.SetPixel(2, 1, 0x007F007Fu);
  FxPushFrame(work, dest, krNone, 100);
  EXPECT_EQ(work.GetPixel(2, 1), Old(2, 1));
  EXPECT_EQ(work.GetPixel(3, 1), New(3, 1));
}

// The plain reading of Push: the whole old picture moved (RowsCopy reads overlapping rows as from
// an unchanged copy), then Dest laid over Work with per-pixel alpha at its offset.
void PlainPushFrame(TNyxFxBitmap& work, TNyxFxBitmap& dest, TNyxFxRotation rotation, uint8_t percent) {
  const int32_t W = work.Width(), H = work.Height();
  const int32_t p = std::min<int32_t>(percent, 100);
  const bool horizontal = rotation == krNone || rotation == krRotate180;
  const int32_t a = MulDiv(horizontal ? W : H, p, 100);
  TNyxFxColor* bits = work.Bits();
  int32_t x = 0, y = 0;
  switch (rotation) {
    case krNone:
      if (a > 0 && a < W) FxBlendTable.RowsCopy(bits, W, bits + a, W, W - a, H);
      x = a - W;
      break;
    case krRotate180:
      if (a > 0 && a < W) FxBlendTable.RowsCopy(bits + a, W, bits, W, W - a, H);
      x = W - a;
      break;
    case krRotate90:
      if (a > 0 && a < H) FxBlendTable.RowsCopy(bits + static_cast<int64_t>(a) * W, W, bits, W, W, H - a);
      y = H - a;
      break;
    case krRotate270:
      if (a > 0 && a < H) FxBlendTable.RowsCopy(bits, W, bits + static_cast<int64_t>(a) * W, W, W, H - a);
      y = a - H;
      break;
  }
  dest.SetAlphaBlend(true);
  dest.Draw(work, x, y);
}

void PaintRandom(TNyxFxBitmap& b, int32_t w, int32_t h, std::mt19937& rng) {
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Mostly opaque, some transparent (key) pixels, some partly covering.
      const uint32_t pick = rng() % 8, colour = rng() & 0x00FFFFFFu;
      const uint32_t alpha = pick == 0 ? 0u : pick == 1 ? rng() & 0xFFu : 0xFFu;
      b.SetPixel(x, y, alpha << 24 | colour);
    }
  }
}

TEST(EffectManual, PushBandByBandMatchesThePlainReadingOnRandomImages) {
  std::mt19937 rng(22);
  struct TSizes {
    int32_t w, h, dw, dh;
  };
  std::vector<TSizes> sizes = {{1, 1, 1, 1},     {2, 17, 2, 17},   {33, 16, 33, 16}, {31, 47, 31, 47},
                               {40, 35, 29, 50}, {29, 50, 40, 35}, {97, 3, 97, 3}};
  for (int trial = 0; trial < 6; ++trial) {
    const auto w = static_cast<int32_t>(1 + rng() % 90), h = static_cast<int32_t>(1 + rng() % 90);
    sizes.push_back({w, h, w, h});
  }
  for (const TSizes& s : sizes) {
    TNyxFxBitmap old, dest;
    PaintRandom(old, s.w, s.h, rng);
    PaintRandom(dest, s.dw, s.dh, rng);
    for (TNyxFxRotation rotation : kRotations) {
      for (int p = 0; p <= 100; ++p) {
        TNyxFxBitmap fast, plain;
        fast.SetSize(s.w, s.h);
        plain.SetSize(s.w, s.h);
        for (int32_t y = 0; y < s.h; ++y) {
          std::copy_n(old.GetScanLine(y), s.w, fast.GetScanLine(y));
          std::copy_n(old.GetScanLine(y), s.w, plain.GetScanLine(y));
        }
        FxPushFrame(fast, dest, rotation, static_cast<uint8_t>(p));
        PlainPushFrame(plain, dest, rotation, static_cast<uint8_t>(p));
        for (int32_t y = 0; y < s.h; ++y)
          ASSERT_TRUE(std::equal(fast.GetScanLine(y), fast.GetScanLine(y) + s.w, plain.GetScanLine(y)))
              << s.w << "x" << s.h << " over " << s.dw << "x" << s.dh << " rotation "
              << static_cast<int>(rotation) << " p=" << p << " row " << y;
      }
    }
  }
}

bool SameImage(const TNyxFxBitmap& a, const TNyxFxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.AlphaBlend() != b.AlphaBlend()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    if (!std::equal(a.GetScanLine(y), a.GetScanLine(y) + a.Width(), b.GetScanLine(y))) return false;
  return true;
}

void CopyImage(const TNyxFxBitmap& from, TNyxFxBitmap& to) {
  to.SetSize(from.Width(), from.Height());
  to.SetAlphaBlend(from.AlphaBlend());
  for (int32_t y = 0; y < from.Height(); ++y)
    std::copy_n(from.GetScanLine(y), from.Width(), to.GetScanLine(y));
}

TEST(EffectManual, BandFormsMatchTheProceduresOnACopyOfTheOldImage) {
  struct TProc {
    const char* name;
    TNyxFxManualProc proc;
  };
  const TProc procs[] = {{"Slide", FxSlide}, {"Push", FxPush}};
  std::mt19937 rng(2222);
  struct TSizes {
    int32_t w, h, dw, dh;
  };
  std::vector<TSizes> sizes = {{1, 1, 1, 1},     {2, 17, 2, 17}, {33, 16, 33, 16}, {40, 35, 29, 50},
                               {29, 50, 40, 35}, {97, 3, 97, 3}, {5, 40, 3, 70}};
  for (int trial = 0; trial < 4; ++trial) {
    const auto w = static_cast<int32_t>(1 + rng() % 70), h = static_cast<int32_t>(1 + rng() % 70);
    sizes.push_back({w, h, w, h});
  }
  for (const TProc& pr : procs) {
    const TNyxFxManualRowsProc rows = FxManualRowsOf(pr.proc);
    ASSERT_NE(rows, nullptr) << pr.name;
    for (const TSizes& s : sizes) {
      TNyxFxBitmap old, dest0;
      PaintRandom(old, s.w, s.h, rng);
      PaintRandom(dest0, s.dw, s.dh, rng);
      // Key-coloured pixels in the new image, opaque and not, which the clearing must reach.
      for (int k = 0; k < (s.dw * s.dh) / 5 + 1; ++k)
        dest0.SetPixel(static_cast<int32_t>(rng() % s.dw), static_cast<int32_t>(rng() % s.dh),
                       (rng() % 2 ? 0xFF000000u : 0x40000000u) | kFxKeyColor);
      for (TNyxFxRotation rotation : kRotations) {
        TNyxFxAnimationRec settings(nullptr);
        settings.SetRotation(rotation);
        for (int p = 0; p <= 100; ++p) {
          TNyxFxBitmap plainWork, plainDest, fastWork, fastDest;
          CopyImage(old, plainWork);
          CopyImage(dest0, plainDest);
          FxClearKeyAlphaImage(plainDest);
          pr.proc(plainWork, plainDest, settings, static_cast<uint8_t>(p));
          // Work holds a stale frame: the band form must write every pixel.
          PaintRandom(fastWork, s.w, s.h, rng);
          CopyImage(dest0, fastDest);
          TNyxFxManualBand band{&old, &fastWork, &fastDest, rotation, static_cast<uint8_t>(p)};
          for (int32_t y0 = 0; y0 < s.h;) {
            const int32_t y1 = std::min(s.h, y0 + 1 + static_cast<int32_t>(rng() % 20));
            rows(band, y0, y1);
            y0 = y1;
          }
          band.ClearDestTo(fastDest.Height());
          ASSERT_TRUE(SameImage(fastWork, plainWork))
              << pr.name << " " << s.w << "x" << s.h << " over " << s.dw << "x" << s.dh << " rotation "
              << static_cast<int>(rotation) << " p=" << p;
          ASSERT_TRUE(SameImage(fastDest, plainDest))
              << pr.name << " Dest, rotation " << static_cast<int>(rotation) << " p=" << p;
        }
      }
    }
  }
}

// The same frames with no band form registered: the engine's tick then takes the copy of the
// old image into Work, the key alpha pass over Dest, the procedure and the draw of the whole.
void PlainSlide(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxAnimationRec& Animation,
                uint8_t Percent) {
  FxSlideFrame(Work, Dest, Animation.Rotation(), Percent);
}
void PlainPush(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxAnimationRec& Animation, uint8_t Percent) {
  FxPushFrame(Work, Dest, Animation.Rotation(), Percent);
}

TEST(EffectManual, BandedTicksLeaveWorkDestAndCanvasAsThePlainTick) {
  const std::vector<TNyxFxRegistration> table = {
      {"Slide", &FxSlide}, {"Push", &FxPush}, {"PlainSlide", &PlainSlide}, {"PlainPush", &PlainPush}};
  InitializeNyxFxEffect(table);
  std::mt19937 rng(2223);
  struct TCase {
    int32_t w, h, dw, dh;
    int canvas;  // 0 none, 1 a larger image at an offset, 2 a smaller one off the corner, 3 Dest itself
    bool oldBlends;
  };
  const TCase cases[] = {{37, 23, 37, 23, 0, false},
                         {37, 23, 37, 23, 1, false},
                         {30, 41, 25, 50, 2, false},
                         {30, 41, 41, 30, 1, false},
                         {20, 20, 20, 20, 3, false},
                         {20, 20, 20, 20, 1, true},
                         // Large enough for the canvas rows to be streamed, at an odd offset.
                         {1001, 1000, 1001, 1000, 1, false}};
  for (const auto& [fast, plain] : {std::pair{"[ MANUAL ] - Slide", "[ MANUAL ] - PlainSlide"},
                                    std::pair{"[ MANUAL ] - Push", "[ MANUAL ] - PlainPush"}}) {
    for (const TCase& c : cases) {
      for (TNyxFxRotation rotation : kRotations) {
        TNyxFxBitmap old, destA, destB, screenA, screenB;
        PaintRandom(old, c.w, c.h, rng);
        old.SetAlphaBlend(c.oldBlends);
        PaintRandom(destA, c.dw, c.dh, rng);
        for (int k = 0; k < 40; ++k)
          destA.SetPixel(static_cast<int32_t>(rng() % c.dw), static_cast<int32_t>(rng() % c.dh),
                         (rng() % 2 ? 0xFF000000u : 0x40000000u) | kFxKeyColor);
        CopyImage(destA, destB);
        const int32_t sw = c.canvas == 2 ? c.w - 7 : c.w + 9, sh = c.canvas == 2 ? c.h - 5 : c.h + 6;
        PaintRandom(screenA, sw, sh, rng);
        CopyImage(screenA, screenB);
        TCanvas canvasA, canvasB;
        canvasA.SetHandle(c.canvas == 3 ? destA.DC() : screenA.DC());
        canvasB.SetHandle(c.canvas == 3 ? destB.DC() : screenB.DC());
        const int32_t x = c.canvas == 2 ? -4 : 3, y = c.canvas == 2 ? 6 : -2;
        TNyxFxAnimationRec recA(nullptr), recB(nullptr);
        recA.SetEffect(fast);
        recB.SetEffect(plain);
        for (TNyxFxAnimationRec* rec : {&recA, &recB}) {
          rec->SetTime(300);
          rec->SetRotation(rotation);
        }
        const int32_t a = StartSlot(c.canvas == 0 ? nullptr : &canvasA, x, y, &old, &destA, &recA);
        const int32_t b = StartSlot(c.canvas == 0 ? nullptr : &canvasB, x, y, &old, &destB, &recB);
        ASSERT_TRUE(SlotBusy(a) && SlotBusy(b)) << fast;
        ASSERT_EQ(FxSlots()[a].ProcItem->Name(), fast);
        ASSERT_EQ(FxSlots()[b].ProcItem->Name(), plain);
        ASSERT_NE(FxManualRowsOf(std::get<TNyxFxManualProc>(FxSlots()[a].ProcItem->Proc())), nullptr);
        const std::string what = std::string(fast) + " case " + std::to_string(&c - cases) + " rotation " +
                                 std::to_string(static_cast<int>(rotation));
        for (int tick = 0; SlotBusy(a); ++tick) {
          // The program may draw into the new image while it plays: key pixels, opaque again.
          if (tick % 3 == 2) {
            const auto px = static_cast<int32_t>(rng() % c.dw), py = static_cast<int32_t>(rng() % c.dh);
            destA.SetPixel(px, py, 0xFF000000u | kFxKeyColor);
            destB.SetPixel(px, py, 0xFF000000u | kFxKeyColor);
          }
          const TNyxFxBitmap* workA = FxSlots()[a].Work.get();
          const TNyxFxBitmap* workB = FxSlots()[b].Work.get();
          StepSlot(a);
          StepSlot(b);
          ASSERT_EQ(SlotBusy(a), SlotBusy(b)) << what;
          if (SlotBusy(a)) {
            ASSERT_TRUE(SameImage(*workA, *workB)) << what << " tick " << tick;
          }
          ASSERT_TRUE(SameImage(destA, destB)) << what << " tick " << tick;
          ASSERT_TRUE(SameImage(screenA, screenB)) << what << " tick " << tick;
        }
        canvasA.SetHandle(HDC());
        canvasB.SetHandle(HDC());
      }
    }
  }
  FinalizeNyxFxEffect();
}

}  // namespace
}  // namespace nyx
