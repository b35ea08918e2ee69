// Freezing, executing and restoring: where the lock window lies, what the screen shows before,
// during and after a transition, and what happens when something goes wrong.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/NyxClassApplication.h"
#include "base/NyxClassGeometry.h"
#include "capture/NyxFxGrab.h"
#include "platform/ui/StdCtrls.h"
#include "platform/wnd/Wnd.h"
#include "tests/animation/AnimationTestSupport.h"

namespace nyx::test {
namespace {

COLORREF ImagePixel(const TNyxFxBitmap& image, int32_t x, int32_t y) {
  const TNyxFxColor c = image.GetPixel(x, y);
  return RGB(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
}

// Every channel of c lies between those of a and b.
bool Between(COLORREF c, COLORREF a, COLORREF b) {
  for (int shift : {0, 8, 16}) {
    const int v = (c >> shift) & 0xFF, x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    if (v < std::min(x, y) || v > std::max(x, y)) return false;
  }
  return true;
}

struct Counts {
  int Start = 0, Finish = 0;
};
void Count(TNyxFxAnimation* a, Counts& c) {
  a->SetOnStart([&c](TObject*) { ++c.Start; });
  a->SetOnFinish([&c](TObject*) { ++c.Finish; });
}

TNyxFxLockControl* LockOf(const TControl* control) {
  for (TFreezeItem* item : *FreezeList)
    if (item->FControl == control) return dynamic_cast<TNyxFxLockControl*>(item->FFreezeWindow);
  return nullptr;
}

TEST_F(AnimationTest, FreezingAGraphicControlFreezesItsParentAtItsPlace) {
  auto* label = new TLabel(Form);
  label->SetParent(Panel);
  label->SetAutoSize(false);
  label->SetBounds(7, 9, 40, 16);
  label->SetCaption("Label");
  auto* shape = new TShape(Form);
  shape->SetParent(Form);
  shape->SetBounds(150, 20, 30, 25);
  Pump();
  struct Case {
    TControl* Control;
    TWinControl* Parent;
    TRect Rect;
  };
  for (const Case& c : {Case{label, Panel, {0, 0, 40, 16}}, Case{shape, Form, {2, 3, 30, 25}}}) {
    SCOPED_TRACE(c.Control->ClassName());
    TNyxFxAnimation anim(Form);
    anim.FreezeControl(c.Control, c.Rect);
    ASSERT_TRUE(anim.IsControlFrozen());
    EXPECT_EQ(anim.FreezedControl(), c.Parent);
    const POINT origin = ClientOriginOffset(c.Parent);
    TRect expected = c.Rect;
    OffsetRect(&expected, origin.X + c.Control->Left(), origin.Y + c.Control->Top());
    EXPECT_EQ(anim.FreezeRect(), expected);
    // The lock window lies exactly over that area of the parent.
    TNyxFxLockControl* lock = LockOf(c.Parent);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->Parent(), c.Parent->Parent() ? c.Parent->Parent() : nullptr);
    anim.Restore();
  }
}

TEST_F(AnimationTest, AFreezeRectangleLargerThanTheControlIsCut) {
  Anim->FreezeControl(Panel, TRect{-20, -10, 500, 400});
  ASSERT_TRUE(Anim->IsControlFrozen());
  EXPECT_EQ(Anim->FreezeRect(), (TRect{0, 0, Panel->Width(), Panel->Height()}));
  ASSERT_NE(Anim->SourceImage(), nullptr);
  EXPECT_EQ(Anim->SourceImage()->Width(), Panel->Width());
  EXPECT_EQ(Anim->SourceImage()->Height(), Panel->Height());
  // The client form is cut to the client area the same way.
  TNyxFxAnimation client(Form);
  client.FreezeControlClient(Form, TRect{-5, -5, 1000, 1000});
  ASSERT_TRUE(client.IsControlFrozen());
  EXPECT_EQ(client.FreezeRect(), ClientRectInWindow(Form));
  client.Restore();
}

TEST_F(AnimationTest, FreezingAFormShowsABorderlessTopmostToolWindowOverIt) {
  Anim->FreezeControl(Form, TRect{0, 0, Form->Width(), Form->Height()});
  ASSERT_TRUE(Anim->IsControlFrozen());
  auto* popup = dynamic_cast<TNyxFxLockPopup*>(LockOf(Form));
  ASSERT_NE(popup, nullptr);
  const HWND hwnd = popup->Handle();
  const auto style = static_cast<uint32_t>(GetWindowLong(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<uint32_t>(GetWindowLong(hwnd, GWL_EXSTYLE));
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_BORDER));
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_NE(GetActiveWindow(), hwnd);  // shown without activation
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r, Form->BoundsRect());
  // The screen shows the frozen picture over the form, frame included, even after the form
  // changes behind it.
  const TNyxFxBitmap& image = *Anim->SourceImage();
  Recolour(static_cast<TColor>(kNewColor));
  for (POINT p : {POINT{5, 5}, POINT{Form->Width() / 2, 10}, POINT{60, 70}})
    EXPECT_EQ(ScreenPixel(Form->Left() + p.X, Form->Top() + p.Y), ImagePixel(image, p.X, p.Y));
  Anim->Restore();
  // The form was brought topmost above the lock window, then back to normal.
  EXPECT_FALSE(GetWindowLong(Form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(AnimationTest, RestoreLeavesAStayOnTopFormTopmostAndOthersNot) {
  for (TFormStyle style : {fsNormal, fsStayOnTop}) {
    SCOPED_TRACE(static_cast<int>(style));
    Form->SetFormStyle(style);
    Pump();
    Anim->FreezeControl(Form, TRect{0, 0, Form->Width(), Form->Height()});
    ASSERT_TRUE(Anim->IsControlFrozen());
    Anim->Restore();
    EXPECT_EQ((GetWindowLong(Form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, style == fsStayOnTop);
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
    // The form, not a lock window, is what the screen shows.
    EXPECT_EQ(ClientPixel(Panel, 50, 40), kOldColor);
  }
}

TEST_F(AnimationTest, AFormWithACopyRegionGetsALockWindowOfItsShape) {
  const HRGN copy = CreateRectRgn(0, 0, 150, 100);
  SetNyxFxFindAnimationFormHook([&](TCustomForm* f) { return f == Form ? copy : HRGN(); });
  Anim->FreezeControl(Form, TRect{0, 0, Form->Width(), Form->Height()});
  TNyxFxLockControl* lock = LockOf(Form);
  ASSERT_NE(lock, nullptr);
  const HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(lock->Handle(), shape), ERROR);
  RECT box;
  GetRgnBox(shape, &box);
  EXPECT_EQ(box, (RECT{0, 0, 150, 100}));
  // Outside the shape the form shows through.
  EXPECT_EQ(ScreenPixel(Form->Left() + 200, Form->Top() + 150),
            ClientPixel(Form, 200 - ClientOriginOffset(Form).X, 150 - ClientOriginOffset(Form).Y));
  Anim->Restore();
  SetNyxFxFindAnimationFormHook(nullptr);
  DeleteObject(shape);
  DeleteObject(copy);
}

TEST_F(AnimationTest, ExecuteAndRestoreWithoutAFreezeDoNothing) {
  Counts counts;
  Count(Anim, counts);
  Anim->Execute();
  Anim->Restore();
  EXPECT_EQ(counts.Start, 0);
  EXPECT_EQ(counts.Finish, 0);
  EXPECT_FALSE(Anim->IsControlFrozen());
  EXPECT_EQ(Anim->SourceImage(), nullptr);
  EXPECT_EQ(Anim->DestImage(), nullptr);
  EXPECT_TRUE(FreezeList->empty());
}

TEST_F(AnimationTest, AfterRestoreNothingIsFrozenAndBothImagesAreNil) {
  FreezePanel(Anim);
  ASSERT_TRUE(Anim->IsControlFrozen(Panel));
  Recolour(static_cast<TColor>(kNewColor));
  Anim->Execute();
  ASSERT_NE(Anim->DestImage(), nullptr);
  Anim->Restore();
  EXPECT_FALSE(Anim->IsControlFrozen(Panel));
  EXPECT_EQ(Anim->FreezedControl(), nullptr);
  EXPECT_EQ(Anim->FreezeCanvas(), nullptr);
  EXPECT_EQ(Anim->SourceImage(), nullptr);
  EXPECT_EQ(Anim->DestImage(), nullptr);
  EXPECT_TRUE(FreezeList->empty());
  EXPECT_EQ(ClientPixel(Panel, 50, 40), kNewColor);
}

TEST_F(AnimationTest, ASecondAnimationCannotCoverACoveredControl) {
  TNyxFxAnimation second(Form);
  Counts counts;
  Count(&second, counts);
  FreezePanel(Anim);
  second.FreezeControl(Panel, TRect{0, 0, 20, 20});
  EXPECT_FALSE(second.IsControlFrozen());
  // Nothing kept that no Restore would free.
  EXPECT_EQ(second.SourceImage(), nullptr);
  EXPECT_EQ(second.FreezedControl(), nullptr);
  EXPECT_EQ(FreezeList->size(), 1u);
  second.Execute();
  EXPECT_EQ(counts.Start, 0);
  // A source image handed in is freed too (the leak checker sees it otherwise).
  second.FreezeControl(Panel, TRect{0, 0, 20, 20}, new TNyxFxBitmap());
  EXPECT_EQ(second.SourceImage(), nullptr);
  Anim->Restore();
  second.FreezeControl(Panel, TRect{0, 0, 20, 20});
  EXPECT_TRUE(second.IsControlFrozen());
  second.Restore();
}

TEST_F(AnimationTest, LastStatsHoldTheFiguresOfTheLastTransition) {
  EXPECT_EQ(Anim->LastStats(), TNyxFxTransitionStats());
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  Anim->Execute();
  // 200 ms at one frame per 20 ms tick.
  EXPECT_EQ(Anim->LastStats().Frames, 10);
  EXPECT_GE(Anim->LastStats().LateFrames, 0);
  EXPECT_LE(Anim->LastStats().LateFrames, 10);
  EXPECT_GT(Anim->LastStats().WorstFrameMs, 0.0);
  EXPECT_GE(Anim->LastStats().TotalMs, Anim->LastStats().WorstFrameMs);
  // The next one's figures replace them.
  Anim->SetTime(100);
  Recolour(static_cast<TColor>(kOldColor));
  Anim->Execute();
  EXPECT_EQ(Anim->LastStats().Frames, 5);
  Anim->Restore();
}

TEST_F(AnimationTest, WithoutMotionTheNewLookComesAtOnceBetweenBothEvents) {
  ASSERT_NE(NyxAppObject, nullptr);
  NyxAppObject->SetMotionPolicy(mpNone);
  std::vector<std::string> events;
  Anim->SetOnStart([&](TObject*) { events.push_back("start"); });
  Anim->SetOnFinish([&](TObject*) { events.push_back("finish"); });
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  Anim->Execute();
  NyxAppObject->SetMotionPolicy(mpFull);
  EXPECT_EQ(events, (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(Anim->LastStats().Frames, 0);
  EXPECT_EQ(ClientPixel(Panel, 50, 40), kNewColor);
  Anim->Restore();
}

TEST_F(AnimationTest, AnUnknownEffectStillFiresBothEventsAndDrawsTheNewImage) {
  Anim->SetEffect("[ FADE ] - No such effect");
  Counts counts;
  Count(Anim, counts);
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  EXPECT_EQ(ClientPixel(Panel, 50, 40), kOldColor);
  Anim->Execute();
  EXPECT_EQ(counts.Start, 1);
  EXPECT_EQ(counts.Finish, 1);
  EXPECT_EQ(Anim->State(), asNormal);
  EXPECT_EQ(ClientPixel(Panel, 50, 40), kNewColor);  // on the lock window, still frozen
  EXPECT_TRUE(Anim->IsControlFrozen());
  Anim->Restore();
}

TEST_F(AnimationTest, AnExceptionFromOnStartPropagatesAndLeavesTheFreeze) {
  Anim->SetOnStart([](TObject*) { throw std::runtime_error("start refused"); });
  bool finished = false;
  Anim->SetOnFinish([&](TObject*) { finished = true; });
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  EXPECT_THROW(Anim->Execute(), std::runtime_error);
  EXPECT_FALSE(finished);
  EXPECT_TRUE(Anim->IsControlFrozen());
  EXPECT_EQ(ClientPixel(Panel, 50, 40), kOldColor);
  Anim->Restore();
  EXPECT_FALSE(Anim->IsControlFrozen());
  EXPECT_EQ(ClientPixel(Panel, 50, 40), kNewColor);
}

struct FrameLog {
  TControl* Panel;
  std::vector<COLORREF> Colors;
  std::vector<TNyxFxAnimationState> States;
  TNyxFxAnimation* Animation;
};

TEST_F(AnimationTest, TheScreenShowsTheOldLookUntilTheTransitionAndTheNewAfterRestore) {
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  // Changed behind the lock window: the screen still shows the old look.
  for (POINT p : {POINT{0, 0}, POINT{60, 40}, POINT{119, 79}})
    EXPECT_EQ(ClientPixel(Panel, p.X, p.Y), kOldColor);
  FrameLog log{Panel, {}, {}, Anim};
  FxSetFrameHook(
      [](int32_t, uint8_t, void* data) {
        auto* l = static_cast<FrameLog*>(data);
        l->Colors.push_back(ClientPixel(l->Panel, 60, 40));
        l->States.push_back(l->Animation->State());
      },
      &log);
  Anim->Execute();
  FxSetFrameHook(nullptr, nullptr);
  ASSERT_EQ(log.Colors.size(), 10u);  // 200 ms in 20 ms ticks
  for (size_t i = 0; i < log.Colors.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Between(log.Colors[i], kOldColor, kNewColor));
    EXPECT_EQ(log.States[i], asExecuting);
  }
  EXPECT_NE(log.Colors.front(), kNewColor);
  EXPECT_EQ(log.Colors.back(), kNewColor);
  EXPECT_EQ(ClientPixel(Panel, 60, 40), kNewColor);
  // A repaint of the lock window before Restore shows the new look, not the old one.
  InvalidateRect(LockOf(Panel)->Handle(), nullptr, true);
  Pump();
  EXPECT_EQ(ClientPixel(Panel, 60, 40), kNewColor);
  Anim->Restore();
  for (POINT p : {POINT{0, 0}, POINT{60, 40}, POINT{119, 79}})
    EXPECT_EQ(ClientPixel(Panel, p.X, p.Y), kNewColor);
}

TEST_F(AnimationTest, TransitionsStartedFromOnFinishAndWhileAnotherPlaysBothFinish) {
  auto* other = new TPanel(Form);
  other->SetParent(Form);
  other->SetBevelOuter(bvNone);
  other->SetCaption("");
  other->SetBounds(150, 12, 60, 60);
  other->SetColor(static_cast<TColor>(kOldColor));
  Pump();
  TNyxFxAnimation second(Form);
  second.SetEffect("[ FADE ] - Fade");
  second.SetTime(100);
  Counts first, nested;
  Count(&second, nested);
  auto play = [&] {
    second.FreezeControlClient(other, other->ClientRect());
    other->SetColor(static_cast<TColor>(kNewColor));
    second.Execute();
    second.Restore();
  };
  // From inside OnFinish.
  Anim->SetOnStart([&](TObject*) { ++first.Start; });
  Anim->SetOnFinish([&](TObject*) {
    ++first.Finish;
    play();
  });
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  Anim->Execute();
  Anim->Restore();
  EXPECT_EQ(first.Finish, 1);
  EXPECT_EQ(nested.Finish, 1);
  EXPECT_EQ(ClientPixel(other, 30, 30), kNewColor);

  // While the first plays: the second starts on the first one's third frame.
  other->SetColor(static_cast<TColor>(kOldColor));
  Panel->SetColor(static_cast<TColor>(kOldColor));
  Pump();
  Anim->SetOnFinish([&](TObject*) { ++first.Finish; });
  struct Nest {
    int Frames = 0;
    std::function<void()> Play;
  } nest{0, play};
  FxSetFrameHook(
      [](int32_t, uint8_t, void* data) {
        auto* n = static_cast<Nest*>(data);
        if (++n->Frames == 3) n->Play();
      },
      &nest);
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  Anim->Execute();
  FxSetFrameHook(nullptr, nullptr);
  Anim->Restore();
  EXPECT_EQ(first.Finish, 2);
  EXPECT_EQ(nested.Finish, 2);
  EXPECT_EQ(ClientPixel(Panel, 60, 40), kNewColor);
  EXPECT_EQ(ClientPixel(other, 30, 30), kNewColor);
  EXPECT_TRUE(FreezeList->empty());
}

TEST_F(AnimationTest, RepeatedExecutesFreeOnlyTheAnimationsOwnCaptures) {
  // Each Execute of a frozen animation captures anew; the earlier capture is freed (the leak
  // checker of the sanitized build sees it otherwise), an image the program set is not.
  FreezePanel(Anim);
  for (TColor c : {static_cast<TColor>(kNewColor), static_cast<TColor>(kOldColor)}) {
    Recolour(c);
    Anim->Execute();
    ASSERT_NE(Anim->DestImage(), nullptr);
    EXPECT_EQ(ImagePixel(*Anim->DestImage(), 5, 5), static_cast<COLORREF>(c));
  }
  TNyxFxBitmap mine;
  mine.SetSize(4, 4);
  Anim->SetDestImage(&mine);  // replaces (and frees) the animation's last capture
  Recolour(static_cast<TColor>(kNewColor));
  Anim->Execute();  // replaces the program's image without freeing it
  EXPECT_NE(Anim->DestImage(), &mine);
  Anim->Restore();
  EXPECT_EQ(mine.Width(), 4);
}

TEST_F(AnimationTest, OnePictureOnBothSidesLivesAsLongAsEitherSideHoldsIt) {
  // The program makes the animation's own capture its old image as well; replacing the new one
  // must not free the picture the old side (and the lock window) still shows.
  FreezePanel(Anim);
  Recolour(static_cast<TColor>(kNewColor));
  Anim->Execute();
  TNyxFxBitmap* capture = Anim->DestImage();
  ASSERT_NE(capture, nullptr);
  Anim->SetSourceImage(capture);
  TNyxFxBitmap mine;
  mine.SetSize(4, 4);
  Anim->SetDestImage(&mine);
  ASSERT_EQ(Anim->SourceImage(), capture);
  Pump();  // the lock window repaints from the picture that stayed
  EXPECT_EQ(ImagePixel(*capture, 5, 5), static_cast<COLORREF>(kNewColor));
  Anim->Restore();  // frees the capture once, through the side that holds it now
  EXPECT_EQ(Anim->SourceImage(), nullptr);
  EXPECT_EQ(mine.Width(), 4);
}

TEST_F(AnimationTest, ExecuteImagePlaysBetweenTheProgramsImagesOnAnyCanvas) {
  TNyxFxBitmap source, dest, target;
  source.SetSize(16, 8);
  source.FillRect(TRect{0, 0, 16, 8}, 0xFF000000u);
  dest.SetSize(16, 8);
  dest.FillRect(TRect{0, 0, 16, 8}, 0xFFFFFFFFu);
  target.SetSize(20, 10);
  target.FillRect(TRect{0, 0, 20, 10}, 0xFF123456u);
  TCanvas canvas;
  canvas.SetHandle(target.DC());
  Counts counts;
  Count(Anim, counts);
  Anim->SetSourceImage(&source);
  Anim->ExecuteImage(&canvas, 2, 1);  // no new image yet
  EXPECT_EQ(counts.Start, 0);
  Anim->SetDestImage(&dest);
  Anim->ExecuteImage(&canvas, 2, 1);
  canvas.SetHandle(HDC());
  EXPECT_EQ(counts.Start, 1);
  EXPECT_EQ(counts.Finish, 1);
  EXPECT_EQ(target.GetPixel(2, 1) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(target.GetPixel(17, 8) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(target.GetPixel(0, 0) & 0xFFFFFFu, 0x123456u);
  // The program's images stay the program's.
  Anim->SetSourceImage(nullptr);
  Anim->SetDestImage(nullptr);
  EXPECT_EQ(source.Width(), 16);
  EXPECT_EQ(dest.Width(), 16);
}

TEST_F(AnimationTest, AFrozenControlOrLockWindowThatGoesEndsTheFreeze) {
  // The control freed while frozen: its lock window goes with the freeze.
  FreezePanel(Anim);
  delete Panel;
  Panel = nullptr;
  EXPECT_FALSE(Anim->IsControlFrozen());
  EXPECT_EQ(Anim->SourceImage(), nullptr);
  EXPECT_TRUE(FreezeList->empty());
  Anim->Restore();
  // The lock window freed by someone else: the control stays and can be frozen again.
  auto* second = new TNyxFxAnimation(Form);
  second->FreezeControl(Form, TRect{0, 0, 50, 50});
  ASSERT_EQ(FreezeList->size(), 1u);
  delete FreezeList->front()->FFreezeWindow;
  EXPECT_FALSE(second->IsControlFrozen());
  EXPECT_TRUE(FreezeList->empty());
  second->FreezeControl(Form, TRect{0, 0, 50, 50});
  EXPECT_TRUE(second->IsControlFrozen());
  // The form freed while frozen, with the animation it owns.
  delete Form;
  Form = nullptr;
  EXPECT_TRUE(FreezeList->empty());
}

}  // namespace
}  // namespace nyx::test
