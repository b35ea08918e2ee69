// The per-frame pixel work of the slot engine: scaling a cell map into an image's alpha, turning
// a procedure's map by the rotation, the threshold map of the bitmap pseudo-effect, and laying the
// new image over the old one through a map (one fused pass over the rows) or through a slide map.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/NyxFxEffectProc.h"

namespace nyx {

class TNyxFxBitmap;
using TNyxFxColor = uint32_t;

// The key colour whose pixels of the new image never cover the old one.
inline constexpr uint32_t kFxKeyColor = 0x7F007F;

// Scales the C x R map onto the rectangle (Left, Top, Width x Height) of Image by nearest
// neighbour in 16.16 fixed point and writes each value into the alpha byte of the pixel it lands
// on; colour bytes stay. The rectangle is clipped to the image.
void WriteMapToAlpha(TNyxFxBitmap& Image, int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                     const uint8_t* Map, int32_t C, int32_t R) noexcept;

// Turns the map a fade procedure wrote into Aux (R x C for the quarter turns, C x R for the half
// turn) into the C x R Map. krNone copies.
void FxTurnFadeMap(const uint8_t* Aux, uint8_t* Map, int32_t C, int32_t R, TNyxFxRotation Rotation) noexcept;

// The bitmap pseudo-effect's map at Percent: every threshold t (read from Thresholds in the turned
// order of the rotation) becomes t + MulDiv(510, Percent, 100) - 255, clamped to 0..255.
void FxThresholdToMap(const uint8_t* Thresholds, uint8_t* Map, int32_t C, int32_t R, TNyxFxRotation Rotation,
                      uint8_t Percent) noexcept;
// The thresholds in that turned order, unshifted: FxThresholdToMap(Out, ..., krNone, Percent) of the
// result is FxThresholdToMap(Thresholds, ..., Rotation, Percent).
void FxTurnThresholds(const uint8_t* Thresholds, uint8_t* Out, int32_t C, int32_t R,
                      TNyxFxRotation Rotation) noexcept;

// The fade-kind frame, fused: for every row, the old image's row goes into Work (by Source's
// drawing mode), the tiled map goes into Dest's alpha, key pixels of Dest lose their alpha, and
// Dest's row is blended over Work's. Gives exactly the pixels (Work and Dest) of doing the steps
// one after the other over whole images; allocates nothing. Sets Dest's alpha-blend flag.
// Resolution S and TileCount T are >= 1.
void FxComposeMapFrame(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const uint8_t* Map,
                       int32_t C, int32_t R, int32_t S, int32_t T) noexcept;

// A second image a frame goes to while it is composed: Work pixel (x, y) is also written at
// (x + X, y + Y) of the Width x Height pixels at Bits where that lies inside them, which is what an
// unscaled copy-mode draw of Work there gives. Bits must not share memory with the frame's images.
struct TNyxFxFrameTarget {
  TNyxFxColor* Bits = nullptr;
  int32_t Width = 0, Height = 0;
  int32_t X = 0, Y = 0;
};

// The same for the rows FirstRow to EndRow - 1 only (rows are independent), so that a caller can
// show each band of the frame while it is still in the cache, or have each finished Work row
// copied into Target in the same pass.
void FxComposeMapRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const uint8_t* Map,
                      int32_t C, int32_t R, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                      const TNyxFxFrameTarget* Target = nullptr) noexcept;

// The map of a frame as a procedure or the threshold picture left it: the C x R map is
// FxTurnFadeMap(Cells, ..., Rotation) or, with Threshold, FxThresholdToMap(Cells, ..., Rotation,
// Percent).
struct TNyxFxTurnedMap {
  const uint8_t* Cells = nullptr;
  TNyxFxRotation Rotation = krNone;
  bool Threshold = false;
  uint8_t Percent = 0;
};

// Where the rows of a frame's map lie: map row m at Row0 + m * Stride. Stride is C for a map of
// its own, 0 when every row is the same row, -C for rows read from the bottom up.
struct TNyxFxMapRows {
  const uint8_t* Row0 = nullptr;
  int64_t Stride = 0;
};

// The C x R map Turned stands for, made only as far as it must be: when every row of Turned's
// cells that becomes a map column holds one value, the map's rows are all one row (made at Map);
// when every cell row that a half turn reverses holds one value, they are the cell rows
// themselves from the bottom up; otherwise the whole map is turned into Map. Map has C x R bytes.
TNyxFxMapRows FxMakeTurnedMap(const TNyxFxTurnedMap& Turned, uint8_t* Map, int32_t C, int32_t R) noexcept;

// FxComposeMapRows over the map whose rows Map says where to find.
void FxComposeMapRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TNyxFxMapRows Map,
                      int32_t C, int32_t R, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                      const TNyxFxFrameTarget* Target = nullptr) noexcept;

// The map rows a turned composition makes at a time.
inline constexpr int32_t kFxTurnRows = 64;

// FxComposeMapRows over the map that Map stands for, without making it whole: its rows are made
// kFxTurnRows at a time into Scratch (min(kFxTurnRows, R) * C bytes, not shared with another
// composition running at the same time) right before the pixel rows that read them. Same pixels.
void FxComposeTurnedMapRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest,
                            const TNyxFxTurnedMap& Map, uint8_t* Scratch, int32_t C, int32_t R, int32_t S,
                            int32_t T, int32_t FirstRow, int32_t EndRow,
                            const TNyxFxFrameTarget* Target = nullptr) noexcept;

// Whether FxMakeTurnedMap gets by without turning the whole map (its rows of one value): Rows
// then says where the map's rows lie, as FxMakeTurnedMap gives them.
bool FxTurnedMapShortcut(const TNyxFxTurnedMap& Turned, uint8_t* Map, int32_t C, int32_t R,
                         TNyxFxMapRows& Rows) noexcept;

// A turned map made whole into Map (C x R) block by block, kFxTurnRows map rows a block, by the
// threads that take part: each claims the next block nobody has claimed, turns it and marks it
// done. A composition reading the map (FxComposeSharedTurnRows) turns blocks itself while the
// one it needs is not done, so the frame never waits on a thread that has not started; when all
// are claimed and the one it needs stays unfinished a while (its thread descheduled), it makes
// that block once more into Own, for itself.
struct TNyxFxSharedTurn {
  static constexpr int32_t kMostBlocks = 256;
  const TNyxFxTurnedMap* Turned = nullptr;
  uint8_t* Map = nullptr;
  uint8_t* Own = nullptr;  // kFxTurnRows * C bytes, or null: the composition waits
  int32_t C = 0, R = 0;    // R <= kMostBlocks * kFxTurnRows
  std::atomic<int32_t> Next{0};
  std::atomic<uint8_t> Done[kMostBlocks] = {};

  int32_t Blocks() const noexcept { return (R + kFxTurnRows - 1) / kFxTurnRows; }
  // Turns the next block nobody has claimed; false when every block is claimed.
  bool TurnOne() noexcept;
};

// FxComposeMapRows over the map Shared stands for, each map row read from Shared.Map once its
// block is done. Same pixels.
void FxComposeSharedTurnRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest,
                             TNyxFxSharedTurn& Shared, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                             const TNyxFxFrameTarget* Target = nullptr) noexcept;

// The map of a quarter-turned fade frame as the run form of its procedure gave it: the procedure's
// grid is R x C, so C cell rows of R cells, row k's runs at Runs[Starts[k]] .. Runs[Starts[k + 1] - 1].
struct TNyxFxTurnedRuns {
  const TNyxFxFadeRun* Runs = nullptr;
  const int32_t* Starts = nullptr;
  TNyxFxRotation Rotation = krRotate90;  // krRotate90 or krRotate270
};

// Whether each of the Rows rows' runs abut and end at Width: at least one run, the ends rising from
// above 0 to Width.
bool FxFadeRunsHold(const TNyxFxFadeRun* Runs, const int32_t* Starts, int32_t Rows, int32_t Width) noexcept;

// The bytes of scratch a quarter-turned frame from runs needs, Count runs in all.
int64_t FxTurnedRunsScratch(int32_t C, int32_t R, int64_t Count) noexcept;

// Sets up Scratch (FxTurnedRunsScratch bytes, 64-byte aligned) for FxComposeTurnedRunRows from
// runs that hold (FxFadeRunsHold): where each run ends, sorted by the map row it changes, and the
// first map row.
void FxPrepareTurnedRuns(const TNyxFxTurnedRuns& Map, void* Scratch, int32_t C, int32_t R) noexcept;

// FxComposeMapRows over the C x R map FxTurnFadeMap gives from the runs' bytes turned by the
// rotation, without it: one map row is kept in Scratch (prepared as above) and stepped from row
// to row by patching the cells whose run ends there, a map row being a column of the procedure's
// grid. Calls for later bands go on from the row the last one left. Same pixels; one thread.
void FxComposeTurnedRunRows(const TNyxFxBitmap& Source, TNyxFxBitmap& Work, TNyxFxBitmap& Dest, void* Scratch,
                            int32_t C, int32_t R, int32_t S, int32_t T, int32_t FirstRow, int32_t EndRow,
                            const TNyxFxFrameTarget* Target = nullptr) noexcept;

// One row of the fused pass at the lane-formula blending level: Dest[i] gets alpha Alpha[i] (its
// own alpha when Alpha is null), 0 for the key colour; Work[i] = Dest[i] laid over Old[i] as the
// lane-formula span does it, and Target[i] the same when Target is not null. Old may be Work.
void FxMapRowLanes(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha, TNyxFxColor* Work,
                   TNyxFxColor* Target, int32_t Count) noexcept;
// The same eight pixels at a time; only for a processor with AVX2.
void FxMapRowLanesAvx2(const TNyxFxColor* Old, TNyxFxColor* Dest, const uint8_t* Alpha, TNyxFxColor* Work,
                       TNyxFxColor* Target, int32_t Count) noexcept;

// The whole 16 x 16 blocks of map rows Y0 onwards of a quarter turn (see FxTurnFadeMap; row y at
// Out + (y - Y0) C, column x from Aux row FlipX ? C - 1 - x : x, row y from Aux column
// FlipY ? R - 1 - y : y, each value t becoming t + Shift clamped to 0 .. 255), 32 map rows at a
// time with AVX2: the row up to which it made them (columns from C / 16 * 16 on are left).
// Only for a processor with AVX2.
int32_t FxTurnQuarterBlocksAvx2(const uint8_t* Aux, uint8_t* Out, int32_t C, int32_t R, int32_t Y0,
                                int32_t Y1, bool FlipX, bool FlipY, int32_t Shift) noexcept;

// Out[x] = InEnd[-1 - x] + Shift clamped to 0 .. 255, 32 bytes at a time with AVX2 while that
// many remain: how many it made (a multiple of 32). Only for a processor with AVX2.
int32_t FxReverseBytesAvx2(const uint8_t* InEnd, uint8_t* Out, int32_t Count, int32_t Shift) noexcept;

// The slide-kind frame over Work (which already holds the old image): each cell shows the cell of
// Dest its record names, turned by the rotation. Records with Alpha 0 leave Work and Dest alone.
// With Old, Work first receives Old drawn at (0, 0) in Old's mode, as Old.Draw(Work, 0, 0) gives
// it; an opaque frame does that row by row in the same pass. With Target, every finished Work row
// is also copied there (see TNyxFxFrameTarget), while it is still in the cache.
void FxComposeSlideFrame(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxSlideCell* Cells, int32_t C,
                         int32_t R, int32_t S, int32_t T, TNyxFxRotation Rotation,
                         const TNyxFxBitmap* Old = nullptr,
                         const TNyxFxFrameTarget* Target = nullptr) noexcept;

// The same slide frame (without Old and Target) in the definition's order, cell columns
// outermost, whatever the records: the reference the faster orders are tested against.
void FxComposeSlideFrameInColumns(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxSlideCell* Cells,
                                  int32_t C, int32_t R, int32_t S, int32_t T,
                                  TNyxFxRotation Rotation) noexcept;

// Count Work pixels W[k] of a blending slide row of one shift, each with the four visits of cells
// k - 1 and k from the upper and the lower cell row (alphas Lo[k], Hi[k], Lo[k + 1], Hi[k + 1], in
// that order) of the Dest pixel Q[k], W[k] starting as In[k] (In may be W), planned 32 at a
// time with AVX2: how many it took, a multiple of 8. The alphas are read up to 32 bytes past
// Lo + Count and Hi + Count. Only for a processor with AVX2.
int64_t FxBlendFourVisitsAvx2(TNyxFxColor* W, const TNyxFxColor* In, TNyxFxColor* Q, const uint8_t* Lo,
                              const uint8_t* Hi, int64_t Count) noexcept;

// Columns Px, Px + 8, ... of one pixel row Py of a quarter-turned slide frame of one tile, eight
// at a time while the eight end by Last: each column painted by its left neighbour's visit and
// then its own, from the columns' tables (alpha, shift in cells, source offset in Dest's pixels
// from the row's start RowBase). Sources outside 0 .. SpanX, 0 .. SpanY are not read. Returns
// the first column not done. AVX2; only called where the blend table holds the AVX2 span.
int64_t FxGatherColumnsAvx2(TNyxFxColor* WorkRow, const TNyxFxColor* Dest, int64_t Px, int64_t Last,
                            int32_t Py, int32_t SpanX, int32_t SpanY, int32_t RowBase, const uint8_t* Alpha,
                            const int32_t* DCol, const int32_t* DRow, const int32_t* Offset) noexcept;

// In[0 ..] into Out[0 ..] (16-byte aligned) in streaming stores, 32 bytes at a time with AVX2 once
// Out is 32-byte aligned, while eight pixels remain: how many it copied (a multiple of 4). Only
// for a processor with AVX2; the caller fences.
int32_t FxStreamPixelsAvx2(const TNyxFxColor* In, TNyxFxColor* Out, int32_t Count) noexcept;

// Whether clearing the key alpha would change a pixel of the Count at Row: one of Key's colour
// whose alpha is not 0, with AVX2. Only for a processor with AVX2.
bool FxRowHasKeyAlphaAvx2(const TNyxFxColor* Row, int32_t Count, TNyxFxColor Key) noexcept;

// Records In[0 .. Count) of one record row in blocks of sixteen, their alphas' low bytes into Out,
// as long as every record of a block has column Col0 + k and row Row (or, with AnyShift, whatever
// they show), with AVX2: how many it took, a multiple of 16 (the block that stopped it is not
// written). Col0 + Count + 16 and Row must lie within 16 bits. Only for a processor with AVX2.
int32_t FxScanSlideRecordsAvx2(const TNyxFxSlideCell* In, int32_t Count, int32_t Col0, int32_t Row,
                               bool AnyShift, uint8_t* Out) noexcept;

// FxComposeSlideFrame with Old for the records Rect writes (the rectangle form of the slide
// procedure, for the procedure's grid: C x R, or R x C for the quarter turns) at Percent, made
// band by band as the rows need them instead of read from a whole map: the same frame. Needs an
// opaque Old that covers Work and three distinct images; false when those are missing or a record
// blends (the frame is then unfinished: the caller composes it from the whole map). Runs, the
// procedure's run form when it has one, gives the unturned and half-turned rows their runs.
bool FxComposeSlideBands(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, TNyxFxSlideRectProc Rect, uint8_t Percent,
                         int32_t C, int32_t R, int32_t S, int32_t T, TNyxFxRotation Rotation,
                         const TNyxFxBitmap& Old, const TNyxFxFrameTarget* Target = nullptr,
                         TNyxFxSlideRunsProc Runs = nullptr) noexcept;

// Dst[i] = Src[i] for every i whose Src pixel has a non-zero alpha; the others stay. The runs do
// not overlap.
void FxCopyShownSpan(const TNyxFxColor* Src, TNyxFxColor* Dst, int32_t Count) noexcept;
// FxCopyShownSpan from Under and then from Top in one pass: Dst[i] = Top[i] where Top's pixel is
// shown, else Under[i] where that one is, else Dst[i] stays.
void FxCopyShownPair(const TNyxFxColor* Top, const TNyxFxColor* Under, TNyxFxColor* Dst,
                     int32_t Count) noexcept;
// The same two over a row whose old pixels have not been copied in yet: Mask[i] is 0 while pixel
// i still stands for Old[i]. A hidden source then writes Old[i]; every pixel passed becomes
// written (0xFF). FxCopyUnwritten copies the old pixels of those still unwritten, reading Old
// only where some are.
void FxCopyShownSpanOver(const TNyxFxColor* Src, const TNyxFxColor* Old, TNyxFxColor* Dst, uint8_t* Mask,
                         int32_t Count) noexcept;
void FxCopyShownPairOver(const TNyxFxColor* Top, const TNyxFxColor* Under, const TNyxFxColor* Old,
                         TNyxFxColor* Dst, uint8_t* Mask, int32_t Count) noexcept;
void FxCopyUnwritten(const TNyxFxColor* Old, TNyxFxColor* Dst, const uint8_t* Mask, int32_t Count) noexcept;
// The three with AVX2, eight pixels at a time (FxCopyUnwrittenAvx2: 32) while that many remain:
// how many they took. Only for a processor with AVX2; the ones above call them where it has it.
int32_t FxCopyShownSpanOverAvx2(const TNyxFxColor* Src, const TNyxFxColor* Old, TNyxFxColor* Dst,
                                uint8_t* Mask, int32_t Count) noexcept;
int32_t FxCopyShownPairOverAvx2(const TNyxFxColor* Top, const TNyxFxColor* Under, const TNyxFxColor* Old,
                                TNyxFxColor* Dst, uint8_t* Mask, int32_t Count) noexcept;
int32_t FxCopyUnwrittenAvx2(const TNyxFxColor* Old, TNyxFxColor* Dst, const uint8_t* Mask,
                            int32_t Count) noexcept;
// Out = the table's blend span of Top over a copy of Old: the same pixels as copying Old into Out
// and blending Top over it, but Old is read only where eight pixels of Top in a row are not all
// opaque. Top, Old and Out do not overlap.
void FxBlendSpanOverOld(const TNyxFxColor* Top, const TNyxFxColor* Old, TNyxFxColor* Out,
                        int32_t Count) noexcept;
// Dst[i] = Src[i] where that pixel is shown (non-zero alpha), else Base[i]; Base may be Dst.
void FxCopyShownOrBase(const TNyxFxColor* Src, const TNyxFxColor* Base, TNyxFxColor* Dst,
                       int32_t Count) noexcept;
// The same over two sources taking turns: at even i Even is on top of Odd, at odd i Odd on top of
// Even (a pixel painted by its left neighbour's visit and then by its own, where the cells
// alternate between two visits); Base where neither is shown.
void FxCopyShownAlternate(const TNyxFxColor* Even, const TNyxFxColor* Odd, const TNyxFxColor* Base,
                          TNyxFxColor* Dst, int32_t Count) noexcept;
// The two eight pixels at a time with AVX2, while eight remain: how many they took (a multiple of
// 8). Only for a processor with AVX2.
int32_t FxCopyShownOrBaseAvx2(const TNyxFxColor* Src, const TNyxFxColor* Base, TNyxFxColor* Dst,
                              int32_t Count) noexcept;
int32_t FxCopyShownAlternateAvx2(const TNyxFxColor* Even, const TNyxFxColor* Odd, const TNyxFxColor* Base,
                                 TNyxFxColor* Dst, int32_t Count) noexcept;

// How many of the Count records from Cells on surely continue a run of one visit: record k has
// alpha Alpha (low byte), column Col0 + k and row Row0, or, for Alpha 0, alpha 0 whatever the
// rest. A multiple of 8; the records after it are for a plain test to decide.
int32_t FxSlideRunLength(const TNyxFxSlideCell* Cells, int32_t Count, uint8_t Alpha, int32_t Col0,
                         int32_t Row0) noexcept;
// The same eight records at a time in SSE2, and sixteen at a time with AVX2 (a multiple of 16; only
// for a processor with AVX2).
int32_t FxSlideRunLengthSse2(const TNyxFxSlideCell* Cells, int32_t Count, uint8_t Alpha, int32_t Col0,
                             int32_t Row0) noexcept;
int32_t FxSlideRunLengthAvx2(const TNyxFxSlideCell* Cells, int32_t Count, uint8_t Alpha, int32_t Col0,
                             int32_t Row0) noexcept;

// Whether clearing the key alpha would change a pixel of the Count at Row: a key-coloured one
// whose alpha is not 0 yet.
bool FxRowHasKeyAlpha(const TNyxFxColor* Row, int32_t Count) noexcept;
// Clears the alpha of every key-coloured pixel of Image; rows it would not change are not written.
void FxClearKeyAlphaImage(TNyxFxBitmap& Image) noexcept;

}  // namespace nyx
