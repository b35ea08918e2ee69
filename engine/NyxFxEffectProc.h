// The effect procedure contract shared by the registry, the slot engine and the effects pack:
// the kinds, the rotation setting, the slide cell and the three procedure signatures.
// Kept apart from the registry so the effects can be written and tested on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

namespace nyx {

class TNyxFxBitmap;
class TNyxFxAnimationRec;

enum class TNyxFxProcKind : uint8_t { pkFade, pkSlide, pkManual };
using enum TNyxFxProcKind;

enum class TNyxFxRotation : uint8_t { krNone, krRotate90, krRotate180, krRotate270 };
using enum TNyxFxRotation;

#pragma pack(push, 1)
// One element of a slide map: which cell of the new image this cell shows, and how opaque.
struct TNyxFxSlideCell {
  uint16_t Alpha;  // only the low byte counts
  int16_t Col;
  int16_t Row;
};
#pragma pack(pop)
static_assert(sizeof(TNyxFxSlideCell) == 6, "the slide map is an array of 6-byte records");

// Map/Cells are row-major (cell (x, y) at y * Width + x) and all zero on entry.
using TNyxFxFadeProc = void (*)(uint8_t* Map, int32_t Width, int32_t Height, uint8_t Percent);
using TNyxFxSlideProc = void (*)(TNyxFxSlideCell* Cells, int32_t Width, int32_t Height, uint8_t Percent);
// A slide procedure's map one rectangle at a time: records X0 .. X1 - 1 of rows Y0 .. Y1 - 1 of
// the Width x Height map the procedure writes for Percent, record (x, y) at
// Out[(y - Y0) Stride + x - X0]. Every record of the rectangle is written, zero ones included
// (Out holds anything on entry). 0 <= X0 < X1 <= Width and 0 <= Y0 < Y1 <= Height. The engine
// composes a frame band by band from it, without the whole map.
using TNyxFxSlideRectProc = void (*)(TNyxFxSlideCell* Out, int64_t Stride, int32_t Width, int32_t Height,
                                     int32_t X0, int32_t X1, int32_t Y0, int32_t Y1, uint8_t Percent);
// A run of a slide map's record row: its records continue First, the record of its first column
// (one alpha and, where that is not 0, one row and the column one further per record column).
struct TNyxFxSlideRun {
  int32_t End;  // one past the run's last column: the next run starts there, the last one ends at Width
  TNyxFxSlideCell First;
};
// A slide procedure's record row Y (0 <= Y < Height) of the Width x Height map it writes for
// Percent, as its runs from left to right, at most Max of them into Runs: how many, or -1 when
// the row has more or the form does not describe it (its records are then read one by one).
using TNyxFxSlideRunsProc = int32_t (*)(TNyxFxSlideRun* Runs, int32_t Max, int32_t Width, int32_t Height,
                                        int32_t Y, uint8_t Percent);
// A run of a fade map's cell row: the cells from the previous run's End (0 for the first run) to
// End - 1 all hold Value.
struct TNyxFxFadeRun {
  int32_t End;
  uint8_t Value;
};
// A fade procedure's cell rows Y0 .. Y1 - 1 (0 <= Y0 < Y1 <= Height) of the Width x Height map it
// writes for Percent (onto a zero map), as their runs from left to right, at most Max runs in all:
// row Y0 + k's runs are Runs[Starts[k]] .. Runs[Starts[k + 1] - 1], the last one ending at Width
// (Starts[0] is 0; adjacent runs may hold the same value). Returns how many rows from Y0 on it
// gave, Starts[0 .. n] set when n > 0; those after, and a row given no runs, are rows the form does not
// describe (too many runs, or a shape it leaves to the procedure): their bytes are then read.
using TNyxFxFadeRunsProc = int32_t (*)(TNyxFxFadeRun* Runs, int32_t* Starts, int32_t Max, int32_t Width,
                                       int32_t Height, int32_t Y0, int32_t Y1, uint8_t Percent);
// Work holds the old image on entry and receives the frame; Dest is the new image.
using TNyxFxManualProc = void (*)(TNyxFxBitmap& Work, TNyxFxBitmap& Dest, const TNyxFxAnimationRec& Animation,
                                  uint8_t Percent);

// The procedure a registry item stores: its kind follows from its type (the alternatives stand
// in the order of TNyxFxProcKind), so a row can never be called with another kind's signature.
using TNyxFxProc = std::variant<TNyxFxFadeProc, TNyxFxSlideProc, TNyxFxManualProc>;
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<size_t>(pkFade), TNyxFxProc>, TNyxFxFadeProc> &&
    std::is_same_v<std::variant_alternative_t<static_cast<size_t>(pkSlide), TNyxFxProc>, TNyxFxSlideProc> &&
    std::is_same_v<std::variant_alternative_t<static_cast<size_t>(pkManual), TNyxFxProc>, TNyxFxManualProc>);

constexpr TNyxFxProcKind FxProcKindOf(const TNyxFxProc& Proc) noexcept {
  return static_cast<TNyxFxProcKind>(Proc.index());
}

// Whether the stored pointer is null, whatever its kind.
constexpr bool FxProcIsNull(const TNyxFxProc& Proc) noexcept {
  return std::visit([](auto p) { return p == nullptr; }, Proc);
}

// A small fixed table from a procedure to another form of it (its rectangle or band form): the
// engine looks the form up when a slot starts. Filled before any frame plays, so unguarded.
template <class TProcT, class TFormT, size_t N>
class TNyxFxFormTable {
 public:
  // False for a null procedure or a full table; a procedure registered again takes the new form.
  constexpr bool Register(TProcT Proc, TFormT Form) noexcept {
    if (Proc == nullptr) return false;
    for (size_t k = 0; k < FCount; ++k)
      if (FRows[k].Proc == Proc) {
        FRows[k].Form = Form;
        return true;
      }
    if (FCount == N) return false;
    FRows[FCount++] = {Proc, Form};
    return true;
  }
  constexpr TFormT Of(TProcT Proc) const noexcept {
    for (size_t k = 0; k < FCount; ++k)
      if (FRows[k].Proc == Proc) return FRows[k].Form;
    return nullptr;
  }

 private:
  struct TRow {
    TProcT Proc = nullptr;
    TFormT Form = nullptr;
  };
  TRow FRows[N] = {};
  size_t FCount = 0;
};

// The rectangle form of a slide procedure, for the procedure's frames from then on; false when
// the (small, fixed) table is full. Registered before any frame plays (start-up or static
// initialisation); FxSlideRectOf gives the form, or null for a procedure without one.
bool FxRegisterSlideRect(TNyxFxSlideProc Proc, TNyxFxSlideRectProc Rect) noexcept;
TNyxFxSlideRectProc FxSlideRectOf(TNyxFxSlideProc Proc) noexcept;
// The run form of a slide procedure that has a rectangle form, the same way: the banded frames
// take a row's runs from it instead of finding them in the row's records.
bool FxRegisterSlideRuns(TNyxFxSlideProc Proc, TNyxFxSlideRunsProc Runs) noexcept;
TNyxFxSlideRunsProc FxSlideRunsOf(TNyxFxSlideProc Proc) noexcept;

// The run form of a fade procedure, the same way: a quarter-turned frame steps its map rows from
// the runs instead of turning the procedure's bytes.
bool FxRegisterFadeRuns(TNyxFxFadeProc Proc, TNyxFxFadeRunsProc Runs) noexcept;
TNyxFxFadeRunsProc FxFadeRunsOf(TNyxFxFadeProc Proc) noexcept;

// One frame of a manual procedure made band by band, with the old image as a picture of its own
// instead of a copy already in Work (Old: the same size as Work, drawn as a plain copy, and none
// of Old, Work and Dest the same image). Dest's rows reach the procedure with their key alpha
// cleared only as far as DestCleared: a band calls ClearDestTo before reading further rows.
struct TNyxFxManualBand {
  const TNyxFxBitmap* Old = nullptr;
  TNyxFxBitmap* Work = nullptr;
  TNyxFxBitmap* Dest = nullptr;
  TNyxFxRotation Rotation = krNone;
  uint8_t Percent = 0;
  int32_t DestCleared = 0;  // Dest rows 0 .. DestCleared - 1 have their key alpha cleared
  // Clears the key alpha of Dest rows DestCleared .. Row - 1 (up to Dest's last row).
  void ClearDestTo(int32_t Row) noexcept;
};
// Work rows Y0 .. Y1 - 1 exactly as the procedure leaves them when Work held Old and all of Dest
// had its key alpha cleared; the bands of a frame come in order, top to bottom, and leave Dest
// as the procedure would. 0 <= Y0 < Y1 <= Work's height.
using TNyxFxManualRowsProc = void (*)(TNyxFxManualBand& Band, int32_t Y0, int32_t Y1);
// The band form of a manual procedure, registered like the rectangle forms above.
bool FxRegisterManualRows(TNyxFxManualProc Proc, TNyxFxManualRowsProc Rows) noexcept;
TNyxFxManualRowsProc FxManualRowsOf(TNyxFxManualProc Proc) noexcept;

}  // namespace nyx
