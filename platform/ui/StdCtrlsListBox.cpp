// List boxes ("LISTBOX"): items, selection, scrolling, owner drawing and classic painting.
#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/StdCtrlsInternal.h"

namespace nyx {

// Draws and scrolls a list of strings whose rows all share one height, so pixels and row numbers
// convert by a multiply or a divide. Edits to FItems come back through its OnChange into
// ItemsChanged, which pulls the selection and top row into range and repaints. Clicks, drags and
// keys go through SelectByUser, which changes the selection and then calls Click; scroll messages
// only move FTopIndex. PaintHandler lends its DC to FCanvas and has DrawItem draw each row in
// view, and DrawItem passes the row to OnDrawItem in the owner-drawn styles.
const TEnumInfo kListBoxStyleInfo{"TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"}};

// ---- TCustomListBox -------------------------------------------------------------------------

const TClassInfo& TCustomListBox::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomListBox, TWinControl>("TCustomListBox", [](TClassBuilder<TCustomListBox>& b) {
        b.Strings(
             "Items", [](const TCustomListBox& l) { return l.Items()->ToVector(); },
             [](TCustomListBox& l, const std::vector<std::string>& v) { l.Items()->SetStrings(v); })
            .Integer("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex, -1)
            .Integer("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight, 13)
            .Enum("Style", kListBoxStyleInfo, &TCustomListBox::Style, &TCustomListBox::SetStyle, lbStandard)
            .Event(
                "OnDrawItem", [](const TCustomListBox& l) { return l.OnDrawItem; },
                [](TCustomListBox& l, TDrawItemEvent e) { l.OnDrawItem = std::move(e); });
      });
  return info;
}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TStringList>()), FCanvas(std::make_unique<TCanvas>()) {
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() {
  // The handler captures this, so it is detached before the members go; a change reported during
  // destruction would otherwise run ItemsChanged on a dying object.
  FItems->OnChange = nullptr;
}

void TCustomListBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClassName = "LISTBOX";
  // Both owner-drawn styles map to the fixed flag, because every row is FItemHeight high.
  p.Style |= WS_VSCROLL | LBS_NOTIFY | (FStyle != lbStandard ? LBS_OWNERDRAWFIXED : 0);
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateScrollBar();
}

void TCustomListBox::ItemsChanged() {
  // Removing one of 5 items while the last is selected moves the index from 4 to 3; emptying the
  // list gives -1. Click is not called for this.
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  // Keeps the last page full: 20 items with 7 in view allow a top row of at most 13. The inner max
  // stops the upper bound falling below 0, which std::clamp does not permit.
  FTopIndex = std::clamp(FTopIndex, 0, std::max(0, FItems->Count() - VisibleItems()));
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetItemIndex(int32_t v) {
  // While loading, the index is stored unclamped, since the items may not be there yet and
  // clamping against an empty list would turn it into -1.
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = v;
    return;
  }
  v = std::clamp(v, -1, FItems->Count() - 1);
  if (v == FItemIndex) return;
  FItemIndex = v;
  MakeVisible(v);
  Invalidate();
}

void TCustomListBox::SetItemHeight(int32_t v) {
  if (v <= 0) return;
  FItemHeight = v;
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  FStyle = v;
  Invalidate();
}

int32_t TCustomListBox::VisibleItems() const {
  // Only whole rows count: a client height of 93 with rows of 13 gives 7. The result is at least
  // 1, so paging and scroll limits still work in a window shorter than a row.
  return std::max(1, ClientHeight() / std::max(1, FItemHeight));
}

void TCustomListBox::SetTopIndex(int32_t v) {
  v = std::clamp(v, 0, std::max(0, FItems->Count() - VisibleItems()));
  if (v == FTopIndex) return;
  FTopIndex = v;
  // Without a window only the field changes; CreateWnd later passes it to the new scroll bar.
  if (FHandle) SetScrollPos(FHandle, SB_VERT, v, true);
  Invalidate();
}

// Scrolls by the least amount that shows the row. With 7 rows in view from row 0, asking for row 9
// makes row 3 the top, so row 9 is the last one shown.
void TCustomListBox::MakeVisible(int32_t index) {
  if (index < 0) return;
  if (index < FTopIndex)
    SetTopIndex(index);
  else if (index >= FTopIndex + VisibleItems())
    SetTopIndex(index - VisibleItems() + 1);
}

void TCustomListBox::UpdateScrollBar() {
  if (!FHandle) return;
  SetRowScrollBar(FHandle, FItems->Count(), VisibleItems(), FTopIndex);
}

int32_t TCustomListBox::ItemAtPos(POINT p, bool existing) const {
  const RECT r = ClientRect();
  if (p.X < 0 || p.X >= r.Right || p.Y < 0) return -1;
  const int32_t i = FTopIndex + p.Y / std::max(1, FItemHeight);
  // Below the last row the result depends on existing: -1 for a plain hit test, or Count, the
  // position just after the last item.
  if (i >= FItems->Count()) return existing ? -1 : FItems->Count();
  return i;
}

RECT TCustomListBox::ItemRect(int32_t index) const {
  // Rows above the top one get a negative y; with row 4 on top and a height of 13, row 2 starts at
  // -26.
  const int32_t y = (index - FTopIndex) * FItemHeight;
  return {0, y, ClientWidth(), y + FItemHeight};
}

void TCustomListBox::SelectByUser(int32_t index) {
  // With items present the lower bound is 0, so a user can move the selection but not clear it: Up
  // with nothing selected asks for -2 and gets row 0. On an empty list both bounds are -1.
  index = std::clamp(index, FItems->Count() ? 0 : -1, FItems->Count() - 1);
  if (index == FItemIndex) return;
  SetItemIndex(index);
  Click();
}

bool TCustomListBox::WantsKey(uint16_t key, TShiftState) const {
  return key == VK_UP || key == VK_DOWN;
}

void TCustomListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const int32_t page = VisibleItems();
  switch (Key) {
    case VK_UP:
      SelectByUser(FItemIndex - 1);
      break;
    case VK_DOWN:
      SelectByUser(FItemIndex + 1);
      break;
    case VK_HOME:
      SelectByUser(0);
      break;
    case VK_END:
      SelectByUser(FItems->Count() - 1);
      break;
    case VK_PRIOR:
      // Moves one row less than a page: from row 10 with 7 in view it goes to row 4, and the old
      // row stays visible.
      SelectByUser(FItemIndex - page + 1);
      break;
    case VK_NEXT:
      SelectByUser(FItemIndex + page - 1);
      break;
    default:
      return;
  }
  // Marks the key as handled even if the selection could not move; other keys leave through the
  // default case unchanged.
  Key = 0;
}

void TCustomListBox::DrawItem(int32_t Index, const RECT& Rect, TOwnerDrawState State) {
  // An owner-drawn list without a handler falls through to the standard drawing, and a standard
  // list ignores the handler.
  if (FStyle != lbStandard && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  HDC dc = FCanvas->Handle();
  const bool selected = State.Contains(odSelected);
  FillRect(dc, &Rect, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : ColorBrush(FColor));
  const HFONT old = SelectObject(dc, FFont->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(
      dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
  RECT t = Rect;
  t.Left += 2;
  DrawText(dc, FItems->Get(Index), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  if (State.Contains(odFocused)) {
    // Replaces the text colour set above, so the focus rectangle uses the same colours on selected
    // and plain rows.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &Rect);
  }
}

void TCustomListBox::PaintHandler(HDC dc, bool) {
  // Items are painted both on screen and into a given DC, as the list's native model does.
  EraseBackground(dc);
  FCanvas->Font()->Assign(FFont.get());
  FCanvas->Brush()->SetColor(FColor);
  FCanvas->SetHandle(dc);
  const int32_t bottom = ClientHeight();
  // Tests the top of each row, so a last row that is only partly in view is still painted.
  for (int32_t i = FTopIndex; i < FItems->Count() && ItemRect(i).Top < bottom; ++i) {
    TOwnerDrawState state;
    if (i == FItemIndex) state.Include(odSelected);
    if (i == FItemIndex && Focused()) state.Include(odFocused);
    if (!Enabled()) state.Include(odDisabled);
    DrawItem(i, ItemRect(i), state);
  }
  if (FItemIndex < 0 && Focused()) {
    // Nothing selected: the focus rectangle stands on the first row shown.
    RECT r = ItemRect(FTopIndex);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &r);
  }
  // The DC belongs to the caller, so the canvas lets go of it once painting ends.
  FCanvas->SetHandle(HDC());
}

void TCustomListBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      break;
    case WM_SIZE:
      UpdateScrollBar();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (CanFocus() && !Focused()) ::nyx::SetFocus(FHandle);
      const int32_t i = ItemAtPos({GetXLParam(m.LParam), GetYLParam(m.LParam)});
      if (i >= 0) SelectByUser(i);
      // Set even when the click hit no row, so a drag can start in the blank area. The capture
      // keeps moves and the button release coming when the mouse leaves the window.
      FMouseSelecting = true;
      SetCapture(FHandle);
      if (m.Msg == WM_LBUTTONDBLCLK && OnDblClick) OnDblClick(this);
      m.Result = 0;
      return;
    }
    case WM_MOUSEMOVE:
      if (FMouseSelecting) {
        const int32_t y = GetYLParam(m.LParam);
        // Above the client area the row before the top one is chosen, which scrolls the list up.
        // The separate test is needed because -5 / 13 is 0 in C++, not -1.
        const int32_t i = FTopIndex + (y < 0 ? -1 : y / std::max(1, FItemHeight));
        if (FItems->Count()) SelectByUser(std::clamp(i, 0, FItems->Count() - 1));
      }
      break;
    case WM_LBUTTONUP:
      if (FMouseSelecting) {
        FMouseSelecting = false;
        if (GetCapture() == FHandle) ReleaseCapture();
      }
      m.Result = 0;
      return;
    case WM_VSCROLL: {
      const int32_t page = VisibleItems();
      switch (LoWord(m.WParam)) {
        case SB_LINEUP:
          SetTopIndex(FTopIndex - 1);
          break;
        case SB_LINEDOWN:
          SetTopIndex(FTopIndex + 1);
          break;
        case SB_PAGEUP:
          SetTopIndex(FTopIndex - page);
          break;
        case SB_PAGEDOWN:
          SetTopIndex(FTopIndex + page);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{};
          // The thumb position is read from the scroll bar because the message itself carries only
          // 16 bits of it.
          si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &si);
          SetTopIndex(si.nTrackPos);
          break;
        }
        default:
          break;
      }
      m.Result = 0;
      return;
    }
    case WM_MOUSEWHEEL:
      // One wheel notch away from the user is a delta of 120 and moves the view up 3 rows, from
      // top row 10 to 7. The selection stays where it is.
      SetTopIndex(FTopIndex - GetWheelDelta(m.WParam) / WHEEL_DELTA * 3);
      m.Result = 0;
      return;
    default:
      break;
  }
  TWinControl::WndProc(m);
}

const TClassInfo& TListBox::StaticClass() {
  static const TClassInfo info = DefineClass<TListBox, TCustomListBox>("TListBox");
  return info;
}

}  // namespace nyx
