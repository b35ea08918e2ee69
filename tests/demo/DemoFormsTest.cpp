// The demonstration's four form files read by the platform's reader on the headless screen:
// every control with its place and settings, the components and their references, the
// handlers bound by name, the pictures, and the handlers at work (countdown, key, Execute,
// the order actions) on the virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "animation/NyxFxAnimation.h"
#include "demo/DemoForms.h"
#include "demo/DemoSettings.h"
#include "formfx/NyxFxForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/codecs/ImageCodecs.h"
#include "tests/support/HeadlessTest.h"
#include "tools/demo-pictures/DemoPictures.h"

namespace nyx::test {
namespace {

// Creates the demonstration's forms on a headless screen and compares what was loaded with the
// expected controls, settings, references and handlers, then runs the handlers. Get and
// ExpectPlaces look components up by name under a form, so the names are part of what is tested.
// The forms share the global SplashCountdown and the form pointers, which the fixture clears after
// each test. Tests that need the splash to stay open switch its timer off first, because the
// virtual clock would otherwise run the countdown as soon as messages are pumped.
constexpr uint32_t kKeySpace = 0x20;  // the X keysym of the space bar

class DemoFormsTest : public HeadlessTest {
 protected:
  DemoFormsTest() : HeadlessTest({1280, 1024}) {}
  void SetUp() override {
    HeadlessTest::SetUp();
    // Done before a test constructs its first form, since the constructors rely on this
    // registration.
    RegisterDemoForms();
  }
  void TearDown() override {
    // The tests delete their forms themselves, so the global pointers are cleared here to keep the
    // next test from meeting a dangling one.
    frmAbout = nullptr;
    frmPrice = nullptr;
    HeadlessTest::TearDown();
  }

  template <class T>
  static T* Get(TComponent* root, const char* name) {
    // The cast gives null both for a name that is not found and for a component of another class,
    // hence the wording of the message. The check is an EXPECT because an ASSERT may only stand in
    // a function that returns void.
    auto* c = dynamic_cast<T*>(root->FindComponent(name));
    EXPECT_NE(c, nullptr) << name << " is missing or of another class";
    return c;
  }
};

struct TPlace {
  const char* Name;
  const char* Class;
  int32_t Left, Top, Width, Height;  // Width/Height -1: not checked (auto-sized)
};

// Checks each listed control against its class and place under root. Left and Top are relative to
// the control's own parent, so a control on a page or panel is listed with its place there and not
// with its place on the form. A missing control ends this function, and the rest of the list goes
// unchecked, but the calling test carries on.
void ExpectPlaces(TComponent* root, std::initializer_list<TPlace> places) {
  for (const TPlace& p : places) {
    SCOPED_TRACE(p.Name);
    auto* c = dynamic_cast<TControl*>(root->FindComponent(p.Name));
    ASSERT_NE(c, nullptr);
    // The class name has to match exactly, which is stricter than the cast in Get: a TBitBtn
    // listed as a TButton would fail here and still pass there.
    EXPECT_EQ(c->ClassName(), p.Class);
    EXPECT_EQ(c->Left(), p.Left);
    EXPECT_EQ(c->Top(), p.Top);
    // Controls that size themselves to their text depend on font metrics, so such entries give -1
    // and only their position is compared.
    if (p.Width >= 0) {
      EXPECT_EQ(c->Width(), p.Width);
    }
    if (p.Height >= 0) {
      EXPECT_EQ(c->Height(), p.Height);
    }
  }
}

void ExpectBoldTahoma(TControl* c) {
  SCOPED_TRACE(c->Name());
  EXPECT_EQ(c->Font()->Name(), "Tahoma");
  EXPECT_TRUE(c->Font()->Style().Contains(fsBold));
}

TEST_F(DemoFormsTest, SplashFormHasItsControlsPicturesAndAnimation) {
  auto* splash = new TfrmSplash(Application);
  EXPECT_EQ(splash->BorderStyle(), bsNone);
  EXPECT_EQ(splash->Position(), poScreenCenter);
  EXPECT_FALSE(splash->Scaled());
  EXPECT_EQ(splash->ClientWidth(), 440);
  EXPECT_EQ(splash->ClientHeight(), 200);
  ExpectPlaces(splash, {{"Image1", "TImage", 0, 0, 440, 200},
                        {"Label2", "TLabel", 276, 59, 157, 137},
                        {"Label1", "TLabel", 63, 135, 74, 17},
                        {"Label3", "TLabel", 63, 147, 66, 17}});
  auto* image = Get<TImage>(splash, "Image1");
  ASSERT_NE(image->Picture()->Graphic(), nullptr);
  EXPECT_EQ(image->Picture()->Graphic()->ClassName(), "TJPEGImage");
  EXPECT_EQ(image->Picture()->Graphic()->Width(), 440);
  EXPECT_EQ(image->Picture()->Graphic()->Height(), 200);

  auto* text = Get<TLabel>(splash, "Label2");
  EXPECT_EQ(text->Caption(), demo::kSplashText);
  EXPECT_TRUE(text->WordWrap());
  for (const char* name : {"Label1", "Label2", "Label3"}) {
    auto* label = Get<TLabel>(splash, name);
    EXPECT_TRUE(label->Transparent()) << name;
    ExpectBoldTahoma(label);
  }
  EXPECT_EQ(Get<TLabel>(splash, "Label1")->Caption(), "Closed after");
  EXPECT_EQ(Get<TLabel>(splash, "Label3")->Alignment(), taCenter);
  EXPECT_EQ(Get<TLabel>(splash, "Label3")->Caption(), "8 seconds");
  // Constructing the form sets the counter to its start value; the label above has to show the
  // same number.
  EXPECT_EQ(SplashCountdown, 8);

  auto* fx = Get<TNyxFxAnimationForm>(splash, "NyxFxAnimationForm1");
  auto* show = Get<TNyxFxAnimation>(splash, "NyxFxAnimation1");
  // Comparing pointers shows that the reference stored by name was resolved to the very component
  // created on this form, not to a copy or to null.
  EXPECT_EQ(fx->ShowAnimation(), show);
  EXPECT_EQ(fx->MaskColor(), clBlack);
  EXPECT_EQ(fx->MaskMode(), mmInclude);
  ASSERT_NE(fx->Mask()->Graphic(), nullptr);
  EXPECT_EQ(fx->Mask()->Graphic()->Width(), 440);
  EXPECT_EQ(fx->Mask()->Graphic()->Height(), 200);
  auto* list = Get<TNyxFxAnimationList>(splash, "NyxFxAnimationList1");
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Items(0), show);
  // The creation handler picked one of the three show effects.
  const std::set<std::string> effects = {"[ FADE ] - Plasma", "[ FADE ] - Stream", "[ FADE ] - Pixel"};
  // The effect is drawn at random when the form is created, so the test can only ask that it is
  // one of the three.
  EXPECT_TRUE(effects.contains(show->Effect())) << show->Effect();
  EXPECT_EQ(show->Resolution(), 3);
  EXPECT_EQ(show->Rotation(), krRotate90);
  EXPECT_EQ(show->Time(), 650);
  auto* timer = Get<TTimer>(splash, "Timer1");
  EXPECT_EQ(timer->Interval(), 1000u);
  EXPECT_TRUE(timer->Enabled());
  // Handlers are bound by name during loading; a true value shows that something is bound, and
  // later tests show what it does.
  EXPECT_TRUE(static_cast<bool>(timer->OnTimer()));
  EXPECT_TRUE(static_cast<bool>(splash->OnKeyDown));
  delete splash;
}

TEST_F(DemoFormsTest, SplashMaskIsTheShapeInSixteenGreys) {
  auto* splash = new TfrmSplash(Application);
  auto* mask =
      dynamic_cast<TBitmap*>(Get<TNyxFxAnimationForm>(splash, "NyxFxAnimationForm1")->Mask()->Graphic());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->PixelFormat(), pf4bit);
  const TRawImage raw = mask->ToRaw();
  // A freshly drawn mask serves as the reference for the size; the pixels are checked against the
  // shape itself.
  const TRawImage drawn = demo::MakeSplashMask();
  ASSERT_EQ(raw.Width, drawn.Width);
  ASSERT_EQ(raw.Height, drawn.Height);
  std::set<uint32_t> greys;
  // Counts over all pixels: black ones, non-black ones outside the shape, and black ones outside
  // the shape, which are wrong.
  int64_t black = 0, outside = 0, wrong = 0;
  for (int32_t y = 0; y < raw.Height; ++y)
    for (int32_t x = 0; x < raw.Width; ++x) {
      const TColor c = mask->Canvas()->Pixel(x, y);
      greys.insert(c);
      EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << x << "," << y;
      // Half a pixel is added to test the pixel's centre, so pixel (0, 0) is judged at (0.5, 0.5).
      const bool inShape = demo::SplashShapeContains(x + 0.5, y + 0.5);
      // The test is one-sided: black outside the shape is an error, while a grey pixel inside it
      // is accepted, because the softened edge reaches inward.
      if (c == clBlack) {
        ++black;
        wrong += inShape ? 0 : 1;  // black only where the shape is
      } else if (!inShape) {
        ++outside;
      }
    }
  EXPECT_EQ(wrong, 0);
  // Four bits a pixel allow at most 16 colours; the lower bound of 8 on the next line rules out a
  // plain black and white mask.
  EXPECT_LE(greys.size(), 16u);
  EXPECT_GE(greys.size(), 8u) << "the edge has grey levels";
  // More than half of the 88,000 pixels must be black, so an almost empty mask cannot pass through
  // the count of wrong pixels alone.
  EXPECT_GT(black, 440 * 200 / 2);
  EXPECT_GT(outside, 1000);
  // Where the shape is: the gear's hub, the panel's middle; where it is not: the gap around the
  // gear inside the panel, the corners, below the panel beside the gear.
  for (const POINT p : {POINT{98, 148}, POINT{300, 100}, POINT{98, 188}})
    EXPECT_EQ(mask->Canvas()->Pixel(p.X, p.Y), clBlack) << p.X << "," << p.Y;
  // A point straight above the gear's centre, 2.5 pixels beyond the tips of its teeth, which falls
  // into the ring between gear and panel.
  const double gapRadius = demo::kSplashGear.Tip + 2.5;
  const POINT gap{static_cast<int32_t>(demo::kSplashGear.Cx),
                  static_cast<int32_t>(demo::kSplashGear.Cy - gapRadius)};
  for (const POINT p : {gap, POINT{0, 0}, POINT{439, 0}, POINT{10, 195}, POINT{300, 195}})
    EXPECT_NE(mask->Canvas()->Pixel(p.X, p.Y), clBlack) << p.X << "," << p.Y;
  delete splash;
}

// The ticks are the timer's own handler called in turn: on the virtual clock an idle pump jumps
// straight to the next timer, so the seconds between ticks are not the test's to count.
TEST_F(DemoFormsTest, SplashCountsDownAndClosesOnTheEighthTick) {
  auto* splash = new TfrmSplash(Application);
  auto* timer = Get<TTimer>(splash, "Timer1");
  // With the timer off, only the calls made below count down, so the number of ticks is exact.
  timer->SetEnabled(false);
  splash->Show();
  Pump();
  ASSERT_TRUE(splash->Visible());
  auto* label = Get<TLabel>(splash, "Label3");
  // Seven ticks take the label from "7 seconds" to "1 seconds", with the plural kept at one, and
  // the splash must stay open through all of them. The eighth tick follows the loop.
  for (int32_t left = 7; left >= 1; --left) {
    // Fetches the bound handler and calls it with the timer as its sender, as a real tick would.
    timer->OnTimer()(timer);
    Pump();
    EXPECT_EQ(label->Caption(), std::to_string(left) + " seconds");
    EXPECT_TRUE(splash->Visible()) << left;
  }
  timer->OnTimer()(timer);
  Pump();
  EXPECT_FALSE(splash->Visible());
  EXPECT_EQ(SplashCountdown, 0);
  delete splash;
}

TEST_F(DemoFormsTest, AnyKeyClosesTheSplash) {
  auto* splash = new TfrmSplash(Application);
  // Without this the countdown could close the splash during a pump, and the test would pass for
  // the wrong reason.
  Get<TTimer>(splash, "Timer1")->SetEnabled(false);
  splash->Show();
  Pump();
  ASSERT_TRUE(splash->Visible());
  // The key is typed at the display and not passed to the handler, so its whole way through the
  // window to the form is tested.
  Display->TypeKey(kKeySpace, " ");
  Pump();
  EXPECT_FALSE(splash->Visible());
  // The counter is still at its start value, so no tick has taken part in the closing.
  EXPECT_EQ(SplashCountdown, 8) << "closed by the key, not by the countdown";
  delete splash;
}

TEST_F(DemoFormsTest, MainFormHasItsControlsAnimationAndTabOrder) {
  // The creation handler shows the splash modally; on the virtual clock it counts down at once.
  auto* main = new TfrmMain(Application);
  // The counter can only be at zero here if the splash was shown and ran through all its ticks
  // inside the constructor.
  EXPECT_EQ(SplashCountdown, 0);
  EXPECT_EQ(main->Caption(), "Nyx Lumeo 1.0 Demo");
  EXPECT_EQ(main->BorderStyle(), bsSingle);
  EXPECT_EQ(main->BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize}));
  EXPECT_EQ(main->Position(), poScreenCenter);
  EXPECT_FALSE(main->Scaled());
  EXPECT_EQ(main->ClientWidth(), 458);
  EXPECT_EQ(main->ClientHeight(), 248);
  ExpectPlaces(main, {{"AniPanel", "TPanel", 0, 0, 458, 209},
                      {"Label1", "TLabel", 212, 68, -1, -1},
                      {"Memo1", "TMemo", 4, 8, 197, 169},
                      {"Edit1", "TEdit", 212, 8, 237, 21},
                      {"Edit2", "TEdit", 212, 36, 121, 21},
                      {"ListBox1", "TListBox", 4, 8, 185, 165},
                      {"ComboBox1", "TComboBox", 196, 8, 249, 21},
                      {"GroupBox1", "TGroupBox", 8, 8, 433, 161},
                      {"Shape1", "TShape", 128, 32, 93, 89},
                      {"Shape2", "TShape", 292, 96, 125, 49},
                      {"CheckBox1", "TCheckBox", 20, 24, 97, 17},
                      {"CheckBox2", "TCheckBox", 20, 48, 97, 17},
                      {"Button1", "TButton", 264, 20, 75, 25},
                      {"Button2", "TButton", 264, 52, 75, 25},
                      {"BitBtn1", "TButton", 4, 217, 83, 25},
                      {"BitBtn2", "TButton", 95, 217, 83, 25},
                      {"BitBtn5", "TButton", 184, 217, 83, 25},
                      {"BitBtn4", "TButton", 276, 217, 83, 25},
                      {"BitBtn6", "TButton", 368, 217, 83, 25}});
  auto* panel = Get<TPanel>(main, "AniPanel");
  EXPECT_EQ(panel->Align(), alTop);
  EXPECT_EQ(panel->BevelOuter(), bvNone);
  auto* pages = Get<TPageControl>(main, "PageControl1");
  EXPECT_EQ(pages->Align(), alClient);
  EXPECT_EQ(pages->Parent(), panel);
  // The pages are indexed just below, so a wrong count must end the test.
  ASSERT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->ActivePage(), pages->Pages(0));
  EXPECT_EQ(pages->Pages(0)->Caption(), "Editors");
  EXPECT_EQ(pages->Pages(1)->Caption(), "List && Combo");  // shown as List & Combo
  EXPECT_EQ(pages->Pages(2)->Caption(), "Misc");
  EXPECT_EQ(Get<TLabel>(main, "Label1")->Caption(), "Label for example");
  EXPECT_EQ(Get<TMemo>(main, "Memo1")->Lines()->ToVector(), std::vector<std::string>{"Memo"});
  EXPECT_EQ(Get<TEdit>(main, "Edit1")->Text(), "Edit");
  EXPECT_EQ(Get<TEdit>(main, "Edit2")->Text(), "Antoher Edit");
  EXPECT_EQ(Get<TListBox>(main, "ListBox1")->Items()->ToVector(),
            (std::vector<std::string>{"Example 1", "Example 2", "Example 3"}));
  EXPECT_EQ(Get<TListBox>(main, "ListBox1")->ItemHeight(), 13);
  EXPECT_EQ(Get<TComboBox>(main, "ComboBox1")->Text(), "ComboBox1");
  EXPECT_EQ(Get<TGroupBox>(main, "GroupBox1")->ControlCount(), 6);
  EXPECT_EQ(Get<TShape>(main, "Shape1")->Shape(), stRectangle);
  EXPECT_EQ(Get<TShape>(main, "Shape2")->Shape(), stEllipse);
  EXPECT_EQ(Get<TShape>(main, "Shape2")->Brush()->Color(), clYellow);
  const struct {
    const char* Name;
    const char* Caption;
  } buttons[] = {{"BitBtn1", "Editor..."}, {"BitBtn2", "Execute"},   {"BitBtn5", "Pricing"},
                 {"BitBtn4", "About..."},  {"BitBtn6", "Order Now"}, {"CheckBox1", "CheckBox1"},
                 {"Button2", "Button2"}};
  for (const auto& b : buttons) {
    auto* c = Get<TControl>(main, b.Name);
    EXPECT_EQ(c->Caption(), b.Caption);
  }
  for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn4", "BitBtn5", "BitBtn6"})
    EXPECT_TRUE(static_cast<bool>(Get<TControl>(main, name)->OnClick)) << name;
  // Tab order of the form's direct children.
  const char* const order[] = {"BitBtn1", "BitBtn2", "AniPanel", "BitBtn4", "BitBtn5", "BitBtn6"};
  // The position in the array is the expected tab order. It differs from the order on screen: the
  // panel comes third, after the first two buttons, and BitBtn4 comes before BitBtn5 although it
  // stands to the right of it.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Get<TWinControl>(main, order[i])->TabOrder(), i) << order[i];

  auto* list = Get<TNyxFxAnimationList>(main, "AnimationList1");
  auto* test = Get<TNyxFxAnimation>(main, "TestAnimation");
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Items(0), test);
  EXPECT_EQ(test->Effect(), "[ RANDOM ] - Random selection");
  EXPECT_EQ(test->Time(), 650);
  ASSERT_NE(test->Bitmap(), nullptr);
  EXPECT_EQ(test->Bitmap()->Width(), 314);
  EXPECT_EQ(test->Bitmap()->Height(), 326);
  // The blurred X: bright on the diagonals, black in the corners, middle and edge centres.
  TCanvas* x = test->Bitmap()->Canvas();
  // Truncation gives a = 72 and b = 74. Mirrored in the 314 by 326 picture these become 241 and
  // 251, so the four points lie one on each arm of the X.
  const int32_t a = static_cast<int32_t>(314 * 0.23), b = static_cast<int32_t>(326 * 0.23);
  for (const POINT p : {POINT{a, b}, POINT{313 - a, b}, POINT{a, 325 - b}, POINT{313 - a, 325 - b}})
    EXPECT_GT(GetRValue(x->Pixel(p.X, p.Y)), 200) << p.X << "," << p.Y;
  // The blur may leave a trace of light away from the strokes, so anything below 16 passes as
  // black.
  for (const POINT p : {POINT{0, 0}, POINT{313, 325}, POINT{157, 0}, POINT{0, 163}})
    EXPECT_LT(GetRValue(x->Pixel(p.X, p.Y)), 16) << p.X << "," << p.Y;
  delete main;
}

TEST_F(DemoFormsTest, ExecuteRecoloursThePanelAndRestoresTheButton) {
  auto* main = new TfrmMain(Application);
  main->Show();
  // The window needs to be up and settled before its client size is read and the button is
  // clicked.
  PumpFor(500);
  // Shown, with its window and frame: the client size is still the stored one.
  EXPECT_EQ(main->ClientWidth(), 458);
  EXPECT_EQ(main->ClientHeight(), 248);
  auto* panel = Get<TPanel>(main, "AniPanel");
  auto* button = Get<TButton>(main, "BitBtn2");
  auto* test = Get<TNyxFxAnimation>(main, "TestAnimation");
  // Starts with the panel's own colour, so the set holds up to four colours after three clicks.
  std::set<TColor> colours{panel->Color()};
  bool disabledWhilePlaying = true;
  // Runs as each animation starts. The flag is combined with its old value, so one start with the
  // button enabled leaves it false for good. The handler refers to locals of this test, which
  // outlive the form because main is deleted at the end.
  test->SetOnStart([&](TObject*) { disabledWhilePlaying = disabledWhilePlaying && !button->Enabled(); });
  for (int i = 0; i < 3; ++i) {
    button->Click();
    // Nothing is pumped after Click, so by the time it returns the animation must be over, the
    // button enabled again and the panel released.
    EXPECT_TRUE(button->Enabled());
    EXPECT_FALSE(test->IsControlFrozen(panel));
    // The limit is 0xFFFFFF, and the comparison is strict, so pure white does not pass.
    EXPECT_LT(panel->Color(), static_cast<TColor>(16777215));
    colours.insert(panel->Color());
  }
  EXPECT_TRUE(disabledWhilePlaying);
  // Three of four possible colours are enough, which leaves room for one random draw that repeats
  // an earlier colour.
  EXPECT_GE(colours.size(), 3u) << "each click draws a new colour";
  delete main;
}

TEST_F(DemoFormsTest, AboutAndPricingFormsHaveTheirTextsAndAnimations) {
  auto* about = new TfrmAbout(Application);
  EXPECT_EQ(about->Caption(), "About Nyx Lumeo");
  EXPECT_EQ(about->BorderStyle(), bsDialog);
  EXPECT_EQ(about->ClientWidth(), 322);
  EXPECT_EQ(about->ClientHeight(), 179);
  ExpectPlaces(about, {{"Label1", "TLabel", 8, 8, 305, 97},
                       {"Bevel1", "TBevel", 8, 116, 307, 21},
                       {"Button1", "TButton", 123, 142, 75, 25}});
  const std::string text = Get<TLabel>(about, "Label1")->Caption();
  EXPECT_EQ(text, DemoAboutText());
  EXPECT_TRUE(text.starts_with("Nyx Lumeo 2.0\r\n")) << text;
  EXPECT_NE(text.find(demo::kMakerName), std::string::npos);
  EXPECT_NE(text.find(demo::kCreditedAuthor), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\n"), std::string::npos);
  // The site must be the very end of the text; a line break after it would fail.
  EXPECT_TRUE(text.ends_with(std::string("\r\n") + demo::kMakerSite)) << text;
  EXPECT_EQ(Get<TBevel>(about, "Bevel1")->Shape(), bsTopLine);
  EXPECT_EQ(Get<TButton>(about, "Button1")->ModalResult(), mrOk);

  auto* price = new TfrmPrice(Application);
  EXPECT_EQ(price->Caption(), "Pricing");
  EXPECT_EQ(price->Width(), 393);
  EXPECT_EQ(price->Height(), 310);
  EXPECT_EQ(price->Color(), clSilver);
  EXPECT_EQ(price->Font()->Name(), "Tahoma");
  ExpectPlaces(price, {{"Panel1", "TPanel", 5, 10, 160, 23},
                       {"Panel2", "TPanel", 166, 10, 90, 23},
                       {"Panel3", "TPanel", 257, 10, 110, 23},
                       {"Panel4", "TPanel", 6, 34, 160, 27},
                       {"Panel5", "TPanel", 167, 34, 90, 27},
                       {"Panel6", "TPanel", 258, 34, 110, 27},
                       {"Label1", "TLabel", 24, 7, -1, -1},
                       {"Label2", "TLabel", 6, 68, 282, 69},
                       {"Label3", "TLabel", 21, 126, 259, 104},
                       {"Label4", "TLabel", 11, 127, 15, 93},
                       {"BitBtn1", "TBitBtn", 176, 229, 75, 25}});
  const struct {
    const char* Name;
    std::string Caption;
  } panels[] = {{"Panel1", "Product"},
                {"Panel2", "Price"},
                {"Panel3", "Online Ordering"},
                {"Panel4", demo::kProductName},
                {"Panel5", demo::kProductPrice}};
  for (const auto& p : panels) EXPECT_EQ(Get<TPanel>(price, p.Name)->Caption(), p.Caption);
  for (const char* header : {"Panel1", "Panel2", "Panel3"}) {
    auto* p = Get<TPanel>(price, header);
    EXPECT_EQ(p->Color(), clGray) << header;
    EXPECT_EQ(p->Font()->Color(), clWhite) << header;
    EXPECT_TRUE(p->Font()->Style().Contains(fsBold)) << header;
  }
  EXPECT_EQ(Get<TPanel>(price, "Panel4")->Alignment(), taLeftJustify);
  EXPECT_TRUE(Get<TPanel>(price, "Panel6")->Font()->Style().Contains(fsUnderline));
  auto* link = Get<TLabel>(price, "Label1");
  // The label sits inside Panel6, so its listed place of 24, 7 is measured from the panel's
  // corner.
  EXPECT_EQ(link->Parent(), Get<TPanel>(price, "Panel6"));
  EXPECT_EQ(link->Caption(), "Order now");
  EXPECT_EQ(link->Cursor(), crHandPoint);
  EXPECT_TRUE(static_cast<bool>(link->OnClick));
  EXPECT_EQ(Get<TLabel>(price, "Label2")->Caption(), demo::kPriceText);
  // Joins the lines with a line break between them and none at the end: lines a, b and c become
  // "a\r\nb\r\nc", which is how the caption is stored.
  std::string includes;
  for (const char* line : demo::kPriceIncludes)
    includes += (includes.empty() ? "" : "\r\n") + std::string(line);
  EXPECT_EQ(Get<TLabel>(price, "Label3")->Caption(), includes);
  EXPECT_EQ(Get<TLabel>(price, "Label4")->Font()->Name(), "Symbol");
  for (const char* name : {"Label1", "Label2", "Label3", "Label4"})
    EXPECT_TRUE(Get<TLabel>(price, name)->Transparent()) << name;
  EXPECT_EQ(Get<TBitBtn>(price, "BitBtn1")->Caption(), "Close");
  EXPECT_EQ(Get<TBitBtn>(price, "BitBtn1")->ModalResult(), mrOk);

  // Both forms are set up alike apart from the resolution and time of their animation, so one loop
  // serves them.
  const struct {
    TForm* Form;
    int32_t Resolution, Time;
  } small[] = {{about, 2, 700}, {price, 1, 650}};
  for (const auto& s : small) {
    SCOPED_TRACE(s.Form->Name());
    auto* fx = Get<TNyxFxAnimationForm>(s.Form, "NyxFxAnimationForm1");
    auto* show = Get<TNyxFxAnimation>(s.Form, "NyxFxAnimation1");
    EXPECT_EQ(fx->ShowAnimation(), show);
    // Unlike the splash, these forms carry no mask picture, and their mask mode is exclude where
    // the splash has include.
    EXPECT_EQ(fx->Mask()->Graphic(), nullptr);
    EXPECT_EQ(fx->MaskColor(), clBlack);
    EXPECT_EQ(fx->MaskMode(), mmExclude);
    EXPECT_EQ(show->Effect(), "[ RANDOM ] - Random selection");
    EXPECT_EQ(show->Resolution(), s.Resolution);
    EXPECT_EQ(show->Time(), s.Time);
    EXPECT_EQ(Get<TNyxFxAnimationList>(s.Form, "NyxFxAnimationList1")->Items(0), show);
  }
  delete price;
  delete about;
}

// The opener stands in for the desktop's: it writes what it was given into a file.
class OpenerStub {
 public:
  OpenerStub() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/nyx-demo-opener-XXXXXX";
    FDir = mkdtemp(dir);
    FScript = FDir + "/opener";
    FLog = FDir + "/opened";
    // The script appends each argument as a line of its own, so repeated calls add up in the log.
    // The stream is a temporary and closes at the end of this statement, which leaves the script
    // fully written before it is made executable.
    std::ofstream(FScript) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << FLog << "'\n";
    chmod(FScript.c_str(), 0755);
    // Tells the program under test to run this script as its opener; it has to be set before the
    // first click on an order action.
    setenv("NYX_OPENER", FScript.c_str(), 1);
  }
  ~OpenerStub() {
    unsetenv("NYX_OPENER");
    std::remove(FLog.c_str());
    std::remove(FScript.c_str());
    // rmdir only removes an empty directory, so the log and the script go first.
    rmdir(FDir.c_str());
  }
  // What the opener was given, waiting (real time: it is another process) until it wrote.
  std::string Opened(size_t lines) const {
    std::string text;
    // Up to 100 rounds of 50 milliseconds, about five seconds in all. If the lines never come, the
    // text read so far is returned and the caller's comparison shows it.
    for (int i = 0; i < 100; ++i) {
      // Opened anew in each round, because the file does not exist until the script has run; until
      // then the text is simply empty.
      std::ifstream in(FLog);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // Counting line ends and not characters keeps a half-written line from being taken as
      // complete.
      if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return text;
  }

 private:
  std::string FDir, FScript, FLog;
};

TEST_F(DemoFormsTest, BothOrderActionsOpenTheWebShop) {
  // Declared before the forms are made, so the variable and the log are there for every click and
  // go away only after the forms are deleted.
  OpenerStub opener;
  auto* main = new TfrmMain(Application);
  frmPrice = new TfrmPrice(Application);
  Get<TButton>(main, "BitBtn6")->Click();
  // Waiting for the first line before the second click keeps the two opener processes from
  // overlapping.
  EXPECT_EQ(opener.Opened(1), std::string(demo::kWebShopAddress) + "\n");
  Get<TLabel>(frmPrice, "Label1")->Click();
  // The log is never emptied, so the second action is seen as a second copy of the address below
  // the first.
  EXPECT_EQ(opener.Opened(2), std::string(demo::kWebShopAddress) + "\n" + demo::kWebShopAddress + "\n");
  delete frmPrice;
  delete main;
}

}  // namespace
}  // namespace nyx::test
