// The form animation on the headless screen: the mask's shape on the window and on the lock
// window, the show transition from the desktop to the form as the screen shows it, repeated
// showings, forms without mask, run-time masks, frozen animations, the hook's life and the
// stored properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/formfx/NyxFxFormTestSupport.h"

namespace nyx::test {
namespace {

std::vector<RECT> RectsOf(HRGN region) {
  return GetRegionRects(region);
}

// The window region of a form's window, as rectangles; empty when it has none.
std::vector<RECT> WindowShape(TForm* form) {
  const HRGN shape = CreateRectRgn(0, 0, 0, 0);
  std::vector<RECT> rects;
  if (GetWindowRgn(form->Handle(), shape) != ERROR) rects = GetRegionRects(shape);
  DeleteObject(shape);
  return rects;
}

TEST_F(FormFxTest, MaskShapesTheWindowAndTheShowTransitionIsSeenOnlyInsideIt) {
  const auto mask = RoundPanelMask();
  for (const TNyxFxMaskMode mode : {mmInclude, mmExclude}) {
    SCOPED_TRACE(mode == mmInclude ? "mmInclude" : "mmExclude");
    TForm* form = LoadForm({.Left = 60, .Top = 40, .Mask = mask.get(), .MaskMode = mode});
    // The mask covers the whole window.
    ASSERT_EQ(form->Width(), kMaskWidth);
    ASSERT_EQ(form->Height(), kMaskHeight);
    TNyxFxAnimationForm* fx = FxOf(form);
    ASSERT_TRUE(fx->HookInstalled());

    const TRect area = form->BoundsRect();
    // Inside the window's shape: the black panel (mmInclude) or all but it (mmExclude).
    const auto inShape = [&](int32_t sx, int32_t sy) {
      return InRoundPanel(sx - area.Left, sy - area.Top) == (mode == mmInclude);
    };
    const uint32_t formColour = Rgb(clRed);
    const auto shaped = [&](int32_t sx, int32_t sy) {
      return inShape(sx, sy) ? formColour : DesktopColour(sx, sy);
    };

    TShowRecorder show(AnimationOf(form), area);
    ShowAndSettle(form);
    ASSERT_EQ(show.Starts, 1);
    EXPECT_EQ(show.Finishes, 1);
    EXPECT_EQ(show.Effects, std::vector<std::string>{kPixelEffect});

    // First the photograph of the desktop covers the form's place: the screen has not changed.
    TShotCheck start = CheckShot(show.AtStart, [](int32_t sx, int32_t sy) { return DesktopColour(sx, sy); });
    EXPECT_EQ(start.Mismatches, 0) << start.First;
    // The lock window has the form's shape.
    EXPECT_EQ(show.LockShape, RectsOf(fx->CopyRegion()));
    EXPECT_FALSE(show.LockShape.empty());

    // Half-way: inside the shape the pixels lie between the desktop's and the form's colour,
    // some nearer the one, some nearer the other; outside it the desktop stays.
    ASSERT_GE(show.MidPercent, 50);
    int64_t nearForm = 0, nearDesktop = 0;
    const TShotCheck mid = CheckShot(show.MidWay, [&](int32_t sx, int32_t sy) -> uint32_t {
      const uint32_t desktop = DesktopColour(sx, sy);
      if (!inShape(sx, sy)) return desktop;
      const uint32_t got = show.MidWay.At(sx, sy);
      int32_t toForm = 0, toDesktop = 0;
      for (const int shift : {0, 8, 16}) {
        const int32_t g = (got >> shift) & 0xFF, d = (desktop >> shift) & 0xFF,
                      f = (formColour >> shift) & 0xFF;
        if (g < std::min(d, f) || g > std::max(d, f)) return ~0u;  // not a mix of the two
        toForm += std::abs(g - f);
        toDesktop += std::abs(g - d);
      }
      ++(toForm < toDesktop ? nearForm : nearDesktop);
      return got;
    });
    EXPECT_EQ(mid.Mismatches, 0) << mid.First;
    EXPECT_GT(nearForm, 0);
    EXPECT_GT(nearDesktop, 0);

    // The last frame and the screen afterwards: the form, only inside its shape.
    const TShotCheck end = CheckShot(show.AtEnd, shaped);
    EXPECT_EQ(end.Mismatches, 0) << end.First;
    const TShotCheck after = CheckShot(ShootScreen(area), shaped);
    EXPECT_EQ(after.Mismatches, 0) << after.First;

    // The window keeps the region, the component a copy of it; the lock window is gone.
    EXPECT_EQ(WindowShape(form), RectsOf(fx->CopyRegion()));
    EXPECT_EQ(FxAnimationFormCopyRegion(form), fx->CopyRegion());
    EXPECT_FALSE(AnimationOf(form)->IsControlFrozen(form));
    EXPECT_EQ(AnimationOf(form)->SourceImage(), nullptr);
    EXPECT_TRUE(FreezeList->empty());
    FreeForm(form);
  }
}

TEST_F(FormFxTest, FormShownHiddenAndShownAgainAnimatesBothTimesAndReplacesItsCopyRegion) {
  const auto mask = RoundPanelMask();
  TForm* form = LoadForm({.Mask = mask.get(), .MaskMode = mmInclude});
  TNyxFxAnimationForm* fx = FxOf(form);
  const TRect area = form->BoundsRect();
  TShowRecorder show(AnimationOf(form), area);

  ShowAndSettle(form);
  const HRGN first = fx->CopyRegion();
  ASSERT_NE(first, HRGN{});
  const std::vector<RECT> firstRects = RectsOf(first);

  form->Hide();
  Application->ProcessMessages();
  // Hiding runs nothing: the desktop is back and nothing played.
  EXPECT_EQ(show.Starts, 1);
  const TShotCheck hidden =
      CheckShot(ShootScreen(area), [](int32_t sx, int32_t sy) { return DesktopColour(sx, sy); });
  EXPECT_EQ(hidden.Mismatches, 0) << hidden.First;

  ShowAndSettle(form);
  EXPECT_EQ(show.Starts, 2);
  EXPECT_EQ(show.Finishes, 2);
  // A new copy region, the first one freed.
  const HRGN second = fx->CopyRegion();
  EXPECT_NE(second, first);
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_EQ(GetObjectType(second), static_cast<uint32_t>(OBJ_REGION));
  EXPECT_EQ(RectsOf(second), firstRects);
  // The second showing again starts from the desktop and ends with the shaped form.
  const TShotCheck start =
      CheckShot(show.AtStart, [](int32_t sx, int32_t sy) { return DesktopColour(sx, sy); });
  EXPECT_EQ(start.Mismatches, 0) << start.First;
  const TShotCheck end = CheckShot(show.AtEnd, [&](int32_t sx, int32_t sy) {
    return InRoundPanel(sx - area.Left, sy - area.Top) ? Rgb(clRed) : DesktopColour(sx, sy);
  });
  EXPECT_EQ(end.Mismatches, 0) << end.First;
  // Nothing ever marks the show animation complete: every showing is animated.
  EXPECT_FALSE(fx->ShowAnimationComplete());
}

TEST_F(FormFxTest, StayOnTopFormIsSeenThroughItsTransitionToo) {
  // The form comes up above its lock window; the transition must still be seen on top.
  TForm* form = LoadForm({.FormStyle = fsStayOnTop});
  const TRect area = form->BoundsRect();
  TShowRecorder show(AnimationOf(form), area);
  ShowAndSettle(form);
  ASSERT_EQ(show.Starts, 1);
  const auto desktop = [](int32_t sx, int32_t sy) { return DesktopColour(sx, sy); };
  const TShotCheck start = CheckShot(show.AtStart, desktop);
  EXPECT_EQ(start.Mismatches, 0) << start.First;
  // Half-way both the desktop and the form show.
  const TShotCheck mid = CheckShot(show.MidWay, desktop);
  EXPECT_GT(mid.Mismatches, 0);
  EXPECT_LT(mid.Mismatches, int64_t{RectWidth(area)} * RectHeight(area));
  const TShotCheck end = CheckShot(show.AtEnd, [](int32_t, int32_t) { return Rgb(clRed); });
  EXPECT_EQ(end.Mismatches, 0) << end.First;
  // The form stays on top once the lock window has gone.
  EXPECT_NE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_TRUE(FreezeList->empty());
}

TEST_F(FormFxTest, FormWithoutMaskIsShownThroughARandomlyChosenEffect) {
  TForm* form = LoadForm({.BorderStyle = bsSingle,
                          .Left = 80,
                          .Top = 60,
                          .Width = 320,
                          .Height = 200,
                          .Effect = kFxRandomEffect});
  TNyxFxAnimationForm* fx = FxOf(form);
  const TRect area = form->BoundsRect();
  TShowRecorder show(AnimationOf(form), area);
  ShowAndSettle(form);

  ASSERT_EQ(show.Starts, 1);
  ASSERT_EQ(show.Effects.size(), 1u);
  // A registered effect was chosen, not the pseudo-effect itself.
  EXPECT_NE(show.Effects[0], kFxRandomEffect);
  EXPECT_NE(FxProcList->GetProcs(show.Effects[0]), nullptr) << show.Effects[0];
  // No region anywhere: the form and the lock window stay rectangular.
  EXPECT_EQ(fx->CopyRegion(), HRGN{});
  EXPECT_TRUE(WindowShape(form).empty());
  EXPECT_TRUE(show.LockShape.empty());

  const TShotCheck start =
      CheckShot(show.AtStart, [](int32_t sx, int32_t sy) { return DesktopColour(sx, sy); });
  EXPECT_EQ(start.Mismatches, 0) << start.First;
  // The transition ends on the form's own look, which is what the screen shows afterwards.
  const TScreenShot after = ShootScreen(area);
  const TShotCheck end = CheckShot(show.AtEnd, [&](int32_t sx, int32_t sy) { return after.At(sx, sy); });
  EXPECT_EQ(end.Mismatches, 0) << end.First;
  auto look = GrabControlImage(form, TRect{0, 0, form->Width(), form->Height()});
  const TShotCheck onScreen = CheckShot(after, [&](int32_t sx, int32_t sy) {
    return look->GetPixel(sx - area.Left, sy - area.Top) & 0xFFFFFFu;
  });
  EXPECT_EQ(onScreen.Mismatches, 0) << onScreen.First;
}

TEST_F(FormFxTest, CentredModalFormPlaysItsShowAnimationInTheModalLoop) {
  // As a splash: shaped, centred on the 640 x 480 screen when it shows, modal.
  const auto mask = RoundPanelMask();
  TForm* form = LoadForm({.Position = poScreenCenter, .Mask = mask.get(), .MaskMode = mmInclude});
  const TRect area{100, 140, 100 + kMaskWidth, 140 + kMaskHeight};
  const auto shaped = [&](int32_t sx, int32_t sy) {
    return InRoundPanel(sx - area.Left, sy - area.Top) ? Rgb(clRed) : DesktopColour(sx, sy);
  };
  TShowRecorder show(AnimationOf(form), area);
  // Closes the form a while after the transition; what played by then is what the loop ran.
  int32_t startsWhenClosed = -1;
  TTimer closer(nullptr);
  closer.SetInterval(1000);
  closer.SetOnTimer([&](TObject*) {
    startsWhenClosed = show.Starts;
    closer.SetEnabled(false);
    form->SetModalResult(mrOk);
  });
  closer.SetEnabled(true);
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(startsWhenClosed, 1);
  EXPECT_EQ(show.Finishes, 1);
  EXPECT_TRUE(FreezeList->empty());
  // The photograph and the lock window were taken at the centred place.
  const TShotCheck start =
      CheckShot(show.AtStart, [](int32_t sx, int32_t sy) { return DesktopColour(sx, sy); });
  EXPECT_EQ(start.Mismatches, 0) << start.First;
  const TShotCheck end = CheckShot(show.AtEnd, shaped);
  EXPECT_EQ(end.Mismatches, 0) << end.First;
}

TEST_F(FormFxTest, MaskSetAtRunTimeFitsTheFormUnlessItIsEmpty) {
  const auto mask = RoundPanelMask();
  TForm* form = LoadForm({.Mask = mask.get()});
  TNyxFxAnimationForm* fx = FxOf(form);
  ASSERT_EQ(form->Width(), kMaskWidth);
  form->SetBounds(form->Left(), form->Top(), 300, 150);

  TPicture empty;
  fx->SetMask(&empty);
  EXPECT_EQ(fx->Mask()->Width(), 0);
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Height(), 150);

  const auto small = MaskPicture(200, 100, [](int32_t, int32_t) { return true; });
  fx->SetMask(small.get());
  EXPECT_EQ(form->Width(), 200);
  EXPECT_EQ(form->Height(), 100);
  // A copy: the caller's picture stays its own.
  EXPECT_NE(fx->Mask(), small.get());
  EXPECT_EQ(fx->Mask()->Height(), 100);
}

TEST_F(FormFxTest, AnimationFrozenByTheProgramIsPlayedAndRestoredWhenTheFormShows) {
  TForm* form = LoadForm({.Effect = kFadeEffect});
  TNyxFxAnimation* animation = AnimationOf(form);
  animation->FreezeControl(form, TRect{0, 0, form->Width(), form->Height()});
  ASSERT_TRUE(animation->IsControlFrozen(form));
  const TNyxFxBitmap* programs = animation->SourceImage();

  TShowRecorder show(animation, form->BoundsRect());
  ShowAndSettle(form);
  // No desktop photograph replaced the program's old image; the play request restored it.
  ASSERT_EQ(show.Starts, 1);
  EXPECT_EQ(show.Sources[0], programs);
  EXPECT_FALSE(animation->IsControlFrozen(form));
  EXPECT_TRUE(FreezeList->empty());
}

TEST_F(FormFxTest, FormCoveredByAnotherAnimationIsShownWithoutItsOwn) {
  TForm* form = LoadForm({.Effect = kFadeEffect});
  auto* other = new TNyxFxAnimation(form);
  other->FreezeControl(form, TRect{0, 0, form->Width(), form->Height()});
  ASSERT_TRUE(other->IsControlFrozen(form));
  TShowRecorder show(AnimationOf(form), form->BoundsRect());
  ShowAndSettle(form);
  // One lock window per form: the show animation could not freeze and plays nothing.
  EXPECT_EQ(show.Starts, 0);
  EXPECT_FALSE(AnimationOf(form)->IsControlFrozen(form));
  EXPECT_EQ(FreezeList->size(), 1u);
  other->Restore();
  EXPECT_TRUE(FreezeList->empty());
  const TShotCheck plain =
      CheckShot(ShootScreen(form->BoundsRect()), [](int32_t, int32_t) { return Rgb(clRed); });
  EXPECT_EQ(plain.Mismatches, 0) << plain.First;
}

TEST_F(FormFxTest, FailingShowTransitionStillTakesTheLockWindowAway) {
  TForm* form = LoadForm({.Effect = kFadeEffect});
  TNyxFxAnimation* animation = AnimationOf(form);
  animation->SetOnStart([](TObject*) { throw Exception("start failed"); });
  std::vector<std::string> reported;
  const TExceptionEvent previous = Application->OnException;
  Application->OnException = [&reported](TObject*, const Exception& E) { reported.push_back(E.Message()); };
  ShowAndSettle(form);
  Application->OnException = previous;
  // The failure reaches the application, and the form is not left behind its lock window.
  EXPECT_EQ(reported, std::vector<std::string>{"start failed"});
  EXPECT_FALSE(animation->IsControlFrozen(form));
  EXPECT_TRUE(FreezeList->empty());
  const TShotCheck plain =
      CheckShot(ShootScreen(form->BoundsRect()), [](int32_t, int32_t) { return Rgb(clRed); });
  EXPECT_EQ(plain.Mismatches, 0) << plain.First;
}

TEST_F(FormFxTest, DestroyingTheComponentBeforeItsFormTakesTheHookOut) {
  const auto mask = RoundPanelMask();
  for (const bool hookedAfter : {false, true}) {
    SCOPED_TRACE(hookedAfter ? "another hook above" : "outermost hook");
    TForm* form = LoadForm({.Mask = mask.get(), .MaskMode = mmInclude});
    int32_t seen = 0;
    if (hookedAfter) {
      // A later hook keeps the component's as its previous procedure.
      form->WindowProc = [&seen, previous = form->WindowProc](TMessage& m) {
        ++seen;
        previous(m);
      };
    }
    TShowRecorder show(AnimationOf(form), form->BoundsRect());
    delete FxOf(form);

    ShowAndSettle(form);
    // The form is neither shaped nor animated, and still handles its messages.
    EXPECT_EQ(show.Starts, 0);
    EXPECT_TRUE(WindowShape(form).empty());
    const TShotCheck plain =
        CheckShot(ShootScreen(form->BoundsRect()), [](int32_t, int32_t) { return Rgb(clRed); });
    EXPECT_EQ(plain.Mismatches, 0) << plain.First;
    EXPECT_EQ(seen > 0, hookedAfter);
    FreeForm(form);
  }
}

TEST_F(FormFxTest, RemovedShowAnimationLeavesTheFormShapedAndShownAtOnce) {
  const auto mask = RoundPanelMask();
  TForm* form = LoadForm({.Mask = mask.get(), .MaskMode = mmInclude});
  TNyxFxAnimationForm* fx = FxOf(form);
  delete AnimationOf(form);
  EXPECT_EQ(fx->ShowAnimation(), nullptr);

  // An animation of another owner is forgotten as well when it goes.
  auto* elsewhere = new TNyxFxAnimation(nullptr);
  fx->SetShowAnimation(elsewhere);
  delete elsewhere;
  EXPECT_EQ(fx->ShowAnimation(), nullptr);

  int32_t frames = 0;
  FxSetFrameHook([](int32_t, uint8_t, void* data) { ++*static_cast<int32_t*>(data); }, &frames);
  ShowAndSettle(form);
  EXPECT_EQ(frames, 0);
  const TRect area = form->BoundsRect();
  const TShotCheck shaped = CheckShot(ShootScreen(area), [&](int32_t sx, int32_t sy) {
    return InRoundPanel(sx - area.Left, sy - area.Top) ? Rgb(clRed) : DesktopColour(sx, sy);
  });
  EXPECT_EQ(shaped.Mismatches, 0) << shaped.First;
}

TEST_F(FormFxTest, ComponentNotLoadedOrInTheDesignerInstallsNoHook) {
  // Made in code: no Loaded, so no hook, no shape and no show animation.
  auto* form = new TForm(Application);
  Created.push_back(form);
  form->SetBorderStyle(bsNone);
  form->SetColor(clRed);
  form->SetBounds(30, 30, 200, 100);
  auto* fx = new TNyxFxAnimationForm(form);
  const auto mask = MaskPicture(200, 100, [](int32_t x, int32_t) { return x < 100; });
  fx->SetMask(mask.get());
  auto* animation = new TNyxFxAnimation(form);
  fx->SetShowAnimation(animation);
  EXPECT_FALSE(fx->HookInstalled());
  TShowRecorder show(animation, form->BoundsRect());
  ShowAndSettle(form);
  EXPECT_EQ(show.Starts, 0);
  EXPECT_TRUE(WindowShape(form).empty());
  EXPECT_EQ(fx->CopyRegion(), HRGN{});

  // Read into a form being designed: fitted to the mask, but not hooked.
  auto* designed = new TForm(Application);
  Created.push_back(designed);
  designed->SetDesigning(true);
  const auto round = RoundPanelMask();
  ReadComponentText(ShowFormText({.Mask = round.get()}), designed);
  EXPECT_EQ(designed->Width(), kMaskWidth);
  EXPECT_FALSE(FxOf(designed)->HookInstalled());
}

TEST_F(FormFxTest, FormFileStoresMaskColourModeAndAnimation) {
  const auto mask = RoundPanelMask();
  struct Case {
    TNyxFxMaskMode Mode;
    TColor Colour;
    const char* ModeText;
    const char* ColourText;
  } cases[] = {{mmInclude, clBlack, "MaskMode = mmInclude", "MaskColor = clBlack"},
               {mmExclude, clWhite, "MaskMode = mmExclude", "MaskColor = clWhite"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ModeText);
    const std::string text = ShowFormText({.Mask = mask.get(), .MaskMode = c.Mode, .MaskColor = c.Colour});
    // None of the four has a default: all are written.
    EXPECT_NE(text.find(c.ModeText), std::string::npos) << text;
    EXPECT_NE(text.find(c.ColourText), std::string::npos) << text;
    EXPECT_NE(text.find("ShowAnimation = ShowAnim"), std::string::npos) << text;
    EXPECT_NE(text.find("Mask.Data"), std::string::npos) << text;

    TForm* form = LoadFormText(text);
    TNyxFxAnimationForm* fx = FxOf(form);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->MaskMode(), c.Mode);
    EXPECT_EQ(fx->MaskColor(), c.Colour);
    EXPECT_EQ(fx->ShowAnimation(), AnimationOf(form));
    ASSERT_EQ(fx->Mask()->Width(), kMaskWidth);
    ASSERT_EQ(fx->Mask()->Height(), kMaskHeight);
    const HDC dc = fx->Mask()->Bitmap()->Canvas()->Handle();
    EXPECT_EQ(GetPixel(dc, 220, 100), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
    // Written again, the form gives the same text.
    EXPECT_EQ(WriteComponentText(form), text);
    FreeForm(form);
  }
}

TEST_F(FormFxTest, FindAnimationFormAnswersTheFormsFirstComponent) {
  EXPECT_EQ(FindAnimationForm(nullptr), nullptr);
  auto* form = new TForm(Application);
  Created.push_back(form);
  new TTimer(form);
  EXPECT_EQ(FindAnimationForm(form), nullptr);
  auto* first = new TNyxFxAnimationForm(form);
  new TNyxFxAnimationForm(form);
  EXPECT_EQ(FindAnimationForm(form), first);
  // Nothing shaped yet: the lock window over this form would be rectangular.
  EXPECT_EQ(FxAnimationFormCopyRegion(form), HRGN{});
}

}  // namespace
}  // namespace nyx::test
