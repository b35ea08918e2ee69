// The extra controls: panels with bevels, bevels, shapes, images, paint boxes, and the timer
// component that ticks on a hidden window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

namespace nyx {

// The using-declaration after the enum makes its members plain names throughout nyx, so a new
// member must not clash with any other name in the namespace.
enum class TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
using enum TPanelBevel;
// Declared here and defined once in a source file, so every file that includes this header shares
// the same table.
extern const TEnumInfo kPanelBevelInfo;

class TCustomPanel : public TCustomControl {
  NYX_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel v);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel v);
  int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int32_t v);
  int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void AdjustClientRect(RECT& Rect) const override;
  void Paint() override;
  void Changed();
  // A new panel starts with its outer bevel raised, its inner bevel off and a bevel width of 1, so
  // just one of the two bevels is switched on until a setter changes that.
  TPanelBevel FBevelOuter = bvRaised;
  TPanelBevel FBevelInner = bvNone;
  int32_t FBevelWidth = 1;
  int32_t FBorderWidth = 0;
  TAlignment FAlignment = taCenter;
};

// Adds a constructor and its own class info to TCustomPanel and nothing else. Behaviour that other
// kinds of panel should share belongs in the base.
class TPanel : public TCustomPanel {
  NYX_CLASS(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

enum class TBevelShape : uint8_t {
  bsBox,
  bsFrame,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer
};
using enum TBevelShape;
// These names share the bs prefix with TBevelShape, and both enums are opened into the namespace,
// so their members must stay distinct from each other.
enum class TBevelStyle : uint8_t { bsLowered, bsRaised };
using enum TBevelStyle;
extern const TEnumInfo kBevelShapeInfo, kBevelStyleInfo;

class TBevel : public TGraphicControl {
  NYX_CLASS(TBevel, TGraphicControl)
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle v);

 protected:
  void Paint() override;
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

enum class TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
using enum TShapeType;
extern const TEnumInfo kShapeTypeInfo;

class TShape : public TGraphicControl {
  NYX_CLASS(TShape, TGraphicControl)
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType v);
  // Brush and Pen hand out plain pointers to objects the shape keeps in unique_ptr. Callers may
  // change them but must not delete them or hold them longer than the shape lives.
  TBrush* Brush() const { return FBrush.get(); }
  TPen* Pen() const { return FPen.get(); }

 protected:
  void Paint() override;
  TShapeType FShape = stRectangle;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
};

class TImage : public TGraphicControl {
  NYX_CLASS(TImage, TGraphicControl)
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture() const { return FPicture.get(); }
  // Assigns into the picture the image already owns rather than taking over the pointer, so the
  // caller stays the owner of v and a pointer got earlier from Picture remains valid.
  void SetPicture(const TPicture* v) { FPicture->Assign(v); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool v);
  bool Center() const { return FCenter; }
  void SetCenter(bool v);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  // Where the picture goes inside the client area.
  RECT DestRect() const;

 protected:
  void Paint() override;
  void PictureChanged();
  std::unique_ptr<TPicture> FPicture;
  bool FStretch = false;
  bool FCenter = false;
  bool FProportional = false;
  bool FAutoSize = false;
};

class TPaintBox : public TGraphicControl {
  NYX_CLASS(TPaintBox, TGraphicControl)
 public:
  explicit TPaintBox(TComponent* AOwner);
  // A public field without a setter: assigning a handler does not repaint the box by itself.
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

// Calls OnTimer every Interval milliseconds while Enabled, through a hidden window's timer.
class TTimer : public TComponent {
  NYX_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t v);
  // The handler goes in through a method, unlike the open OnPaint field of TPaintBox, so the timer
  // gets to act when it changes.
  void SetOnTimer(TNotifyEvent v);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void Loaded() override;
  HWND Handle() const { return FWindow; }

 protected:
  virtual void Timer();
  void UpdateTimer();
  // A new timer counts as enabled from the start, with an interval of 1000 milliseconds, that is
  // one second.
  bool FEnabled = true;
  uint32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
  HWND FWindow;
};

}  // namespace nyx
