// The standard controls: labels, group boxes, push buttons and check boxes ("BUTTON"), edits
// and memos ("EDIT"), and list boxes ("LISTBOX"), in the classic look. Asked to paint into a
// given DC, buttons, check boxes and edits paint their client background only and list boxes
// their items; on screen each paints itself completely.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Lists.h"

namespace nyx {

enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;
extern const TEnumInfo kAlignmentInfo;

// Edit messages the control answers.
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_SETMARGINS = 0x00D3;
inline constexpr UINT EM_GETMARGINS = 0x00D4;
inline constexpr WPARAM EC_LEFTMARGIN = 0x0001;
inline constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
// Button styles and check states.
inline constexpr uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x0003;
inline constexpr uint32_t BS_AUTO3STATE = 0x0006;
inline constexpr uint32_t BS_OWNERDRAW = 0x000B;
inline constexpr uint32_t ES_MULTILINE = 0x0004;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t LBS_NOTIFY = 0x0001;
inline constexpr uint32_t LBS_OWNERDRAWFIXED = 0x0010;

class TCustomLabel : public TGraphicControl {
  NYX_CLASS(TCustomLabel, TGraphicControl)
 public:
  explicit TCustomLabel(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool v);
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* v) { FFocusControl = v; }
  void Loaded() override;
  void WndProc(TMessage& Message) override;

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void AdjustBounds();
  uint32_t TextFlags() const;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FTransparent = false;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  NYX_CLASS(TLabel, TCustomLabel)
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

class TCustomGroupBox : public TCustomControl {
  NYX_CLASS(TCustomGroupBox, TCustomControl)
 public:
  explicit TCustomGroupBox(TComponent* AOwner);

 protected:
  void AdjustClientRect(RECT& Rect) const override;
  void Paint() override;
  void CreateParams(TCreateParams& Params) override;
};

class TGroupBox : public TCustomGroupBox {
  NYX_CLASS(TGroupBox, TCustomGroupBox)
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// What push buttons and check boxes share: the "BUTTON" window class and its press tracking.
class TButtonControl : public TWinControl {
  NYX_CLASS(TButtonControl, TWinControl)
 public:
  explicit TButtonControl(TComponent* AOwner);
  void WndProc(TMessage& Message) override;
  bool Pressed() const { return FPressed; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintHandler(HDC dc, bool intoGivenDC) override;
  // The look on screen, the whole client area.
  virtual void PaintButton(HDC dc) = 0;
  void SetPressed(bool v);
  bool FPressed = false;
  bool FTracking = false;
};

class TButton : public TButtonControl {
  NYX_CLASS(TButton, TButtonControl)
 public:
  explicit TButton(TComponent* AOwner);
  bool Default() const { return FDefault; }
  void SetDefault(bool v);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }
  void Click() override;
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  bool WantsKey(uint16_t key, TShiftState shift) const override;
  void PaintButton(HDC dc) override;
  // The default button shows its black outline while no other button has the focus.
  bool ShowsDefaultFrame() const;
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = 0;
};

enum class TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
using enum TCheckBoxState;
extern const TEnumInfo kCheckBoxStateInfo;

class TCustomCheckBox : public TButtonControl {
  NYX_CLASS(TCustomCheckBox, TButtonControl)
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState v);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool v) { FAllowGrayed = v; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintButton(HDC dc) override;
  // A click moves to the next state: unchecked, checked, grayed (when allowed).
  void Toggle();
  void Click() override;
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = taRightJustify;
  bool FToggling = false;
};

class TCheckBox : public TCustomCheckBox {
  NYX_CLASS(TCheckBox, TCustomCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// Single-line editing: caret, selection by mouse and keys, the program's clipboard, margins.
// Positions count Unicode code points.
class TCustomEdit : public TWinControl {
  NYX_CLASS(TCustomEdit, TWinControl)
 public:
  explicit TCustomEdit(TComponent* AOwner);
  std::string Text() const override { return FText; }
  void SetText(const std::string& v) override;
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t v) { FMaxLength = v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  int32_t SelStart() const;
  void SetSelStart(int32_t v);
  int32_t SelLength() const;
  void SetSelLength(int32_t v);
  std::string SelText() const;
  void SetSelText(const std::string& v);
  void SelectAll();
  void ClearSelection() { SetSelText(""); }
  void CopyToClipboard() const;
  void CutToClipboard();
  void PasteFromClipboard();
  bool IsCaptionStored() const override { return false; }
  TColor DefaultColor() const override { return clWindow; }
  TNotifyEvent OnChange;
  void WndProc(TMessage& Message) override;
  // Draws the text as the on-screen paint does (selection and caret of a focused control
  // included) into dc, whose origin is the client's top-left corner; for the grabbers, since a
  // paint into a given DC leaves the text out.
  void PaintTextInto(HDC dc) { PaintText(dc); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintHandler(HDC dc, bool intoGivenDC) override;
  virtual void PaintText(HDC dc);
  bool WantsKey(uint16_t key, TShiftState shift) const override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  virtual void Change();
  void Replace(size_t from, size_t to, const std::u32string& with);
  void MoveCaret(size_t to, bool extend);
  // The code point index nearest to a client x (and line, for memos).
  virtual size_t PosFromPoint(POINT p);
  int32_t TextWidthOf(HDC dc, const std::u32string& s) const;
  int32_t LineHeight() const;
  std::u32string FChars;
  size_t FCaret = 0;
  size_t FAnchor = 0;  // the other end of the selection
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  bool FMouseSelecting = false;
  int32_t FLeftMargin = 1, FRightMargin = 1;
  int32_t FScrollX = 0;
  bool FCaretMoved = true;  // the next paint brings the caret into view
};

class TEdit : public TCustomEdit {
  NYX_CLASS(TEdit, TCustomEdit)
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// Multi-line editing over the same text model; Lines mirrors the text line by line.
class TCustomMemo : public TCustomEdit {
  NYX_CLASS(TCustomMemo, TCustomEdit)
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  TStrings* Lines() const { return FLines.get(); }
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool v) { FWantReturns = v; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool v) { FWantTabs = v; }
  // The line and column of the caret.
  POINT CaretPos() const;
  int32_t TopLine() const { return FTopLine; }
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void PaintText(HDC dc) override;
  bool WantsKey(uint16_t key, TShiftState shift) const override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void Change() override;
  size_t PosFromPoint(POINT p) override;
  void UpdateScrollBar();
  std::vector<std::pair<size_t, size_t>> LineSpans() const;
  std::unique_ptr<TStringList> FLines;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FSyncing = false;
  int32_t FTopLine = 0;
};

class TMemo : public TCustomMemo {
  NYX_CLASS(TMemo, TCustomMemo)
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

enum class TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
using enum TListBoxStyle;
extern const TEnumInfo kListBoxStyleInfo;
enum class TOwnerDrawStateFlag : uint8_t { odSelected, odGrayed, odDisabled, odChecked, odFocused };
using enum TOwnerDrawStateFlag;
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;
using TDrawItemEvent =
    std::function<void(TWinControl* Control, int32_t Index, const RECT& Rect, TOwnerDrawState State)>;

class TCustomListBox : public TWinControl {
  NYX_CLASS(TCustomListBox, TWinControl)
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings* Items() const { return FItems.get(); }
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t v);
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t v);
  int32_t TopIndex() const { return FTopIndex; }
  void SetTopIndex(int32_t v);
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle v);
  TCanvas* Canvas() const { return FCanvas.get(); }
  // The item at a client point, or -1.
  int32_t ItemAtPos(POINT p, bool existing = true) const;
  RECT ItemRect(int32_t index) const;
  TColor DefaultColor() const override { return clWindow; }
  TDrawItemEvent OnDrawItem;
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void PaintHandler(HDC dc, bool intoGivenDC) override;
  virtual void DrawItem(int32_t Index, const RECT& Rect, TOwnerDrawState State);
  bool WantsKey(uint16_t key, TShiftState shift) const override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  int32_t VisibleItems() const;
  void UpdateScrollBar();
  void MakeVisible(int32_t index);
  void SelectByUser(int32_t index);
  void ItemsChanged();
  std::unique_ptr<TStringList> FItems;
  std::unique_ptr<TCanvas> FCanvas;
  int32_t FItemIndex = -1;
  int32_t FItemHeight = 13;
  int32_t FTopIndex = 0;
  TListBoxStyle FStyle = lbStandard;
  bool FMouseSelecting = false;
};

class TListBox : public TCustomListBox {
  NYX_CLASS(TListBox, TCustomListBox)
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

enum class TComboBoxStyle : uint8_t {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,
  csOwnerDrawVariable
};
using enum TComboBoxStyle;
extern const TEnumInfo kComboBoxStyleInfo;

class TComboListBox;

// A field with a button that drops a list down in a popup window. csDropDown lets the user
// type; csDropDownList only picks. OnChange fires for changes the user makes, never for code.
class TCustomComboBox : public TWinControl {
  NYX_CLASS(TCustomComboBox, TWinControl)
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings* Items() const { return FItems.get(); }
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t v);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle v);
  int32_t DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t v) { FDropDownCount = std::max(v, 1); }
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t v) { FItemHeight = std::max(v, 1); }
  std::string Text() const override { return FText; }
  void SetText(const std::string& v) override;
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool v);
  // The popup list while it exists (tests and the drop-down's own handling).
  TCustomListBox* DropDownList() const;
  bool IsCaptionStored() const override { return false; }
  TColor DefaultColor() const override { return clWindow; }
  void WndProc(TMessage& Message) override;
  void Loaded() override;
  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 protected:
  friend class TComboListBox;
  void CreateParams(TCreateParams& Params) override;
  void PaintHandler(HDC dc, bool intoGivenDC) override;
  bool WantsKey(uint16_t key, TShiftState shift) const override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void CloseUp(bool accept);
  void SelectByUser(int32_t index);
  RECT ButtonRect() const;
  std::unique_ptr<TStringList> FItems;
  std::unique_ptr<TComboListBox> FList;
  int32_t FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  int32_t FDropDownCount = 8;
  int32_t FItemHeight = 13;
  bool FDroppedDown = false;
};

class TComboBox : public TCustomComboBox {
  NYX_CLASS(TComboBox, TCustomComboBox)
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

}  // namespace nyx
