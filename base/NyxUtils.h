// The base library's pixel-core helpers: rectangle measures and centring, the integer hash
// table, the start-up processor probe with LeaveMMX, and the colour-keyed TransparentCopy
// between device contexts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace nyx {

// The rectangle of the component library is the drawing layer's record.
using TRect = RECT;

// Rectangles. The differences wrap around in 32 bits instead of overflowing.
constexpr int32_t RectWidth(const TRect& R) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(R.Right) - static_cast<uint32_t>(R.Left));
}
constexpr int32_t RectHeight(const TRect& R) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(R.Bottom) - static_cast<uint32_t>(R.Top));
}
// Compares the edges rather than the wrapped differences, so that an inverted rectangle
// spanning more than 2^31 (Left near INT_MAX, Right near INT_MIN) is still empty.
constexpr bool RectIsEmpty(const TRect& R) noexcept {
  return R.Right <= R.Left || R.Bottom <= R.Top;
}
// Moves R (the caller's variable) to the centre of Bounds and returns it; offsets truncate
// toward zero, so a rectangle larger than Bounds sticks out equally on both sides.
TRect CenterRect(TRect& R, const TRect& Bounds) noexcept;
// The same, but left-aligned with Bounds: only the vertical position is centred.
TRect CenterRectVert(TRect& R, const TRect& Bounds) noexcept;

// One node of a TIntegerHash chain.
struct THashItem;
using PHashItem = THashItem*;
struct THashItem {
  PHashItem Next;
  uint32_t Key;
  int32_t Value;
};

// A fixed number of chains of (key, value) nodes; a new node goes to the head of its chain, so
// with duplicate keys the most recently added one is found.
class TIntegerHash {
 public:
  // Size 0 would divide by zero on every look-up; such a table gets one bucket.
  explicit TIntegerHash(uint32_t Size);
  ~TIntegerHash();
  TIntegerHash(const TIntegerHash&) = delete;
  TIntegerHash& operator=(const TIntegerHash&) = delete;

  void Add(uint32_t Key, int32_t Value);
  // The value of the newest node with Key, or -1.
  int32_t ValueOf(uint32_t Key) const noexcept;
  // Frees every node; the number of buckets stays.
  void Clear() noexcept;

  static uint32_t Hash(uint32_t Key) noexcept;
  uint32_t BucketOf(uint32_t Key) const noexcept;
  uint32_t BucketCount() const noexcept { return static_cast<uint32_t>(Buckets.size()); }

 private:
  std::vector<PHashItem> Buckets;
};

// True when the processor has CPUID, a family above 4 and the MMX feature bit; probed once.
bool CpuHasMMX() noexcept;
// The probe itself, for tests.
bool ProbeCpuHasMMX() noexcept;
// Empties the MMX state after SIMD pixel loops so that floating point works again.
void LeaveMMX() noexcept;

// The colour-keyed copy: source pixels of colour Color (a 0x00BBGGRR colour reference) are left
// out. Through the optional "msimg32.dll":"TransparentBlt" entry when present (which stretches),
// otherwise through a monochrome mask at the source size. False when the copy failed.
bool TransparentCopy(HDC DestDC, int32_t XDest, int32_t YDest, int32_t WDest, int32_t HDest, HDC SrcDC,
                     int32_t XSrc, int32_t YSrc, int32_t WSrc, int32_t HSrc, COLORREF Color);

// Whether TransparentCopy goes through the optional entry (False: the mask path).
bool TransparentCopyUsesEntry() noexcept;

// Module start-up and shut-down: probes the processor and looks up the optional entry; the
// shut-down forgets the entry. Calling the start-up again looks the entry up anew (tests use it
// after switching the entry off or on).
void InitializeNyxUtils();
void FinalizeNyxUtils() noexcept;

}  // namespace nyx
