// The fused fade row of NyxFxEffectComposeSse2.cpp eight pixels at a time with AVX2, for
// processors whose blend table holds the AVX2 span: the same lane formula, so the same integers.
// Only these functions are compiled for AVX2; they run after the processor probe found it.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "engine/NyxFxBitmap.h"
#include "engine/NyxFxBlendKernels.h"
#include "engine/NyxFxEffectCompose.h"

namespace nyx {

namespace {

// How a fused row writes its target: not at all, with ordinary stores, or streaming, Work too,
// in 32-byte or 16-byte stores as the rows are aligned (the caller fences once the frame's rows
// are done).
constexpr int kNoTarget = 0, kStoreTarget = 1, kStreamTarget = 2, kStreamTarget16 = 3;

// What a group of eight does about opaque pixels: none can be there; skip reading the old pixels
// where all eight are, by a branch; or by choosing the address the blend reads, also when every
// alpha is 0 or 255 (a random dissolve's map): the blend is then a choice per pixel.
constexpr int kNoOpaque = 0, kSkipOpaque = 1, kSelectOld = 2, kSelectBinary = 3;

// Eight pixels streamed to At, aligned to 32 bytes or, with Half, to 16.
template <bool Half>
__attribute__((target("avx2"), always_inline)) inline void StreamEight(TNyxFxColor* At, __m256i V) noexcept {
  if constexpr (Half) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(At), _mm256_castsi256_si128(V));
    _mm_stream_si128(reinterpret_cast<__m128i*>(At + 4), _mm256_extracti128_si256(V, 1));
  } else {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(At), V);
  }
}

// Work's (and Target's) eight pixels R, as the row writes them.
template <int WithTarget>
__attribute__((target("avx2"), always_inline)) inline void PutEight(TNyxFxColor* Work, TNyxFxColor* Target,
                                                                    __m256i R) noexcept {
  if constexpr (WithTarget >= kStreamTarget) {
    StreamEight<WithTarget == kStreamTarget16>(Work, R);
    StreamEight<WithTarget == kStreamTarget16>(Target, R);
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Work), R);
  }
  if constexpr (WithTarget == kStoreTarget) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Target), R);
}

// Eight pixels of the row: Dest's colour with alpha A (key pixels 0) into Dest, that laid over the
// old pixels into Work (and Target). Dest's pixels are stored only where they differ from what
// the memory holds: a line that keeps its bytes stays clean and is never written back, which is
// most of a wipe's frame. Eight opaque pixels are the new ones as they stand (the
// blend gives exactly that): the old row is not read there, so a run of them costs the old
// image's lines nothing. With kNoOpaque the caller knows none of the eight is opaque; with
// kSelectOld the blend runs whatever the eight hold, under the opaque lanes' mask (the same
// integers), with no branch on them, and Dest's pixels that keep their value are stored to Sink
// instead (8 pixels of scratch) by the same kind of choice; kSelectBinary likewise where every
// alpha is 0 or 255, each pixel then the new one or the old one as it stands (what the blend gives
// at those alphas). Without KeepClean Dest is stored whether it changes or not. Whether Dest's
// pixels changed.
template <int Opaque, bool KeepClean, int WithTarget>
__attribute__((target("avx2"), always_inline)) inline bool MapEight(const TNyxFxColor* Old, TNyxFxColor* Dest,
                                                                    __m256i d, __m256i a, TNyxFxColor* Work,
                                                                    TNyxFxColor* Target,
                                                                    TNyxFxColor* Sink) noexcept {
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i key = _mm256_set1_epi32(static_cast<int>(kFxKeyColor));
  const __m256i c = _mm256_and_si256(d, colour);
  const __m256i top = _mm256_or_si256(c, _mm256_andnot_si256(_mm256_cmpeq_epi32(c, key), a));
  bool changed = true;
  constexpr bool select = Opaque == kSelectOld || Opaque == kSelectBinary;
  if constexpr (KeepClean && select) {
    // The move tests the lane mask itself: no flag turned into a number and back.
    const int same = _mm256_movemask_epi8(_mm256_cmpeq_epi32(d, top));
    changed = same != -1;
    uintptr_t to = reinterpret_cast<uintptr_t>(Sink);
    asm("cmp $-1, %k2\n\tcmovne %1, %0"
        : "+r"(to)
        : "r"(reinterpret_cast<uintptr_t>(Dest)), "r"(same)
        : "cc");
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), top);
  } else if constexpr (KeepClean) {
    changed = _mm256_movemask_epi8(_mm256_cmpeq_epi32(d, top)) != -1;
    if (changed) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), top);
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), top);
  }
  __m256i r = top;
  if constexpr (Opaque == kSkipOpaque) {
    const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(top, alphaMask), alphaMask);
    if (_mm256_movemask_epi8(opaque) != -1)
      r = FxBlendEightAvx2(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Old)), opaque);
  } else if constexpr (select) {
    // Where all eight are opaque the load reads Dest's line, just read, instead of the old row's:
    // a conditional move, not a branch, so random maps cost no mispredictions. Alphas of 0 and
    // 255 only: the sign of each lane tells the opaque ones.
    const __m256i opaque = Opaque == kSelectBinary
                               ? _mm256_srai_epi32(top, 31)
                               : _mm256_cmpeq_epi32(_mm256_and_si256(top, alphaMask), alphaMask);
    const int opaqueLanes = _mm256_movemask_epi8(opaque);
    uintptr_t from = reinterpret_cast<uintptr_t>(Old);
    const uintptr_t dest = reinterpret_cast<uintptr_t>(Dest);
    asm("cmp $-1, %k2\n\tcmove %1, %0" : "+r"(from) : "r"(dest), "r"(opaqueLanes) : "cc");
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    r = Opaque == kSelectBinary ? _mm256_blendv_epi8(old, top, opaque) : FxBlendEightAvx2(top, old, opaque);
  } else {
    r = FxBlendEightAvx2(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Old)),
                         _mm256_setzero_si256());
  }
  PutEight<WithTarget>(Work, Target, r);
  return changed;
}

// Eight pixels whose map values are all 0, MapEight's result with less work: Dest keeps its
// colours at alpha 0 (a key pixel gets 0 too), and a blend at alpha 0 gives the old pixel
// exactly, so the old pixels are copied.
template <int WithTarget>
__attribute__((target("avx2"), always_inline)) inline void ClearEight(const TNyxFxColor* Old,
                                                                      TNyxFxColor* Dest, TNyxFxColor* Work,
                                                                      TNyxFxColor* Target) noexcept {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dest));
  if (!_mm256_testz_si256(d, alphaMask))
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), _mm256_andnot_si256(alphaMask, d));
  PutEight<WithTarget>(Work, Target, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Old)));
}

// Eight pixels whose map values are all 255: Dest's colours made opaque (key pixels 0), which
// the blend gives as they stand, and the old pixel under a key pixel; the old row is read only
// when one is there.
template <int WithTarget>
__attribute__((target("avx2"), always_inline)) inline void OpaqueEight(const TNyxFxColor* Old,
                                                                       TNyxFxColor* Dest, TNyxFxColor* Work,
                                                                       TNyxFxColor* Target) noexcept {
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i key = _mm256_set1_epi32(static_cast<int>(kFxKeyColor));
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dest));
  const __m256i c = _mm256_and_si256(d, colour);
  const __m256i keyed = _mm256_cmpeq_epi32(c, key);
  const __m256i top = _mm256_or_si256(c, _mm256_andnot_si256(keyed, alphaMask));
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(d, top)) != -1)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), top);
  __m256i r = top;
  if (!_mm256_testz_si256(keyed, keyed))
    r = _mm256_blendv_epi8(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Old)), keyed);
  PutEight<WithTarget>(Work, Target, r);
}

// Eight map bytes, each to the top byte of its pixel's 32-bit lane.
__attribute__((target("avx2"), always_inline)) inline __m256i MapAlphas(const uint8_t* Alpha) noexcept {
  return _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Alpha))),
                           24);
}

// Pixels I .. I + 7 of the row, with the map's alphas or Dest's own.
template <int Opaque, bool KeepClean, bool WithMap, int WithTarget>
__attribute__((target("avx2"), always_inline)) inline bool MapGroup(const TNyxFxColor* Old, TNyxFxColor* Dest,
                                                                    const uint8_t* Alpha, TNyxFxColor* Work,
                                                                    TNyxFxColor* Target, int32_t I,
                                                                    TNyxFxColor* Sink = nullptr) noexcept {
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dest + I));
  const __m256i a =
      WithMap ? MapAlphas(Alpha + I) : _mm256_and_si256(d, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
  return MapEight<Opaque, KeepClean, WithTarget>(Old + I, Dest + I, d, a, Work + I,
                                                 WithTarget ? Target + I : nullptr, Sink);
}

// Binary: every map value of the row is 0 or 255 (a random dissolve's map, Pixel's), so that a
// group of 64 with a 255 not in all of its groups of eight takes each pixel as it stands, new or
// old (groups wholly 0 or 255 take the copies every row takes).
template <bool WithMap, int WithTarget, bool Binary = false>
__attribute__((target("avx2"))) int32_t MapRow8(const TNyxFxColor* Old, TNyxFxColor* Dest,
                                                const uint8_t* Alpha, TNyxFxColor* Work, TNyxFxColor* Target,
                                                int32_t Count) noexcept {
  int32_t i = 0;
  if constexpr (WithMap) {
    // Sixty-four map values without a 255 (Fade's, and a wipe's soft edge) give no opaque pixel:
    // their groups skip the test. And where the first eight of them change Dest (a new percent),
    // the others surely do too, or nearly: they are stored without comparing.
    const __m256i full = _mm256_set1_epi8(-1);
    alignas(32) TNyxFxColor sink[8];
    bool startsOpaque = false;
    if (Count >= 64) {
      const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha));
      const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha + 32));
      startsOpaque = _mm256_movemask_epi8(
                         _mm256_and_si256(_mm256_cmpeq_epi8(s0, full), _mm256_cmpeq_epi8(s1, full))) == -1;
    }
    for (; i + 64 <= Count; i += 64) {
      const __m256i m0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha + i));
      const __m256i m1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha + i + 32));
      const __m256i any = _mm256_or_si256(m0, m1);
      if (_mm256_testz_si256(any, any)) {
        // Sixty-four zeros (a shape's or a wipe's uncovered part): the old pixels as they stand.
        for (int32_t k = i; k < i + 64; k += 8)
          ClearEight<WithTarget>(Old + k, Dest + k, Work + k, WithTarget ? Target + k : nullptr);
        continue;
      }
      const __m256i f0 = _mm256_cmpeq_epi8(m0, full), f1 = _mm256_cmpeq_epi8(m1, full);
      // Dest's row, read whole, and the old row where the map a page on is not all opaque, asked
      // for a page ahead: the processor's own fetching starts again at every page. Past the row's
      // end that is the next row, whose old pixels are asked for where this row's start and
      // these 64 are not all opaque (addresses only). One branch per 64: a test per line
      // mispredicts on random maps and measured slower.
      bool oldAhead;
      if (i + 1024 + 64 <= Count) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha + i + 1024));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha + i + 1024 + 32));
        oldAhead = _mm256_movemask_epi8(
                       _mm256_and_si256(_mm256_cmpeq_epi8(a0, full), _mm256_cmpeq_epi8(a1, full))) != -1;
      } else {
        oldAhead = !startsOpaque && _mm256_movemask_epi8(_mm256_and_si256(f0, f1)) != -1;
      }
      for (int32_t k = 1024; k < 1024 + 64; k += 16) {
        FxPrefetchAhead(Dest + i, k * 4);
        if (oldAhead) FxPrefetchAhead(Old + i, k * 4);
      }
      if (_mm256_movemask_epi8(_mm256_or_si256(f0, f1)) != 0) {
        // Opaque pixels do not read the old row, so where the old row is read again (a wipe's
        // edge across the row) its lines are asked for two groups ahead: the processor's own
        // fetching ahead only starts there, once per row.
        if (i + 192 <= Count) {
          const __m256i n0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha + i + 128));
          const __m256i n1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha + i + 160));
          if (_mm256_movemask_epi8(
                  _mm256_and_si256(_mm256_cmpeq_epi8(n0, full), _mm256_cmpeq_epi8(n1, full))) != -1)
            for (int32_t k = 128; k < 192; k += 16)
              _mm_prefetch(reinterpret_cast<const char*>(Old + i + k), _MM_HINT_T0);
        }
        // Groups of eight opaque map values, one bit each. Where none of the eight groups are
        // (sparse 255s) the branch on each keeps its way; a mix (a random dissolve's late frames)
        // chooses per group without one.
        const int wholeGroups = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(f0, full))) |
                                _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(f1, full))) << 4;
        if (_mm256_movemask_epi8(_mm256_and_si256(f0, f1)) == -1) {
          // Sixty-four 255s (the covered part): Dest's pixels, no map value read.
          for (int32_t k = i; k < i + 64; k += 8)
            OpaqueEight<WithTarget>(Old + k, Dest + k, Work + k, WithTarget ? Target + k : nullptr);
        } else if (Binary) {
          for (int32_t k = i; k < i + 64; k += 8)
            MapGroup<kSelectBinary, true, WithMap, WithTarget>(Old, Dest, Alpha, Work, Target, k, sink);
        } else if (wholeGroups == 0) {
          for (int32_t k = i; k < i + 64; k += 8)
            MapGroup<kSkipOpaque, true, WithMap, WithTarget>(Old, Dest, Alpha, Work, Target, k);
        } else {
          for (int32_t k = i; k < i + 64; k += 8)
            MapGroup<kSelectOld, true, WithMap, WithTarget>(Old, Dest, Alpha, Work, Target, k, sink);
        }
      } else if (MapGroup<kNoOpaque, true, WithMap, WithTarget>(Old, Dest, Alpha, Work, Target, i)) {
        for (int32_t k = i + 8; k < i + 64; k += 8)
          MapGroup<kNoOpaque, false, WithMap, WithTarget>(Old, Dest, Alpha, Work, Target, k);
      } else {
        for (int32_t k = i + 8; k < i + 64; k += 8)
          MapGroup<kNoOpaque, true, WithMap, WithTarget>(Old, Dest, Alpha, Work, Target, k);
      }
    }
  }
  for (; i + 8 <= Count; i += 8)
    MapGroup<kSkipOpaque, true, WithMap, WithTarget>(Old, Dest, Alpha, Work, Target, i);
  return i;
}

// Whether the Count map values from Alpha on are all 0 or 255; most rows that are not show it in
// their first 32.
__attribute__((target("avx2"))) bool BinaryValues(const uint8_t* Alpha, int32_t Count) noexcept {
  const __m256i full = _mm256_set1_epi8(-1), zero = _mm256_setzero_si256();
  const auto binary = [&](int32_t i) __attribute__((target("avx2"))) {
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Alpha + i));
    return _mm256_or_si256(_mm256_cmpeq_epi8(m, full), _mm256_cmpeq_epi8(m, zero));
  };
  int32_t i = 0;
  if (Count >= 32 && _mm256_movemask_epi8(binary(0)) != -1) return false;
  for (; i + 128 <= Count; i += 128)
    if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(binary(i), binary(i + 32)),
                                              _mm256_and_si256(binary(i + 64), binary(i + 96)))) != -1)
      return false;
  for (; i + 32 <= Count; i += 32)
    if (_mm256_movemask_epi8(binary(i)) != -1) return false;
  for (; i < Count; ++i)
    if (Alpha[i] != 0 && Alpha[i] != 255) return false;
  return true;
}

}  // namespace

void FxMapRowLanesAvx2(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha, TNyxFxColor* Work,
                       TNyxFxColor* Target, int32_t Count) noexcept {
  if (Count <= 0) return;
  // With a target, neither it nor Work is read again by the frame (Work is not drawn): both are
  // written past the cache where their rows allow that.
  const uintptr_t alignment = reinterpret_cast<uintptr_t>(Target) | reinterpret_cast<uintptr_t>(Work);
  int32_t done = 0;
  if (Alpha != nullptr && BinaryValues(Alpha, Count)) {
    done = Target == nullptr       ? MapRow8<true, kNoTarget, true>(Old, Dest, Alpha, Work, Target, Count)
           : (alignment & 31) == 0 ? MapRow8<true, kStreamTarget, true>(Old, Dest, Alpha, Work, Target, Count)
           : (alignment & 15) == 0
               ? MapRow8<true, kStreamTarget16, true>(Old, Dest, Alpha, Work, Target, Count)
               : MapRow8<true, kStoreTarget, true>(Old, Dest, Alpha, Work, Target, Count);
  } else if (Alpha != nullptr) {
    done = Target == nullptr       ? MapRow8<true, kNoTarget>(Old, Dest, Alpha, Work, Target, Count)
           : (alignment & 31) == 0 ? MapRow8<true, kStreamTarget>(Old, Dest, Alpha, Work, Target, Count)
           : (alignment & 15) == 0 ? MapRow8<true, kStreamTarget16>(Old, Dest, Alpha, Work, Target, Count)
                                   : MapRow8<true, kStoreTarget>(Old, Dest, Alpha, Work, Target, Count);
  } else {
    done = Target == nullptr       ? MapRow8<false, kNoTarget>(Old, Dest, Alpha, Work, Target, Count)
           : (alignment & 31) == 0 ? MapRow8<false, kStreamTarget>(Old, Dest, Alpha, Work, Target, Count)
           : (alignment & 15) == 0 ? MapRow8<false, kStreamTarget16>(Old, Dest, Alpha, Work, Target, Count)
                                   : MapRow8<false, kStoreTarget>(Old, Dest, Alpha, Work, Target, Count);
  }
  // The last pixels through the SSE2 routine.
  FxMapRowLanes(Old + done, Dest + done, Alpha != nullptr ? Alpha + done : nullptr, Work + done,
                Target != nullptr ? Target + done : nullptr, Count - done);
}

namespace {

// Rows r[0..15] of two 16 x 16 byte blocks side by side (one in each 128-bit half) into their
// columns, each block on its own: the SSE2 transpose's unpacks, two blocks per instruction. Each
// finished row j goes to Put(j, row) as soon as it is made, so that few rows stay live.
template <class TPut>
__attribute__((target("avx2"), always_inline)) inline void TransposeTwo16(const __m256i r[16],
                                                                          TPut Put) noexcept {
  __m256i a[16], b[16], c[16];
  for (int i = 0; i < 8; ++i) {
    a[2 * i] = _mm256_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = _mm256_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
  }
  for (int g = 0; g < 4; ++g) {
    b[4 * g + 0] = _mm256_unpacklo_epi16(a[4 * g + 0], a[4 * g + 2]);
    b[4 * g + 1] = _mm256_unpackhi_epi16(a[4 * g + 0], a[4 * g + 2]);
    b[4 * g + 2] = _mm256_unpacklo_epi16(a[4 * g + 1], a[4 * g + 3]);
    b[4 * g + 3] = _mm256_unpackhi_epi16(a[4 * g + 1], a[4 * g + 3]);
  }
  for (int h = 0; h < 2; ++h)
    for (int q = 0; q < 4; ++q) {
      c[8 * h + 2 * q] = _mm256_unpacklo_epi32(b[8 * h + q], b[8 * h + 4 + q]);
      c[8 * h + 2 * q + 1] = _mm256_unpackhi_epi32(b[8 * h + q], b[8 * h + 4 + q]);
    }
  for (int m = 0; m < 8; ++m) {
    Put(2 * m, _mm256_unpacklo_epi64(c[m], c[8 + m]));
    Put(2 * m + 1, _mm256_unpackhi_epi64(c[m], c[8 + m]));
  }
}

// The map value of a threshold (the byte itself without Shifting), 32 at a time.
template <bool Shifting>
__attribute__((target("avx2"), always_inline)) inline __m256i Shifted(__m256i V, __m256i Up,
                                                                      __m256i Down) noexcept {
  if constexpr (Shifting) return _mm256_subs_epu8(_mm256_adds_epu8(V, Up), Down);
  return V;
}

// Row j of a turned pair of blocks into the map rows at Out (row 0 the pair's first): the low
// half holds Aux column c0 + j, the high half column c0 + 16 + j.
template <bool FlipY, bool Shifting>
struct TPutTurned {
  uint8_t* Out;
  int64_t C;
  __m256i Up, Down;
  __attribute__((target("avx2"), always_inline)) void operator()(int j, __m256i v) const noexcept {
    v = Shifted<Shifting>(v, Up, Down);
    const int64_t lo = FlipY ? 31 - j : j, hi = FlipY ? 15 - j : 16 + j;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + lo * C), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + hi * C), _mm256_extracti128_si256(v, 1));
  }
};

template <bool FlipX, bool FlipY, bool Shifting>
__attribute__((target("avx2"))) int32_t TurnQuarterPairs(const uint8_t* Aux, uint8_t* Out, int32_t C,
                                                         int32_t R, int32_t Y0, int32_t Y1,
                                                         int32_t Shift) noexcept {
  // A shift adds its amount or takes it away, saturating, as the threshold map does.
  const __m256i up = _mm256_set1_epi8(static_cast<char>(std::max(Shift, 0)));
  const __m256i down = _mm256_set1_epi8(static_cast<char>(std::max(-Shift, 0)));
  const int32_t fullX = C / 16 * 16;
  const int32_t end = Y0 + (Y1 - Y0) / 32 * 32;
  for (int32_t y0 = Y0; y0 < end; y0 += 64) {
    const int32_t pairs = std::min<int32_t>(2, (end - y0) / 32);
    for (int32_t b = 0; b < fullX; b += 16) {
      const int32_t x0 = FlipX ? fullX - 16 - b : b;
      for (int32_t q = 0; q < pairs; ++q) {
        const int32_t yb = y0 + 32 * q;
        // Aux columns c0 .. c0 + 31 hold map rows yb .. yb + 31 (in reverse order when flipped).
        const int32_t c0 = FlipY ? R - 32 - yb : yb;
        __m256i r[16];
        for (int k = 0; k < 16; ++k) {
          const int64_t sx = FlipX ? C - 1 - (x0 + k) : x0 + k;
          r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Aux + sx * R + c0));
        }
        TransposeTwo16(
            r, TPutTurned<FlipY, Shifting>{Out + static_cast<int64_t>(yb - Y0) * C + x0, C, up, down});
      }
    }
  }
  return end;
}

template <bool Shifting>
int32_t TurnQuarterPairsBy(const uint8_t* Aux, uint8_t* Out, int32_t C, int32_t R, int32_t Y0, int32_t Y1,
                           bool FlipX, bool FlipY, int32_t Shift) noexcept {
  if (FlipX) {
    return FlipY ? TurnQuarterPairs<true, true, Shifting>(Aux, Out, C, R, Y0, Y1, Shift)
                 : TurnQuarterPairs<true, false, Shifting>(Aux, Out, C, R, Y0, Y1, Shift);
  }
  return FlipY ? TurnQuarterPairs<false, true, Shifting>(Aux, Out, C, R, Y0, Y1, Shift)
               : TurnQuarterPairs<false, false, Shifting>(Aux, Out, C, R, Y0, Y1, Shift);
}

}  // namespace

__attribute__((target("avx2"))) int32_t FxReverseBytesAvx2(const uint8_t* InEnd, uint8_t* Out, int32_t Count,
                                                           int32_t Shift) noexcept {
  const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13,
                                           12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i up = _mm256_set1_epi8(static_cast<char>(std::max(Shift, 0)));
  const __m256i down = _mm256_set1_epi8(static_cast<char>(std::max(-Shift, 0)));
  int32_t x = 0;
  for (; x + 32 <= Count; x += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(InEnd - 32 - x));
    // Bytes reversed in each half, then the halves swapped.
    const __m256i r = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, reverse), 0x4E);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + x), _mm256_subs_epu8(_mm256_adds_epu8(r, up), down));
  }
  return x;
}

int32_t FxTurnQuarterBlocksAvx2(const uint8_t* Aux, uint8_t* Out, int32_t C, int32_t R, int32_t Y0,
                                int32_t Y1, bool FlipX, bool FlipY, int32_t Shift) noexcept {
  return Shift != 0 ? TurnQuarterPairsBy<true>(Aux, Out, C, R, Y0, Y1, FlipX, FlipY, Shift)
                    : TurnQuarterPairsBy<false>(Aux, Out, C, R, Y0, Y1, FlipX, FlipY, Shift);
}

namespace {

// Cell c's visit for the eight columns Px .. Px + 7 of FxGatherColumnsAvx2 (c is Px - 1 or Px).
__attribute__((target("avx2"))) inline __m256i GatherVisit8(__m256i r, const TNyxFxColor* Dest, int64_t Px,
                                                            int64_t c, __m256i pyV, __m256i baseV,
                                                            __m256i spanX, __m256i spanY,
                                                            const uint8_t* Alpha, const int32_t* DCol,
                                                            const int32_t* DRow,
                                                            const int32_t* Offset) noexcept {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), minus1 = _mm256_set1_epi32(-1);
  const __m256i dc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(DCol + c));
  const __m256i dr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(DRow + c));
  const __m256i off = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Offset + c));
  const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Alpha + c)));
  const __m256i pxV = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(Px)), lane);
  const __m256i sx = _mm256_add_epi32(pxV, dc), sy = _mm256_add_epi32(pyV, dr);
  const __m256i outside =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(zero, sx), _mm256_cmpgt_epi32(sx, spanX)),
                      _mm256_or_si256(_mm256_cmpgt_epi32(zero, sy), _mm256_cmpgt_epi32(sy, spanY)));
  const __m256i passes = _mm256_xor_si256(_mm256_or_si256(outside, _mm256_cmpeq_epi32(a, zero)), minus1);
  const __m256i at = _mm256_add_epi32(baseV, _mm256_add_epi32(pxV, off));
  // Lanes that do not pass are not read.
  const __m256i v = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(Dest), at, passes, 4);
  const __m256i use = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(v, alphaMask), zero), passes);
  return _mm256_blendv_epi8(r, v, use);
}

}  // namespace

__attribute__((target("avx2"))) int64_t FxGatherColumnsAvx2(TNyxFxColor* WorkRow, const TNyxFxColor* Dest,
                                                            int64_t Px, int64_t Last, int32_t Py,
                                                            int32_t SpanX, int32_t SpanY, int32_t RowBase,
                                                            const uint8_t* Alpha, const int32_t* DCol,
                                                            const int32_t* DRow,
                                                            const int32_t* Offset) noexcept {
  const __m256i spanX = _mm256_set1_epi32(SpanX), spanY = _mm256_set1_epi32(SpanY);
  const __m256i pyV = _mm256_set1_epi32(Py), baseV = _mm256_set1_epi32(RowBase);
  for (; Px + 7 <= Last; Px += 8) {
    __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(WorkRow + Px));
    // The left neighbours first: their visits come earlier.
    r = GatherVisit8(r, Dest, Px, Px - 1, pyV, baseV, spanX, spanY, Alpha, DCol, DRow, Offset);
    r = GatherVisit8(r, Dest, Px, Px, pyV, baseV, spanX, spanY, Alpha, DCol, DRow, Offset);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(WorkRow + Px), r);
  }
  return Px;
}

__attribute__((target("avx2"))) int32_t FxCopyShownOrBaseAvx2(const TNyxFxColor* Src, const TNyxFxColor* Base,
                                                              TNyxFxColor* Dst, int32_t Count) noexcept {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    FxPrefetchAhead(Src + i, 4096);  // as in the pair below
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
    const __m256i hidden = _mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), zero);
    // Base is read only where a pixel needs it: a row shown whole never fetches its old row.
    const __m256i r =
        _mm256_testz_si256(hidden, hidden)
            ? s
            : _mm256_blendv_epi8(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Base + i)), hidden);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), r);
  }
  return i;
}

__attribute__((target("avx2"))) int32_t FxCopyShownAlternateAvx2(const TNyxFxColor* Even,
                                                                 const TNyxFxColor* Odd,
                                                                 const TNyxFxColor* Base, TNyxFxColor* Dst,
                                                                 int32_t Count) noexcept {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm256_setzero_si256();
  const __m256i odd = _mm256_setr_epi32(0, -1, 0, -1, 0, -1, 0, -1);
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    // The two rows of Dest a page ahead, where the processor's own fetching starts again (an
    // address only).
    FxPrefetchAhead(Even + i, 4096);
    FxPrefetchAhead(Odd + i, 4096);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Even + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Odd + i));
    const __m256i t = _mm256_blendv_epi8(a, b, odd), u = _mm256_blendv_epi8(b, a, odd);
    const __m256i tHidden = _mm256_cmpeq_epi32(_mm256_and_si256(t, alphaMask), zero);
    const __m256i uHidden = _mm256_cmpeq_epi32(_mm256_and_si256(u, alphaMask), zero);
    // Base is read only where both visits are hidden: a row shown whole never fetches its old row.
    const __m256i both = _mm256_and_si256(tHidden, uHidden);
    const __m256i under =
        _mm256_testz_si256(both, both)
            ? u
            : _mm256_blendv_epi8(u, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Base + i)), uHidden);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), _mm256_blendv_epi8(t, under, tHidden));
  }
  return i;
}

__attribute__((target("avx2"))) int32_t FxSlideRunLengthAvx2(const TNyxFxSlideCell* Cells, int32_t Count,
                                                             uint8_t Alpha, int32_t Col0,
                                                             int32_t Row0) noexcept {
  // Sixteen 6-byte records are 48 16-bit lanes, three registers; lane l holds field l % 3 (alpha,
  // column, row) of record l / 3. Only the low byte of an alpha lane counts; for Alpha 0 only the
  // alphas do.
  int32_t limit = Count;
  if (Alpha != 0) {
    // The columns compared stay within 16 bits, so a wrapped lane never matches a record.
    if (Col0 < -32768 || Col0 > 32767 || Row0 < -32768 || Row0 > 32767) return 0;
    limit = static_cast<int32_t>(std::min<int64_t>(Count, 32768 - int64_t{Col0}));
  }
  // Per lane of the three registers: which field it holds, and the record's place for columns.
  alignas(32) static constexpr int16_t kField[48] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0,
                                                     1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1,
                                                     2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
  alignas(32) static constexpr int16_t kPlace[48] = {
      0, 0, 0, 1, 1, 1, 2,  2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  5,  6,  6,  6,  7,  7,  7,
      8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15};
  const __m256i alpha = _mm256_set1_epi16(Alpha), col = _mm256_set1_epi16(static_cast<int16_t>(Col0));
  const __m256i row = _mm256_set1_epi16(static_cast<int16_t>(Row0)), low = _mm256_set1_epi16(0xFF);
  const __m256i sixteen = _mm256_set1_epi16(Alpha != 0 ? 16 : 0);
  __m256i e[3], m[3], d[3];
  for (int r = 0; r < 3; ++r) {
    const __m256i field = _mm256_load_si256(reinterpret_cast<const __m256i*>(kField + 16 * r));
    const __m256i place = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPlace + 16 * r));
    const __m256i isA = _mm256_cmpeq_epi16(field, _mm256_setzero_si256());
    const __m256i isC = _mm256_cmpeq_epi16(field, _mm256_set1_epi16(1));
    const __m256i isR = _mm256_cmpeq_epi16(field, _mm256_set1_epi16(2));
    // For Alpha 0 the columns and rows are masked out and compared with 0.
    const __m256i rest = Alpha != 0 ? _mm256_or_si256(isC, isR) : _mm256_setzero_si256();
    m[r] = _mm256_or_si256(_mm256_and_si256(isA, low), rest);
    e[r] = _mm256_and_si256(
        _mm256_or_si256(
            _mm256_and_si256(isA, alpha),
            _mm256_or_si256(_mm256_and_si256(isC, _mm256_add_epi16(col, place)), _mm256_and_si256(isR, row))),
        m[r]);
    d[r] = _mm256_and_si256(isC, sixteen);
  }
  int32_t k = 0;
  for (; k + 16 <= limit; k += 16) {
    const auto* p = reinterpret_cast<const __m256i*>(Cells + k);
    // The records of a whole map are one stream of 12 MB read once, mostly from memory: asked for
    // 4 KiB ahead, which measured faster than the processor's own fetching (an address only).
    FxPrefetchAhead(p, 4096);
    FxPrefetchAhead(p, 4096 + 64);
    const __m256i eq = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_and_si256(_mm256_loadu_si256(p), m[0]), e[0]),
                         _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_loadu_si256(p + 1), m[1]), e[1])),
        _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_loadu_si256(p + 2), m[2]), e[2]));
    if (_mm256_movemask_epi8(eq) != -1) break;
    for (int r = 0; r < 3; ++r) e[r] = _mm256_add_epi16(e[r], d[r]);
  }
  return k;
}

__attribute__((target("avx2"))) int32_t FxStreamPixelsAvx2(const TNyxFxColor* In, TNyxFxColor* Out,
                                                           int32_t Count) noexcept {
  int32_t k = 0;
  if ((reinterpret_cast<uintptr_t>(Out) & 31) != 0) {
    if (Count < 12) return 0;
    _mm_stream_si128(reinterpret_cast<__m128i*>(Out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(In)));
    k = 4;
  }
  for (; k + 8 <= Count; k += 8)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(Out + k),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + k)));
  return k;
}

__attribute__((target("avx2"))) bool FxRowHasKeyAlphaAvx2(const TNyxFxColor* Row, int32_t Count,
                                                          TNyxFxColor Key) noexcept {
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF),
                key = _mm256_set1_epi32(static_cast<int>(Key & 0x00FFFFFFu));
  __m256i hit = _mm256_setzero_si256();
  int32_t i = 0;
  // Key-coloured and not exactly the key with alpha 0, sixteen pixels a step.
  for (; i + 16 <= Count; i += 16) {
    // A page ahead, where the processor's own fetching starts again (an address only).
    FxPrefetchAhead(Row + i, 4096);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Row + i + 8));
    const __m256i ka =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(a, key), _mm256_cmpeq_epi32(_mm256_and_si256(a, colour), key));
    const __m256i kb =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(b, key), _mm256_cmpeq_epi32(_mm256_and_si256(b, colour), key));
    hit = _mm256_or_si256(hit, _mm256_or_si256(ka, kb));
  }
  if (!_mm256_testz_si256(hit, hit)) return true;
  for (; i < Count; ++i)
    if ((Row[i] & 0x00FFFFFFu) == (Key & 0x00FFFFFFu) && Row[i] != (Key & 0x00FFFFFFu)) return true;
  return false;
}

namespace {

// FxCopyShownSpanOver (Pair false: Under unused) and FxCopyShownPairOver eight pixels at a time.
template <bool Pair>
__attribute__((target("avx2"))) int32_t ShownOver8(const TNyxFxColor* Top, const TNyxFxColor* Under,
                                                   const TNyxFxColor* Old, TNyxFxColor* Dst, uint8_t* Mask,
                                                   int32_t Count) noexcept {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), zero = _mm256_setzero_si256();
  const __m128i written = _mm_set1_epi8(static_cast<char>(0xFF));
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    // A line a page ahead of the new image's row: the processor's own fetching starts again at
    // every page (an address only).
    FxPrefetchAhead(Top + i, 4096);
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Top + i));
    const __m256i tHidden = _mm256_cmpeq_epi32(_mm256_and_si256(t, alphaMask), zero);
    if (_mm256_movemask_epi8(tHidden) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), t);
    } else {
      // Hidden pixels: Under where it is shown, else the old one where nothing was written yet,
      // else what is there.
      const __m256i fresh = _mm256_cmpeq_epi32(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Mask + i))), zero);
      const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Old + i));
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dst + i));
      __m256i under = _mm256_blendv_epi8(d, o, fresh);
      if constexpr (Pair) {
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Under + i));
        const __m256i uHidden = _mm256_cmpeq_epi32(_mm256_and_si256(u, alphaMask), zero);
        under = _mm256_blendv_epi8(u, under, uHidden);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i), _mm256_blendv_epi8(t, under, tHidden));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Mask + i), written);
  }
  return i;
}

}  // namespace

int32_t FxCopyShownSpanOverAvx2(const TNyxFxColor* Src, const TNyxFxColor* Old, TNyxFxColor* Dst,
                                uint8_t* Mask, int32_t Count) noexcept {
  return ShownOver8<false>(Src, nullptr, Old, Dst, Mask, Count);
}

int32_t FxCopyShownPairOverAvx2(const TNyxFxColor* Top, const TNyxFxColor* Under, const TNyxFxColor* Old,
                                TNyxFxColor* Dst, uint8_t* Mask, int32_t Count) noexcept {
  return ShownOver8<true>(Top, Under, Old, Dst, Mask, Count);
}

__attribute__((target("avx2"))) int32_t FxCopyUnwrittenAvx2(const TNyxFxColor* Old, TNyxFxColor* Dst,
                                                            const uint8_t* Mask, int32_t Count) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 32 <= Count; i += 32) {
    const int written = _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Mask + i)));
    if (written == -1) continue;  // the old pixels are not even read
    for (int k = 0; k < 32; k += 8) {
      const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Old + i + k));
      if (written == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i + k), o);
        continue;
      }
      const __m256i fresh = _mm256_cmpeq_epi32(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Mask + i + k))), zero);
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dst + i + k));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + i + k), _mm256_blendv_epi8(d, o, fresh));
    }
  }
  return i;
}

}  // namespace nyx
