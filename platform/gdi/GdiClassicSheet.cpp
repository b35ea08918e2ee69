// The specimen sheet: one picture with every classic and themed piece the capture code asks
// for, laid out in labelled rows. The window frames follow the rectangles the form capture
// uses, so the sheet shows what a captured form's frame looks like in both looks.
#include "platform/gdi/GdiClassicSheet.h"

#include <array>
#include <string_view>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/GdiTheme.h"

namespace nyx {

namespace {

// Paints a fixed-layout picture of edges, buttons, captions, window frames and text samples onto a
// DC the caller supplies. DrawGdiSheet saves the DC, lets a Sheet create its fonts, fills the
// background and then calls one method per row with that row's top y. The row methods work out
// their rectangles from y and hard-coded steps, and pass strings through Text, which leaves its
// font, colour and transparent mode selected in the DC. Because that state carries over from one
// call to the next, code that draws text without Text sets up the DC itself, and the final
// RestoreDC gives the caller's settings back.
class Sheet {
 public:
  explicit Sheet(HDC dc) : FDc(dc) {
    const LOGFONTW label = MakeLogFont("MS Sans Serif", -11);
    const LOGFONTW heading = MakeLogFont("Tahoma", -11, FW_BOLD);
    FLabel = CreateFontIndirectW(&label);
    FHeading = CreateFontIndirectW(&heading);
    NONCLIENTMETRICSW metrics;
    // The two caption fonts come from the system metrics, so they are created only when the query
    // succeeds; the label and heading fonts do not depend on it.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      FCaption = CreateFontIndirectW(&metrics.lfCaptionFont);
      FSmallCaption = CreateFontIndirectW(&metrics.lfSmCaptionFont);
    }
  }
  ~Sheet() {
    for (HFONT f : {FLabel, FHeading, FCaption, FSmallCaption})
      if (f) DeleteObject(f);
  }

  void Fill(const RECT& r, int colorIndex) { FillRect(FDc, &r, GetSysColorBrush(colorIndex)); }

  // The rectangle is taken by value because DrawText receives a pointer to it. The chosen font
  // stays selected on return, so a caller that made the font for one string has to select another
  // before deleting it.
  void Text(std::string_view text, RECT r, uint32_t format, HFONT font, COLORREF color) {
    SelectObject(FDc, font ? font : FLabel);
    SetTextColor(FDc, color);
    SetBkMode(FDc, TRANSPARENT);
    DrawText(FDc, text, &r, format);
  }
  void Label(std::string_view text, int32_t x, int32_t y, int32_t w) {
    Text(text, {x, y, x + w, y + 14}, DT_CENTER | DT_SINGLELINE, FLabel, GetSysColor(COLOR_BTNTEXT));
  }
  void Heading(std::string_view text, int32_t y) {
    Text(text, {8, y, kGdiSheetWidth - 8, y + 16}, DT_SINGLELINE, FHeading, GetSysColor(COLOR_BTNTEXT));
    // An etched edge is two one-pixel lines, one sunken and one raised, so a rectangle two pixels
    // high with BF_TOP gives a single engraved rule under the heading.
    RECT rule{8, y + 15, kGdiSheetWidth - 8, y + 17};
    DrawEdge(FDc, &rule, EDGE_ETCHED, BF_TOP);
  }

  void Edges(int32_t y) {
    Heading("Edges (DrawEdge)", y);
    struct Item {
      std::string_view Name;
      uint32_t Edge;
      uint32_t Flags;
    };
    // "soft" repeats the edge of "raised", and "flat" and "mono" that of "sunken", so the flags
    // alone make the difference. Entries without BF_MIDDLE leave the sheet's background showing
    // inside the edge.
    constexpr std::array<Item, 7> kItems{{{"raised", EDGE_RAISED, BF_RECT},
                                          {"sunken", EDGE_SUNKEN, BF_RECT},
                                          {"etched", EDGE_ETCHED, BF_RECT},
                                          {"bump", EDGE_BUMP, BF_RECT},
                                          {"soft", EDGE_RAISED, BF_RECT | BF_SOFT},
                                          {"flat", EDGE_SUNKEN, BF_RECT | BF_FLAT | BF_MIDDLE},
                                          {"mono", EDGE_SUNKEN, BF_RECT | BF_MONO | BF_MIDDLE}}};
    int32_t x = 8;
    for (const Item& item : kItems) {
      RECT r{x, y + 22, x + 64, y + 58};
      DrawEdge(FDc, &r, item.Edge, item.Flags);
      Label(item.Name, x, y + 60, 64);
      // Cells are 64 wide with a gap of 12. Seven of them start at 8, 84 and so on up to 464,
      // which leaves x at 540 for the adjust sample; that one ends at 604, inside the right margin
      // at 632.
      x += 76;
    }
    // BF_ADJUST: a sunken well inside a raised frame, the inner one filled.
    RECT r{x, y + 22, x + 64, y + 58};
    // BF_ADJUST shrinks r to what lies inside the edge just drawn, and the next steps build on
    // that. The 64 x 36 cell becomes 60 x 32 after the two-pixel raised edge, 54 x 26 after the
    // inset of 3, and 50 x 22 after the sunken edge, which is the area filled.
    DrawEdge(FDc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    InflateRect(&r, -3, -3);
    DrawEdge(FDc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
    Fill(r, COLOR_WINDOW);
    Label("adjust", x, y + 60, 64);
  }

  void Buttons(int32_t y) {
    Heading("Buttons and check boxes (DrawFrameControl DFC_BUTTON, DrawFocusRect)", y);
    struct Push {
      std::string_view Name;
      uint32_t State;
    };
    constexpr std::array<Push, 6> kPush{{{"OK", 0},
                                         {"Pushed", DFCS_PUSHED},
                                         {"Disabled", DFCS_INACTIVE},
                                         {"Flat", DFCS_FLAT},
                                         {"Checked", DFCS_CHECKED},
                                         {"Default", 0}}};
    int32_t x = 8;
    for (const Push& push : kPush) {
      const RECT outer{x, y + 22, x + 75, y + 45};
      // DFCS_ADJUSTRECT and the default button's inset change r, so the untouched outer rectangle
      // is kept for placing the caption and the focus frame.
      RECT r = outer;
      // The default button is recognised by its name in the table, since its State is 0 just like
      // that of "OK". Renaming the entry would drop its frame and focus rectangle.
      const bool isDefault = push.Name == "Default";
      if (isDefault) {
        // The one-pixel window frame takes the outermost ring and the button is drawn inside it,
        // so a default button keeps the 75 x 23 footprint of the others while its face shrinks to
        // 73 x 21.
        FrameRect(FDc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
      }
      DrawFrameControl(FDc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | push.State);
      RECT t = outer;
      // The caption moves one pixel right and down to follow the pushed look of the button.
      if (push.State & DFCS_PUSHED) OffsetRect(&t, 1, 1);
      if (push.State & DFCS_INACTIVE) {
        // The classic disabled caption: a highlight copy under a shadow-coloured one.
        RECT shadow = t;
        OffsetRect(&shadow, 1, 1);
        // The highlight copy goes first, so that the shadow-coloured copy covers it where the two
        // overlap. In the other order the light text would cut into the dark one.
        Text(push.Name, shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE, FLabel,
             GetSysColor(COLOR_BTNHIGHLIGHT));
        Text(push.Name, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, FLabel, GetSysColor(COLOR_BTNSHADOW));
      } else {
        Text(push.Name, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, FLabel, GetSysColor(COLOR_BTNTEXT));
      }
      if (isDefault) {
        RECT focus = outer;
        // Four pixels in from the outer rectangle gives 67 x 15, clear of both the extra frame and
        // the button's own edge. It comes after the caption because DrawFocusRect inverts the
        // pixels already there.
        InflateRect(&focus, -4, -4);
        DrawFocusRect(FDc, &focus);
      }
      x += 83;
    }

    struct Check {
      std::string_view Name;
      uint32_t State;
    };
    constexpr std::array<Check, 7> kChecks{{{"Off", DFCS_BUTTONCHECK},
                                            {"On", DFCS_BUTTONCHECK | DFCS_CHECKED},
                                            {"Disabled", DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE},
                                            {"Grayed", DFCS_BUTTON3STATE | DFCS_CHECKED},
                                            {"Flat", DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT},
                                            {"Radio", DFCS_BUTTONRADIO},
                                            {"Radio on", DFCS_BUTTONRADIO | DFCS_CHECKED}}};
    x = 8;
    for (const Check& check : kChecks) {
      RECT box{x, y + 54, x + 13, y + 67};
      DrawFrameControl(FDc, &box, DFC_BUTTON, check.State);
      // The caption 18 pixels right of the box, as the check-box capture places it.
      Text(check.Name, {x + 18, y + 53, x + 86, y + 68}, DT_SINGLELINE | DT_VCENTER, FLabel,
           GetSysColor((check.State & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
      x += 88;
    }
  }

  void SmallControls(int32_t y) {
    Heading("Caption buttons and scroll arrows (DFC_CAPTION, DFC_SCROLL): normal, inactive, pushed, flat", y);
    // The index of a name is used directly as the DFCS_CAPTION value, from close at 0 to help at
    // 4, so the order of this list must match those constants.
    constexpr std::array<std::string_view, 5> kCaptionNames{"close", "min", "max", "restore", "help"};
    constexpr std::array<uint32_t, 3> kCaptionStates{0, DFCS_INACTIVE, DFCS_PUSHED};
    int32_t x = 8;
    for (uint32_t kind = 0; kind < kCaptionNames.size(); ++kind) {
      for (size_t s = 0; s < kCaptionStates.size(); ++s) {
        // Three buttons of 16 pixels at a step of 18 span 52 pixels, which is the width given to
        // the label beneath them. The last group ends at 308, before the arrows start at 330.
        RECT r{x + static_cast<int32_t>(s) * 18, y + 22, x + static_cast<int32_t>(s) * 18 + 16, y + 36};
        DrawFrameControl(FDc, &r, DFC_CAPTION, kind | kCaptionStates[s]);
      }
      Label(kCaptionNames[kind], x, y + 38, 52);
      x += 62;
    }
    // As with the caption names, the position is the DFCS_SCROLL value: up 0, down 1, left 2,
    // right 3. Reordering the names would put wrong labels under the arrows.
    constexpr std::array<std::string_view, 4> kArrowNames{"up", "down", "left", "right"};
    constexpr std::array<uint32_t, 4> kArrowStates{0, DFCS_INACTIVE, DFCS_PUSHED, DFCS_FLAT};
    x = 330;
    for (uint32_t kind = 0; kind < kArrowNames.size(); ++kind) {
      for (size_t s = 0; s < kArrowStates.size(); ++s) {
        RECT r{x + static_cast<int32_t>(s) * 17, y + 21, x + static_cast<int32_t>(s) * 17 + 16, y + 37};
        DrawFrameControl(FDc, &r, DFC_SCROLL, kind | kArrowStates[s]);
      }
      Label(kArrowNames[kind], x, y + 38, 68);
      x += 76;
    }
  }

  // A single-border form with close, a disabled maximise and an enabled minimise button, and a
  // tool window, drawn as the classic frame capture draws them.
  void ClassicFrame(int32_t x, int32_t y, int32_t w, int32_t h, bool tool, std::u16string_view caption) {
    const int32_t b = GetSystemMetrics(SM_CXFIXEDFRAME);
    // b is the border thickness and c the distance from the window's top to its client area. A
    // tool window differs in the caption height that goes into c.
    const int32_t c = b + GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT f{x, y, x + w, y + h};
    Fill(f, COLOR_BTNFACE);
    // The raised border is drawn as two separate one-pixel rings, the outer one first, with the
    // rectangle shrunk by one pixel between them.
    DrawEdge(FDc, &f, BDR_RAISEDOUTER, BF_RECT);
    InflateRect(&f, -1, -1);
    DrawEdge(FDc, &f, BDR_RAISEDINNER, BF_RECT);
    // The caption stops one pixel short of the client area, so a line of button-face colour stays
    // visible between the two.
    const RECT cap{x + b, y + b, x + w - b, y + c - 1};
    // A string_view need not end in a null character, and the caption call takes a plain pointer,
    // so the text is copied into a string first.
    const std::u16string text(caption);
    DrawCaptionTempW(GdiWindow(), FDc, &cap, HFONT(), HICON(), text.c_str(),
                     DC_ACTIVE | DC_ICON | DC_TEXT | DC_GRADIENT | (tool ? DC_SMALLCAP : 0));
    const int32_t bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE);
    RECT k{cap.Right - bw, cap.Top + 2, cap.Right - 2, cap.Bottom - 2};
    DrawFrameControl(FDc, &k, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    if (!tool) {
      RECT max = k;
      OffsetRect(&max, -bw, 0);
      DrawFrameControl(FDc, &max, DFC_CAPTION, DFCS_CAPTIONMAX | DFCS_INACTIVE);
      RECT min = k;
      // Minimise and maximise touch, while close stands two pixels apart. With bw = 18, measured
      // from cap.Right, close covers -18 to -2, maximise -36 to -20 and minimise -52 to -36; the
      // "- 2" in the offset closes the gap.
      OffsetRect(&min, -(2 * bw - 2), 0);
      DrawFrameControl(FDc, &min, DFC_CAPTION, DFCS_CAPTIONMIN);
    }
    Client({x + b, y + c, x + w - b, y + h - b});
  }

  void ThemedFrame(HTHEME theme, int32_t x, int32_t y, int32_t w, int32_t h, bool tool,
                   std::u16string_view caption) {
    const int32_t b = GetSystemMetrics(SM_CXFIXEDFRAME);
    const int32_t c = b + GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    const RECT f{x, y, x + w, y + h};
    const RECT inner{f.Left + b, f.Top + c, f.Right - b, f.Bottom - b};
    // The face colour goes under the theme parts, so it shows wherever a part leaves pixels
    // unpainted.
    Fill(f, COLOR_BTNFACE);
    // The four pieces surround the inner rectangle without overlapping: caption and bottom take
    // the full width, and the sides fill the height between them. The parts array below is matched
    // by index and has to keep the same order.
    const std::array<RECT, 4> pieces{{{f.Left, f.Top, f.Right, inner.Top},
                                      {f.Left, inner.Top, inner.Left, inner.Bottom},
                                      {inner.Right, inner.Top, f.Right, inner.Bottom},
                                      {f.Left, inner.Bottom, f.Right, f.Bottom}}};
    const std::array<int, 4> parts =
        tool ? std::array<int, 4>{WP_SMALLCAPTION, WP_SMALLFRAMELEFT, WP_SMALLFRAMERIGHT, WP_SMALLFRAMEBOTTOM}
             : std::array<int, 4>{WP_CAPTION, WP_FRAMELEFT, WP_FRAMERIGHT, WP_FRAMEBOTTOM};
    for (size_t i = 0; i < pieces.size(); ++i)
      DrawThemeBackground(theme, FDc, parts[i], 1, &pieces[i], nullptr);

    const int32_t bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE);
    RECT k{inner.Right - bw, f.Top + b, inner.Right, inner.Top - 1};
    InflateRect(&k, -2, -2);
    // After the inset of 2 a button is bw - 4 wide, so a step of bw - 2 leaves two pixels between
    // neighbours. With bw = 18 the buttons are 14 wide and 16 apart.
    const int32_t step = bw - 2;
    RECT t{inner.Left, f.Top + b + (tool ? 2 : 4), tool ? f.Right : k.Right, inner.Top};
    if (!tool) {
      // The icon gets a 16 x 16 box one pixel in from the border, and without DC_TEXT the call is
      // not asked for a title. Moving t by 22 then starts the title five pixels after the icon.
      RECT icon{inner.Left + 1, f.Top + b + 4, inner.Left + 17, f.Top + b + 20};
      DrawCaptionTempW(GdiWindow(), FDc, &icon, HFONT(), HICON(), u"", DC_ACTIVE | DC_ICON);
      OffsetRect(&t, 22, 0);
    }
    DrawThemeBackground(theme, FDc, tool ? WP_SMALLCLOSEBUTTON : WP_CLOSEBUTTON, 1, &k, nullptr);
    // The plain DrawTextW below takes its font, colour and background mode from the DC, so all
    // three are set here and not left to whatever Text selected last.
    SelectObject(FDc, tool ? FSmallCaption : FCaption);
    SetTextColor(FDc, GetSysColor(COLOR_CAPTIONTEXT));
    SetBkMode(FDc, TRANSPARENT);
    const std::u16string text(caption);
    // The title is drawn twice in the same rectangle, first as theme text with DTT_GRAYED and then
    // plainly in the caption colour. The plain pass has to be last to end up on top.
    DrawThemeText(theme, FDc, tool ? WP_SMALLCAPTION : WP_CAPTION, 1, text.c_str(), -1, DT_SINGLELINE,
                  DTT_GRAYED, &t);
    DrawTextW(FDc, text, &t, DT_SINGLELINE);
    if (!tool) {
      RECT max = k;
      OffsetRect(&max, -step, 0);
      DrawThemeBackground(theme, FDc, WP_MAXBUTTON, CBS_DISABLED, &max, nullptr);
      RECT min = k;
      OffsetRect(&min, -2 * step, 0);
      DrawThemeBackground(theme, FDc, WP_MINBUTTON, CBS_NORMAL, &min, nullptr);
    }
    Client(inner);
  }

  void Client(const RECT& r) {
    Fill(r, COLOR_WINDOW);
    Text("Client area", {r.Left + 6, r.Top + 4, r.Right - 4, r.Bottom - 2}, DT_SINGLELINE, FLabel,
         GetSysColor(COLOR_WINDOWTEXT));
  }

  void Frames(int32_t y) {
    Heading("Window frames: classic (DrawEdge, DrawCaption) and themed (WINDOW parts)", y);
    ClassicFrame(8, y + 22, 300, 100, false, u"Classic form");
    ClassicFrame(8, y + 130, 300, 52, true, u"Tool window");
    // The classic frames fill the left column, x 8 to 308, and the themed ones the right, 332 to
    // 632. Without a theme the right column stays empty and the rest of the sheet is unaffected.
    const HTHEME theme = OpenThemeData(GdiWindow(), u"WINDOW");
    if (theme) {
      ThemedFrame(theme, 332, y + 22, 300, 100, false, u"Themed form");
      ThemedFrame(theme, 332, y + 130, 300, 52, true, u"Tool window");
      // Every button part in its normal and disabled state, on a caption strip.
      RECT strip{332, y + 188, 632, y + 208};
      DrawThemeBackground(theme, FDc, WP_CAPTION, 1, &strip, nullptr);
      constexpr std::array<int, 6> kButtons{WP_MINBUTTON,  WP_MAXBUTTON,   WP_RESTOREBUTTON,
                                            WP_HELPBUTTON, WP_CLOSEBUTTON, WP_SMALLCLOSEBUTTON};
      // Each part takes 48 pixels: two buttons at a step of 22 plus a gap of 4. The sixth part
      // starts at 578 and its disabled button ends at 618, still on the strip that ends at 632.
      int32_t bx = 338;
      for (int part : kButtons) {
        for (int state : {CBS_NORMAL, CBS_DISABLED}) {
          RECT k{bx, y + 191, bx + 18, y + 205};
          DrawThemeBackground(theme, FDc, part, state, &k, nullptr);
          bx += 22;
        }
        bx += 4;
      }
      CloseThemeData(theme);
    }
    RECT inactive{8, y + 188, 308, y + 206};
    // Leaving out DC_ACTIVE is what selects the inactive caption colours.
    DrawCaptionTempW(GdiWindow(), FDc, &inactive, HFONT(), HICON(), u"Inactive caption",
                     DC_ICON | DC_TEXT | DC_GRADIENT);
  }

  void Samples(int32_t y) {
    Heading("Text (DrawText, TextOut): families, prefixes, wrapping, right to left, symbol bullets", y);
    struct Sample {
      std::string_view Face;
      int32_t Height;
      int32_t Weight;
      std::string_view Text;
    };
    constexpr std::array<Sample, 5> kSamples{
        {{"MS Sans Serif", -11, FW_NORMAL, "MS Sans Serif: The quick brown fox 0123"},
         {"Tahoma", -11, FW_BOLD, "Tahoma bold: jumps over the lazy dog"},
         {"Arial", -13, FW_NORMAL, "Arial 10: Grumpy wizards make toxic brew"},
         {"Times New Roman", -13, FW_NORMAL, "Times New Roman: Sphinx of quartz"},
         {"Courier New", -13, FW_NORMAL, "Courier New: {mono} = 42;"}}};
    int32_t ty = y + 22;
    for (const Sample& sample : kSamples) {
      const LOGFONTW log = MakeLogFont(sample.Face, sample.Height, sample.Weight);
      const HFONT font = CreateFontIndirectW(&log);
      Text(sample.Text, {8, ty, 320, ty + 16}, DT_SINGLELINE, font, GetSysColor(COLOR_BTNTEXT));
      // Text left the sample font selected. Putting the label font back first means the font being
      // deleted is no longer in use by the DC.
      SelectObject(FDc, FLabel);
      DeleteObject(font);
      ty += 16;
    }
    // Shows prefix handling: a single ampersand underlines the character after it and a doubled
    // one prints as one, so the last item reads "A&B".
    Text("Prefix: &File  &Edit  Save &As  A&&B", {8, ty, 320, ty + 16}, DT_SINGLELINE, FLabel,
         GetSysColor(COLOR_BTNTEXT));
    ty += 16;
    const LOGFONTW symbolLog = MakeLogFont("Symbol", -11, FW_BOLD);
    const HFONT symbol = CreateFontIndirectW(&symbolLog);
    Text("\xC2\xB7 \xC2\xB7 \xC2\xB7 \xC2\xB7 \xC2\xB7 \xC2\xB7 \xC2\xB7   a b g d p", {8, ty, 200, ty + 16},
         DT_SINGLELINE, symbol, GetSysColor(COLOR_BTNTEXT));
    SelectObject(FDc, FLabel);
    DeleteObject(symbol);

    // Opaque TextOut, a word-wrapped centred paragraph with a focus frame, right-to-left text.
    SelectObject(FDc, FLabel);
    // Text switches the DC to transparent mode, so this sample calls TextOut directly. Opaque mode
    // makes the background colour fill the cells behind the letters.
    SetBkMode(FDc, OPAQUE);
    SetBkColor(FDc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(FDc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOut(FDc, 332, y + 22, "Opaque TextOut on the highlight colour");
    SetBkMode(FDc, TRANSPARENT);
    RECT box{332, y + 42, 632, y + 92};
    Fill(box, COLOR_WINDOW);
    RECT para = box;
    InflateRect(&para, -4, -3);
    Text(
        "A word-wrapped paragraph, centred in its box: long lines break at spaces and every line is centred "
        "on its own.",
        para, DT_WORDBREAK | DT_CENTER, FLabel, GetSysColor(COLOR_WINDOWTEXT));
    RECT focus = box;
    // The focus frame sits one pixel inside the box, outside the paragraph's inset of 4 and 3. It
    // is drawn after the fill, which would otherwise wipe it out.
    InflateRect(&focus, -1, -1);
    DrawFocusRect(FDc, &focus);
    Text("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D (1) shalom", {332, y + 98, 632, y + 114},
         DT_SINGLELINE | DT_RIGHT | DT_RTLREADING, FLabel, GetSysColor(COLOR_BTNTEXT));
  }

 private:
  HDC FDc;
  // Owned by the sheet and deleted in its destructor, whereas the DC above belongs to the caller.
  HFONT FLabel, FHeading, FCaption, FSmallCaption;
};

}  // namespace

bool DrawGdiSheet(HDC dc) {
  // SaveDC returns 0 for a bad handle, which ends the call before anything is drawn. Otherwise the
  // value is the level to which the DC is restored at the end.
  const int saved = SaveDC(dc);
  if (saved <= 0) return false;
  {
    Sheet sheet(dc);
    // The background must come first: labels are drawn transparently and several edges do not fill
    // their middle, so both rely on the face colour already being there.
    sheet.Fill({0, 0, kGdiSheetWidth, kGdiSheetHeight}, COLOR_BTNFACE);
    // The offsets stack the rows without overlap. For example, the edge labels end at 6 + 74 = 80,
    // before the buttons start at 84, and the text samples starting at 436 end at 570 of 584. A
    // taller row means moving the ones after it.
    sheet.Edges(6);
    sheet.Buttons(84);
    sheet.SmallControls(160);
    sheet.Frames(218);
    sheet.Samples(436);
  }
  RestoreDC(dc, saved);
  return true;
}

}  // namespace nyx
