// The form grabber: a form's own frame through CM_FXGRABFRAME, or a frame drawn here in the
// classic or the themed look, then the client paint at the client origin.
#include <string>

#include "base/NyxClassApplication.h"
#include "base/NyxClassGeometry.h"
#include "capture/NyxFxGrabClass.h"
#include "engine/NyxFxBitmap.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/GdiTheme.h"
#include "platform/text/TextCodec.h"

namespace nyx {

namespace {

// The two style helpers are disjoint, and both frame painters test them together. A style in
// neither group, such as bsNone, gets no caption bar, text or buttons.
bool IsCaptioned(TFormBorderStyle s) {
  return s == bsSingle || s == bsSizeable || s == bsDialog;
}

bool IsToolWindow(TFormBorderStyle s) {
  return s == bsToolWindow || s == bsSizeToolWin;
}

// One of the two icons is enough for both buttons to be drawn; the painters then show the missing
// one disabled. Dialogs and tool windows get neither button, whatever their icons say.
bool HasMinMax(const TNyxFxFrameInfo& f) {
  return (f.BorderStyle == bsSingle || f.BorderStyle == bsSizeable) && (f.Minimize || f.Maximize);
}

// The rectangle is taken by value, so each button is placed relative to the close button's
// rectangle, which itself stays put.
RECT Moved(RECT r, int32_t dx) {
  OffsetRect(&r, dx, 0);
  return r;
}

// The caption text drawn first as the theme draws it, then plainly over it, in a caption font
// of the non-client metrics (the DC's own font when they cannot be read).
void DrawThemedCaptionText(HTHEME theme, HDC dc, int part, bool small, const std::string& caption, RECT t) {
  NONCLIENTMETRICSW metrics;
  HFONT font;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
    font = CreateFontIndirectW(small ? &metrics.lfSmCaptionFont : &metrics.lfCaptionFont);
  const HFONT old = font ? SelectObject(dc, font) : HFONT();
  // The text colour and the transparent mode stay set on the DC after the return; only the font is
  // put back.
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  SetBkMode(dc, TRANSPARENT);
  const std::u16string text = Utf8ToUtf16(caption);
  const int count = static_cast<int>(text.size());
  DrawThemeText(theme, dc, part, CS_ACTIVE, text.c_str(), count, DT_SINGLELINE, DTT_GRAYED, &t);
  DrawTextW(dc, text.c_str(), count, &t, DT_SINGLELINE);
  if (font) {
    // The old font goes back first because GDI does not delete a font that is still selected into
    // a DC.
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

// Closes the theme on every way out.
class TThemeHandle {
 public:
  explicit TThemeHandle(GdiWindow window) : FTheme(OpenThemeData(window, "WINDOW")) {}
  ~TThemeHandle() {
    if (FTheme) CloseThemeData(FTheme);
  }
  // Copying is barred because a second owner would close the same theme handle again.
  TThemeHandle(const TThemeHandle&) = delete;
  TThemeHandle& operator=(const TThemeHandle&) = delete;
  HTHEME Get() const { return FTheme; }

 private:
  HTHEME FTheme;
};

}  // namespace

TNyxFxFrameInfo FrameInfoOf(TCustomForm* Form) {
  TNyxFxFrameInfo f;
  f.Window = Form->Handle();
  f.Width = Form->Width();
  f.Height = Form->Height();
  // X serves the painters as the border width at the left, right and bottom; Y is the height of
  // the border and caption together, down to the client area.
  f.ClientOffset = ClientOriginOffset(Form);
  f.BorderStyle = Form->BorderStyle();
  const TBorderIcons icons = Form->BorderIcons();
  f.SystemMenu = icons.Contains(biSystemMenu);
  f.Minimize = icons.Contains(biMinimize);
  f.Maximize = icons.Contains(biMaximize);
  f.Help = icons.Contains(biHelp);
  f.Maximized = Form->WindowState() == wsMaximized;
  f.Caption = Form->Caption();
  return f;
}

bool FxThemesInUse() {
  return NyxThemesInUse();
}

void PaintClassicFrame(HDC DC, int32_t X, int32_t Y, const TNyxFxFrameInfo& Frame) {
  RECT f{X, Y, X + Frame.Width, Y + Frame.Height};
  // The fill covers the client area too, so the client has to be painted after the frame. For
  // bsNone this fill is the whole frame.
  FillRect(DC, &f, GetSysColorBrush(COLOR_BTNFACE));
  if (Frame.BorderStyle == bsNone) return;
  DrawEdge(DC, &f, BDR_RAISEDOUTER, BF_RECT);
  InflateRect(&f, -1, -1);
  DrawEdge(DC, &f, BDR_RAISEDINNER, BF_RECT);

  const int32_t b = Frame.ClientOffset.X;
  const int32_t c = Frame.ClientOffset.Y;
  // With b = 4, c = 23 and a form 200 wide at 0, 0, the caption is {4, 4, 196, 22}: one row of
  // button face remains between it and the client.
  const RECT caption{X + b, Y + b, X + Frame.Width - b, Y + c - 1};
  const bool tool = IsToolWindow(Frame.BorderStyle);
  if (!tool && !IsCaptioned(Frame.BorderStyle)) return;
  // DrawCaption fetches the icon and text from the window itself, so Frame.Caption plays no part
  // in the classic look.
  DrawCaption(Frame.Window, DC, &caption,
              DC_ACTIVE | DC_ICON | DC_TEXT | DC_GRADIENT | (tool ? DC_SMALLCAP : 0u));
  const int32_t w = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE);
  // Continuing that example with w = 18, the close button is {178, 6, 194, 20}, which is w - 2
  // wide.
  const RECT k{caption.Right - w, caption.Top + 2, caption.Right - 2, caption.Bottom - 2};
  if (Frame.SystemMenu) {
    RECT close = k;
    DrawFrameControl(DC, &close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  }
  if (tool) return;
  const bool minMax = HasMinMax(Frame);
  if (minMax) {
    // A maximized form shows the restore glyph in both positions.
    RECT max = Moved(k, -w);
    DrawFrameControl(
        DC, &max, DFC_CAPTION,
        (Frame.Maximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) | (Frame.Maximize ? 0u : DFCS_INACTIVE));
    // The step is two pixels short of 2 * w, so minimize and maximize touch while a two-pixel gap
    // separates maximize from close. With w = 18 they start at 144, 160 and 178.
    RECT min = Moved(k, -(2 * w - 2));
    DrawFrameControl(
        DC, &min, DFC_CAPTION,
        (Frame.Maximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) | (Frame.Minimize ? 0u : DFCS_INACTIVE));
  }
  // Help takes the maximize position when there is no minimize and maximize pair, and otherwise
  // stands to the left of both.
  if (Frame.Help && Frame.SystemMenu) {
    RECT help = Moved(k, minMax ? -3 * w : -w);
    DrawFrameControl(DC, &help, DFC_CAPTION, DFCS_CAPTIONHELP);
  }
}

void PaintThemedFrame(HDC DC, int32_t X, int32_t Y, const TNyxFxFrameInfo& Frame) {
  const RECT f{X, Y, X + Frame.Width, Y + Frame.Height};
  FillRect(DC, &f, GetSysColorBrush(COLOR_BTNFACE));
  const TFormBorderStyle style = Frame.BorderStyle;
  const bool tool = IsToolWindow(style);
  if (!tool && !IsCaptioned(style)) return;

  TThemeHandle theme(Frame.Window);
  const int32_t b = Frame.ClientOffset.X;
  const int32_t c = Frame.ClientOffset.Y;
  // For a 200 by 100 form at 0, 0 with b = 8 and c = 31, the client is {8, 31, 192, 92}. The
  // caption bar and the bottom piece span the full width and own the corners; the side pieces fill
  // only rows 31 to 92, so the four meet without overlapping.
  const RECT inner{f.Left + b, f.Top + c, f.Right - b, f.Bottom - b};
  const RECT captionBar{f.Left, f.Top, f.Right, inner.Top};
  const RECT left{f.Left, inner.Top, inner.Left, inner.Bottom};
  const RECT right{inner.Right, inner.Top, f.Right, inner.Bottom};
  const RECT bottom{f.Left, inner.Bottom, f.Right, f.Bottom};
  DrawThemeBackground(theme.Get(), DC, tool ? WP_SMALLCAPTION : WP_CAPTION, CS_ACTIVE, &captionBar, nullptr);
  DrawThemeBackground(theme.Get(), DC, tool ? WP_SMALLFRAMELEFT : WP_FRAMELEFT, FS_ACTIVE, &left, nullptr);
  DrawThemeBackground(theme.Get(), DC, tool ? WP_SMALLFRAMERIGHT : WP_FRAMERIGHT, FS_ACTIVE, &right, nullptr);
  DrawThemeBackground(theme.Get(), DC, tool ? WP_SMALLFRAMEBOTTOM : WP_FRAMEBOTTOM, FS_ACTIVE, &bottom,
                      nullptr);

  const int32_t w = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE);
  RECT k{inner.Right - w, f.Top + b, inner.Right, inner.Top - 1};
  // With w = 30 in the same example, the close button shrinks from {162, 8, 192, 30} to {164, 10,
  // 190, 28}.
  InflateRect(&k, -2, -2);

  // Tool windows use the small caption parts and font and end here, with a close button at most.
  if (tool) {
    DrawThemedCaptionText(theme.Get(), DC, WP_SMALLCAPTION, true, Frame.Caption,
                          RECT{inner.Left, f.Top + b + 2, f.Right, inner.Top});
    if (Frame.SystemMenu) DrawThemeBackground(theme.Get(), DC, WP_SMALLCLOSEBUTTON, CBS_NORMAL, &k, nullptr);
    return;
  }

  bool icon = false;
  if (Frame.SystemMenu) {
    if (style != bsDialog) {
      RECT box{inner.Left, f.Top + b, inner.Left + 16, f.Top + b + 16};
      OffsetRect(&box, 1, 4);
      // Only the icon is requested, without DC_TEXT, because the caption text is drawn separately
      // through the theme.
      DrawCaption(Frame.Window, DC, &box, DC_ACTIVE | DC_ICON);
      icon = true;
    }
    DrawThemeBackground(theme.Get(), DC, WP_CLOSEBUTTON, CBS_NORMAL, &k, nullptr);
  }
  RECT t{inner.Left, f.Top + b + 4, Frame.SystemMenu ? k.Right : f.Right, inner.Top};
  // The icon ends 17 pixels from the inner edge, so a shift of 22 leaves five pixels before the
  // text; without an icon the text starts four pixels in.
  OffsetRect(&t, icon && Frame.SystemMenu ? 22 : 4, 0);
  DrawThemedCaptionText(theme.Get(), DC, WP_CAPTION, false, Frame.Caption, t);

  // Buttons are w - 4 wide after the shrinking, so this step leaves two pixels between neighbours.
  const int32_t step = w - 2;
  const bool minMax = HasMinMax(Frame);
  if (minMax) {
    // A maximized form shows the restore part in both positions.
    const RECT max = Moved(k, -step);
    DrawThemeBackground(theme.Get(), DC, Frame.Maximized ? WP_RESTOREBUTTON : WP_MAXBUTTON,
                        Frame.Maximize ? CBS_NORMAL : CBS_DISABLED, &max, nullptr);
    const RECT min = Moved(k, -2 * step);
    DrawThemeBackground(theme.Get(), DC, Frame.Maximized ? WP_RESTOREBUTTON : WP_MINBUTTON,
                        Frame.Minimize ? CBS_NORMAL : CBS_DISABLED, &min, nullptr);
  }
  // Unlike the classic look, this one omits help when the minimize and maximize pair is present.
  if (Frame.Help && Frame.SystemMenu && !minMax) {
    const RECT help = Moved(k, -step);
    DrawThemeBackground(theme.Get(), DC, WP_HELPBUTTON, CBS_NORMAL, &help, nullptr);
  }
}

void PaintClassicFrame(HDC DC, int32_t X, int32_t Y, TCustomForm* Form) {
  PaintClassicFrame(DC, X, Y, FrameInfoOf(Form));
}

void PaintThemedFrame(HDC DC, int32_t X, int32_t Y, TCustomForm* Form) {
  PaintThemedFrame(DC, X, Y, FrameInfoOf(Form));
}

const TClassInfo& TNyxFxFormGrabber::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxFormGrabber, TNyxFxWControlGrabber>("TNyxFxFormGrabber");
  return info;
}

TNyxFxGrabberControlClass TNyxFxFormGrabber::GetGrabberClassType() {
  return TNyxFxGrabberControlClass::Of<TCustomForm>();
}

// X and Y place the form's outer corner in the bitmap and can be negative when the capture starts
// inside the form. The form is first asked to draw its own frame; only if it declines is one
// painted here. Either way the client comes last, over the frame.
void TNyxFxFormGrabber::GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl,
                                     const TRect& ARect) {
  if (!AControl->Is<TCustomForm>()) return;
  auto* form = static_cast<TCustomForm*>(AControl);
  const POINT o = ClientOriginOffset(form);
  const HDC dc = ABitmap->Canvas()->Handle();
  // A nonzero answer means the form has drawn its frame into the DC at the packed point.
  const LRESULT own =
      SendMessage(form->Handle(), CM_FXGRABFRAME, PackGrabPoint(X, Y), static_cast<LPARAM>(dc.Value));
  if (own != 0) {
    // The form drew its frame; its client is painted without a preceding erase.
    const int saved = SaveDC(dc);
    POINT origin;
    GetWindowOrgEx(dc, &origin);
    // Logical 0, 0 now falls on the client corner. With a zero origin, X = -10 and o.X = 8, the
    // window origin becomes 2, which puts the client's left edge at device column -2.
    SetWindowOrgEx(dc, origin.X - (X + o.X), origin.Y - (Y + o.Y), nullptr);
    try {
      form->Perform(WM_PAINT, static_cast<WPARAM>(dc.Value), 0);
    } catch (...) {
      // The DC belongs to the bitmap and is used again for the child controls, so the shifted
      // origin must not survive a failed paint either.
      RestoreDC(dc, saved);
      throw;
    }
    RestoreDC(dc, saved);
    return;
  }
  {
    TNyxFxBitmap frame;
    // The frame bitmap matches the target in size and is painted at the same X and Y, so copying
    // it to 0, 0 lines the two up.
    frame.SetSize(ABitmap->Width(), ABitmap->Height());
    if (FxThemesInUse())
      PaintThemedFrame(frame.DC(), X, Y, form);
    else
      PaintClassicFrame(frame.DC(), X, Y, form);
    frame.Draw(ABitmap->Canvas(), 0, 0);
  }
  // This path erases the client background before painting, over the face colour that the frame
  // left there. ARect stays relative to the form's outer corner although the position has moved;
  // PaintWindowedControl does not read it.
  PaintWindowedControl(ABitmap, X + o.X, Y + o.Y, ARect, form);
}

}  // namespace nyx
