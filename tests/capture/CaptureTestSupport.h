// Capture test fixture: a fresh headless screen for every test, an empty grabber registry, and
// small windowed controls whose look is known pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "capture/NyxFxGrab.h"
#include "capture/NyxFxGrabClass.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"
#include "tests/support/HeadlessTest.h"

namespace nyx::test {

// A windowed control filled with its colour, with optional border styles; a top-level one is a
// popup (no frame). When Pattern is set, each client pixel (x, y) is Pattern(x, y) instead.
class TTestBox : public TCustomControl {
  NYX_CLASS(TTestBox, TCustomControl)
 public:
  explicit TTestBox(TComponent* AOwner) : TCustomControl(AOwner) {}
  uint32_t ExtraStyle = 0;
  uint32_t ExtraExStyle = 0;
  std::function<COLORREF(int32_t, int32_t)> Pattern;
  // Widths of a frame of its own around the client area (left, top, right, bottom).
  RECT Frame{};

  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_NCCALCSIZE && Frame != RECT{}) {
      RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
      r = RECT{r.Left + Frame.Left, r.Top + Frame.Top, r.Right - Frame.Right, r.Bottom - Frame.Bottom};
      Message.Result = 0;
      return;
    }
    TCustomControl::WndProc(Message);
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    if (!Parent()) Params.Style |= WS_POPUP;
    Params.Style |= ExtraStyle;
    Params.ExStyle |= ExtraExStyle;
  }
  void Paint() override {
    if (!Pattern) return;
    const HDC dc = Canvas()->Handle();
    const RECT r = ClientRect();
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x) SetPixel(dc, x, y, Pattern(x, y));
  }
};

// A non-windowed child drawn by its parent's paint: a filled rectangle.
class TTestSpot : public TGraphicControl {
  NYX_CLASS(TTestSpot, TGraphicControl)
 public:
  explicit TTestSpot(TComponent* AOwner) : TGraphicControl(AOwner) {}

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(RECT{0, 0, Width(), Height()});
  }
};

// The window system (and the forms for fixtures that ask for them) on a 640 x 480 screen; the
// grabber registry starts empty, so each test registers the grabbers it needs.
class CaptureTest : public HeadlessTest {
 protected:
  explicit CaptureTest(TNyxStartupStage Last = ssWindows) : HeadlessTest({640, 480}, Last) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    Screen = Display;
    FinalizeNyxFxGrabClass();
  }
  void TearDown() override {
    Owner.reset();
    FinalizeNyxFxGrabClass();
    Screen = nullptr;
    HeadlessTest::TearDown();
  }

  TTestBox* Box(TWinControl* parent, int32_t x, int32_t y, int32_t w, int32_t h, TColor color) {
    auto* box = new TTestBox(Owner.get());
    box->SetBounds(x, y, w, h);
    box->SetColor(color);
    if (parent) box->SetParent(parent);
    return box;
  }

  static COLORREF PixelOf(TBitmap& bitmap, int32_t x, int32_t y) {
    return GetPixel(bitmap.Canvas()->Handle(), x, y);
  }
  // The colour of an image pixel as a COLORREF (the image stores blue, green, red, alpha).
  static COLORREF PixelOf(const TNyxFxBitmap& image, int32_t x, int32_t y) {
    const TNyxFxColor c = image.GetPixel(x, y);
    return RGB(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
  }

  HeadlessBackend* Screen = nullptr;
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
};

}  // namespace nyx::test
