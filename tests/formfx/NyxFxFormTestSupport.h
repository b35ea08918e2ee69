// Form animation test fixture: the whole start-up on a headless screen with the virtual clock,
// forms read from form files (so the component is loaded and hooks the form), a rounded-panel
// mask, and the screen read back pixel by pixel while a show transition plays.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/NyxFxAnimation.h"
#include "capture/NyxFxGrab.h"
#include "engine/NyxFxEffect.h"
#include "formfx/NyxFxForm.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/formfile/FormFile.h"
#include "tests/formfx/FormFxForms.h"
#include "tests/support/HeadlessTest.h"

namespace nyx::test {

// The colour (0xRRGGBB) of the headless desktop at a screen point.
inline uint32_t DesktopColour(int32_t x, int32_t y) {
  return HeadlessBackend::DesktopPixel(x, y) & 0xFFFFFFu;
}
// A TColor as 0xRRGGBB.
inline uint32_t Rgb(TColor c) {
  const COLORREF v = ColorToRGB(c);
  return (uint32_t{GetRValue(v)} << 16) | (uint32_t{GetGValue(v)} << 8) | GetBValue(v);
}

// A picture of a screen rectangle, pixels as 0xRRGGBB.
struct TScreenShot {
  TRect Area{};
  std::vector<uint32_t> Pixels;
  uint32_t At(int32_t sx, int32_t sy) const {
    return Pixels[static_cast<size_t>(sy - Area.Top) * RectWidth(Area) + (sx - Area.Left)];
  }
};
inline TScreenShot ShootScreen(const TRect& area) {
  TScreenShot shot{area, {}};
  auto image = GrabScreenImage(area);
  shot.Pixels.reserve(static_cast<size_t>(RectWidth(area)) * RectHeight(area));
  for (int32_t y = 0; y < RectHeight(area); ++y)
    for (int32_t x = 0; x < RectWidth(area); ++x) shot.Pixels.push_back(image->GetPixel(x, y) & 0xFFFFFFu);
  return shot;
}

// How many pixels of a shot differ from what Want(screen x, screen y) says, with the first one.
struct TShotCheck {
  int64_t Mismatches = 0;
  std::string First;
};
inline TShotCheck CheckShot(const TScreenShot& shot, const std::function<uint32_t(int32_t, int32_t)>& Want) {
  TShotCheck check;
  for (int32_t sy = shot.Area.Top; sy < shot.Area.Bottom; ++sy)
    for (int32_t sx = shot.Area.Left; sx < shot.Area.Right; ++sx) {
      const uint32_t got = shot.At(sx, sy), want = Want(sx, sy);
      if (got == want) continue;
      if (check.Mismatches++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): %06X, expected %06X", sx, sy, got, want);
        check.First = text;
      }
    }
  return check;
}

// Watches the show transitions of one animation: the screen over Area when it starts (before
// the first frame), at its first frame at or past half-way and at its last frame, the effect
// each slot really played, and how many transitions started and finished.
class TShowRecorder {
 public:
  TShowRecorder(TNyxFxAnimation* Animation, const TRect& Area) : FArea(Area) {
    Animation->SetOnStart([this, Animation](TObject*) {
      ++Starts;
      AtStart = ShootScreen(FArea);
      Sources.push_back(Animation->SourceImage());
      // The lock window over the form: its shape, empty when it has none.
      LockShape.clear();
      if (FreezeList && !FreezeList->empty())
        if (auto* lock = dynamic_cast<TWinControl*>(FreezeList->back()->FFreezeWindow)) {
          const HRGN shape = CreateRectRgn(0, 0, 0, 0);
          if (GetWindowRgn(lock->Handle(), shape) != ERROR) LockShape = GetRegionRects(shape);
          DeleteObject(shape);
        }
      FMidTaken = false;
      FFirstFrame = true;
    });
    Animation->SetOnFinish([this](TObject*) { ++Finishes; });
    FxSetFrameHook(&TShowRecorder::Frame, this);
  }
  ~TShowRecorder() { FxSetFrameHook(nullptr, nullptr); }
  TShowRecorder(const TShowRecorder&) = delete;
  TShowRecorder& operator=(const TShowRecorder&) = delete;

  int32_t Starts = 0;
  int32_t Finishes = 0;
  int32_t Frames = 0;
  TScreenShot AtStart, MidWay, AtEnd;
  int32_t MidPercent = -1;
  std::vector<const TNyxFxBitmap*> Sources;  // the old image of each transition
  std::vector<RECT> LockShape;               // the lock window's region at the last start
  std::vector<std::string> Effects;          // the effect of each transition, from its first frame

 private:
  static void Frame(int32_t Slot, uint8_t Percent, void* Data) {
    auto* self = static_cast<TShowRecorder*>(Data);
    ++self->Frames;
    if (self->FFirstFrame) {
      self->FFirstFrame = false;
      const TNyxFxSlot& slot = FxSlots()[static_cast<size_t>(Slot)];
      self->Effects.push_back(slot.ProcItem ? slot.ProcItem->Name() : std::string());
    }
    if (Percent >= 50 && !self->FMidTaken) {
      self->FMidTaken = true;
      self->MidPercent = Percent;
      self->MidWay = ShootScreen(self->FArea);
    }
    if (Percent == 100) self->AtEnd = ShootScreen(self->FArea);
  }
  TRect FArea;
  bool FMidTaken = false;
  bool FFirstFrame = false;
};

class FormFxTest : public HeadlessTest {
 protected:
  void TearDown() override {
    FxSetFrameHook(nullptr, nullptr);
    for (auto it = Created.rbegin(); it != Created.rend(); ++it) delete *it;
    Created.clear();
    HeadlessTest::TearDown();
  }

  // A form of the application read from the setup's form file; freed by the fixture.
  TForm* LoadForm(const TShowFormSetup& setup) { return LoadFormText(ShowFormText(setup)); }
  TForm* LoadFormText(const std::string& text) {
    auto* form = new TForm(Application);
    Created.push_back(form);
    ReadComponentText(text, form);
    return form;
  }
  // Frees a form of LoadForm before its time (forms of one application need distinct names).
  void FreeForm(TForm* form) {
    std::erase(Created, form);
    delete form;
  }
  static TNyxFxAnimationForm* FxOf(TForm* form) {
    return dynamic_cast<TNyxFxAnimationForm*>(form->FindComponent("FormFx"));
  }
  static TNyxFxAnimation* AnimationOf(TForm* form) {
    return dynamic_cast<TNyxFxAnimation*>(form->FindComponent("ShowAnim"));
  }

  // Shows the form and runs the messages until the show animation (posted) has played.
  static void ShowAndSettle(TForm* form) {
    form->Show();
    Application->ProcessMessages();
  }

  std::vector<TForm*> Created;
};

}  // namespace nyx::test
