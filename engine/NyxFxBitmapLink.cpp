// Bitmap links: a named rectangle of an Fx bitmap with its own stream form, its drawing forms
// and the check that records in which of the nine margin regions non-opaque pixels lie.
#include <algorithm>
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

namespace {

// A rectangle in 64 bits, right and bottom exclusive.
struct TSpan64 {
  int64_t Left, Top, Right, Bottom;
  bool Empty() const noexcept { return Right <= Left || Bottom <= Top; }
  TSpan64 Intersect(const TSpan64& o) const noexcept {
    return TSpan64{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
                   std::min(Bottom, o.Bottom)};
  }
};

// Whether a region of the image holds a masked pixel. Pixels outside the image read as 0,
// which is masked, so a region reaching outside answers at once and a huge rectangle costs no
// more than its part inside the image.
bool RegionMasked(const TNyxFxBitmap& image, const TSpan64& region) noexcept {
  if (region.Empty()) return false;
  const TSpan64 inside = region.Intersect(TSpan64{0, 0, image.Width(), image.Height()});
  if (inside.Left != region.Left || inside.Top != region.Top || inside.Right != region.Right ||
      inside.Bottom != region.Bottom)
    return true;
  for (int64_t y = inside.Top; y < inside.Bottom; ++y) {
    const TNyxFxColor* row = image.GetScanLine(static_cast<int32_t>(y));
    for (int64_t x = inside.Left; x < inside.Right; ++x)
      if (IsMaskedPixel(row[x])) return true;
  }
  return false;
}

}  // namespace

void TNyxFxBitmapLink::CheckingMasked(const TRect& Margin) noexcept {
  FMasked = FMaskedBorder = FMaskedAngles = false;
  if (FImage == nullptr) return;
  const TSpan64 link{FRect.Left, FRect.Top, FRect.Right, FRect.Bottom};
  if (link.Empty()) return;
  if (Margin.Left == 0 && Margin.Top == 0 && Margin.Right == 0 && Margin.Bottom == 0) {
    FMasked = RegionMasked(*FImage, link);
    return;
  }
  // The nine regions in the link's own coordinates: a pixel in several of them (margins wider
  // than the rectangle) sets every flag concerned, so each region is examined on its own.
  const int64_t w = link.Right - link.Left, h = link.Bottom - link.Top;
  const int64_t ml = Margin.Left, mt = Margin.Top, mr = w - Margin.Right, mb = h - Margin.Bottom;
  auto masked = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
    const TSpan64 region{link.Left + l, link.Top + t, link.Left + r, link.Top + b};
    return RegionMasked(*FImage, region.Intersect(link));
  };
  FMaskedAngles =
      masked(0, 0, ml, mt) || masked(mr, 0, w, mt) || masked(mr, mb, w, h) || masked(0, mb, ml, h);
  FMaskedBorder =
      masked(ml, 0, mr, mt) || masked(ml, mb, mr, h) || masked(0, mt, ml, mb) || masked(mr, mt, w, mb);
  FMasked = masked(ml, mt, mr, mb);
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
