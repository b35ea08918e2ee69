// Edits and memos ("EDIT"): the text model (characters, caret, selection, clipboard), keyboard
// and mouse editing, and classic painting of single-line and multi-line text.
#include <algorithm>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/text/TextCodec.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/StdCtrlsInternal.h"

namespace nyx {

// ---- TCustomEdit ----------------------------------------------------------------------------

const TClassInfo& TCustomEdit::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomEdit, TWinControl>("TCustomEdit", [](TClassBuilder<TCustomEdit>& b) {
        // A memo holds the same content in Lines, so the condition keeps Text from being stored
        // twice.
        b.String(
             "Text", [](const TCustomEdit& e) { return e.Text(); }, &TCustomEdit::SetText, std::string())
            .StoredIf([](const TCustomEdit& e) { return !e.Is<TCustomMemo>(); })
            .Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0)
            .Boolean("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly, false)
            .Event(
                "OnChange", [](const TCustomEdit& e) { return e.OnChange; },
                [](TCustomEdit& e, TNotifyEvent v) { e.OnChange = std::move(v); });
      });
  return info;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 121;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FCursor = crIBeam;
}

void TCustomEdit::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClassName = "EDIT";
  p.Style |= ES_AUTOHSCROLL;
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

// Setting an equal text returns early and raises no OnChange. MaxLength is not applied here; it
// limits what goes through Replace.
void TCustomEdit::SetText(const std::string& v) {
  if (v == FText) return;
  FChars = DecodeUtf8(v);
  // Encoding again from the decoded characters keeps FText and FChars the same text even if v held
  // malformed UTF-8.
  FText = EncodeUtf8(FChars);
  // The selection collapses to the caret, pulled back if the text got shorter: caret 8 in a new
  // text of 4 characters becomes 4.
  FCaret = FAnchor = std::min(FCaret, FChars.size());
  if (FHandle) SetWindowText(FHandle, FText);
  Invalidate();
  Change();
}

// The caret may sit at either end of the selection, so the start is the smaller of the two
// positions.
int32_t TCustomEdit::SelStart() const {
  return static_cast<int32_t>(std::min(FCaret, FAnchor));
}
int32_t TCustomEdit::SelLength() const {
  return static_cast<int32_t>(std::max(FCaret, FAnchor) - std::min(FCaret, FAnchor));
}
// Collapses the selection, so a caller who wants a range sets the start first and the length
// afterwards.
void TCustomEdit::SetSelStart(int32_t v) {
  FCaret = FAnchor = std::min(static_cast<size_t>(std::max(v, 0)), FChars.size());
  Invalidate();
}
// Keeps the left end as the anchor and puts the caret on the right. In "abcdef", start 2 and
// length 3 give anchor 2 and caret 5; a length past the end stops at 6.
void TCustomEdit::SetSelLength(int32_t v) {
  FAnchor = std::min(FCaret, FAnchor);
  FCaret = std::min(FAnchor + static_cast<size_t>(std::max(v, 0)), FChars.size());
  Invalidate();
}
std::string TCustomEdit::SelText() const {
  return EncodeUtf8(
      std::u32string_view(FChars).substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength())));
}
// With nothing selected this inserts at the caret. It does not look at FReadOnly; cut, paste and
// the key handlers do that before they call it.
void TCustomEdit::SetSelText(const std::string& v) {
  Replace(static_cast<size_t>(SelStart()), static_cast<size_t>(SelStart() + SelLength()), DecodeUtf8(v));
}
void TCustomEdit::SelectAll() {
  FAnchor = 0;
  FCaret = FChars.size();
  Invalidate();
}
void TCustomEdit::CopyToClipboard() const {
  // An empty selection leaves the clipboard's present content alone.
  if (SelLength() > 0) ClipboardText() = SelText();
}
void TCustomEdit::CutToClipboard() {
  if (FReadOnly) return;
  CopyToClipboard();
  ClearSelection();
}
void TCustomEdit::PasteFromClipboard() {
  if (!FReadOnly) SetSelText(ClipboardText());
}

// Typing, deleting, cutting and pasting all end here. It expects from <= to <= the text's length,
// and keeps the characters, the UTF-8 text and the window text in step before it reports the
// change.
void TCustomEdit::Replace(size_t from, size_t to, const std::u32string& with) {
  std::u32string insert = with;
  // A single-line edit drops line breaks, so pasting several lines joins them.
  if (!Is<TCustomMemo>()) std::erase_if(insert, [](char32_t c) { return c == U'\r' || c == U'\n'; });
  if (FMaxLength > 0) {
    // The room is what the limit leaves once the replaced part is gone: with a limit of 10, 8
    // characters and 3 of them selected, 5 remain and 5 more fit. The inner minimum makes the room
    // 0, not a huge unsigned number, when the text already exceeds the limit.
    const size_t room = static_cast<size_t>(FMaxLength) -
                        std::min(static_cast<size_t>(FMaxLength), FChars.size() - (to - from));
    if (insert.size() > room) insert.resize(room);
  }
  // Nothing removed and nothing inserted is no change, so OnChange stays quiet.
  if (from == to && insert.empty()) return;
  FChars.replace(from, to - from, insert);
  FCaret = FAnchor = from + insert.size();
  FCaretMoved = true;
  FText = EncodeUtf8(FChars);
  if (FHandle) SetWindowText(FHandle, FText);
  Invalidate();
  // Called last, because handlers may read the text and the caret.
  Change();
}

// Values arriving while the form loads are not changes by anyone, so they raise no event. The
// memo's override brings Lines up to date before it comes here.
void TCustomEdit::Change() {
  if (OnChange && !ComponentState().Contains(csLoading)) OnChange(this);
}

// The target is clamped to the text's end, so callers can pass FCaret + 1 without a check. With
// extend the anchor stays and the selection grows or shrinks; without it the selection collapses.
void TCustomEdit::MoveCaret(size_t to, bool extend) {
  FCaret = std::min(to, FChars.size());
  if (!extend) FAnchor = FCaret;
  FCaretMoved = true;
  Invalidate();
}

bool TCustomEdit::WantsKey(uint16_t key, TShiftState) const {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END;
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const bool extend = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  // Skips spaces to the left, then the word before them: in "ab cd" position 5 goes to 3, and 3
  // goes to 0. A space is the one separator.
  auto wordLeft = [&](size_t p) {
    while (p > 0 && FChars[p - 1] == U' ') --p;
    while (p > 0 && FChars[p - 1] != U' ') --p;
    return p;
  };
  // Skips the rest of the word and then the spaces, landing on the next word's start: in "ab cd" 0
  // goes to 3.
  auto wordRight = [&](size_t p) {
    while (p < FChars.size() && FChars[p] != U' ') ++p;
    while (p < FChars.size() && FChars[p] == U' ') ++p;
    return p;
  };
  switch (Key) {
    case VK_LEFT:
      // A plain arrow with a selection drops it and lands on its edge on that side instead of
      // moving by one character.
      if (!extend && FCaret != FAnchor)
        MoveCaret(std::min(FCaret, FAnchor), false);
      else
        MoveCaret(ctrl ? wordLeft(FCaret) : (FCaret ? FCaret - 1 : 0), extend);
      break;
    case VK_RIGHT:
      if (!extend && FCaret != FAnchor)
        MoveCaret(std::max(FCaret, FAnchor), false);
      else
        MoveCaret(ctrl ? wordRight(FCaret) : FCaret + 1, extend);
      break;
    case VK_HOME:
      MoveCaret(0, extend);
      break;
    case VK_END:
      MoveCaret(FChars.size(), extend);
      break;
    case VK_BACK:
      // In a read-only edit the key still counts as handled and is cleared below.
      if (FReadOnly) break;
      if (FCaret != FAnchor)
        ClearSelection();
      else if (FCaret > 0)
        Replace(FCaret - 1, FCaret, U"");
      break;
    case VK_DELETE:
      if (FReadOnly) break;
      if (ctrl || FCaret != FAnchor) {
        // Shift+Delete cuts a selection; with nothing selected and no Ctrl, Delete removes the
        // character after the caret.
        if (Shift.Contains(ssShift))
          CutToClipboard();
        else
          ClearSelection();
      } else if (FCaret < FChars.size()) {
        Replace(FCaret, FCaret + 1, U"");
      }
      break;
    case VK_INSERT:
      // Ctrl+Insert copies and Shift+Insert pastes.
      if (ctrl) CopyToClipboard();
      if (extend) PasteFromClipboard();
      break;
    default:
      if (ctrl) {
        if (Key == 'A') SelectAll();
        if (Key == 'C') CopyToClipboard();
        if (Key == 'X') CutToClipboard();
        if (Key == 'V') PasteFromClipboard();
      }
      // Key is left set, also after a Ctrl command. KeyPress drops the character that may follow
      // such a command.
      return;
  }
  Key = 0;
}

void TCustomEdit::KeyPress(char32_t& Key) {
  TWinControl::KeyPress(Key);
  // Control characters are swallowed except Enter and Tab, which a memo can insert. A read-only
  // edit swallows everything.
  if (Key < 0x20 || Key == 0x7F || FReadOnly) {
    if (Key != U'\r' && Key != U'\t') Key = 0;
    if (FReadOnly) Key = 0;
    if (!Key) return;
  }
  // AltGr reports as Ctrl and Alt together, so testing that Alt is up lets characters typed with
  // AltGr through.
  if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && Key < 0x80) {
    Key = 0;  // Ctrl+letter is a command, handled on the key press itself
    return;
  }
  // Enter is stored as a line feed, the character at which LineSpans splits.
  const std::u32string one(1, Key == U'\r' ? U'\n' : Key);
  // The typed character takes the place of the selection, if there is one.
  Replace(static_cast<size_t>(SelStart()), static_cast<size_t>(SelStart() + SelLength()), one);
  Key = 0;
}

int32_t TCustomEdit::TextWidthOf(HDC dc, const std::u32string& s) const {
  if (s.empty()) return 0;
  SIZE sz;
  GetTextExtentPoint32(dc, EncodeUtf8(s), &sz);
  return sz.cx;
}

int32_t TCustomEdit::LineHeight() const {
  return MeasureText(FFont.get(), "Wg", DT_SINGLELINE, 0).cy;
}

// Measures ever longer prefixes and keeps the boundary nearest to the point. With boundaries at 0,
// 7 and 14, x = 10 gives position 1 and x = 11 gives 2; on a tie the earlier one wins.
size_t TCustomEdit::PosFromPoint(POINT p) {
  HDC dc = CreateCompatibleDC(HDC());
  const HFONT old = SelectObject(dc, FFont->Handle());
  // Undoes the margin and the scroll offset that PaintText applies, giving a position within the
  // text.
  const int32_t x = p.X - FLeftMargin + FScrollX;
  size_t best = 0;
  int32_t bestDist = INT32_MAX;
  for (size_t i = 0; i <= FChars.size(); ++i) {
    const int32_t w = TextWidthOf(dc, FChars.substr(0, i));
    const int32_t d = std::abs(w - x);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
    // Prefix widths grow with their length, so past x the distance can just increase.
    if (w > x) break;
  }
  // The font must not stay selected in a DC that is being deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return best;
}

void TCustomEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case EM_GETMARGINS:
      // The left margin goes in the low word and the right one in the high word, the same layout
      // EM_SETMARGINS reads.
      m.Result = static_cast<LRESULT>(
          MakeWParam(static_cast<uint32_t>(FLeftMargin), static_cast<uint32_t>(FRightMargin)));
      return;
    case EM_SETMARGINS:
      if (m.WParam & EC_LEFTMARGIN) FLeftMargin = LoWord(static_cast<uintptr_t>(m.LParam));
      if (m.WParam & EC_RIGHTMARGIN) FRightMargin = HiWord(static_cast<uintptr_t>(m.LParam));
      Invalidate();
      m.Result = 0;
      return;
    case EM_GETSEL:
      m.Result = static_cast<LRESULT>(
          MakeWParam(static_cast<uint32_t>(SelStart()), static_cast<uint32_t>(SelStart() + SelLength())));
      return;
    case EM_SETSEL: {
      const auto from = static_cast<intptr_t>(m.WParam), to = static_cast<intptr_t>(m.LParam);
      // A negative start anchors at the present caret, so this line must run before FCaret is
      // overwritten. A negative end means the end of the text: 0 and -1 select everything.
      FAnchor = from < 0 ? FCaret : std::min(static_cast<size_t>(from), FChars.size());
      FCaret = to < 0 ? FChars.size() : std::min(static_cast<size_t>(to), FChars.size());
      Invalidate();
      m.Result = 0;
      return;
    }
    case WM_SETFOCUS:
      // Arriving by keyboard or code, a single-line edit selects its text, as in a dialog.
      if (!FMouseSelecting && !Is<TCustomMemo>()) SelectAll();
      Invalidate();
      break;
    case WM_KILLFOCUS:
      Invalidate();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // SetFocus delivers WM_SETFOCUS before it returns. The flag tells that handler the focus
      // came from the mouse, so it does not select the whole text.
      FMouseSelecting = true;
      if (CanFocus() && !Focused()) ::nyx::SetFocus(FHandle);
      FMouseSelecting = false;
      if (m.Msg == WM_LBUTTONDBLCLK) {
        SelectAll();
      } else {
        // Shift+click keeps the anchor and extends the selection to the clicked place.
        MoveCaret(PosFromPoint({GetXLParam(m.LParam), GetYLParam(m.LParam)}), GetKeyState(VK_SHIFT) < 0);
        FMouseSelecting = true;
        // The capture keeps the drag going when the mouse leaves the control.
        SetCapture(FHandle);
      }
      m.Result = 0;
      return;
    case WM_MOUSEMOVE:
      if (FMouseSelecting) MoveCaret(PosFromPoint({GetXLParam(m.LParam), GetYLParam(m.LParam)}), true);
      break;
    case WM_LBUTTONUP:
      if (FMouseSelecting) {
        FMouseSelecting = false;
        // The capture is released just when this control still holds it.
        if (GetCapture() == FHandle) ReleaseCapture();
      }
      break;
    default:
      break;
  }
  TWinControl::WndProc(m);
}

void TCustomEdit::PaintHandler(HDC dc, bool intoGivenDC) {
  EraseBackground(dc);
  if (intoGivenDC) return;  // the text and caret appear only in the on-screen paint
  PaintText(dc);
}

void TCustomEdit::PaintText(HDC dc) {
  const RECT r = ClientRect();
  const HFONT old = SelectObject(dc, FFont->Handle());
  const int32_t lh = LineHeight();
  // Centres the line: a client 17 high and a line of 13 give 2. A line taller than the client
  // starts at the top.
  const int32_t y = std::max(0, (r.Bottom - lh) / 2 - 0);
  // Keep the caret inside the visible width.
  const int32_t caretX = TextWidthOf(dc, FChars.substr(0, FCaret));
  const int32_t visible = std::max(1, r.Right - FLeftMargin - FRightMargin);
  // Scrolls just enough to show the caret: with 100 pixels visible and the caret at 130 the offset
  // becomes 30, and moving the caret back to 10 then makes it 10. PosFromPoint uses the same
  // offset, so clicks match what was painted last.
  if (caretX - FScrollX > visible) FScrollX = caretX - visible;
  if (caretX < FScrollX) FScrollX = caretX;
  const int32_t x0 = FLeftMargin - FScrollX;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
  TextOut(dc, x0, y, FText);
  const size_t s0 = static_cast<size_t>(SelStart()), s1 = s0 + static_cast<size_t>(SelLength());
  if (s1 > s0 && Focused()) {
    // Both edges come from prefix widths of the full text, so the highlighted part lands on top of
    // the text already drawn.
    const int32_t a = x0 + TextWidthOf(dc, FChars.substr(0, s0));
    const int32_t b = x0 + TextWidthOf(dc, FChars.substr(0, s1));
    RECT sel{a, y, b, y + lh};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOut(dc, a, y, EncodeUtf8(FChars.substr(s0, s1 - s0)));
  }
  if (Focused()) {
    RECT caret{x0 + caretX, y, x0 + caretX + 1, y + lh};
    FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  SelectObject(dc, old);
}

const TClassInfo& TEdit::StaticClass() {
  static const TClassInfo info = DefineClass<TEdit, TCustomEdit>("TEdit");
  return info;
}

// ---- TCustomMemo ----------------------------------------------------------------------------

const TClassInfo& TCustomMemo::StaticClass() {
  static const TClassInfo info =
      DefineClass<TCustomMemo, TCustomEdit>("TCustomMemo", [](TClassBuilder<TCustomMemo>& b) {
        // Lines reads and writes the string list; its OnChange callback carries the lines into the
        // text.
        b.Strings(
             "Lines", [](const TCustomMemo& m) { return m.Lines()->ToVector(); },
             [](TCustomMemo& m, const std::vector<std::string>& v) { m.Lines()->SetStrings(v); })
            .Boolean("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns, true)
            .Boolean("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs, false);
      });
  return info;
}

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TStringList>()) {
  FWidth = 185;
  FHeight = 89;
  // Carries a change of Lines into the text, joined by line feeds with none at the end: "a" and
  // "b" become "a\nb". FSyncing ends the loop: SetText calls Change, which would otherwise rewrite
  // the very list that is reporting its change.
  FLines->OnChange = [this](TObject*) {
    if (FSyncing) return;
    std::string text;
    for (int32_t i = 0; i < FLines->Count(); ++i) {
      if (i) text += '\n';
      text += FLines->Get(i);
    }
    FSyncing = true;
    TCustomEdit::SetText(text);
    FSyncing = false;
    UpdateScrollBar();
  };
}

TCustomMemo::~TCustomMemo() {
  // The callback captures this and must not run while the memo is being destroyed.
  FLines->OnChange = nullptr;
}

void TCustomMemo::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // Trades the single-line style set by the base class for the multi-line one.
  p.Style = (p.Style & ~ES_AUTOHSCROLL) | ES_MULTILINE;
}

void TCustomMemo::WndProc(TMessage& m) {
  if (m.Msg == WM_VSCROLL || m.Msg == WM_MOUSEWHEEL) {
    const int32_t lines = static_cast<int32_t>(LineSpans().size());
    // Counts the whole lines that fit. Both minimums of 1 guard against a zero line height and a
    // client lower than one line.
    const int32_t page = std::max(1, ClientHeight() / std::max(1, LineHeight()));
    int32_t top = FTopLine;
    if (m.Msg == WM_MOUSEWHEEL) {
      // Three lines for each wheel notch; turning away from the user is positive and moves up, so
      // a delta of 240 goes back 6 lines.
      top -= GetWheelDelta(m.WParam) / WHEEL_DELTA * 3;
    } else {
      switch (LoWord(m.WParam)) {
        case SB_LINEUP:
          --top;
          break;
        case SB_LINEDOWN:
          ++top;
          break;
        case SB_PAGEUP:
          top -= page;
          break;
        case SB_PAGEDOWN:
          top += page;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{};
          // The thumb position is asked for here because the message itself carries just 16 bits
          // of it.
          si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &si);
          top = si.nTrackPos;
          break;
        }
        case SB_TOP:
          top = 0;
          break;
        case SB_BOTTOM:
          top = lines;
          break;
        default:
          break;
      }
    }
    // The last page stays full: 100 lines with a page of 10 stop at 90, and a text shorter than
    // the page stays at 0. SB_BOTTOM relies on this clamp too. FCaretMoved is not set, so the view
    // may scroll away from the caret.
    FTopLine = std::clamp(top, 0, std::max(0, lines - page));
    if (FHandle) SetScrollPos(FHandle, SB_VERT, FTopLine, true);
    Invalidate();
    m.Result = 0;
    return;
  }
  TCustomEdit::WndProc(m);
}

void TCustomMemo::CreateWnd() {
  TCustomEdit::CreateWnd();
  // Earlier calls returned without effect while there was no window, so the bar gets its range
  // now.
  UpdateScrollBar();
}

// The opposite direction to the callback in the constructor: the text is split into Lines. With
// FSyncing set, the list's own callback ignores this update. Lines and scroll bar are current by
// the time OnChange runs.
void TCustomMemo::Change() {
  if (!FSyncing) {
    FSyncing = true;
    std::vector<std::string> lines;
    for (auto [a, b] : LineSpans()) lines.push_back(EncodeUtf8(std::u32string_view(FChars).substr(a, b - a)));
    // LineSpans reports one empty line for an empty text, but Lines should then have no entries.
    if (FChars.empty()) lines.clear();
    FLines->SetStrings(lines);
    FSyncing = false;
  }
  UpdateScrollBar();
  TCustomEdit::Change();
}

// Gives each line as start and end positions, the end excluding the line feed. "ab\nc" gives (0,
// 2) and (3, 4), and "ab\n" ends with the empty line (3, 3). There is at least one span, even for
// an empty text, and callers index into the result relying on that.
std::vector<std::pair<size_t, size_t>> TCustomMemo::LineSpans() const {
  std::vector<std::pair<size_t, size_t>> spans;
  size_t start = 0;
  for (size_t i = 0; i <= FChars.size(); ++i)
    if (i == FChars.size() || FChars[i] == U'\n') {
      spans.emplace_back(start, i);
      start = i + 1;
    }
  return spans;
}

POINT TCustomMemo::CaretPos() const {
  const auto spans = LineSpans();
  for (size_t i = 0; i < spans.size(); ++i)
    if (FCaret <= spans[i].second)
      return {static_cast<int32_t>(FCaret - spans[i].first), static_cast<int32_t>(i)};
  return {0, 0};
}

void TCustomMemo::UpdateScrollBar() {
  if (!FHandle) return;
  const int32_t lines = static_cast<int32_t>(LineSpans().size());
  const int32_t page = std::max(1, ClientHeight() / std::max(1, LineHeight()));
  SetRowScrollBar(FHandle, lines, page, FTopLine);
}

// Enter and Tab are claimed according to WantReturns and WantTabs; the up and down arrows are
// added to the keys of the single-line edit.
bool TCustomMemo::WantsKey(uint16_t key, TShiftState shift) const {
  if (key == VK_RETURN) return FWantReturns;
  if (key == VK_TAB) return FWantTabs;
  return key == VK_UP || key == VK_DOWN || TCustomEdit::WantsKey(key, shift);
}

void TCustomMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Keys that depend on lines are handled here. Ctrl+Home and Ctrl+End fall through to the base
  // class, which goes to the ends of the whole text.
  if (Key == VK_UP || Key == VK_DOWN || ((Key == VK_HOME || Key == VK_END) && !Shift.Contains(ssCtrl))) {
    const auto spans = LineSpans();
    POINT c = CaretPos();
    if (Key == VK_HOME) {
      MoveCaret(spans[static_cast<size_t>(c.Y)].first, Shift.Contains(ssShift));
    } else if (Key == VK_END) {
      MoveCaret(spans[static_cast<size_t>(c.Y)].second, Shift.Contains(ssShift));
    } else {
      const int32_t line = c.Y + (Key == VK_UP ? -1 : 1);
      if (line >= 0 && line < static_cast<int32_t>(spans.size())) {
        const auto [a, b] = spans[static_cast<size_t>(line)];
        // Keeps the column, limited to the target line's length: from column 7 to a line of 3
        // characters the caret lands at 3, and the next move starts from there. On the first or
        // last line a step outward leaves the caret where it is.
        MoveCaret(a + std::min(static_cast<size_t>(c.X), b - a), Shift.Contains(ssShift));
      }
    }
    Key = 0;
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

size_t TCustomMemo::PosFromPoint(POINT p) {
  const auto spans = LineSpans();
  const int32_t lh = std::max(1, LineHeight());
  const size_t line =
      static_cast<size_t>(std::clamp(p.Y / lh + FTopLine, 0, static_cast<int32_t>(spans.size()) - 1));
  HDC dc = CreateCompatibleDC(HDC());
  const HFONT old = SelectObject(dc, FFont->Handle());
  const auto [a, b] = spans[line];
  size_t best = a;
  int32_t bestDist = INT32_MAX;
  for (size_t i = a; i <= b; ++i) {
    // No scroll offset enters here, as PaintText draws a memo's lines from the left margin.
    const int32_t d = std::abs(TextWidthOf(dc, FChars.substr(a, i - a)) - (p.X - FLeftMargin));
    if (d < bestDist) bestDist = d, best = i;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return best;
}

void TCustomMemo::PaintText(HDC dc) {
  const auto spans = LineSpans();
  const HFONT old = SelectObject(dc, FFont->Handle());
  const int32_t lh = std::max(1, LineHeight());
  const POINT c = CaretPos();
  const int32_t page = std::max(1, ClientHeight() / lh);
  if (FCaretMoved) {
    if (c.Y < FTopLine) FTopLine = c.Y;
    if (c.Y >= FTopLine + page) FTopLine = c.Y - page + 1;
    FCaretMoved = false;
  }
  SetBkMode(dc, TRANSPARENT);
  const size_t s0 = static_cast<size_t>(SelStart()), s1 = s0 + static_cast<size_t>(SelLength());
  for (size_t i = static_cast<size_t>(FTopLine); i < spans.size(); ++i) {
    const int32_t y = (static_cast<int32_t>(i) - FTopLine) * lh;
    if (y > ClientHeight()) break;
    const auto [a, b] = spans[i];
    SetTextColor(dc, ColorToRGB(Enabled() ? FFont->Color() : clGrayText));
    TextOut(dc, FLeftMargin, y, EncodeUtf8(std::u32string_view(FChars).substr(a, b - a)));
    // The part of the selection that lies on this line. The line feed is outside the span, so a
    // selected empty line shows no highlight.
    const size_t from = std::max(a, s0), to = std::min(b, s1);
    if (Focused() && from < to) {
      const int32_t x1 = FLeftMargin + TextWidthOf(dc, FChars.substr(a, from - a));
      const int32_t x2 = FLeftMargin + TextWidthOf(dc, FChars.substr(a, to - a));
      RECT sel{x1, y, x2, y + lh};
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      TextOut(dc, x1, y, EncodeUtf8(std::u32string_view(FChars).substr(from, to - from)));
    }
    if (Focused() && static_cast<int32_t>(i) == c.Y) {
      const int32_t x = FLeftMargin + TextWidthOf(dc, FChars.substr(a, static_cast<size_t>(c.X)));
      RECT caret{x, y, x + 1, y + lh};
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  SelectObject(dc, old);
  // Only a change of the first line moves the bar: setting it repaints the frame.
  if (GetScrollPos(FHandle, SB_VERT) != FTopLine) SetScrollPos(FHandle, SB_VERT, FTopLine, true);
}

const TClassInfo& TMemo::StaticClass() {
  static const TClassInfo info = DefineClass<TMemo, TCustomMemo>("TMemo");
  return info;
}

}  // namespace nyx
