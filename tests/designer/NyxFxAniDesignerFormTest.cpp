// The designer dialog on the headless screen, driven like a user drives it: the layout, both
// button sets and the ways of closing, settings loaded and applied with the setters' clamps,
// the effect list, the threshold picture picked with Browse, and the preview.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "capture/NyxFxGrab.h"
#include "engine/NyxFxEffect.h"
#include "platform/ui/Dialogs.h"
#include "tests/designer/DesignerTestSupport.h"

namespace nyx::test {

// Drives the designer dialog through queued input and compares the controls, the dialog's working
// copy and the caller's animation. Each test hands its steps to Script and then calls
// ShowDesigner, whose modal loop runs them one by one, so the last step has to close the dialog
// before the checks after the call can run. Next counts the steps started and shows that none was
// left out. PreviewDifferences grabs the screen over the paint box and counts the pixels that
// differ from an image in colour, masking off the top byte.
int32_t DesignerTest::PreviewDifferences(TNyxFxAnimationDesignerForm& dialog, const TNyxFxBitmap& image) {
  TPaintBox& box = *dialog.PreviewPaint();
  const POINT at = box.ClientToScreen(POINT{0, 0});
  const auto shot = GrabScreenImage(TRect{at.X, at.Y, at.X + box.Width(), at.Y + box.Height()});
  int32_t differing = 0;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      if ((shot->GetPixel(x, y) ^ image.GetPixel(x, y)) & 0x00FFFFFFu) ++differing;
  return differing;
}

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ItemsOf(const TComboBox& combo) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < combo.Items()->Count(); ++i) items.push_back(combo.Items()->Get(i));
  return items;
}

RECT BoundsOf(const TControl* control) {
  return control->BoundsRect();
}

TEST_F(DesignerTest, WithoutArgumentsOneOkButtonAndOkTakesTheSettings) {
  TNyxFxAnimation animation(nullptr);
  // The random effect is item 0 of the list, so the two key presses below start from there and end
  // at item 2.
  animation.SetEffect(kFxRandomEffect);
  Script({
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.Caption(), SFxDesignerCaption);
        EXPECT_EQ(Display->SurfaceTitle(SurfaceOf(d.Handle())), "Edit...");
        ASSERT_NE(d.OkButton(), nullptr);
        EXPECT_EQ(BoundsOf(d.OkButton()), (RECT{159, 288, 159 + 75, 288 + 25}));
        EXPECT_EQ(d.OkButton()->Caption(), "OK");
        EXPECT_EQ(d.CancelButton(), nullptr);
        EXPECT_FALSE(d.OkButton()->Default());
        // The effect list has the focus: two steps down pick the first registered effect.
        EXPECT_TRUE(d.AniCombo()->Focused());
        Press(kKeyDown, 2);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.AniCombo()->ItemIndex(), 2);
        EXPECT_EQ(animation.Effect(), kFxRandomEffect) << "the dialog works on a copy";
        // Esc closes nothing without a Cancel button.
        Press(kKeyEscape);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        // Reaching this step is part of the check: had Esc ended the modal loop, Next would have
        // stayed at 2.
        EXPECT_TRUE(d.Visible());
        ClickOn(*d.OkButton());
      },
  });
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
  EXPECT_EQ(Next, 3u);
  EXPECT_EQ(animation.Effect(), FxEffectNames->Get(2));
}

TEST_F(DesignerTest, ClosingByTheCloseBoxChangesNothing) {
  TNyxFxAnimation animation(nullptr);
  animation.SetTime(400);
  Script({
      [&](TNyxFxAnimationDesignerForm&) { Press(kKeyDown, 3); },
      [&](TNyxFxAnimationDesignerForm& d) {
        ASSERT_EQ(d.AniCombo()->ItemIndex(), 3);
        // The time is changed directly on the dialog's copy, so that both a picked setting and a
        // set one have to be dropped on closing.
        d.AnimationItem()->SetTime(1000);
        // The request goes to the window's display surface, as from a close box, and gives
        // mrCancel although this dialog has no Cancel button.
        Display->RequestClose(SurfaceOf(d.Handle()));
      },
  });
  EXPECT_EQ(animation.ShowDesigner(), mrCancel);
  EXPECT_EQ(Next, 2u);
  // No effect was set before the dialog opened, so this is also the effect a new animation starts
  // with.
  EXPECT_EQ(animation.Effect(), kFxRandomEffect);
  EXPECT_EQ(animation.Time(), 400);
}

TEST_F(DesignerTest, OkAndCancelButtonsWithACaptionAndEscapeCancels) {
  TNyxFxAnimation animation(nullptr);
  // The expectations inside the callback count for nothing if it is never called, so the flag is
  // checked after the dialog has closed.
  bool notified = false;
  const TNotifyEvent notify = [&](TObject* Sender) {
    notified = true;
    auto* d = dynamic_cast<TNyxFxAnimationDesignerForm*>(Sender);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->Visible()) << "called before the dialog shows";
    EXPECT_EQ(d->AnimationItem()->Effect(), animation.Effect()) << "with the settings loaded";
  };
  Script({
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.Caption(), "Main animation");
        EXPECT_EQ(Display->SurfaceTitle(SurfaceOf(d.Handle())), "Main animation");
        ASSERT_NE(d.CancelButton(), nullptr);
        EXPECT_EQ(BoundsOf(d.OkButton()), (RECT{228, 288, 228 + 75, 288 + 25}));
        EXPECT_EQ(BoundsOf(d.CancelButton()), (RECT{308, 288, 308 + 75, 288 + 25}));
        EXPECT_EQ(d.CancelButton()->Caption(), "Cancel");
        EXPECT_TRUE(d.CancelButton()->Cancel());
        EXPECT_FALSE(d.OkButton()->Default());
        EXPECT_FALSE(d.CancelButton()->Default());
        // Five steps down from item 0 change the copy, which gives the Esc in the next step
        // something to discard.
        Press(kKeyDown, 5);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.AnimationItem()->Effect(), FxEffectNames->Get(5));
        // Unlike in the dialog with OK alone, Esc has a button to press here: the one whose
        // Cancel() is true.
        Press(kKeyEscape);
      },
  });
  EXPECT_EQ(animation.ShowDesigner("Main animation", true, notify), mrCancel);
  EXPECT_TRUE(notified);
  EXPECT_EQ(Next, 2u);
  EXPECT_EQ(animation.Effect(), kFxRandomEffect);
}

TEST_F(DesignerTest, LayoutOfTheTable) {
  TNyxFxAnimation animation(nullptr);
  Script({[&](TNyxFxAnimationDesignerForm& d) {
    EXPECT_EQ(d.BorderStyle(), bsDialog);
    EXPECT_EQ(d.Width(), 400);
    EXPECT_EQ(d.Height(), 350);
    RECT r;
    GetWindowRect(d.Handle(), &r);
    // The 400 x 350 window is centred on the 1024 x 768 headless screen, which puts its corner at
    // (312, 209).
    EXPECT_EQ(r.Left, (1024 - 400) / 2);
    EXPECT_EQ(r.Top, (768 - 350) / 2);
    // Bounds are relative to Parent and not to the dialog. The paint box at (8, 18) in the preview
    // box at (8, 58) thus lies at (16, 76) in the dialog.
    struct Row {
      const TControl* Control;
      const TWinControl* Parent;
      RECT Bounds;
    };
    // The paint box measures 173 - 8 = 165 by 163 - 18 = 145, the size of the sample images that
    // the preview tests compare with it.
    const Row rows[] = {
        {d.AniCombo(), &d, {8, 26, 383, 47}},
        {d.PreviewBox(), &d, {8, 58, 189, 283}},
        {d.PreviewPaint(), d.PreviewBox(), {8, 18, 173, 163}},
        {d.PreviewButton(), d.PreviewBox(), {53, 180, 128, 205}},
        {d.SettingBox(), &d, {194, 58, 383, 283}},
        {d.TimeEdit(), d.SettingBox(), {10, 34, 179, 56}},
        {d.DirectionCombo(), d.SettingBox(), {10, 78, 179, 99}},
        {d.ResEdit(), d.SettingBox(), {10, 122, 93, 144}},
        {d.TileEdit(), d.SettingBox(), {106, 122, 179, 144}},
        {d.BrowseButton(), d.SettingBox(), {10, 174, 64, 196}},
        {d.BitmapImage(), d.SettingBox(), {69, 152, 179, 214}},
        {d.EasingCombo(), &d, {52, 289, 152, 310}},
    };
    for (const Row& row : rows) {
      EXPECT_EQ(row.Control->Parent(), row.Parent) << row.Control->ClassName();
      EXPECT_EQ(row.Control->BoundsRect(), row.Bounds) << row.Control->ClassName();
    }
    EXPECT_EQ(d.PreviewBox()->Caption(), "Preview:");
    EXPECT_EQ(d.SettingBox()->Caption(), "Settings:");
    EXPECT_EQ(d.PreviewButton()->Caption(), "E&xecute");
    EXPECT_EQ(d.BrowseButton()->Caption(), "Browse...");
    EXPECT_TRUE(d.BitmapImage()->Stretch());
    for (const TComboBox* c :
         {d.AniCombo(), d.TimeEdit(), d.DirectionCombo(), d.ResEdit(), d.TileEdit(), d.EasingCombo()})
      EXPECT_EQ(c->Style(), csDropDownList);
    EXPECT_EQ(d.AniCombo()->DropDownCount(), 14);
    EXPECT_EQ(d.AniCombo()->ItemHeight(), 13);
    // The labels, by parent.
    std::vector<std::pair<const TWinControl*, std::string>> labels;
    // The labels are collected in the order of the dialog's components, and the expected list
    // depends on that order. Creating the same labels in another order fails the comparison.
    for (int32_t i = 0; i < d.ComponentCount(); ++i)
      if (auto* l = dynamic_cast<TLabel*>(d.Components(i)))
        labels.emplace_back(l->Parent(),
                            l->Caption() + "@" + std::to_string(l->Left()) + "," + std::to_string(l->Top()));
    const std::vector<std::pair<const TWinControl*, std::string>> expectedLabels = {
        {&d, "Animation:@8,8"},
        {d.SettingBox(), "Rotation:@10,62"},
        {d.SettingBox(), "Resolution:@10,106"},
        {d.SettingBox(), "Time (ms):@10,18"},
        {d.SettingBox(), "Tile Count:@106,106"},
        {d.SettingBox(), "Bitmap:@10,152"},
        {&d, "Easing:@8,292"}};
    EXPECT_EQ(labels, expectedLabels);
    // The lists and their first selections.
    const std::vector<std::string> time = ItemsOf(*d.TimeEdit());
    // The times run from 150 to 15000 in steps of 50: (15000 - 150) / 50 + 1 = 298 items, and item
    // 10 is 150 + 10 * 50 = 650.
    ASSERT_EQ(time.size(), 298u);
    EXPECT_EQ(time.front(), "150");
    EXPECT_EQ(time[10], "650");
    EXPECT_EQ(time.back(), "15000");
    EXPECT_EQ(ItemsOf(*d.DirectionCombo()),
              (std::vector<std::string>{"Default", "Rotate 90", "Rotate 180", "Rotate 270"}));
    std::vector<std::string> counts;
    for (int32_t i = 1; i <= 20; ++i) counts.push_back(std::to_string(i));
    EXPECT_EQ(ItemsOf(*d.EasingCombo()),
              (std::vector<std::string>{"linear", "ease-in", "ease-out", "ease-in-out"}));
    EXPECT_EQ(ItemsOf(*d.ResEdit()), counts);
    EXPECT_EQ(ItemsOf(*d.TileEdit()), counts);
    // The open dialog offers every registered picture format.
    EXPECT_EQ(d.BitmapDialog()->Filter(), TPicture::FileFilter());
    EXPECT_EQ(d.BitmapDialog()->DefaultExt(), "bmp");
    // Tab order: the effect list, the preview (its button), the settings in their order, OK.
    std::vector<TWinControl*> order;
    d.GetTabOrderList(order);
    // The list also takes in controls that Tab does not stop at. They are dropped, so that only
    // the stops a user meets are compared.
    std::erase_if(order, [](TWinControl* w) { return !w->TabStop(); });
    const std::vector<TWinControl*> expectedOrder = {d.AniCombo(),       d.PreviewButton(), d.TimeEdit(),
                                                     d.DirectionCombo(), d.ResEdit(),       d.TileEdit(),
                                                     d.BrowseButton(),   d.EasingCombo(),   d.OkButton()};
    EXPECT_EQ(order, expectedOrder);
    d.OkButton()->Click();
  }});
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
}

TEST_F(DesignerTest, EffectListHoldsTheSixtyAcceptedNames) {
  TNyxFxAnimation animation(nullptr);
  int32_t plasma = -1;
  Script({
      [&](TNyxFxAnimationDesignerForm& d) {
        const std::vector<std::string> items = ItemsOf(*d.AniCombo());
        ASSERT_EQ(items.size(), 60u);
        EXPECT_EQ(items[0], "[ RANDOM ] - Random selection");
        EXPECT_EQ(items[1], "[ BITMAP ] - Bitmap Animation");
        for (int32_t i = 0; i < FxEffectNames->Count(); ++i) EXPECT_EQ(items[i], FxEffectNames->Get(i)) << i;
        plasma = d.AniCombo()->Items()->IndexOf("[ FADE ] - Plasma");
        // Items 0 and 1 are the random and bitmap entries, so a real effect has to come after
        // them. IndexOf gives -1 for a missing name, which this stops before it is used as a
        // number of key presses.
        ASSERT_GT(plasma, 1);
        // The selection starts at item 0, so the index found is also the number of steps down to
        // reach it.
        Press(kKeyDown, plasma);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.AniCombo()->Text(), "[ FADE ] - Plasma");
        EXPECT_EQ(d.AnimationItem()->Effect(), "[ FADE ] - Plasma");
        d.OkButton()->Click();
      },
  });
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
  EXPECT_EQ(animation.Effect(), "[ FADE ] - Plasma");
}

TEST_F(DesignerTest, OpensWithTheAnimationsSettingsSelected) {
  // The first five fields are the settings put into the animation, the last four the texts the
  // lists must show for them.
  struct Case {
    int32_t Time;
    TNyxFxRotation Rotation;
    int32_t Resolution, TileCount;
    const char* Effect;
    const char* TimeText;
    const char* RotationText;
    const char* ResolutionText;
    const char* TileText;
  };
  // The list starts at 150 and goes up by 50. So 400 and 9000 have an item, 475 falls between two
  // items, and 50 lies below the first.
  const Case cases[] = {
      {400, krRotate180, 4, 2, "[ fade ] - plasma", "400", "Rotate 180", "4", "2"},
      {9000, krRotate270, 10, 20, kFxBitmapEffect, "9000", "Rotate 270", "10", "20"},
      // Not in the time list: no selection, empty text.
      {475, krNone, 1, 1, kFxRandomEffect, "", "Default", "1", "1"},
      {50, krRotate90, 1, 1, kFxRandomEffect, "", "Rotate 90", "1", "1"},
  };
  for (const Case& c : cases) {
    TNyxFxAnimation animation(nullptr);
    animation.SetTime(c.Time);
    animation.SetRotation(c.Rotation);
    animation.SetResolution(c.Resolution);
    animation.SetTileCount(c.TileCount);
    animation.SetEffect(c.Effect);
    Script({[&](TNyxFxAnimationDesignerForm& d) {
      // The comparison ignores case because the first case sets its effect in lower case, while
      // the list shows its own spelling.
      EXPECT_TRUE(SameText(d.AniCombo()->Text(), c.Effect)) << d.AniCombo()->Text();
      EXPECT_EQ(d.TimeEdit()->Text(), c.TimeText);
      EXPECT_EQ(d.DirectionCombo()->Text(), c.RotationText);
      EXPECT_EQ(d.ResEdit()->Text(), c.ResolutionText);
      EXPECT_EQ(d.TileEdit()->Text(), c.TileText);
      d.OkButton()->Click();
    }});
    EXPECT_EQ(animation.ShowDesigner(), mrOk) << c.Time;
    EXPECT_EQ(Next, 1u);
    // Closing without a change writes the same settings back.
    EXPECT_EQ(animation.Time(), c.Time);
    EXPECT_EQ(animation.Rotation(), c.Rotation);
    EXPECT_EQ(animation.Resolution(), c.Resolution);
    EXPECT_EQ(animation.TileCount(), c.TileCount);
  }
}

TEST_F(DesignerTest, PickedValuesGoThroughTheSettersClampsWhileTheListsShowThePick) {
  TNyxFxAnimation animation(nullptr);
  animation.SetTime(475);  // not in the list: kept while the other settings are applied
  animation.SetEffect("[ FADE ] - Plasma");
  Script({
      [&](TNyxFxAnimationDesignerForm& d) {
        ClickOn(*d.ResEdit());  // drops the list down
        Press(kKeyEscape);      // and closes it, keeping the focus in the list
        Press(kKeyDown, 14);    // "1" -> "15"
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.ResEdit()->Text(), "15");
        // The list offers up to 20 but the setter stops at 10, so the list shows 15 while the copy
        // holds 10.
        EXPECT_EQ(d.AnimationItem()->Resolution(), 10);
        // Picking a resolution applies the other settings too. The time list has no selection at
        // this point, and the time must come through unchanged.
        EXPECT_EQ(d.AnimationItem()->Time(), 475);
        EXPECT_EQ(d.AnimationItem()->Effect(), "[ FADE ] - Plasma");
        ClickOn(*d.DirectionCombo());
        Press(kKeyEscape);
        Press(kKeyDown, 3);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.DirectionCombo()->Text(), "Rotate 270");
        EXPECT_EQ(d.AnimationItem()->Rotation(), krRotate270);
        ClickOn(*d.TimeEdit());
        Press(kKeyEscape);
        Press(kKeyDown);  // no selection -> the first item
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.TimeEdit()->Text(), "150");
        EXPECT_EQ(d.AnimationItem()->Time(), 150);
        // From item 0 the 237 steps lead to 150 + 237 * 50 = 12000, a listed time above the
        // setter's limit of 9000.
        Press(kKeyDown, 237);  // "150" -> "12000"
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.TimeEdit()->Text(), "12000");
        EXPECT_EQ(d.AnimationItem()->Time(), 9000);
        ClickOn(*d.TileEdit());
        Press(kKeyEscape);
        // Nineteen steps from "1" lead to "20", the end of the list, which the tile count takes
        // without a clamp.
        Press(kKeyDown, 19);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.TileEdit()->Text(), "20");
        EXPECT_EQ(d.AnimationItem()->TileCount(), 20);
        ClickOn(*d.OkButton());
      },
  });
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
  EXPECT_EQ(Next, 6u);
  // The caller's animation receives the clamped values of the copy, not the 15 and 12000 picked in
  // the lists.
  EXPECT_EQ(animation.Resolution(), 10);
  EXPECT_EQ(animation.Time(), 9000);
  EXPECT_EQ(animation.Rotation(), krRotate270);
  EXPECT_EQ(animation.TileCount(), 20);
  EXPECT_EQ(animation.Effect(), "[ FADE ] - Plasma");
}

TEST_F(DesignerTest, TheEasingListShowsTheCurveAndAPickGoesThroughIt) {
  // A Bézier curve joins the list as its numbers and survives OK untouched.
  TNyxFxAnimation animation(nullptr);
  // These numbers match none of the four named curves, so the dialog has to add a fifth item to
  // show them.
  animation.SetEasing(FxCubicBezier(0.25, 0.1, 0.25, 1));
  Script({[&](TNyxFxAnimationDesignerForm& d) {
    EXPECT_EQ(ItemsOf(*d.EasingCombo()),
              (std::vector<std::string>{"linear", "ease-in", "ease-out", "ease-in-out", "0.25,0.1,0.25,1"}));
    EXPECT_EQ(d.EasingCombo()->Text(), "0.25,0.1,0.25,1");
    d.OkButton()->Click();
  }});
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
  EXPECT_EQ(animation.Easing(), FxCubicBezier(0.25, 0.1, 0.25, 1));

  TNyxFxAnimation plain(nullptr);
  Script({
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.EasingCombo()->Text(), "linear");
        // The extra item belongs to the dialog that was opened with a Bézier curve. A new dialog
        // for a linear animation is back to the four names.
        EXPECT_EQ(d.EasingCombo()->Items()->Count(), 4);
        ClickOn(*d.EasingCombo());
        Press(kKeyEscape);
        Press(kKeyDown, 2);  // "linear" -> "ease-out"
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(d.EasingCombo()->Text(), "ease-out");
        EXPECT_EQ(d.AnimationItem()->Easing(), TNyxFxEasing{ekEaseOut});
        ClickOn(*d.OkButton());
      },
  });
  EXPECT_EQ(plain.ShowDesigner(), mrOk);
  EXPECT_EQ(Next, 2u);
  EXPECT_EQ(plain.Easing(), TNyxFxEasing{ekEaseOut});
}

// Execute plays on the paint box from "BACK" to "FORE" with the button disabled; "FORE" stays
// until the paint box repaints.
struct TPreviewWatch {
  // Set by the first script step before it clicks Execute, because the frame hook uses it without
  // a null check.
  TNyxFxAnimationDesignerForm* Dialog = nullptr;
  int32_t Frames = 0;
  int32_t FramesWithButtonEnabled = 0;
  int32_t FramesNotExecuting = 0;
  // The value -1 means not measured yet. A measurement is a count of pixels and so is 0 or more.
  int32_t MidBackDifferences = -1;
  int32_t MidForeDifferences = -1;
};

TEST_F(DesignerTest, ExecutePlaysFromBackToForeOnThePaintBox) {
  TNyxFxAnimation animation(nullptr);
  animation.SetEffect("[ FADE ] - Plasma");
  animation.SetTime(1000);
  TPreviewWatch watch;
  // The hook is a plain function pointer, so the lambda captures nothing and reaches the watch
  // through the data pointer.
  FxSetFrameHook(
      [](int32_t, uint8_t percent, void* data) {
        auto& w = *static_cast<TPreviewWatch*>(data);
        ++w.Frames;
        if (w.Dialog->PreviewButton()->Enabled()) ++w.FramesWithButtonEnabled;
        if (w.Dialog->AnimationItem()->State() != asExecuting) ++w.FramesNotExecuting;
        // Only the first frame at or past 50 percent is measured: storing a count of 0 or more
        // makes this condition false for the later ones. Both samples are compared within that
        // same frame.
        if (percent >= 50 && w.MidBackDifferences < 0) {
          w.MidBackDifferences = PreviewDifferences(*w.Dialog, *w.Dialog->SourceImage());
          w.MidForeDifferences = PreviewDifferences(*w.Dialog, *w.Dialog->DestImage());
        }
      },
      &watch);
  // The paint box has 23925 pixels. More than half must differ from FORE at the start, and more
  // than a tenth (2392) from each sample half way.
  const int32_t area = 165 * 145;
  Script({
      [&](TNyxFxAnimationDesignerForm& d) {
        watch.Dialog = &d;
        // This has to be checked before the click, since the playing preview draws over BACK.
        EXPECT_EQ(PreviewDifferences(d, *d.SourceImage()), 0) << "the paint box shows BACK";
        EXPECT_GT(PreviewDifferences(d, *d.DestImage()), area / 2);
        ClickOn(*d.PreviewButton());
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        // The script timer holds this step back while the animation is executing, so the counts
        // below are final.
        EXPECT_GT(watch.Frames, 10);
        EXPECT_EQ(watch.FramesWithButtonEnabled, 0);
        EXPECT_EQ(watch.FramesNotExecuting, 0);
        EXPECT_GT(watch.MidBackDifferences, area / 10) << "half way it is no longer BACK";
        EXPECT_GT(watch.MidForeDifferences, area / 10) << "and not yet FORE";
        EXPECT_TRUE(d.PreviewButton()->Enabled());
        EXPECT_EQ(d.AnimationItem()->State(), asNormal);
        EXPECT_EQ(PreviewDifferences(d, *d.DestImage()), 0) << "FORE stays";
        // FORE is only what the preview left on the screen. The box's own painting draws BACK,
        // which the next step sees.
        d.PreviewPaint()->Invalidate();
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(PreviewDifferences(d, *d.SourceImage()), 0) << "a repaint brings BACK back";
        d.OkButton()->Click();
      },
  });
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
  // The hook holds a pointer to the local watch and must be taken out before the test returns, or
  // a later preview would write through a dangling pointer.
  FxSetFrameHook(nullptr, nullptr);
  EXPECT_EQ(Next, 3u);
  // The preview's images were the dialog's: the animation holds none.
  EXPECT_EQ(animation.SourceImage(), nullptr);
  EXPECT_EQ(animation.DestImage(), nullptr);
}

// Every kind of effect, the pseudo-effects (a threshold picture or none) and the settings that
// change the cell grid end with "FORE" on the paint box and the button enabled again.
TEST_F(DesignerTest, ExecuteEndsWithForeForEveryKindOfEffect) {
  // Threshold tells whether the animation gets a picture. The bitmap effect runs once with one and
  // once without.
  struct Case {
    const char* Effect;
    bool Threshold;
    TNyxFxRotation Rotation;
    int32_t Resolution, TileCount;
  };
  const Case cases[] = {
      {kFxRandomEffect, false, krNone, 1, 1},         {kFxBitmapEffect, false, krNone, 1, 1},
      {kFxBitmapEffect, true, krRotate90, 3, 2},      {"[ SLIDE ] - Interlace", false, krRotate180, 10, 20},
      {"[ SLIDE ] - Corner", false, krNone, 7, 3},    {"[ MANUAL ] - Slide", false, krRotate270, 1, 1},
      {"[ MANUAL ] - Push", false, krRotate90, 1, 1}, {"[ FADE ] - Plasma", false, krRotate270, 10, 20},
  };
  for (const Case& c : cases) {
    TNyxFxAnimation animation(nullptr);
    animation.SetEffect(c.Effect);
    // This stops the test if the name was not taken over as written. Otherwise the case would pass
    // while playing some other effect.
    ASSERT_EQ(animation.Effect(), c.Effect);
    animation.SetRotation(c.Rotation);
    animation.SetResolution(c.Resolution);
    animation.SetTileCount(c.TileCount);
    animation.SetTime(300);
    if (c.Threshold) {
      // This bitmap lives only to the end of the block and is destroyed before the dialog opens.
      TBitmap threshold;
      threshold.SetSize(16, 16);
      // Sixteen one-pixel rows go from grey 0 to 15 * 16 = 240, a ramp from top to bottom.
      for (int32_t y = 0; y < 16; ++y) {
        threshold.Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(y * 16, y * 16, y * 16)));
        threshold.Canvas()->FillRect(RECT{0, y, 16, y + 1});
      }
      animation.SetBitmap(&threshold);
    }
    Script({
        [&](TNyxFxAnimationDesignerForm& d) { ClickOn(*d.PreviewButton()); },
        [&](TNyxFxAnimationDesignerForm& d) {
          EXPECT_TRUE(d.PreviewButton()->Enabled()) << c.Effect;
          // A random effect leaves its middle frames unknown, but the end is the same for every
          // case, so only the end is compared.
          EXPECT_EQ(PreviewDifferences(d, *d.DestImage()), 0) << c.Effect;
          d.OkButton()->Click();
        },
    });
    EXPECT_EQ(animation.ShowDesigner(), mrOk) << c.Effect;
    EXPECT_EQ(Next, 2u) << c.Effect;
  }
}

TEST_F(DesignerTest, AltXPressesExecute) {
  TNyxFxAnimation animation(nullptr);
  animation.SetTime(300);
  Script({
      [&](TNyxFxAnimationDesignerForm& d) {
        // BACK is confirmed first, so FORE in the next step can only have come from the key press.
        EXPECT_EQ(PreviewDifferences(d, *d.SourceImage()), 0);
        // The x is the accelerator marked in the button's caption "E&xecute". It is sent with the
        // Alt modifier and no text, so it is not typed input.
        Display->TypeKey('x', {}, kModAlt);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(PreviewDifferences(d, *d.DestImage()), 0);
        d.OkButton()->Click();
      },
  });
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
  EXPECT_EQ(Next, 2u);
}

// The button held the focus when it was disabled for the preview (the window system then
// leaves the focus nowhere): the keyboard still reaches the dialog afterwards, FORE stays.
TEST_F(DesignerTest, KeyboardWorksAfterThePreview) {
  TNyxFxAnimation animation(nullptr);
  animation.SetTime(300);
  // Kept outside the steps to be checked after the dialog has closed. By then the control may be
  // gone, so the pointer is compared with null and never followed.
  TWinControl* focused = nullptr;
  Script({
      [&](TNyxFxAnimationDesignerForm& d) { ClickOn(*d.PreviewButton()); },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_EQ(PreviewDifferences(d, *d.DestImage()), 0);
        Press(kKeyTab);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        focused = d.ActiveControl();
        EXPECT_EQ(PreviewDifferences(d, *d.DestImage()), 0) << "the focus moved, FORE stays";
        // The dialog is opened with a Cancel button, so mrCancel below shows that this key reached
        // it.
        Press(kKeyEscape);
      },
  });
  EXPECT_EQ(animation.ShowDesigner("Keys", true, nullptr), mrCancel);
  EXPECT_EQ(Next, 3u);
  EXPECT_NE(focused, nullptr);
}

TEST_F(DesignerTest, SampleImagesAreCentredWords) {
  TNyxFxAnimation animation(nullptr);
  Script({[&](TNyxFxAnimationDesignerForm& d) {
    struct Sample {
      const TNyxFxBitmap* Image;
      TNyxFxColor Background, Text;
    };
    for (const Sample& s :
         {Sample{d.SourceImage(), 0xFFFFFF, 0x0000FF}, Sample{d.DestImage(), 0x0000FF, 0xFFFF00}}) {
      ASSERT_EQ(s.Image->Width(), 165);
      ASSERT_EQ(s.Image->Height(), 145);
      // The one-pixel black outline, the background inside it.
      for (const POINT p :
           {POINT{0, 0}, POINT{164, 0}, POINT{0, 144}, POINT{164, 144}, POINT{80, 0}, POINT{0, 70}})
        EXPECT_EQ(s.Image->GetPixel(p.X, p.Y) & 0xFFFFFFu, 0u);
      // The point (5, 5) lies inside the outline and away from the centred word, so it shows the
      // plain background.
      EXPECT_EQ(s.Image->GetPixel(5, 5) & 0xFFFFFFu, s.Background);
      // The text's box: its pixels in the text colour, centred within a pixel or two.
      int32_t left = 165, right = -1, top = 145, bottom = -1;
      // The scan skips the outline. The limits start inside out, so with no text pixel found right
      // stays below left and the check after the loop fails.
      for (int32_t y = 1; y < 144; ++y)
        for (int32_t x = 1; x < 164; ++x)
          if ((s.Image->GetPixel(x, y) & 0xFFFFFFu) == s.Text) {
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
      ASSERT_GE(right, left);
      EXPECT_GT(right - left, 80) << "34-point bold letters";
      // The sum of both edges is twice the centre, and a 165-pixel row has its centre at 82. A
      // tolerance of 6 on the sum lets the centre move by 3 pixels.
      EXPECT_NEAR(left + right, 164, 6);
      EXPECT_NEAR(top + bottom, 144, 16);  // the ink sits in the text cell above the descent
    }
    d.OkButton()->Click();
  }});
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
}

// Adds a folder for picture files and a way to pick one by keyboard. WritePicture makes the file,
// and Browse opens the dialog's file dialog and types the path into it.
class DesignerBrowseTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    Dir = fs::temp_directory_path() / ("nyx-designer-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    // The application is shut down first, so nothing of it is still running when the folder is
    // deleted.
    DesignerTest::TearDown();
    fs::remove_all(Dir);
  }
  // A 4 x 2 picture of two colours, saved in the format of the file's extension.
  std::string WritePicture(const std::string& name, TGraphic& graphic) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 2);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(RECT{0, 0, 4, 2});
    bitmap.Canvas()->Brush()->SetColor(clLime);
    // The second fill covers columns 2 and 3 only, which leaves the left half red and the right
    // half green.
    bitmap.Canvas()->FillRect(RECT{2, 0, 4, 2});
    // The target's class decides the file format: the bitmap is assigned to it and then saved
    // through it. The extension in name has to match that class.
    graphic.Assign(&bitmap);
    const std::string path = (Dir / name).string();
    graphic.SaveToFile(path);
    return path;
  }
  // Runs Browse on the dialog and types `path` into the open dialog.
  void Browse(TNyxFxAnimationDesignerForm& d, const std::string& path) {
    // The typing waits for OnShow, because keys sent before the file dialog is up would go to the
    // designer. The path is captured by value, since the handler runs after the caller's string
    // may be gone.
    d.BitmapDialog()->OnShow = [this, path](TObject*) {
      for (char c : path) Display->TypeKey(static_cast<uint32_t>(c), std::string(1, c));
      Display->TypeKey(kKeyReturn);
    };
    ClickOn(*d.BrowseButton());
  }
  fs::path Dir;
};

TEST_F(DesignerBrowseTest, PicturesOfEveryFormatBecomeTheThresholdBitmap) {
  TBitmap bmp;
  TPngImage png;
  TJPEGImage jpeg;
  const std::pair<const char*, TGraphic*> formats[] = {
      {"pick.bmp", &bmp}, {"pick.png", &png}, {"pick.jpg", &jpeg}};
  for (const auto& [name, graphic] : formats) {
    const std::string path = WritePicture(name, *graphic);
    TNyxFxAnimation animation(nullptr);
    animation.SetEffect(kFxBitmapEffect);
    Script({
        [&](TNyxFxAnimationDesignerForm& d) { Browse(d, path); },
        [&](TNyxFxAnimationDesignerForm& d) {
          const TGraphic* shown = d.BitmapImage()->Picture()->Graphic();
          ASSERT_NE(shown, nullptr) << name;
          // Whatever format was picked, the dialog shows it as a TBitmap, so PNG and JPEG pictures
          // have been converted by then.
          EXPECT_TRUE(shown->Is<TBitmap>()) << name;
          d.OkButton()->Click();
        },
    });
    EXPECT_EQ(animation.ShowDesigner(), mrOk) << name;
    EXPECT_EQ(Next, 2u) << name;
    TBitmap* threshold = animation.Bitmap();
    ASSERT_EQ(threshold->Width(), 4) << name;
    ASSERT_EQ(threshold->Height(), 2) << name;
    // JPEG is lossy: the halves only need to stay red and green.
    const COLORREF left = GetPixel(threshold->Canvas()->Handle(), 0, 0);
    // The points (0, 0) and (3, 1) are opposite corners, one in each coloured half, so a mirrored
    // picture fails too.
    const COLORREF right = GetPixel(threshold->Canvas()->Handle(), 3, 1);
    EXPECT_GT(GetRValue(left), 200) << name;
    EXPECT_LT(GetGValue(left), 60) << name;
    EXPECT_GT(GetGValue(right), 200) << name;
    EXPECT_LT(GetRValue(right), 60) << name;
    EXPECT_EQ(animation.Effect(), kFxBitmapEffect);
  }
}

TEST_F(DesignerBrowseTest, AFileThatCannotBeLoadedShowsTheErrorAndChangesNothing) {
  const std::string broken = (Dir / "broken.png").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before anything opens it.
  std::ofstream(broken) << "not a picture";
  TBitmap bmp;
  const std::string good = WritePicture("good.bmp", bmp);
  TNyxFxAnimation animation(nullptr);
  std::string shownError;
  Script({
      [&](TNyxFxAnimationDesignerForm& d) { Browse(d, good); },
      [&](TNyxFxAnimationDesignerForm& d) {
        ASSERT_EQ(d.BitmapImage()->Picture()->Width(), 4);
        // The time is set on the copy behind the list's back. It serves as a marker: if the failed
        // load still applied the lists, this value could be replaced.
        d.AnimationItem()->SetTime(1000);
        Browse(d, broken);
      },
      [&](TNyxFxAnimationDesignerForm&) {
        // The error box of the application is up over the dialog: read it and close it.
        TCustomForm* box = Screen->ActiveForm();
        // The designer is still visible under the error box, so the script goes on running and
        // still passes the designer to this step. The box itself has to be found as the active
        // form.
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(dynamic_cast<TNyxFxAnimationDesignerForm*>(box), nullptr);
        for (int32_t i = 0; i < box->ComponentCount(); ++i)
          if (auto* label = dynamic_cast<TLabel*>(box->Components(i))) shownError += label->Caption();
        Press(kKeyReturn);
      },
      [&](TNyxFxAnimationDesignerForm& d) {
        EXPECT_TRUE(d.Visible()) << "the dialog stays open";
        EXPECT_EQ(d.BitmapImage()->Picture()->Width(), 4) << "the image keeps the earlier picture";
        EXPECT_EQ(d.AnimationItem()->Bitmap()->Width(), 4);
        EXPECT_EQ(d.AnimationItem()->Time(), 1000) << "no settings were applied";
        d.OkButton()->Click();
      },
  });
  EXPECT_EQ(animation.ShowDesigner(), mrOk);
  EXPECT_EQ(Next, 4u);
  // The box shows the platform's own picture-loading error.
  std::string loadError;
  try {
    // Loading the same file directly gives the message to expect, so the test does not depend on
    // its wording.
    TPicture().LoadFromFile(broken);
  } catch (const Exception& e) {
    loadError = e.Message();
  }
  // An empty string is found in any text, so without this check the search below could pass for
  // nothing.
  ASSERT_FALSE(loadError.empty());
  EXPECT_NE(shownError.find(loadError), std::string::npos) << shownError;
  // OK was pressed after the failure, so the good picture, 4 pixels wide, is what the animation
  // ends up with.
  EXPECT_EQ(animation.Bitmap()->Width(), 4);
}

}  // namespace
}  // namespace nyx::test
