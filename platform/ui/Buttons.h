// TBitBtn: a push button with a glyph, drawn by its owner: its on-screen paint goes through
// CN_DRAWITEM with a draw-item record, as an owner-drawn "BUTTON" asks its parent.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/StdCtrls.h"

namespace nyx {

inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;

// The draw-item record of CN_DRAWITEM (lParam points to it).
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem{};
  uintptr_t itemData = 0;
};

enum class TBitBtnKind : uint8_t {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
using enum TBitBtnKind;
enum class TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using enum TButtonLayout;
extern const TEnumInfo kBitBtnKindInfo, kButtonLayoutInfo;

class TBitBtn : public TButton {
  NYX_CLASS(TBitBtn, TButton)
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* v);
  TBitBtnKind Kind() const { return FKind; }
  // A kind other than bkCustom brings its caption, modal result and drawn glyph.
  void SetKind(TBitBtnKind v);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout v);
  int32_t Spacing() const { return FSpacing; }
  void SetSpacing(int32_t v);
  int32_t Margin() const { return FMargin; }
  void SetMargin(int32_t v);
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintButton(HDC dc) override;
  // Draws the whole button into the record's DC over the client rectangle, in the state the
  // button is in (a record with nothing but a DC, as a capture sends, draws it the same).
  virtual void DrawItem(const DRAWITEMSTRUCT& DrawItemStruct);
  void DrawKindGlyph(HDC dc, const RECT& r) const;
  std::unique_ptr<TBitmap> FGlyph;
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  int32_t FSpacing = 4;
  int32_t FMargin = -1;
};

}  // namespace nyx
