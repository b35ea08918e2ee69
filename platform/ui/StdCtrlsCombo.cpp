// TComboBox and its drop-down: the popup list is a top-level, topmost tool window owned by the
// combo's form, holding the mouse while it is open so a click anywhere else closes it.
#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/text/TextCodec.h"
#include "platform/ui/StdCtrls.h"

namespace nyx {

// Implements a field whose drop-down is a second window, a list box created at the first opening
// and then shown and hidden. Opening copies the items into the list, places it under the field and
// gives it the mouse capture, while the keyboard focus stays with the field. So keys arrive at the
// combo, which steers the list, and mouse messages arrive at the list, which calls back into the
// combo. Both ways of closing meet in CloseUp, which hands an accepted row to SelectByUser. That
// method raises the events; the plain setters change index and text silently.
const TEnumInfo kComboBoxStyleInfo{
    "TComboBoxStyle",
    {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};

// The combo owns this list through FList and resets it in its destructor, so the raw back pointer
// FCombo stays valid for the list's whole life.
class TComboListBox : public TCustomListBox {
  NYX_CLASS(TComboListBox, TCustomListBox)
 public:
  explicit TComboListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
    FVisible = false;
    FTabStop = false;
  }
  TCustomComboBox* FCombo = nullptr;

  // With the capture held, points outside the client area arrive here too, so each mouse case
  // first tests whether p is inside. The mouse cases return without calling the base class, which
  // keeps its own click selection out of the way.
  void WndProc(TMessage& m) override {
    const POINT p{GetXLParam(m.LParam), GetYLParam(m.LParam)};
    const RECT client = ClientRect();
    const bool inside = PtInRect(&client, p);
    switch (m.Msg) {
      case WM_MOUSEMOVE:
        if (inside) {
          const int32_t i = ItemAtPos(p);
          // Hovering moves the list's selection, and CloseUp(true) later reads that index. Over
          // blank space ItemAtPos gives -1 and the last row stays selected.
          if (i >= 0) SetItemIndex(i);
        }
        m.Result = 0;
        return;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // The scroll bar lies outside the client area as well, so it is tried before the click
        // counts as one elsewhere and cancels the list.
        if (!inside && !ScrollBarClick(p) && FCombo) FCombo->CloseUp(false);
        m.Result = 0;
        return;
      case WM_LBUTTONUP:
        // Accepting on release, and just over a row, lets the click that opened the list end
        // harmlessly: its release falls on the field, outside the list, and leaves the list open.
        if (inside && FCombo && ItemAtPos(p) >= 0) FCombo->CloseUp(true);
        m.Result = 0;
        return;
      case WM_MOUSEACTIVATE:
        // Activating the popup would take the focus from the combo, and the combo closes the list
        // on WM_KILLFOCUS.
        m.Result = MA_NOACTIVATE;
        return;
      default:
        break;
    }
    TCustomListBox::WndProc(m);
  }

 protected:
  // The list holds the capture, so its own scroll bar's clicks arrive here as client clicks
  // outside the client area: turn them into the scroll they ask for. True when p hit the bar.
  bool ScrollBarClick(POINT p) {
    // The bar's rectangle is in screen coordinates, while p is relative to the client area.
    const POINT s = ClientToScreen(p);
    SCROLLBARINFO info;
    if (!GetScrollBarInfo(FHandle, OBJID_VSCROLL, &info) || (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) ||
        !PtInRect(&info.rcScrollBar, s))
      return false;
    // The button size and thumb edges are offsets from the bar's top, so y is too. With a length
    // of 100, buttons of 17 and a thumb from 30 to 50, y = 10 is line up, 25 page up, 40 the
    // thumb, 60 page down and 90 line down.
    const int32_t y = s.Y - info.rcScrollBar.Top;
    const int32_t length = info.rcScrollBar.Bottom - info.rcScrollBar.Top;
    WPARAM code;
    if (y < info.dxyLineButton)
      code = SB_LINEUP;
    else if (y >= length - info.dxyLineButton)
      code = SB_LINEDOWN;
    else if (y < info.xyThumbTop)
      code = SB_PAGEUP;
    else if (y >= info.xyThumbBottom)
      code = SB_PAGEDOWN;
    else
      return true;  // the thumb: dragging it is left to the wheel and keys here
    Perform(WM_VSCROLL, code, 0);
    return true;
  }

  // The style is replaced rather than extended, because the base class sets up a child control and
  // this window must be a popup. WS_EX_NOACTIVATE supports the rule that the focus stays with the
  // combo.
  void CreateParams(TCreateParams& p) override {
    TCustomListBox::CreateParams(p);
    p.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
    p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  }
};

const TClassInfo& TComboListBox::StaticClass() {
  static const TClassInfo info = DefineClass<TComboListBox, TCustomListBox>("TComboListBox");
  return info;
}

const TClassInfo& TCustomComboBox::StaticClass() {
  // The defaults given here repeat the field initializers (csDropDown, -1, 8 and 13), so a change
  // to one needs the same change to the other.
  static const TClassInfo info =
      DefineClass<TCustomComboBox, TWinControl>("TCustomComboBox", [](TClassBuilder<TCustomComboBox>& b) {
        b.Enum("Style", kComboBoxStyleInfo, &TCustomComboBox::Style, &TCustomComboBox::SetStyle, csDropDown)
            .Strings(
                "Items", [](const TCustomComboBox& c) { return c.Items()->ToVector(); },
                [](TCustomComboBox& c, const std::vector<std::string>& v) { c.Items()->SetStrings(v); })
            .Integer("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex, -1)
            .String(
                "Text", [](const TCustomComboBox& c) { return c.Text(); }, &TCustomComboBox::SetText,
                std::string())
            .Integer("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount, 8)
            .Integer("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight, 13)
            .Event(
                "OnChange", [](const TCustomComboBox& c) { return c.OnChange; },
                [](TCustomComboBox& c, TNotifyEvent e) { c.OnChange = std::move(e); })
            .Event(
                "OnSelect", [](const TCustomComboBox& c) { return c.OnSelect; },
                [](TCustomComboBox& c, TNotifyEvent e) { c.OnSelect = std::move(e); });
      });
  return info;
}

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FWidth = 145;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  // An index past the new end falls back to -1: with item 4 chosen, shrinking the list to three
  // items clears the choice. The text is left alone.
  FItems->OnChange = [this](TObject*) {
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    Invalidate();
  };
}

TCustomComboBox::~TCustomComboBox() {
  // The callback captures this, so it is removed before the members are torn down.
  FItems->OnChange = nullptr;
  FList.reset();
}

void TCustomComboBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClassName = "COMBOBOX";
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

// Null until the first opening; afterwards the same list is returned even while it is hidden.
TCustomListBox* TCustomComboBox::DropDownList() const {
  return FList.get();
}

// While loading, the index is stored unchecked because the items may not be there yet; Loaded
// applies it again. Otherwise it is clamped: with three items 7 becomes 2 and -5 becomes -1, and
// with no items the result is -1.
void TCustomComboBox::SetItemIndex(int32_t v) {
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = v;
    return;
  }
  v = std::clamp(v, -1, FItems->Count() - 1);
  FItemIndex = v;
  // Without a choice, a pick-only combo shows nothing, while the other styles keep the text they
  // have.
  FText = v >= 0 ? FItems->Get(v) : (FStyle == csDropDownList ? std::string() : FText);
  Invalidate();
}

void TCustomComboBox::Loaded() {
  // The base call goes first, since SetItemIndex just stores the number again for as long as
  // csLoading is set.
  TWinControl::Loaded();
  // The index was kept while the items were still arriving; now it can bring its text.
  if (FItemIndex >= 0) SetItemIndex(FItemIndex);
}

// In csDropDownList the text must be one of the items: an unknown string leaves index -1 and an
// empty field. The other styles accept it as it is.
void TCustomComboBox::SetText(const std::string& v) {
  FText = v;
  const int32_t i = FItems->IndexOf(v);
  if (i >= 0 || FStyle == csDropDownList) FItemIndex = i;
  if (FStyle == csDropDownList && i < 0) FText.clear();
  Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  FStyle = v;
  Invalidate();
}

RECT TCustomComboBox::ButtonRect() const {
  const RECT r = ClientRect();
  // A client 141 wide with a 17 pixel scroll bar metric gives a button from 124 to 141. The
  // maximum keeps the left edge from going negative in a very narrow control.
  return {std::max(0, r.Right - GetSystemMetrics(SM_CXVSCROLL)), 0, r.Right, r.Bottom};
}

void TCustomComboBox::SelectByUser(int32_t index) {
  // Stepping up from the first item asks for -1, which becomes 0 and ends in the early return
  // below, so no event is raised. An empty list yields -1.
  index = std::clamp(index, FItems->Count() ? 0 : -1, FItems->Count() - 1);
  // Typed text can differ from the item at the current index, so both must match before the pick
  // counts as no change.
  if (index == FItemIndex && index >= 0 && FText == FItems->Get(index)) return;
  SetItemIndex(index);
  if (OnSelect) OnSelect(this);
  if (OnChange) OnChange(this);
}

void TCustomComboBox::SetDroppedDown(bool v) {
  if (v == FDroppedDown) return;
  if (!v) {
    CloseUp(false);
    return;
  }
  if (!FList) {
    // No owner component is passed because the unique_ptr already owns the list.
    FList = std::make_unique<TComboListBox>(nullptr);
    FList->FCombo = this;
  }
  FList->Items()->Assign(FItems.get());
  FList->SetItemHeight(FItemHeight);
  if (TCustomForm* form = GetParentForm()) FList->SetParentWindow(form->Handle());
  // A popup is positioned in screen coordinates, hence the combo's window rectangle and not its
  // client one.
  RECT wr;
  GetWindowRect(Handle(), &wr);
  // An empty list still shows one row. SetDropDownCount keeps the upper bound at 1 or more, which
  // std::clamp needs here.
  const int32_t rows = std::clamp(FItems->Count(), 1, FDropDownCount);
  // The extra 2 pixels are the top and bottom border: 20 items with a count of 8 and a height of
  // 13 give 8 * 13 + 2 = 106.
  FList->SetBounds(wr.Left, wr.Bottom, wr.Right - wr.Left, rows * FItemHeight + 2);
  FList->HandleNeeded();
  FList->SetItemIndex(FItemIndex);
  // Set before OnDropDown so that a handler already sees DroppedDown as true.
  FDroppedDown = true;
  if (OnDropDown) OnDropDown(this);
  // SW_SHOWNA shows the window without activating it, so the combo keeps the focus.
  ShowWindow(FList->Handle(), SW_SHOWNA);
  SetWindowPos(FList->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetCapture(FList->Handle());
  Invalidate();
}

// Clearing the flag first makes a nested call, such as one from WM_KILLFOCUS, return at once. The
// list is hidden, not destroyed, because this can run inside the list's own WndProc. For an
// accepted row OnSelect and OnChange come before OnCloseUp.
void TCustomComboBox::CloseUp(bool accept) {
  if (!FDroppedDown) return;
  FDroppedDown = false;
  const int32_t chosen = FList->ItemIndex();
  if (GetCapture() == FList->Handle()) ReleaseCapture();
  ShowWindow(FList->Handle(), SW_HIDE);
  Invalidate();
  if (accept && chosen >= 0) SelectByUser(chosen);
  if (OnCloseUp) OnCloseUp(this);
}

// Enter and Escape are claimed just while the list is open, where they accept or cancel.
bool TCustomComboBox::WantsKey(uint16_t key, TShiftState) const {
  return key == VK_UP || key == VK_DOWN || ((key == VK_RETURN || key == VK_ESCAPE) && FDroppedDown);
}

void TCustomComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  // VK_F1 + 3 is F4. Alt+Down has to be tested before the plain arrows, or it would move the
  // selection instead of toggling the list.
  if (Key == VK_F1 + 3 || (Key == VK_DOWN && Shift.Contains(ssAlt))) {
    SetDroppedDown(!FDroppedDown);
  } else if (FDroppedDown && (Key == VK_UP || Key == VK_DOWN)) {
    // While open, the arrows move the list's selection alone; the combo's value changes when the
    // choice is accepted.
    FList->SetItemIndex(std::clamp(FList->ItemIndex() + (Key == VK_UP ? -1 : 1), 0, FItems->Count() - 1));
  } else if (Key == VK_UP || Key == VK_DOWN) {
    // With nothing chosen either arrow picks the first item. Steps past an end are clamped in
    // SelectByUser.
    if (FItems->Count()) SelectByUser(FItemIndex < 0 ? 0 : FItemIndex + (Key == VK_UP ? -1 : 1));
  } else if (FDroppedDown && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    CloseUp(Key == VK_RETURN);
  } else if (Key == VK_BACK && FStyle == csDropDown && !FText.empty()) {
    // Remove the last character, or the last bad sequence.
    SetText(FText.substr(0, LastUtf8Start(FText)));
    // SetText is silent, so an edit by the user has to raise the event itself.
    if (OnChange) OnChange(this);
  } else {
    return;
  }
  Key = 0;
}

void TCustomComboBox::KeyPress(char32_t& Key) {
  TWinControl::KeyPress(Key);
  // Control characters stay unhandled here; Backspace, Enter and Escape are dealt with in KeyDown.
  if (Key < 0x20) return;
  if (FStyle == csDropDownList) {
    // A letter picks the next item starting with it.
    const auto lower = [](char32_t c) {
      return c < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(c))) : c;
    };
    // The search starts after the current item and wraps, reaching the current one last. With five
    // items and index 3, step 1 gives (3 + 1 + 5) % 5 = 4 and step 2 gives 0. For an empty list
    // the body does not run, so there is no modulo by zero.
    for (int32_t step = 1; step <= FItems->Count(); ++step) {
      const int32_t i = (std::max(FItemIndex, -1) + step + FItems->Count()) % FItems->Count();
      const std::string s = FItems->Get(i);
      if (!s.empty() && lower(static_cast<unsigned char>(s[0])) == lower(Key)) {
        SelectByUser(i);
        break;
      }
    }
  } else {
    // Typing appends at the end, which is also where PaintHandler draws the caret.
    std::string utf8;
    AppendUtf8(utf8, Key);
    SetText(FText + utf8);
    if (OnChange) OnChange(this);
  }
  Key = 0;
}

void TCustomComboBox::PaintHandler(HDC dc, bool) {
  // The whole client, on screen and into a given DC alike.
  RECT r = ClientRect();
  FillRect(dc, &r, ColorBrush(FColor));
  RECT button = ButtonRect();
  DrawFrameControl(
      dc, &button, DFC_SCROLL,
      DFCS_SCROLLDOWN | (FDroppedDown ? DFCS_PUSHED | DFCS_FLAT : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
  RECT text{r.Left + 1, r.Top + 1, button.Left - 1, r.Bottom - 1};
  // While the list is open the highlight belongs to its row, so the field drops its own.
  const bool highlight = Focused() && !FDroppedDown && FStyle == csDropDownList;
  if (highlight) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
  const HFONT old = SelectObject(dc, FFont->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(
      dc, highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
  RECT t = text;
  t.Left += 2;
  DrawText(dc, FText, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  if (highlight) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DrawFocusRect(dc, &text);
  } else if (Focused() && FStyle == csDropDown) {
    SIZE s{};
    // The old font was put back above, so the control's font is selected again to measure the text
    // and find the caret's place behind it.
    const HFONT o2 = SelectObject(dc, FFont->Handle());
    GetTextExtentPoint32(dc, FText, &s);
    SelectObject(dc, o2);
    RECT caret{t.Left + s.cx, text.Top + 2, t.Left + s.cx + 1, text.Bottom - 2};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

void TCustomComboBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      // PaintHandler fills the whole client, so a separate erase would just flicker.
      m.Result = 1;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The focus is taken before the list opens; the list relies on the combo having it for the
      // keyboard.
      if (CanFocus() && !Focused()) ::nyx::SetFocus(FHandle);
      const POINT p{GetXLParam(m.LParam), GetYLParam(m.LParam)};
      const RECT b = ButtonRect();
      // A pick-only combo opens from anywhere in the field, the other styles just from the button.
      if (FStyle == csDropDownList || PtInRect(&b, p)) SetDroppedDown(!FDroppedDown);
      m.Result = 0;
      return;
    }
    case WM_SETFOCUS:
      Invalidate();
      break;
    case WM_KILLFOCUS:
      // Losing the focus cancels: the row under the mouse is not taken.
      CloseUp(false);
      Invalidate();
      break;
    case WM_MOUSEWHEEL:
      if (FDroppedDown) {
        FList->Perform(m.Msg, m.WParam, m.LParam);
        m.Result = 0;
        return;
      }
      break;
    default:
      break;
  }
  TWinControl::WndProc(m);
}

const TClassInfo& TComboBox::StaticClass() {
  static const TClassInfo info = DefineClass<TComboBox, TCustomComboBox>("TComboBox");
  return info;
}

}  // namespace nyx
