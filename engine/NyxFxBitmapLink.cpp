// Bitmap links: a named rectangle of an Fx bitmap with its own stream form, its drawing forms
// and the check that records in which of the nine margin regions non-opaque pixels lie.
#include <memory>
#include <string>

#include "base/NyxClass.h"
#include "engine/NyxFxBitmap.h"
#include "platform/ui/Streams.h"

namespace nyx {

const TClassInfo& TNyxFxBitmapLink::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxBitmapLink, TPersistent>("TNyxFxBitmapLink", [](auto& b) {
    b.String("Name", &TNyxFxBitmapLink::Name, &TNyxFxBitmapLink::SetName)
        .Integer("Left", &TNyxFxBitmapLink::GetLeft, &TNyxFxBitmapLink::SetLeft)
        .Integer("Top", &TNyxFxBitmapLink::GetTop, &TNyxFxBitmapLink::SetTop)
        .Integer("Right", &TNyxFxBitmapLink::GetRight, &TNyxFxBitmapLink::SetRight)
        .Integer("Bottom", &TNyxFxBitmapLink::GetBottom, &TNyxFxBitmapLink::SetBottom);
  });
  return info;
}

bool TNyxFxBitmapLink::GetAssigned() const noexcept {
  if (FImage == nullptr) return false;
  // The product of the stored format's 32-bit arithmetic: it wraps rather than overflowing, so
  // two negative extents count as a positive area.
  const uint32_t product = static_cast<uint32_t>(RectWidth(FRect)) * static_cast<uint32_t>(RectHeight(FRect));
  return static_cast<int32_t>(product) > 0;
}

void TNyxFxBitmapLink::Assign(const TPersistent* Source) {
  if (Source != nullptr && Source->Is<TNyxFxBitmapLink>()) {
    const auto* link = static_cast<const TNyxFxBitmapLink*>(Source);
    FImage = link->FImage;
    FRect = link->FRect;
    FName = link->FName;
    FMasked = link->FMasked;
    FMaskedBorder = link->FMaskedBorder;
    FMaskedAngles = link->FMaskedAngles;
    return;
  }
  inherited::Assign(Source);
}

namespace {

bool IsMaskedPixel(TNyxFxColor c) noexcept {
  return c != TNyxFxBitmapLink::kUnmaskedValue && (c >> 24) < 255;
}

}  // namespace

void TNyxFxBitmapLink::CheckingMasked() noexcept {
  CheckingMasked(TRect{0, 0, 0, 0});
}

void TNyxFxBitmapLink::CheckingMasked(const TRect& Margin) noexcept {
  FMasked = FMaskedBorder = FMaskedAngles = false;
  if (FImage == nullptr) return;
  const TNyxFxBitmap& image = *FImage;
  const bool noMargins = Margin.Left == 0 && Margin.Top == 0 && Margin.Right == 0 && Margin.Bottom == 0;
  // 64-bit extents and loop bounds: the rectangle comes from streams and text.
  const int64_t w = int64_t{FRect.Right} - FRect.Left, h = int64_t{FRect.Bottom} - FRect.Top;
  if (w <= 0 || h <= 0) return;
  const int64_t ml = Margin.Left, mt = Margin.Top, mr = w - Margin.Right, mb = h - Margin.Bottom;
  for (int64_t x = FRect.Left; x < FRect.Right; ++x) {
    for (int64_t y = FRect.Top; y < FRect.Bottom; ++y) {
      // Outside the image a pixel reads as 0, which is masked.
      const bool inside = x >= 0 && y >= 0 && x < image.Width() && y < image.Height();
      const TNyxFxColor c = inside ? image.GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)) : 0;
      if (!IsMaskedPixel(c)) continue;
      if (noMargins) {
        FMasked = true;
        return;
      }
      const int64_t px = x - FRect.Left, py = y - FRect.Top;
      auto in = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
        return px >= l && px < r && py >= t && py < b;
      };
      if (in(0, 0, ml, mt) || in(mr, 0, w, mt) || in(mr, mb, w, h) || in(0, mb, ml, h)) FMaskedAngles = true;
      if (in(ml, 0, mr, mt) || in(ml, mb, mr, h) || in(0, mt, ml, mb) || in(mr, mt, w, mb))
        FMaskedBorder = true;
      if (in(ml, mt, mr, mb)) FMasked = true;
    }
  }
}

void TNyxFxBitmapLink::Draw(TCanvas* Canvas, int32_t X, int32_t Y) const {
  if (FImage == nullptr || FImage->Empty() || RectWidth(FRect) <= 0 || RectHeight(FRect) <= 0) return;
  FImage->Draw(Canvas, X, Y, FRect);
}

void TNyxFxBitmapLink::Draw(TNyxFxBitmap& Bitmap, int32_t X, int32_t Y) const {
  if (FImage == nullptr || FImage->Empty() || RectWidth(FRect) <= 0 || RectHeight(FRect) <= 0) return;
  FImage->Draw(Bitmap, X, Y, FRect);
}

void TNyxFxBitmapLink::SaveToStream(TStream& Stream) const {
  WriteStreamString(Stream, FName);
  Stream.WriteInt32(FRect.Left);
  Stream.WriteInt32(FRect.Top);
  Stream.WriteInt32(FRect.Right);
  Stream.WriteInt32(FRect.Bottom);
}

void TNyxFxBitmapLink::LoadFromStream(TStream& Stream) {
  ReadStreamString(Stream, FName);
  // Each edge takes what the stream delivers; one it no longer holds keeps its value.
  for (int32_t* edge : {&FRect.Left, &FRect.Top, &FRect.Right, &FRect.Bottom}) {
    uint8_t bytes[4];
    if (Stream.Read(bytes, 4) != 4) return;
    *edge = static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                 uint32_t{bytes[3]} << 24);
  }
}

}  // namespace nyx
