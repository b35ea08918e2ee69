// The classic look, pixel-exact: edge colours and rectangle adjustment, frame controls and
// their adjusted rectangles, check marks, the inverting focus frame, captions and icons.
#include <gtest/gtest.h>

#include "platform/gdi/GdiClassic.h"
#include "platform/gdi/GdiText.h"
#include "tests/platform/gdi/GdiTestUtil.h"

namespace nyx {
namespace {

// Draws classic controls into small in-memory 32-bit canvases, then reads single pixels back and
// compares them with expected words. Table-driven tests build a new canvas and rectangle for each
// case, so neither leftover pixels nor an adjusted rectangle can reach the next one. Expected
// control colours are looked up through GetSysColor at run time, while the focus, icon and
// huge-rectangle tests use literal pixel values. The hook test changes state that lives outside
// its canvases, so it has to reset the hooks when its drawing is done.
constexpr uint32_t kWhite = 0x00FFFFFF;

// A DIB pixel word (0xAARRGGBB) for a colour as drawn by the primitives (alpha 0).
uint32_t Word(COLORREF c) {
  // COLORREF keeps red in the low byte and the pixel word keeps blue there, so the two swap
  // places: RGB(1, 2, 3) is 0x00030201 and becomes 0x00010203.
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}
uint32_t Sys(int index) {
  return Word(GetSysColor(index));
}

TEST(ClassicEdge, RectangleAdjustmentTable) {
  struct Case {
    uint32_t edge;
    uint32_t flags;
    RECT expected;
  };
  // Each level an edge has (outer, inner) moves the sides named in the flags in by one pixel.
  // EDGE_RAISED has both, so left goes 10 to 12 and right 50 to 48. BDR_SUNKENINNER with BF_RIGHT
  // has one level on one side, so just the right changes, 50 to 49.
  const Case cases[] = {
      {EDGE_RAISED, BF_RECT | BF_ADJUST, {12, 12, 48, 38}},
      {EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE, {12, 12, 48, 38}},
      {BDR_RAISEDOUTER, BF_RECT | BF_ADJUST, {11, 11, 49, 39}},
      {BDR_SUNKENINNER, BF_RIGHT | BF_ADJUST, {10, 10, 49, 40}},
      {EDGE_SUNKEN, BF_TOPLEFT | BF_ADJUST, {12, 12, 50, 40}},
      {EDGE_ETCHED, BF_BOTTOMRIGHT | BF_ADJUST, {10, 10, 48, 38}},
      {EDGE_BUMP, BF_RECT | BF_FLAT | BF_ADJUST, {12, 12, 48, 38}},
      {EDGE_RAISED, BF_RECT | BF_MONO | BF_ADJUST, {12, 12, 48, 38}},
      {EDGE_RAISED, BF_RECT, {10, 10, 50, 40}},  // no BF_ADJUST: untouched
      {0, BF_RECT | BF_ADJUST, {10, 10, 50, 40}},
  };
  for (const Case& c : cases) {
    test::Canvas canvas(60, -50, 32);
    // DrawEdge writes its result into this rectangle, so each case has to start from the same
    // fresh bounds.
    RECT r{10, 10, 50, 40};
    // Edge 0 must succeed too: having no line to draw is not an error.
    EXPECT_TRUE(DrawEdge(canvas.Dc, &r, c.edge, c.flags));
    EXPECT_EQ(r, c.expected) << "edge " << c.edge << " flags " << c.flags;
  }
}

TEST(ClassicEdge, ShadingColoursAndCornerOwnership) {
  struct Case {
    uint32_t edge;
    uint32_t flags;
    int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  };
  // BF_SOFT swaps the two top-left colours of a raised edge and leaves the bottom-right pair
  // alone. An etched edge is sunken outside and raised inside, so its inner colours mirror the
  // outer ones. Mono and flat use one colour for a whole ring, whatever the side.
  const Case cases[] = {
      {EDGE_RAISED, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_RAISED, BF_RECT | BF_SOFT, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_ETCHED, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_RAISED, BF_RECT | BF_MONO, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW, COLOR_WINDOW},
      {EDGE_RAISED, BF_RECT | BF_FLAT, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE},
  };
  for (const Case& c : cases) {
    test::Canvas canvas(10, -8, 32);
    // A background that is none of the expected line colours shows which pixels the call left
    // alone.
    canvas.Fill(0x00123456);
    RECT r{0, 0, 10, 8};
    ASSERT_TRUE(DrawEdge(canvas.Dc, &r, c.edge, c.flags));
    EXPECT_EQ(canvas.Px(0, 0), Sys(c.outerTopLeft));
    // On the 8-pixel-high canvas this is the last pixel of the left line, just above the corner at
    // (0, 7).
    EXPECT_EQ(canvas.Px(0, 6), Sys(c.outerTopLeft));
    // The far corners belong to the bottom and right lines.
    EXPECT_EQ(canvas.Px(9, 0), Sys(c.outerBottomRight));
    EXPECT_EQ(canvas.Px(0, 7), Sys(c.outerBottomRight));
    EXPECT_EQ(canvas.Px(1, 1), Sys(c.innerTopLeft));
    // The inner ring follows the same corner rule: its top-right (8, 1) and bottom-left (1, 6)
    // take the bottom-right colour.
    EXPECT_EQ(canvas.Px(8, 1), Sys(c.innerBottomRight));
    EXPECT_EQ(canvas.Px(1, 6), Sys(c.innerBottomRight));
    EXPECT_EQ(canvas.Px(4, 4), 0x00123456u) << "the middle is left alone without BF_MIDDLE";
  }
  test::Canvas canvas(10, -8, 32);
  canvas.Fill(0x00123456);
  // None of the later calls passes BF_ADJUST, so this rectangle keeps its bounds and can be shared
  // by them.
  RECT r{0, 0, 10, 8};
  ASSERT_TRUE(DrawEdge(canvas.Dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE));
  EXPECT_EQ(canvas.Px(4, 4), Sys(COLOR_BTNFACE));
  // One side only: the left line runs the whole height.
  canvas.Fill(0x00123456);
  ASSERT_TRUE(DrawEdge(canvas.Dc, &r, BDR_RAISEDOUTER, BF_LEFT));
  // This corner went to the bottom line in the table above. With BF_LEFT alone there is no bottom
  // line, so the left line keeps it.
  EXPECT_EQ(canvas.Px(0, 7), Sys(COLOR_3DLIGHT));
  EXPECT_EQ(canvas.Px(1, 0), 0x00123456u);
  // A null rectangle and a null DC are both reported as FALSE.
  EXPECT_FALSE(DrawEdge(canvas.Dc, nullptr, EDGE_RAISED, BF_RECT));
  EXPECT_FALSE(DrawEdge(HDC(), &r, EDGE_RAISED, BF_RECT));
}

TEST(ClassicFrameControl, AdjustRectTable) {
  struct Case {
    uint32_t type;
    uint32_t state;
    RECT expected;
  };
  // With DFCS_ADJUSTRECT, push, caption and scroll buttons give back the area inside their
  // two-pixel edge, 10 to 12 and 50 to 48, and being pushed, flat or inactive does not alter that.
  // A check box leaves the rectangle as it was even with the flag.
  const Case cases[] = {
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT, {12, 12, 48, 28}},
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | DFCS_INACTIVE, {12, 12, 48, 28}},
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | DFCS_PUSHED, {12, 12, 48, 28}},
      {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | DFCS_FLAT, {12, 12, 48, 28}},
      {DFC_BUTTON, DFCS_BUTTONPUSH, {10, 10, 50, 30}},
      {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_ADJUSTRECT | DFCS_CHECKED, {10, 10, 50, 30}},
      {DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_ADJUSTRECT, {12, 12, 48, 28}},
      {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_ADJUSTRECT, {12, 12, 48, 28}},
      {DFC_SCROLL, DFCS_SCROLLLEFT, {10, 10, 50, 30}},
  };
  for (const Case& c : cases) {
    test::Canvas canvas(60, -40, 32);
    RECT r{10, 10, 50, 30};
    EXPECT_TRUE(DrawFrameControl(canvas.Dc, &r, c.type, c.state)) << c.type << " " << c.state;
    EXPECT_EQ(r, c.expected) << c.type << " " << c.state;
  }
  test::Canvas canvas(60, -40, 32);
  RECT r{10, 10, 50, 30};
  // An unsupported type, or a state value that a known type does not offer, must return FALSE
  // instead of drawing some default control.
  EXPECT_FALSE(DrawFrameControl(canvas.Dc, &r, 9, 0));
  EXPECT_FALSE(DrawFrameControl(canvas.Dc, &r, DFC_CAPTION, 0x0007));
  EXPECT_FALSE(DrawFrameControl(canvas.Dc, &r, DFC_SCROLL, 0x0009));
  EXPECT_FALSE(DrawFrameControl(canvas.Dc, nullptr, DFC_BUTTON, DFCS_BUTTONPUSH));
}

TEST(ClassicFrameControl, PushFaceUsesTheSoftRaisedEdge) {
  test::Canvas canvas(20, -10, 32);
  RECT r{0, 0, 20, 10};
  ASSERT_TRUE(DrawFrameControl(canvas.Dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH));
  // This is where soft differs from plain raised: the highlight is the outermost line, where
  // EDGE_RAISED without BF_SOFT would show COLOR_3DLIGHT.
  EXPECT_EQ(canvas.Px(0, 0), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(canvas.Px(19, 9), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(canvas.Px(18, 8), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(canvas.Px(10, 5), Sys(COLOR_BTNFACE));
  // Drawn over the raised button without a refill. The outer colours must turn round, dark at the
  // top left and highlight at the bottom right.
  ASSERT_TRUE(DrawFrameControl(canvas.Dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
  EXPECT_EQ(canvas.Px(0, 0), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(canvas.Px(19, 9), Sys(COLOR_BTNHIGHLIGHT));
}

TEST(ClassicFrameControl, CheckBoxMarksByState) {
  // The 13 x 13 box of the check-box capture: sunken edge, 9 x 9 inside from (2, 2).
  struct Case {
    uint32_t state;
    // Here -1 skips the check, because the checked 3-state box is dithered and has no single
    // inside colour. It is tested by itself after the loop.
    int interior;  // colour at an unmarked inside pixel (0, 8 relative to the inside)
    int mark;      // colour of a mark pixel, or -1 for no mark
  };
  // DFCS_INACTIVE greys both the inside and the mark, while the checked 3-state box has a grey
  // mark even when it is active.
  const Case cases[] = {
      {DFCS_BUTTONCHECK, COLOR_WINDOW, -1},
      {DFCS_BUTTONCHECK | DFCS_CHECKED, COLOR_WINDOW, COLOR_BTNTEXT},
      {DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, COLOR_BTNFACE, COLOR_BTNSHADOW},
      {DFCS_BUTTONCHECK | DFCS_INACTIVE, COLOR_BTNFACE, -1},
      {DFCS_BUTTON3STATE | DFCS_CHECKED, -1, COLOR_BTNSHADOW},
  };
  for (const Case& c : cases) {
    test::Canvas canvas(13, -13, 32);
    canvas.Fill(0x00123456);
    RECT r{0, 0, 13, 13};
    ASSERT_TRUE(DrawFrameControl(canvas.Dc, &r, DFC_BUTTON, c.state));
    EXPECT_EQ(canvas.Px(0, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.Px(1, 1), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas.Px(12, 12), Sys(COLOR_BTNHIGHLIGHT));
    if (c.interior >= 0) {
      EXPECT_EQ(canvas.Px(2, 10), Sys(c.interior)) << c.state;
    }
    // The mark's lowest pixel sits at the inside's (3, 7); its left arm starts at (1, 3).
    if (c.mark >= 0) {
      // Inside positions are shifted by the two-pixel edge: (3, 7) becomes (5, 9) and (1, 3)
      // becomes (3, 5). The third pixel, (9, 3), lies on the right arm, at (7, 1) of the inside.
      EXPECT_EQ(canvas.Px(5, 9), Sys(c.mark)) << c.state;
      EXPECT_EQ(canvas.Px(3, 5), Sys(c.mark)) << c.state;
      EXPECT_EQ(canvas.Px(9, 3), Sys(c.mark)) << c.state;
    } else {
      // With no mark, the place of its lowest pixel must look just like the unmarked inside pixel.
      EXPECT_EQ(canvas.Px(5, 9), canvas.Px(2, 10)) << c.state;
    }
  }
  // The grey 3-state box is a dither of highlight and face.
  test::Canvas grey(13, -13, 32);
  RECT r{0, 0, 13, 13};
  ASSERT_TRUE(DrawFrameControl(grey.Dc, &r, DFC_BUTTON, DFCS_BUTTON3STATE | DFCS_CHECKED));
  // Neighbours in a row must differ; a solid fill would make them equal.
  EXPECT_NE(grey.Px(2, 10), grey.Px(3, 10));
}

TEST(ClassicFocusRect, DottedXorAndTwiceRestores) {
  test::Canvas canvas(20, -12, 32);
  // Inverting flips each colour byte, A0 to 5F, B0 to 4F and C0 to 3F, which gives the 0x005F4F3F
  // expected below.
  canvas.Fill(0x00A0B0C0);
  const RECT r{2, 2, 18, 10};
  ASSERT_TRUE(DrawFocusRect(canvas.Dc, &r));
  // Every other border pixel is inverted; the inside and outside stay.
  EXPECT_EQ(canvas.Px(2, 2), 0x005F4F3Fu);
  // On the sides checked here a pixel is inverted when x + y is even: (2, 2) and (4, 2) change,
  // (3, 2) and (2, 3) do not.
  EXPECT_EQ(canvas.Px(3, 2), 0x00A0B0C0u);
  EXPECT_EQ(canvas.Px(4, 2), 0x005F4F3Fu);
  EXPECT_EQ(canvas.Px(2, 3), 0x00A0B0C0u);
  EXPECT_EQ(canvas.Px(2, 4), 0x005F4F3Fu);
  EXPECT_EQ(canvas.Px(8, 6), 0x00A0B0C0u);
  EXPECT_EQ(canvas.Px(1, 1), 0x00A0B0C0u);
  // The second call has to hit exactly the same dots, since callers erase a focus frame by drawing
  // it again.
  ASSERT_TRUE(DrawFocusRect(canvas.Dc, &r));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(canvas.Px(x, y) & 0xFFFFFF, 0xA0B0C0u) << x << "," << y;
}

TEST(ClassicCaption, GradientIconAndText) {
  test::Canvas canvas(200, -18, 32);
  canvas.Fill(kWhite);
  const RECT r{0, 0, 200, 18};
  // Neither a font nor an icon is passed, yet both text and an icon are expected to appear, so the
  // call must find its own.
  ASSERT_TRUE(DrawCaptionTempW(GdiWindow(), canvas.Dc, &r, HFONT(), HICON(), u"Caption",
                               DC_ACTIVE | DC_GRADIENT | DC_TEXT | DC_ICON));
  // The last column must reach the end colour in full, in the top and bottom rows alike, as the
  // blend runs from left to right.
  EXPECT_EQ(canvas.Px(199, 0), Sys(COLOR_GRADIENTACTIVECAPTION));
  EXPECT_EQ(canvas.Px(199, 17), Sys(COLOR_GRADIENTACTIVECAPTION));
  // The text in the caption-text colour, right of the icon.
  int textPixels = 0, iconPixels = 0;
  for (int32_t y = 0; y < 18; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      // Starting right of x = 20 keeps icon pixels that happen to have the text colour out of the
      // count.
      if (canvas.Px(x, y) == Sys(COLOR_CAPTIONTEXT) && x > 20) ++textPixels;
      if (x >= 1 && x < 17 && canvas.Px(x, y) == 0x00FFFFFF) ++iconPixels;  // the icon's white client
    }
  }
  // Loose lower bounds prove that something was drawn without tying the test to exact glyph or
  // icon shapes.
  EXPECT_GT(textPixels, 10);
  EXPECT_GT(iconPixels, 10);

  // Inactive, no gradient, no icon: one solid colour until the text.
  canvas.Fill(kWhite);
  // Empty text leaves no glyphs, so each sample along the middle row must show the plain inactive
  // colour.
  ASSERT_TRUE(DrawCaptionTempW(GdiWindow(), canvas.Dc, &r, HFONT(), HICON(), u"", DC_TEXT));
  for (int32_t x = 0; x < 200; x += 13) EXPECT_EQ(canvas.Px(x, 9), Sys(COLOR_INACTIVECAPTION)) << x;
  // A failure leaves the DC as it was: the selected font and colours are restored.
  HGDIOBJ before = GetCurrentObject(canvas.Dc, OBJ_FONT);
  ASSERT_TRUE(DrawCaptionTempW(GdiWindow(), canvas.Dc, &r, HFONT(), HICON(), u"x", DC_TEXT | DC_ACTIVE));
  EXPECT_EQ(GetCurrentObject(canvas.Dc, OBJ_FONT), before);
  EXPECT_FALSE(DrawCaption(GdiWindow(), canvas.Dc, nullptr, DC_ACTIVE));
}

TEST(ClassicCaption, WindowHooksSupplyTextAndIcon) {
  GdiWindowInfoHooks hooks;
  // Only window 7 has a title. The two captions below are otherwise drawn alike, so their
  // differing pixels come from the text.
  hooks.Text = [](uint32_t window) { return window == 7 ? std::u16string(u"Seven") : std::u16string(); };
  SetGdiWindowInfoHooks(hooks);
  test::Canvas withText(120, -18, 32), without(120, -18, 32);
  const RECT r{0, 0, 120, 18};
  ASSERT_TRUE(DrawCaption(GdiWindow(7), withText.Dc, &r, DC_ACTIVE | DC_TEXT));
  // Any handle type with a 32-bit Value (the window system's HWND) converts implicitly.
  struct WindowHandle {
    uint32_t Value;
  };
  ASSERT_TRUE(DrawCaption(WindowHandle{8}, without.Dc, &r, DC_ACTIVE | DC_TEXT));
  // The hooks are not tied to a DC, so leaving them installed would change captions drawn by later
  // tests.
  SetGdiWindowInfoHooks({});
  int differing = 0;
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 0; x < 120; ++x) differing += withText.Px(x, y) != without.Px(x, y);
  EXPECT_GT(differing, 10);
}

TEST(ClassicHugeRectangles, CostOnlyTheVisiblePixels) {
  // Per-pixel drawing (dither, focus dots, gradient, radio) walks only what the target shows;
  // a rectangle of four billion pixels per side finishes at once and draws the visible part.
  test::Canvas canvas(16, -16, 32);
  canvas.Fill(kWhite);
  // Each side is 4,000,000,000 long, more than a 32-bit int can hold, so right minus left must not
  // be computed in 32 bits. The canvas sits in the middle, where no edge is visible.
  RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
  EXPECT_TRUE(DrawFrameControl(canvas.Dc, &huge, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED));
  EXPECT_NE(canvas.Px(3, 3), canvas.Px(4, 3)) << "the checked face's dither";
  RECT focus{-2000000000, 2, 2000000000, 2000000000};
  canvas.Fill(kWhite);
  EXPECT_TRUE(DrawFocusRect(canvas.Dc, &focus));
  // The dot pattern counts from the far-off left side at -2000000000, an even number, so x = 0 is
  // inverted to black and x = 1 stays white.
  EXPECT_EQ(canvas.Px(0, 2) & 0xFFFFFF, 0u);
  EXPECT_EQ(canvas.Px(1, 2) & 0xFFFFFF, kWhite);
  EXPECT_EQ(canvas.Px(0, 3) & 0xFFFFFF, kWhite) << "the left side lies far outside";
  EXPECT_TRUE(
      DrawCaptionTempW(GdiWindow(), canvas.Dc, &huge, HFONT(), HICON(), nullptr, DC_ACTIVE | DC_GRADIENT));
  EXPECT_TRUE(DrawFrameControl(canvas.Dc, &huge, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
}

TEST(ClassicIcon, CreateDrawAndDestroy) {
  // Four bytes per pixel in the order blue, green, red, alpha, hence offset 2 for red and 3 for
  // alpha.
  std::vector<uint8_t> pixels(4 * 4 * 4, 0);
  for (int i = 0; i < 16; ++i) {
    pixels[i * 4 + 2] = 255;                         // red
    pixels[i * 4 + 3] = i < 8 ? uint8_t{255} : 128;  // top half opaque, bottom half half
  }
  const HICON icon = CreateIconFromBgra(4, 4, pixels.data());
  ASSERT_TRUE(icon);
  SIZE size{};
  EXPECT_TRUE(GetIconSize(icon, &size));
  EXPECT_EQ(size, (SIZE{4, 4}));
  test::Canvas canvas(10, -10, 32);
  canvas.Fill(kWhite);
  // The 4 x 4 icon is stretched to 8 x 8 and covers (2, 2) to (9, 9), so the two pixels checked
  // next come from the opaque first row and the half-transparent last row.
  ASSERT_TRUE(DrawIconEx(canvas.Dc, 2, 2, icon, 8, 8, 0, HBRUSH(), DI_NORMAL));
  EXPECT_EQ(canvas.Px(2, 2) & 0xFFFFFF, 0xFF0000u);
  // Red stays at 255. Green and blue are 0 in the icon, so white shows through at 255 - 128 = 127,
  // or 0x7F.
  EXPECT_EQ(canvas.Px(9, 9) & 0xFFFFFF, 0xFF7F7Fu & 0xFFFFFF) << "half alpha over white";
  EXPECT_EQ(canvas.Px(1, 1) & 0xFFFFFF, kWhite);
  EXPECT_TRUE(DestroyIcon(icon));
  // The handle is dead after the first call, so destroying it again or drawing with it must fail.
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIconEx(canvas.Dc, 0, 0, icon, 0, 0, 0, HBRUSH(), DI_NORMAL));
  EXPECT_FALSE(CreateIconFromBgra(0, 4, pixels.data()));
  // The buffer holds just 4 x 4 pixels, so this height has to be refused before any pixel is read.
  EXPECT_FALSE(CreateIconFromBgra(4, 300, pixels.data()));
  // The shared application icon survives DestroyIcon.
  const HICON app = LoadIconW(nullptr, IDI_APPLICATION);
  ASSERT_TRUE(app);
  EXPECT_TRUE(DestroyIcon(app));
  EXPECT_TRUE(GetIconSize(app, &size));
  EXPECT_EQ(size, (SIZE{32, 32}));
}

}  // namespace
}  // namespace nyx
