// The pixel core's base helpers: rectangle centring, the integer hash and its buckets, the
// hashed string list behind the DC registry, and the processor probe.
#include "base/NyxUtils.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/NyxUtilsStrings.h"

namespace nyx {
namespace {

struct CenterCase {
  TRect r, bounds, centred, vertical;
};

TEST(NyxUtils, CenterRectMovesTheCallersRectangle) {
  const CenterCase cases[] = {
      {{5, 5, 15, 25}, {0, 0, 100, 50}, {45, 15, 55, 35}, {0, 15, 10, 35}},
      // Larger than the bounds: -3 div 2 = -1 on both axes (truncation toward zero).
      {{0, 0, 13, 13}, {10, 20, 20, 30}, {9, 19, 22, 32}, {10, 19, 23, 32}},
      {{-7, -7, -2, -2}, {1, 1, 6, 6}, {1, 1, 6, 6}, {1, 1, 6, 6}},
      // At the edge of the 32-bit range the right edge wraps around instead of overflowing.
      {{0, 0, 10, 10},
       {INT_MAX - 5, 0, INT_MAX, 10},
       {INT_MAX - 7, 0, INT_MIN + 2, 10},
       {INT_MAX - 5, 0, INT_MIN + 4, 10}},
  };
  for (const CenterCase& c : cases) {
    TRect r = c.r;
    EXPECT_EQ(CenterRect(r, c.bounds), c.centred);
    EXPECT_EQ(r, c.centred);
    r = c.r;
    EXPECT_EQ(CenterRectVert(r, c.bounds), c.vertical);
    EXPECT_EQ(r, c.vertical);
  }
}

TEST(NyxUtils, RectMeasures) {
  EXPECT_TRUE(RectIsEmpty(TRect{10, 10, 10, 20}));
  EXPECT_TRUE(RectIsEmpty(TRect{0, 0, 5, -1}));
  EXPECT_FALSE(RectIsEmpty(TRect{0, 0, 1, 1}));
  EXPECT_EQ(RectWidth(TRect{-3, 0, 4, 9}), 7);
  EXPECT_EQ(RectHeight(TRect{-3, 2, 4, 9}), 7);
  // The 32-bit difference wraps instead of overflowing, as the rectangle arithmetic does.
  EXPECT_EQ(RectWidth(TRect{INT_MIN, 0, INT_MAX, 1}), -1);
  // Emptiness does not trust the wrapped width: this one is inverted, its wrapped width is 2.
  EXPECT_TRUE(RectIsEmpty(TRect{INT_MAX - 1, 0, INT_MIN, 1}));
  EXPECT_FALSE(RectIsEmpty(TRect{INT_MIN, 0, INT_MAX, 1}));
}

TEST(NyxUtils, IntegerHashBucketsAndNewestFirst) {
  TIntegerHash hash(256);
  EXPECT_EQ(hash.BucketOf(0), 110u);
  EXPECT_EQ(hash.BucketOf(1), 221u);
  EXPECT_EQ(hash.BucketOf(256), 98u);
  EXPECT_EQ(hash.ValueOf(5), -1);
  hash.Add(5, 1);
  hash.Add(5, 2);
  EXPECT_EQ(hash.ValueOf(5), 2);
  // 0 and 256 share no bucket with 5; a different key in the same chain is skipped.
  for (uint32_t k = 6; k < 6 + 2048; ++k) hash.Add(k, static_cast<int32_t>(k));
  for (uint32_t k = 6; k < 6 + 2048; ++k) ASSERT_EQ(hash.ValueOf(k), static_cast<int32_t>(k));
  hash.Clear();
  EXPECT_EQ(hash.ValueOf(5), -1);
  EXPECT_EQ(hash.BucketCount(), 256u);
  hash.Add(7, 70);
  EXPECT_EQ(hash.ValueOf(7), 70);
}

TEST(NyxUtils, IntegerHashWithoutBucketsStillWorks) {
  TIntegerHash hash(0);
  EXPECT_EQ(hash.BucketCount(), 1u);
  hash.Add(42, 4);
  hash.Add(43, 5);
  EXPECT_EQ(hash.ValueOf(42), 4);
  EXPECT_EQ(hash.ValueOf(43), 5);
  EXPECT_EQ(hash.ValueOf(44), -1);
}

TEST(NyxUtils, HashedStringListFollowsChanges) {
  TFasterHashedStringList list;
  list.SetCaseSensitive(true);
  list.Add("100");
  list.Add("200");
  list.Add("100");
  EXPECT_EQ(list.IndexOfDC(100), 2);
  EXPECT_EQ(list.IndexOfDC(200), 1);
  EXPECT_EQ(list.IndexOfDC(300), -1);
  list.Delete(2);
  EXPECT_EQ(list.IndexOfDC(100), 0);
  list.Insert(0, "300");
  EXPECT_EQ(list.IndexOfDC(300), 0);
  EXPECT_EQ(list.IndexOfDC(200), 2);
  list.Put(2, "400");
  EXPECT_EQ(list.IndexOfDC(200), -1);
  EXPECT_EQ(list.IndexOfDC(400), 2);
  // Changes inside an update are seen at once too.
  list.BeginUpdate();
  list.Delete(0);
  EXPECT_EQ(list.IndexOfDC(100), 0);
  list.EndUpdate();
  EXPECT_EQ(list.IndexOfDC(400), 1);
  list.Clear();
  EXPECT_EQ(list.IndexOfDC(100), -1);
}

TEST(NyxUtils, DecimalValueIsUncheckedModulo2To32) {
  EXPECT_EQ(TFasterHashedStringList::DecimalValue(""), 0u);
  EXPECT_EQ(TFasterHashedStringList::DecimalValue("4294967295"), 4294967295u);
  EXPECT_EQ(TFasterHashedStringList::DecimalValue("4294967296"), 0u);
  // A non-digit is taken by its code minus 48, as the hash reads it.
  EXPECT_EQ(TFasterHashedStringList::DecimalValue("1A"), 10u + ('A' - 48));
}

TEST(NyxUtils, CpuProbe) {
  EXPECT_EQ(CpuHasMMX(), ProbeCpuHasMMX());
#if defined(__x86_64__)
  // Every x86-64 processor reports MMX and a family above 4.
  EXPECT_TRUE(CpuHasMMX());
#endif
  LeaveMMX();
  volatile double x = 0.1;
  EXPECT_EQ(x * 10.0, 1.0);
}

}  // namespace
}  // namespace nyx
