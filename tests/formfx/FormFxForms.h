// Forms for the form animation's tests, headless and end-to-end alike: a rounded-panel mask
// and the form-file text of a form with an animation list, an animation and the component.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "animation/NyxFxAnimation.h"
#include "formfx/NyxFxForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx::test {

inline constexpr int32_t kMaskWidth = 440;
inline constexpr int32_t kMaskHeight = 200;

// The black rounded panel of the mask: 10 pixels in from every edge, corners of radius 40.
inline bool InRoundPanel(int32_t x, int32_t y) {
  constexpr int32_t margin = 10, radius = 40;
  if (x < margin || y < margin || x >= kMaskWidth - margin || y >= kMaskHeight - margin) return false;
  const int32_t cx = std::clamp(x, margin + radius, kMaskWidth - 1 - margin - radius);
  const int32_t cy = std::clamp(y, margin + radius, kMaskHeight - 1 - margin - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// A picture of Width x Height whose pixel is black where Black(x, y) holds and white elsewhere.
inline std::unique_ptr<TPicture> MaskPicture(int32_t Width, int32_t Height,
                                             const std::function<bool(int32_t, int32_t)>& Black) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      const uint8_t v = Black(x, y) ? 0 : 255;
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
    }
  }
  auto picture = std::make_unique<TPicture>();
  picture->SetGraphic(&bitmap);
  return picture;
}
inline std::unique_ptr<TPicture> RoundPanelMask() {
  return MaskPicture(kMaskWidth, kMaskHeight, InRoundPanel);
}

// Display names of the effects the tests play.
inline constexpr const char* kPixelEffect = "[ FADE ] - Pixel";
inline constexpr const char* kFadeEffect = "[ FADE ] - Fade";

// What a shown form is made of in a test.
struct TShowFormSetup {
  TFormBorderStyle BorderStyle = bsNone;
  TFormStyle FormStyle = fsNormal;
  TPosition Position = poDesigned;
  TColor Color = clRed;
  int32_t Left = 60, Top = 40, Width = 300, Height = 150;
  const TPicture* Mask = nullptr;  // nil: no mask
  TNyxFxMaskMode MaskMode = mmExclude;
  TColor MaskColor = clBlack;
  std::string Effect = kPixelEffect;  // empty: no show animation
  int32_t Time = 400;
};

// The form-file text of a form as the setup describes it: an animation list holding the
// animation "ShowAnim", and the component "FormFx" with the mask, its mode and the animation.
inline std::string ShowFormText(const TShowFormSetup& setup) {
  TForm form(nullptr);
  form.SetName("ShowForm");
  form.SetBorderStyle(setup.BorderStyle);
  form.SetFormStyle(setup.FormStyle);
  form.SetPosition(setup.Position);
  form.SetColor(setup.Color);
  form.SetBounds(setup.Left, setup.Top, setup.Width, setup.Height);
  TNyxFxAnimation* animation = nullptr;
  if (!setup.Effect.empty()) {
    auto* list = new TNyxFxAnimationList(&form);
    list->SetName("AnimationList1");
    animation = new TNyxFxAnimation(&form);
    animation->SetName("ShowAnim");
    animation->SetParentComponent(list);
    animation->SetEffect(setup.Effect);
    animation->SetTime(setup.Time);
  }
  auto* fx = new TNyxFxAnimationForm(&form);
  fx->SetName("FormFx");
  if (setup.Mask) fx->SetMask(setup.Mask);
  fx->SetMaskMode(setup.MaskMode);
  fx->SetMaskColor(setup.MaskColor);
  fx->SetShowAnimation(animation);
  return WriteComponentText(&form);
}

}  // namespace nyx::test
