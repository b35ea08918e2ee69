// An effect of one's own: a fade-kind procedure fills a map, one byte a cell, with how far the new
// picture shows at Percent (0 = old, 255 = new). Registered under a name, it joins the effects;
// its display name gets the kind's prefix, "[ FADE ] - Curtain".
#include <cstdint>

#include "ExampleCheck.h"
#include "animation/NyxFxAnimation.h"
#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxEffect.h"
#include "startup/NyxStartup.h"

using namespace nyx;
using example::Check;

namespace {

// A curtain drawn open from the left with a soft edge of eight cells. Width and Height are the
// grid (the picture's size divided by Resolution and TileCount, plus one).
void Curtain(uint8_t* Map, int32_t Width, int32_t Height, uint8_t Percent) {
  constexpr int32_t kEdge = 8;
  const int32_t front = (Width + kEdge) * Percent / 100;  // cells fully open left of it
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      const int32_t depth = front - x;  // > kEdge: open, <= 0: closed
      Map[y * Width + x] = static_cast<uint8_t>(depth >= kEdge ? 255 : depth <= 0 ? 0 : depth * 255 / kEdge);
    }
}

}  // namespace

int main() {
  TNyxStartup startup;
  // Register once, after the start-up. The procedure's type gives the kind (fade, slide, manual).
  RegisterFxProc("Curtain", &Curtain);
  const TNyxFxProcItem* item = FxProcList->GetProcs("Curtain");
  Check(item != nullptr && item->Name() == "[ FADE ] - Curtain", "registered as '[ FADE ] - Curtain'");
  // The list of names the settings accept is built at start-up: offer the new one too, or
  // SetEffect takes it for an unknown name and plays a random effect instead.
  FxEffectNames->Add(item->Name());

  TNyxFxAnimation animation(nullptr);
  animation.SetEffect("[ FADE ] - Curtain");
  animation.SetTime(400);
  Check(animation.Effect() == "[ FADE ] - Curtain", "the settings take the new name");

  TNyxFxBitmap before, after, target;
  before.SetSize(200, 50);
  before.FillRect(TRect{0, 0, 200, 50}, 0xFF000000u);
  after.SetSize(200, 50);
  after.FillRect(TRect{0, 0, 200, 50}, 0xFFFFFFFFu);
  target.SetSize(200, 50);
  TCanvas canvas;
  canvas.SetHandle(target.DC());

  struct Probe {
    const TNyxFxBitmap* Target;
    bool Seen = false, LeftOpen = false, RightClosed = false;
  } probe{&target};
  FxSetFrameHook(
      [](int32_t, uint8_t percent, void* data) {
        auto& p = *static_cast<Probe*>(data);
        if (percent < 50 || p.Seen) return;
        p.Seen = true;
        p.LeftOpen = (p.Target->GetPixel(10, 25) & 0xFFFFFF) == 0xFFFFFF;
        p.RightClosed = (p.Target->GetPixel(190, 25) & 0xFFFFFF) == 0;
      },
      &probe);
  animation.SetSourceImage(&before);
  animation.SetDestImage(&after);
  animation.ExecuteImage(&canvas, 0, 0);
  FxSetFrameHook(nullptr, nullptr);
  canvas.SetHandle(HDC());
  animation.SetSourceImage(nullptr);
  animation.SetDestImage(nullptr);

  Check(probe.Seen && probe.LeftOpen && probe.RightClosed,
        "half-way the left is open and the right still closed");
  Check((target.GetPixel(199, 49) & 0xFFFFFF) == 0xFFFFFF, "at the end the curtain is open");
  Check(animation.LastStats().Frames == 20, "a 400 ms transition draws 20 frames, one a 20 ms tick");
  return example::Result();
}
