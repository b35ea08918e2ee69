// Capture of controls into off-screen images: the grabber interface, the registry of grabber
// classes with the rule that picks one per control, the recursive capture of a control tree
// (each control paints itself into the image's DC) and the copy of a rectangle of the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/NyxUtils.h"
#include "engine/NyxFxBitmap.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Graphics.h"

namespace nyx {

class TControl;
class TWinControl;
class TNyxFxGrabber;

// Names TControl or a class derived from it; the default value is nil and matches no control.
class TNyxFxGrabberControlClass {
 public:
  constexpr TNyxFxGrabberControlClass() noexcept = default;
  template <typename T>
  static TNyxFxGrabberControlClass Of() {
    static_assert(std::is_base_of_v<TControl, T>, "a grabber serves control classes only");
    return TNyxFxGrabberControlClass(&T::StaticClass());
  }
  const TClassInfo* Info() const noexcept { return FInfo; }
  explicit operator bool() const noexcept { return FInfo != nullptr; }
  // True for a control of this class or of a class derived from it.
  bool Serves(const TClassInfo& ControlClass) const noexcept {
    return FInfo != nullptr && ControlClass.InheritsFrom(*FInfo);
  }
  friend bool operator==(const TNyxFxGrabberControlClass&, const TNyxFxGrabberControlClass&) = default;

 private:
  explicit constexpr TNyxFxGrabberControlClass(const TClassInfo* info) noexcept : FInfo(info) {}
  const TClassInfo* FInfo = nullptr;
};

// The class reference of a grabber: the grabber class's information, its plain constructor and
// its class operations, each the most derived one (a class that does not redeclare an
// operation answers its base's).
struct TNyxFxGrabberClassRef {
  const TClassInfo& (*ClassInfo)();
  TNyxFxGrabber* (*Construct)();
  TNyxFxGrabberControlClass (*GetGrabberClassType)();
  std::string (*GetGrabberClassName)();

  const std::string& ClassName() const { return ClassInfo().Name; }
  std::unique_ptr<TNyxFxGrabber> Create() const;
};
using TNyxFxGrabberClass = const TNyxFxGrabberClassRef*;

// The one class reference of grabber class G.
template <typename G>
TNyxFxGrabberClass GrabberClassOf() {
  static const TNyxFxGrabberClassRef ref{&G::StaticClass, []() -> TNyxFxGrabber* { return new G(); },
                                         &G::GetGrabberClassType, &G::GetGrabberClassName};
  return &ref;
}

// Paints one control into a bitmap. Instances hold no state: one is made for one control and
// freed right after.
class TNyxFxGrabber : public TObject {
  NYX_CLASS(TNyxFxGrabber, TObject)
 public:
  // Paints AControl with its outer top-left corner at (X, Y) of ABitmap; ARect is the part to
  // paint in the control's window coordinates, already within its size. The base paints nothing.
  virtual void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect);
  // Class operations: the control class served (with its descendants) and the ";"-separated
  // names of the classes served.
  static TNyxFxGrabberControlClass GetGrabberClassType() { return {}; }
  static std::string GetGrabberClassName() { return {}; }
};

// The grabber of every windowed control no other grabber serves, and the base of the others:
// the control erases and paints its client into the bitmap, inside the border its styles give.
class TNyxFxWControlGrabber : public TNyxFxGrabber {
  NYX_CLASS(TNyxFxWControlGrabber, TNyxFxGrabber)
 public:
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override;
  static TNyxFxGrabberControlClass GetGrabberClassType();
  static std::string GetGrabberClassName() { return "TWinControl;TCustomControl"; }
  // The control's part of the picture: a sunken edge for WS_EX_CLIENTEDGE, a one-pixel line for
  // WS_BORDER (forms excepted), then WM_ERASEBKGND and WM_PAINT with the bitmap's DC inside it.
  // ARect is not read: the clip region selected by the caller limits the painting.
  void PaintWindowedControl(TBitmap* ABitmap, int32_t X, int32_t Y, const TRect& ARect, TControl* AControl);
};

// ---- Registry -------------------------------------------------------------------------------

// The registered grabber classes in registration order; nil before the first RegisterGrabber
// and after FinalizeNyxFxGrab.
const std::vector<TNyxFxGrabberClass>* FxGrabberList() noexcept;
// Appends AClass (twice registered stands twice); a later entry takes precedence.
void RegisterGrabber(TNyxFxGrabberClass AClass);
// Releases the list.
void FinalizeNyxFxGrab() noexcept;

// The grabber class for a control class: the list from its end, the first entry that serves
// the class by type or whose name list holds the class's lower-cased name as a substring
// (ignoring case); TNyxFxWControlGrabber when none does.
TNyxFxGrabberClass FindGrabberClass(const TClassInfo& ControlClass);
TNyxFxGrabberClass FindGrabberClass(const TControl* AControl);

// ---- Capture --------------------------------------------------------------------------------

// Paints the ARect part (window coordinates) of AControl and of its visible windowed
// descendants into ABitmap with the control's outer top-left corner at (X, Y). Leaves the
// bitmap's DC without a clip region.
void GrabControlToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, const TRect& ARect, TControl* AControl);
// A new screen-compatible bitmap of ARect's size showing that part of the control.
std::unique_ptr<TBitmap> GrabControlBitmap(TControl* AControl, const TRect& ARect);
// The same as an Fx image (empty for an empty ARect).
std::unique_ptr<TNyxFxBitmap> GrabControlImage(TControl* AControl, const TRect& ARect);
// Copies of a rectangle of the screen, ARect in screen coordinates.
std::unique_ptr<TBitmap> GrabScreenBitmap(const TRect& ARect);
std::unique_ptr<TNyxFxBitmap> GrabScreenImage(const TRect& ARect);

}  // namespace nyx
