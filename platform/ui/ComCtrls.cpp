// TPageControl and TTabSheet: tab layout and painting in the classic look, page switching and
// the form-file links between a page control and its sheets.
#include "platform/ui/ComCtrls.h"

#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/ui/Forms.h"

namespace nyx {

// ---- TTabSheet ------------------------------------------------------------------------------

const TClassInfo& TTabSheet::StaticClass() {
  static const TClassInfo info =
      DefineClass<TTabSheet, TWinControl>("TTabSheet", [](TClassBuilder<TTabSheet>& b) {
        // PageIndex is not stored. GetChildren hands the sheets over in page order and InsertPage
        // appends, so the order of the sheets in the file already restores it.
        b.Boolean("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible, true)
            .Integer("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
            .StoredIf([](const TTabSheet&) { return false; });
      });
  return info;
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  FVisible = false;  // shown when its page becomes active
  // InsertControl reads this flag and copies the page control's colour when the sheet is inserted.
  FParentColor = true;
}

TTabSheet::~TTabSheet() {
  // FPageControl is null here when the page control is being destroyed first, because its
  // destructor clears the link before the sheets are deleted.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= WS_CLIPCHILDREN;
}

void TTabSheet::SetParent(TWinControl* AParent) {
  // The base call comes first, so the parent link is in place when InsertPage activates the sheet.
  // A parent of another kind gives a null pc, and the sheet then just leaves its old page control.
  TWinControl::SetParent(AParent);
  auto* pc = dynamic_cast<TPageControl*>(AParent);
  if (pc == FPageControl) return;
  if (FPageControl) FPageControl->RemovePage(this);
  if (pc) pc->InsertPage(this);
}

void TTabSheet::SetPageControl(TPageControl* v) {
  SetParent(v);
}

void TTabSheet::SetParentComponent(TComponent* Value) {
  // Narrower than the base method, which takes any windowed control: a value that is not a page
  // control is ignored.
  if (auto* pc = dynamic_cast<TPageControl*>(Value)) SetPageControl(pc);
}

int32_t TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  auto& pages = FPageControl->FPages;
  return static_cast<int32_t>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int32_t v) {
  if (!FPageControl) return;
  auto& pages = FPageControl->FPages;
  // The sheet is taken out before the clamp, so v counts positions among the other pages. With
  // three pages, moving the first to 2 leaves two, and inserting at 2 puts it last; 9 also ends up
  // at 2 and -5 at 0. The active page is held by pointer, so it stays active.
  std::erase(pages, this);
  v = std::clamp(v, 0, static_cast<int32_t>(pages.size()));
  pages.insert(pages.begin() + v, this);
  FPageControl->Invalidate();
}

void TTabSheet::SetTabVisible(bool v) {
  // The flag is cleared before SelectNextPage runs, so the search passes over this sheet. The
  // switch goes through OnChanging and OnChange; if no other tab is visible, this sheet stays the
  // active page.
  FTabVisible = v;
  if (FPageControl) {
    if (!v && FPageControl->FActivePage == this) FPageControl->SelectNextPage(true);
    FPageControl->Invalidate();
  }
}

void TTabSheet::TextChanged() {
  // The caption is drawn on the tab by the page control and sets the tab's width, so the control
  // is repainted, not the sheet.
  if (FPageControl) FPageControl->Invalidate();
}

// ---- TPageControl ---------------------------------------------------------------------------

const TClassInfo& TPageControl::StaticClass() {
  static const TClassInfo info =
      DefineClass<TPageControl, TWinControl>("TPageControl", [](TClassBuilder<TPageControl>& b) {
        b.Component<TTabSheet>("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
            .Event(
                "OnChange", [](const TPageControl& p) { return p.OnChange; },
                [](TPageControl& p, TNotifyEvent e) { p.OnChange = std::move(e); })
            .Event(
                "OnChanging", [](const TPageControl& p) { return p.OnChanging; },
                [](TPageControl& p, TTabChangingEvent e) { p.OnChanging = std::move(e); });
      });
  return info;
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 289;
  FHeight = 193;
  FTabStop = true;
}

TPageControl::~TPageControl() {
  // The back links go before the base destructor deletes the child sheets; otherwise each sheet's
  // destructor would call RemovePage on a page list that no longer exists.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

void TPageControl::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  // Replaces the class name set by the base. CreateHandle registers this name with the shared
  // window procedure, so painting and input stay with this class.
  p.WinClassName = "SysTabControl32";
  p.Style |= WS_CLIPCHILDREN;
}

TTabSheet* TPageControl::Pages(int32_t index) const {
  if (index < 0 || index >= PageCount()) throw EListError(Format(SListIndexError, index));
  return FPages[static_cast<size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page) {
  FPages.push_back(page);
  // The link must be set before SetActivePage, which ignores a page that belongs to another
  // control. The first page becomes active without events; later ones stay in the background.
  // Realign then gives the sheet the size of the body.
  page->FPageControl = this;
  if (!FActivePage) SetActivePage(page);
  Realign();
  Invalidate();
}

void TPageControl::RemovePage(TTabSheet* page) {
  // Noted before the links are cut. If the active page leaves, the first page with a visible tab
  // takes over, without events; if there is none, no page is active. The sheet is not deleted
  // here, and its destructor also comes through this method.
  const bool active = FActivePage == page;
  std::erase(FPages, page);
  page->FPageControl = nullptr;
  if (active) {
    FActivePage = nullptr;
    for (TTabSheet* p : FPages)
      if (p->FTabVisible) {
        SetActivePage(p);
        break;
      }
  }
  Invalidate();
}

int32_t TPageControl::ActivePageIndex() const {
  return FActivePage ? FActivePage->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int32_t v) {
  // Unlike Pages, an index out of range does not throw: it selects no page, and ShowActive then
  // hides every sheet.
  SetActivePage(v >= 0 && v < PageCount() ? FPages[static_cast<size_t>(v)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* v) {
  // Null is accepted and means no active page. No event fires in this method; ChangeByUser adds
  // them for changes made by the user.
  if (v && v->FPageControl != this) return;
  if (v == FActivePage) return;
  // The focus must not stay on a page that is hidden.
  TWinControl* focused = FindControl(GetFocus());
  // Worked out before FActivePage changes, since it concerns the page being left.
  const bool hadFocus = focused && FActivePage && FActivePage->ContainsControl(focused);
  FActivePage = v;
  ShowActive();
  // The focus moves to the page control itself, where the arrow keys go on turning pages.
  if (hadFocus && FHandle) ::nyx::SetFocus(FHandle);
  Invalidate();
}

void TPageControl::ShowActive() {
  // Keeps the rule that the active sheet is the one visible sheet. BringToFront reorders the
  // parent's child list but not FPages, so the tabs keep their order.
  for (TTabSheet* p : FPages) p->SetVisible(p == FActivePage);
  if (FActivePage) FActivePage->BringToFront();
}

bool TPageControl::ChangeByUser(TTabSheet* page) {
  if (!page || page == FActivePage) return false;
  // The change goes ahead unless an OnChanging handler clears this flag. OnChange fires after the
  // switch, so its handler already sees the new ActivePage.
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return false;
  SetActivePage(page);
  if (OnChange) OnChange(this);
  return true;
}

void TPageControl::SelectNextPage(bool forward) {
  const int32_t n = PageCount();
  if (!n) return;
  // Without an active page the index is -1. Forward keeps -1, so the search begins at page 0;
  // backward uses 0, so the first step wraps to the last page.
  const int32_t start = std::max(ActivePageIndex(), forward ? -1 : 0);
  for (int32_t step = 1; step <= n; ++step) {
    // The added n keeps the remainder from being negative: with three pages, going back from 0
    // gives -1, then 2. The last step comes round to the starting page, where ChangeByUser does
    // nothing if it is already active.
    const int32_t i = ((start + (forward ? step : -step)) % n + n) % n;
    if (FPages[static_cast<size_t>(i)]->FTabVisible) {
      ChangeByUser(FPages[static_cast<size_t>(i)]);
      return;
    }
  }
}

int32_t TPageControl::TabHeight() const {
  // Tab layout, the body frame and the client area all take the height from here, so they stay in
  // step.
  return 20;
}

RECT TPageControl::TabRect(int32_t index) const {
  // A memory DC is enough to measure captions in the control's font; no window is needed. The
  // widths are summed from the left up to the wanted tab: a caption 30 wide gives a tab from 2 to
  // 44, and the next starts at 44. An index out of range gives the same empty rectangle as a
  // hidden tab.
  HDC dc = CreateCompatibleDC(HDC());
  const HFONT old = SelectObject(dc, FFont->Handle());
  int32_t x = 2;
  RECT result{};
  for (int32_t i = 0; i < PageCount(); ++i) {
    TTabSheet* p = FPages[static_cast<size_t>(i)];
    if (!p->FTabVisible) continue;
    RECT t{0, 0, 0, 0};
    // An empty caption is measured as a space, so its tab still gets a text width.
    DrawText(dc, p->Caption().empty() ? std::string(" ") : p->Caption(), &t, DT_CALCRECT | DT_SINGLELINE);
    const int32_t w = t.Right + 12;
    if (i == index) {
      result = {x, 2, x + w, 2 + TabHeight()};
      break;
    }
    x += w;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return result;
}

int32_t TPageControl::IndexOfTabAt(POINT p) const {
  for (int32_t i = 0; i < PageCount(); ++i) {
    RECT r = TabRect(i);
    // The rectangle of a hidden tab is empty and contains no point, so the result is a page index
    // whose tab is visible.
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

void TPageControl::AdjustClientRect(RECT& r) const {
  // For a control of 289 by 193 the top moves to 22, the inset gives 4, 26, 285, 189, and the last
  // step lifts the top to 24: a body of 281 by 165.
  r.Top += 2 + TabHeight();
  InflateRect(&r, -4, -4);
  r.Top -= 2;
}

void TPageControl::AlignControls(TControl* AControl, RECT& r) {
  // Hidden sheets are sized too, so a page already fits when it is shown. Realign holds FAligning
  // during this, which keeps the sheets' SetBounds from reporting back.
  for (TTabSheet* p : FPages) p->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  TWinControl::AlignControls(AControl, r);
}

void TPageControl::PaintHandler(HDC dc, bool) {
  // The whole client: background, body frame, tabs and the graphic children.
  RECT r = ClientRect();
  FillRect(dc, &r, ColorBrush(FColor));
  RECT body{0, 2 + TabHeight(), r.Right, r.Bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  const HFONT old = SelectObject(dc, FFont->Handle());
  SetBkMode(dc, TRANSPARENT);
  for (int32_t i = 0; i < PageCount(); ++i) {
    TTabSheet* p = FPages[static_cast<size_t>(i)];
    if (!p->FTabVisible) continue;
    RECT t = TabRect(i);
    const bool active = p == FActivePage;
    // The active tab grows by 2 on each side, from 2..22 to 0..24 in height, and so overlaps the
    // body. The others reach one pixel down to meet the frame.
    if (active)
      InflateRect(&t, 2, 2);
    else
      t.Bottom += 1;
    RECT edge = t;
    FillRect(dc, &t, ColorBrush(FColor));
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    if (active) {
      // Join the active tab to the body.
      RECT gap{t.Left + 1, t.Bottom - 2, t.Right - 1, t.Bottom + 1};
      // With the tab's bottom at 24 the gap covers rows 22 to 24 and wipes out the body's top
      // edge, which starts at 22.
      FillRect(dc, &gap, ColorBrush(FColor));
    }
    // Set again for each tab, because drawing the focus rectangle changes the text colour.
    SetTextColor(dc, ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
    RECT text = t;
    if (!active) OffsetRect(&text, 0, 1);
    // "&&" shows as "&"; a single '&' underlines the next letter.
    DrawText(dc, p->Caption(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (active && Focused()) {
      RECT f = t;
      InflateRect(&f, -3, -3);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, old);
  PaintControls(dc, nullptr);
}

void TPageControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      // Reported as erased without drawing: PaintHandler fills the whole client itself, and
      // erasing first would only add flicker.
      m.Result = 1;
      return;
    case WM_LBUTTONDOWN: {
      const int32_t i = IndexOfTabAt({GetXLParam(m.LParam), GetYLParam(m.LParam)});
      if (i >= 0) {
        // The focus moves even if OnChanging then refuses the new page. A click beside the tabs
        // falls through to the base class.
        if (CanFocus()) ::nyx::SetFocus(FHandle);
        ChangeByUser(FPages[static_cast<size_t>(i)]);
        m.Result = 0;
        return;
      }
      break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus rectangle on the active tab depends on the focus. The message still goes on to
      // the base class, which raises OnEnter and OnExit.
      Invalidate();
      break;
    case WM_KEYDOWN:
      // The arrows turn pages only while the control itself has the focus, not a child of it. They
      // end here, so OnKeyDown does not see them.
      if (Focused() && (m.WParam == VK_LEFT || m.WParam == VK_RIGHT)) {
        SelectNextPage(m.WParam == VK_RIGHT);
        m.Result = 0;
        return;
      }
      break;
    case CM_DIALOGCHAR:
      m.Result = 0;
      for (TTabSheet* p : FPages)
        if (p->FTabVisible && GetHotkey(p->Caption()) == static_cast<char32_t>(m.WParam)) {
          ChangeByUser(p);
          // The character counts as used even when the page was already active or the change was
          // refused.
          m.Result = 1;
          break;
        }
      return;
    case CM_DIALOGKEY: {
      // Ctrl+Tab turns the page while the focus is on this control or inside it.
      const TShiftState shift = TShiftState::FromBits(static_cast<uint64_t>(m.LParam));
      TWinControl* focused = FindControl(GetFocus());
      if (m.WParam == VK_TAB && shift.Contains(ssCtrl) && focused && ContainsControl(focused)) {
        SelectNextPage(!shift.Contains(ssShift));
        m.Result = 1;
        return;
      }
      m.Result = 0;
      return;
    }
    default:
      break;
  }
  TWinControl::WndProc(m);
}

void TPageControl::Loaded() {
  TWinControl::Loaded();
  // Visible can be set from a form file, so once loading is done the one-visible-sheet rule is put
  // back in force.
  ShowActive();
}

void TPageControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Sheets in page order, then anything else placed on the control.
  for (TTabSheet* p : FPages)
    if (p->Owner() == Root) Proc(p);
  // Sheets are skipped in this pass because the first loop has handed them over; the child list
  // itself does not keep page order after BringToFront.
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!dynamic_cast<TTabSheet*>(c) && c->Owner() == Root) Proc(c);
  }
}

}  // namespace nyx
