// TCheckListBox: per-item check states, drawn as classic check boxes left of the text;
// a click on the box or Space toggles the item.
#include "platform/ui/CheckLst.h"

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"

namespace nyx {

namespace {
// Keeps one check state per item in FStates, beside the items, and paints each row as a box
// followed by its text. Clicks on the box and the Space key meet in ToggleByUser, which stores the
// new state through SetState and then raises OnClickCheck; a program calling SetState gets the
// repaint without the event. State and SetState go through CheckIndex before they touch FStates.
constexpr int32_t kBox = 13;
}

const TClassInfo& TCheckListBox::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCheckListBox, TCustomListBox>("TCheckListBox", [](TClassBuilder<TCheckListBox>& b) {
        b.Boolean("AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed, false)
            .Event(
                "OnClickCheck", [](const TCheckListBox& c) { return c.OnClickCheck; },
                [](TCheckListBox& c, TNotifyEvent e) { c.OnClickCheck = std::move(e); });
      });
  return info;
}

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  FItemHeight = 16;
}

// Const for State's sake, yet it resizes the mutable FStates: with 3 states and 5 items, two
// unchecked entries are appended. Indexing FStates without this call first could run past its end.
void TCheckListBox::CheckIndex(int32_t index) const {
  if (index < 0 || index >= FItems->Count()) throw EListError(Format(SListIndexError, index));
  // FIXME: states follow the item count, not insertions in the middle of the list.
  FStates.resize(static_cast<size_t>(FItems->Count()), cbUnchecked);
}

TCheckBoxState TCheckListBox::State(int32_t index) const {
  CheckIndex(index);
  return FStates[static_cast<size_t>(index)];
}

void TCheckListBox::SetState(int32_t index, TCheckBoxState v) {
  CheckIndex(index);
  FStates[static_cast<size_t>(index)] = v;
  Invalidate();
}

void TCheckListBox::ToggleByUser(int32_t index) {
  if (index < 0 || index >= FItems->Count() || !Enabled()) return;
  const TCheckBoxState s = State(index);
  // Grayed is reachable only from checked, and goes back to unchecked.
  SetState(index, s == cbUnchecked ? cbChecked : (s == cbChecked && FAllowGrayed) ? cbGrayed : cbUnchecked);
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::DrawItem(int32_t Index, const RECT& Rect, TOwnerDrawState St) {
  HDC dc = FCanvas->Handle();
  FillRect(dc, &Rect, ColorBrush(FColor));
  const TCheckBoxState s = State(Index);
  // Centres the box: in a row 16 high it starts (16 - 13) / 2 = 1 pixel below the top.
  RECT box{Rect.Left + 2, Rect.Top + (Rect.Bottom - Rect.Top - kBox) / 2, 0, 0};
  box.Right = box.Left + kBox;
  box.Bottom = box.Top + kBox;
  DrawFrameControl(dc, &box, DFC_BUTTON,
                   (s == cbGrayed ? DFCS_BUTTON3STATE | DFCS_CHECKED
                                  : DFCS_BUTTONCHECK | (s == cbChecked ? DFCS_CHECKED : 0)) |
                       (Enabled() ? 0 : DFCS_INACTIVE));
  RECT text = Rect;
  text.Left += kBox + 4;
  TOwnerDrawState rest = St;
  // Focus is withheld from the inherited drawing and drawn below, around the text without the box.
  rest.Exclude(odFocused);
  TCustomListBox::DrawItem(Index, text, rest);
  if (St.Contains(odFocused)) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &text);
  }
}

void TCheckListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_SPACE) {
    ToggleByUser(FItemIndex);
    Key = 0;
    return;
  }
  TCustomListBox::KeyDown(Key, Shift);
}

void TCheckListBox::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN) {
    const POINT p{GetXLParam(m.LParam), GetYLParam(m.LParam)};
    // Looked up before the inherited handling, so the toggle goes to the item that was under the
    // pointer at the press.
    const int32_t i = ItemAtPos(p);
    TCustomListBox::WndProc(m);
    if (i >= 0 && p.X < kBox + 4) ToggleByUser(i);
    return;
  }
  TCustomListBox::WndProc(m);
}

}  // namespace nyx
