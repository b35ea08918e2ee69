// The concrete grabbers of forms and standard controls, which draw what a control does not
// paint into a given DC (frames, button faces, check marks, scroll bars, edit text), and the
// module's start-up table that registers them in precedence order (a later row wins).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "capture/NyxFxGrab.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

// Sent to a form during its capture so that it may paint its own frame: wParam the packed
// point of the frame's outer top-left corner in the target, lParam the target DC. Non-zero
// means the form painted its frame.
inline constexpr UINT CM_FXGRABFRAME = 0xB1C8;

// (X, Y) as one 32-bit value: X in the low 16 bits, Y in the high 16 bits, each signed.
constexpr WPARAM PackGrabPoint(int32_t X, int32_t Y) noexcept {
  return (static_cast<WPARAM>(static_cast<uint16_t>(Y)) << 16) | static_cast<uint16_t>(X);
}
constexpr POINT UnpackGrabPoint(WPARAM Packed) noexcept {
  return POINT{static_cast<int16_t>(Packed & 0xFFFF), static_cast<int16_t>((Packed >> 16) & 0xFFFF)};
}

// What the frame painters read of a form, so that a frame can be drawn without one.
struct TNyxFxFrameInfo {
  GdiWindow Window;  // for DrawCaption's icon and text; none: the default icon and no text
  int32_t Width = 0;
  int32_t Height = 0;
  POINT ClientOffset{};  // the client area's offset from the outer top-left corner
  TFormBorderStyle BorderStyle = bsNone;
  bool SystemMenu = false;
  bool Minimize = false;
  bool Maximize = false;
  bool Help = false;
  bool Maximized = false;
  std::string Caption;  // UTF-8
};
TNyxFxFrameInfo FrameInfoOf(TCustomForm* Form);

// The themed look is used when the style service is available and the theme library's
// optional IsThemeActive entry exists and answers true (NyxThemesInUse, the test behind the
// application object's XPThemesSupported).
bool FxThemesInUse();

// The frame of a form with its outer top-left corner at (X, Y): the classic 3-D look or the
// themed parts of the "WINDOW" class.
void PaintClassicFrame(HDC DC, int32_t X, int32_t Y, const TNyxFxFrameInfo& Frame);
void PaintThemedFrame(HDC DC, int32_t X, int32_t Y, const TNyxFxFrameInfo& Frame);
void PaintClassicFrame(HDC DC, int32_t X, int32_t Y, TCustomForm* Form);
void PaintThemedFrame(HDC DC, int32_t X, int32_t Y, TCustomForm* Form);

// The platform's GetScrollBarInfo when its optional entry was present at start-up; otherwise
// the bar is marked invisible and the answer is false.
bool GetScrollBarInfoSafe(HWND Window, int32_t ObjectId, SCROLLBARINFO& Info);

// Frames that a form paints itself through CM_FXGRABFRAME; others get a frame drawn here.
class TNyxFxFormGrabber : public TNyxFxWControlGrabber {
  NYX_CLASS(TNyxFxFormGrabber, TNyxFxWControlGrabber)
 public:
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override;
  static TNyxFxGrabberControlClass GetGrabberClassType();
  static std::string GetGrabberClassName() { return "TForm;TCustomForm"; }
};

// Push buttons: the face, the default/focus outline, the caption and the focus rectangle.
class TNyxFxButtonGrabber : public TNyxFxWControlGrabber {
  NYX_CLASS(TNyxFxButtonGrabber, TNyxFxWControlGrabber)
 public:
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override;
  static TNyxFxGrabberControlClass GetGrabberClassType();
  static std::string GetGrabberClassName() { return "TButton"; }
};

// Bitmap buttons draw themselves completely through CN_DRAWITEM into a temporary bitmap.
class TNyxFxBitBtnGrabber : public TNyxFxWControlGrabber {
  NYX_CLASS(TNyxFxBitBtnGrabber, TNyxFxWControlGrabber)
 public:
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override;
  static TNyxFxGrabberControlClass GetGrabberClassType();
  static std::string GetGrabberClassName() { return "TBitBtn"; }
};

// Check boxes: the 13 x 13 mark at the left, the caption 18 pixels right of it, the focus.
class TNyxFxCheckBoxGrabber : public TNyxFxWControlGrabber {
  NYX_CLASS(TNyxFxCheckBoxGrabber, TNyxFxWControlGrabber)
 public:
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override;
  static TNyxFxGrabberControlClass GetGrabberClassType();
  static std::string GetGrabberClassName() { return "TCheckBox;TCustomCheckBox;"; }
};

// Scroll boxes: the client paint, then the standard scroll bars of the non-client area.
class TNyxFxScrollBoxGrabber : public TNyxFxWControlGrabber {
  NYX_CLASS(TNyxFxScrollBoxGrabber, TNyxFxWControlGrabber)
 public:
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override;
  static TNyxFxGrabberControlClass GetGrabberClassType();
  static std::string GetGrabberClassName() { return "TScrollBox"; }
  // The bars in the classic look: track, arrows, thumb and the corner beside each bar.
  void PaintScrollBars(TBitmap* ABitmap, int32_t X, int32_t Y, const TRect& ARect, TControl* AControl);
};

// Memos and, by name, edits: the scroll-box capture, then the text from the top left.
class TNyxFxMemoGrabber : public TNyxFxScrollBoxGrabber {
  NYX_CLASS(TNyxFxMemoGrabber, TNyxFxScrollBoxGrabber)
 public:
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override;
  static TNyxFxGrabberControlClass GetGrabberClassType();
  static std::string GetGrabberClassName() { return "TCustomMemo;TMemo;TEdit"; }
};

// List boxes: the scroll-box capture, then the items painted once more over it.
class TNyxFxListBoxGrabber : public TNyxFxScrollBoxGrabber {
  NYX_CLASS(TNyxFxListBoxGrabber, TNyxFxScrollBoxGrabber)
 public:
  void GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl, const TRect& ARect) override;
  static TNyxFxGrabberControlClass GetGrabberClassType();
  static std::string GetGrabberClassName() { return "TCustomListBox;TListBox;TCheckListBox"; }
};

// The rows RegisterGrabber receives at start-up, first row first. The fallback grabber is not
// among them: it serves whatever no row serves.
std::span<const TNyxFxGrabberClass> FxStartupGrabbers() noexcept;

// Looks up the optional scroll-bar entry and registers the start-up rows once; a second call
// before FinalizeNyxFxGrabClass does nothing.
void InitializeNyxFxGrabClass();
// Releases the grabber list (programs' own registrations included).
void FinalizeNyxFxGrabClass() noexcept;

}  // namespace nyx
