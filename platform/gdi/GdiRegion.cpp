// Region algebra by band sweep: both operands are cut at every band edge of either, the spans of
// each horizontal slice are combined as one-dimensional interval sets, and slices with equal
// spans that touch vertically are merged, which keeps the storage canonical.
#include "platform/gdi/GdiRegion.h"

#include <algorithm>

namespace nyx {

namespace {

struct Span {
  int32_t L, R;
};

bool Keep(int mode, bool inA, bool inB) {
  switch (mode) {
    case RGN_AND:
      return inA && inB;
    case RGN_OR:
      return inA || inB;
    case RGN_XOR:
      return inA != inB;
    case RGN_DIFF:
      return inA && !inB;
    default:
      return inA;
  }
}

// Combines two sorted, disjoint, non-touching span lists.
void CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode, std::vector<Span>& out) {
  out.clear();
  size_t ia = 0, ib = 0;
  bool inA = false, inB = false;
  bool inside = false;
  int32_t start = 0;
  // Walk every edge in x order; between two edges membership is constant.
  while (ia < a.size() * 2 || ib < b.size() * 2) {
    const int32_t xa = ia < a.size() * 2 ? (ia % 2 ? a[ia / 2].R : a[ia / 2].L) : INT32_MAX;
    const int32_t xb = ib < b.size() * 2 ? (ib % 2 ? b[ib / 2].R : b[ib / 2].L) : INT32_MAX;
    const int32_t x = std::min(xa, xb);
    if (xa == x) {
      inA = !inA;
      ++ia;
    }
    if (xb == x) {
      inB = !inB;
      ++ib;
    }
    const bool now = Keep(mode, inA, inB);
    if (now != inside) {
      if (now) {
        start = x;
      } else if (x > start) {
        if (!out.empty() && out.back().R == start)
          out.back().R = x;
        else
          out.push_back({start, x});
      }
      inside = now;
    }
  }
}

// Cursor over the bands of a banded rectangle list.
class BandReader {
 public:
  explicit BandReader(const std::vector<RECT>& rects) : Rects_(rects) {}
  // The spans of the band covering y (empty when none does).
  void SpansAt(int32_t y, std::vector<Span>& out) {
    out.clear();
    while (Pos_ < Rects_.size() && Rects_[Pos_].Bottom <= y) ++Pos_;
    for (size_t i = Pos_; i < Rects_.size() && Rects_[i].Top == Rects_[Pos_].Top; ++i)
      if (Rects_[i].Top <= y) out.push_back({Rects_[i].Left, Rects_[i].Right});
  }

 private:
  const std::vector<RECT>& Rects_;
  size_t Pos_ = 0;
};

// Appends a band, merging it into the previous one when that touches and has the same spans.
void AppendBand(std::vector<RECT>& out, size_t& lastBandStart, int32_t top, int32_t bottom,
                const std::vector<Span>& spans) {
  if (spans.empty()) return;
  if (lastBandStart < out.size() && out.back().Bottom == top && out.size() - lastBandStart == spans.size()) {
    bool same = true;
    for (size_t i = 0; i < spans.size() && same; ++i)
      same = out[lastBandStart + i].Left == spans[i].L && out[lastBandStart + i].Right == spans[i].R;
    if (same) {
      for (size_t i = lastBandStart; i < out.size(); ++i) out[i].Bottom = bottom;
      return;
    }
  }
  lastBandStart = out.size();
  for (const Span& s : spans) out.push_back({s.L, top, s.R, bottom});
}

void CollectEdges(const std::vector<RECT>& rects, std::vector<int32_t>& ys) {
  for (const RECT& r : rects) {
    ys.push_back(r.Top);
    ys.push_back(r.Bottom);
  }
}

}  // namespace

Region::Region(const RECT& r) {
  SetRect(r);
}

void Region::SetRect(const RECT& r) {
  Rects_.clear();
  const int32_t l = std::min(r.Left, r.Right), rr = std::max(r.Left, r.Right);
  const int32_t t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
  if (l < rr && t < b) Rects_.push_back({l, t, rr, b});
}

Region Region::FromRects(const RECT* rects, size_t count) {
  // Pairwise union in a balanced tree keeps the cost near n log n for scattered input.
  std::vector<Region> parts;
  parts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Region r(rects[i]);
    if (!r.IsEmpty()) parts.push_back(std::move(r));
  }
  if (parts.empty()) return Region();
  while (parts.size() > 1) {
    std::vector<Region> next;
    next.reserve((parts.size() + 1) / 2);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(Combine(parts[i], parts[i + 1], RGN_OR));
    if (parts.size() % 2) next.push_back(std::move(parts.back()));
    parts = std::move(next);
  }
  return std::move(parts.front());
}

int Region::Complexity() const {
  if (Rects_.empty()) return NULLREGION;
  return Rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Region::Bounds() const {
  if (Rects_.empty()) return {};
  RECT b = Rects_.front();
  b.Bottom = Rects_.back().Bottom;
  for (const RECT& r : Rects_) {
    b.Left = std::min(b.Left, r.Left);
    b.Right = std::max(b.Right, r.Right);
  }
  return b;
}

bool Region::Contains(int32_t x, int32_t y) const {
  // Bands are sorted by y: find the first rectangle whose band reaches below y.
  auto it = std::partition_point(Rects_.begin(), Rects_.end(), [y](const RECT& r) { return r.Bottom <= y; });
  for (; it != Rects_.end() && it->Top <= y; ++it)
    if (x >= it->Left && x < it->Right) return true;
  return false;
}

bool Region::Intersects(const RECT& r) const {
  if (r.Left >= r.Right || r.Top >= r.Bottom) return false;
  auto it =
      std::partition_point(Rects_.begin(), Rects_.end(), [&](const RECT& q) { return q.Bottom <= r.Top; });
  for (; it != Rects_.end() && it->Top < r.Bottom; ++it)
    if (it->Left < r.Right && it->Right > r.Left) return true;
  return false;
}

void Region::Offset(int32_t dx, int32_t dy) {
  if (Rects_.empty()) return;
  const RECT b = Bounds();
  const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  if (fits(int64_t{b.Left} + dx) && fits(int64_t{b.Right} + dx) && fits(int64_t{b.Top} + dy) &&
      fits(int64_t{b.Bottom} + dy)) {
    for (RECT& r : Rects_) {
      r.Left += dx;
      r.Right += dx;
      r.Top += dy;
      r.Bottom += dy;
    }
    return;
  }
  // Moved past the integer range: what leaves the range is cut off, and the rest rebuilt so the
  // storage stays canonical.
  const auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  std::vector<RECT> moved;
  moved.reserve(Rects_.size());
  for (const RECT& r : Rects_)
    moved.push_back({clamp(int64_t{r.Left} + dx), clamp(int64_t{r.Top} + dy), clamp(int64_t{r.Right} + dx),
                     clamp(int64_t{r.Bottom} + dy)});
  *this = FromRects(moved.data(), moved.size());
}

void Region::UniteRect(const RECT& rect) {
  const Region add(rect);
  if (add.IsEmpty()) return;
  const RECT r = add.Rects_.front();
  if (Rects_.empty()) {
    Rects_.push_back(r);
    return;
  }
  size_t last = Rects_.size() - 1;
  while (last > 0 && Rects_[last - 1].Top == Rects_.back().Top) --last;
  const int32_t top = Rects_.back().Top, bottom = Rects_.back().Bottom;
  if (r.Top >= bottom) {
    // A band of its own below everything, or the continuation of a one-span last band.
    if (r.Top == bottom && last == Rects_.size() - 1 && Rects_.back().Left == r.Left &&
        Rects_.back().Right == r.Right)
      Rects_.back().Bottom = r.Bottom;
    else
      Rects_.push_back(r);
    return;
  }
  if (r.Top != top || r.Bottom != bottom || r.Left < Rects_.back().Right) {
    *this = Combine(*this, add, RGN_OR);
    return;
  }
  // Right of everything in the last band, same rows.
  if (r.Left == Rects_.back().Right)
    Rects_.back().Right = r.Right;
  else
    Rects_.push_back(r);
  // The grown band may now equal the one it touches above: merge them.
  if (last == 0) return;
  size_t prev = last - 1;
  while (prev > 0 && Rects_[prev - 1].Top == Rects_[last - 1].Top) --prev;
  if (Rects_[last - 1].Bottom != top || last - prev != Rects_.size() - last) return;
  for (size_t i = 0; i < last - prev; ++i)
    if (Rects_[prev + i].Left != Rects_[last + i].Left || Rects_[prev + i].Right != Rects_[last + i].Right)
      return;
  for (size_t i = prev; i < last; ++i) Rects_[i].Bottom = bottom;
  Rects_.resize(last);
}

Region Region::Intersected(const RECT& r) const {
  return Combine(*this, Region(r), RGN_AND);
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  // Cheap exits for the common cases of clipping.
  if (mode == RGN_AND && (a.IsEmpty() || b.IsEmpty())) return Region();
  if ((mode == RGN_OR || mode == RGN_XOR) && b.IsEmpty()) return a;
  if ((mode == RGN_OR || mode == RGN_XOR) && a.IsEmpty()) return b;
  if (mode == RGN_DIFF && (a.IsEmpty() || b.IsEmpty())) return a;

  // Bands of a wholly above or below b are not touched by any mode: AND drops them, the other
  // modes keep them as they are. Only the rows b spans go through the sweep, which makes
  // growing a region row by row (a mask picture's rectangles) cheap.
  const int32_t bTop = b.Rects_.front().Top, bBottom = b.Rects_.back().Bottom;
  const auto& ar = a.Rects_;
  const size_t prefixEnd = static_cast<size_t>(
      std::partition_point(ar.begin(), ar.end(), [&](const RECT& r) { return r.Bottom <= bTop; }) -
      ar.begin());
  const size_t suffixStart =
      static_cast<size_t>(std::partition_point(ar.begin() + static_cast<ptrdiff_t>(prefixEnd), ar.end(),
                                               [&](const RECT& r) { return r.Top < bBottom; }) -
                          ar.begin());
  const bool keepOutside = mode != RGN_AND;
  const std::vector<RECT> middle(ar.begin() + static_cast<ptrdiff_t>(prefixEnd),
                                 ar.begin() + static_cast<ptrdiff_t>(suffixStart));

  Region result;
  size_t lastBand = SIZE_MAX;
  if (keepOutside && prefixEnd > 0) {
    result.Rects_.assign(ar.begin(), ar.begin() + static_cast<ptrdiff_t>(prefixEnd));
    lastBand = prefixEnd - 1;
    while (lastBand > 0 && result.Rects_[lastBand - 1].Top == result.Rects_[prefixEnd - 1].Top) --lastBand;
  }

  std::vector<int32_t> ys;
  ys.reserve((middle.size() + b.Rects_.size()) * 2);
  CollectEdges(middle, ys);
  CollectEdges(b.Rects_, ys);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  BandReader ra(middle), rb(b.Rects_);
  std::vector<Span> sa, sb, out;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    ra.SpansAt(ys[i], sa);
    rb.SpansAt(ys[i], sb);
    CombineSpans(sa, sb, mode, out);
    AppendBand(result.Rects_, lastBand, ys[i], ys[i + 1], out);
  }

  if (keepOutside && suffixStart < ar.size()) {
    // The first band below may merge with the last swept one; the rest are copied as they are.
    size_t next = suffixStart;
    out.clear();
    for (; next < ar.size() && ar[next].Top == ar[suffixStart].Top; ++next)
      out.push_back({ar[next].Left, ar[next].Right});
    AppendBand(result.Rects_, lastBand, ar[suffixStart].Top, ar[suffixStart].Bottom, out);
    result.Rects_.insert(result.Rects_.end(), ar.begin() + static_cast<ptrdiff_t>(next), ar.end());
  }
  return result;
}

}  // namespace nyx
