// The recursive capture of a control tree and the fallback grabber: every control paints itself
// into the bitmap's DC at its place, limited by a clip region to the part being captured.
#include <utility>

#include "base/NyxClassGeometry.h"
#include "capture/NyxFxGrab.h"
#include "platform/gdi/GdiClassic.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

namespace {

WPARAM DcParam(HDC dc) {
  return static_cast<WPARAM>(dc.Value);
}

// Restores a DC's saved state when the painting in between fails too.
class TSavedDC {
 public:
  explicit TSavedDC(HDC dc) : FDC(dc), FSaved(SaveDC(dc)) {}
  ~TSavedDC() {
    if (FSaved > 0) RestoreDC(FDC, FSaved);
  }
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;

 private:
  HDC FDC;
  int FSaved;
};

void MoveWindowOrg(HDC dc, int32_t dx, int32_t dy) {
  POINT origin;
  GetWindowOrgEx(dc, &origin);
  SetWindowOrgEx(dc, origin.X - dx, origin.Y - dy, nullptr);
}

// The clip of one level of the capture: selected on construction, and on every way out the
// region is released and the DC left unclipped.
class TCaptureClip {
 public:
  TCaptureClip(HDC dc, const TRect& r) : FDC(dc), FRegion(CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom)) {
    SelectClipRgn(FDC, FRegion);
  }
  ~TCaptureClip() {
    if (FRegion) DeleteObject(FRegion);
    SelectClipRgn(FDC, HRGN());
  }
  TCaptureClip(const TCaptureClip&) = delete;
  TCaptureClip& operator=(const TCaptureClip&) = delete;

 private:
  HDC FDC;
  HRGN FRegion;
};

}  // namespace

TNyxFxGrabberControlClass TNyxFxWControlGrabber::GetGrabberClassType() {
  return TNyxFxGrabberControlClass::Of<TWinControl>();
}

void TNyxFxWControlGrabber::GrabToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, TControl* AControl,
                                         const TRect& ARect) {
  PaintWindowedControl(ABitmap, X, Y, ARect, AControl);
}

void TNyxFxWControlGrabber::PaintWindowedControl(TBitmap* ABitmap, int32_t X, int32_t Y, const TRect&,
                                                 TControl* AControl) {
  if (!AControl->Is<TWinControl>()) return;
  auto* control = static_cast<TWinControl*>(AControl);
  const HDC dc = ABitmap->Canvas()->Handle();
  TSavedDC saved(dc);
  // The clip region stays in device coordinates; only the drawing origin moves.
  MoveWindowOrg(dc, X, Y);

  const HWND window = control->Handle();
  const auto style = static_cast<uint32_t>(GetWindowLong(window, GWL_STYLE));
  const auto exStyle = static_cast<uint32_t>(GetWindowLong(window, GWL_EXSTYLE));
  uint32_t edge = 0;
  uint32_t flags = 0;
  if (exStyle & WS_EX_CLIENTEDGE) {
    edge = EDGE_SUNKEN;
    flags = BF_RECT | BF_ADJUST;
  } else if (!control->Is<TCustomForm>() && (style & WS_BORDER)) {
    edge = BDR_RAISEDOUTER | BDR_SUNKENOUTER;  // with BF_MONO: a flat one-pixel line
    flags = BF_RECT | BF_ADJUST | BF_MONO;
  }
  if (edge != 0) {
    RECT inner{0, 0, control->Width(), control->Height()};
    DrawEdge(dc, &inner, edge, flags);
    MoveWindowOrg(dc, inner.Left, inner.Top);
    // The paint that follows must not cover the border.
    IntersectClipRect(dc, 0, 0, inner.Right - inner.Left, inner.Bottom - inner.Top);
  }
  control->Perform(WM_ERASEBKGND, DcParam(dc), 0);
  control->Perform(WM_PAINT, DcParam(dc), 0);
}

TNyxFxGrabberClass FindGrabberClass(const TControl* AControl) {
  return FindGrabberClass(AControl->ClassType());
}

void GrabControlToBitmap(TBitmap* ABitmap, int32_t X, int32_t Y, const TRect& ARect, TControl* AControl) {
  const TRect whole{0, 0, AControl->Width(), AControl->Height()};
  TRect r;
  IntersectRect(&r, &ARect, &whole);
  if (RectIsEmpty(r)) return;

  const HDC dc = ABitmap->Canvas()->Handle();
  TCaptureClip clip(dc, TRect{X + r.Left, Y + r.Top, X + r.Right, Y + r.Bottom});
  // On screen a window's patterns (check marks of grayed boxes, scroll-bar tracks) are anchored
  // at its own corner; the capture anchors them at the control's place in the bitmap alike.
  POINT brushOrg{};
  SetBrushOrgEx(dc, X, Y, &brushOrg);
  try {
    FindGrabberClass(AControl)->Create()->GrabToBitmap(ABitmap, X, Y, AControl, r);
  } catch (...) {
    SetBrushOrgEx(dc, brushOrg.X, brushOrg.Y, nullptr);
    throw;
  }
  SetBrushOrgEx(dc, brushOrg.X, brushOrg.Y, nullptr);

  if (!AControl->Is<TWinControl>()) return;
  auto* parent = static_cast<TWinControl*>(AControl);
  if (parent->ControlCount() == 0) return;
  // Graphic children were painted by the parent; Visible is the child's own flag, so the
  // children of a hidden parent are captured too.
  const POINT offset = ClientOriginOffset(parent);
  const TRect client = ClientRectInWindow(parent);
  for (int32_t i = 0; i < parent->ControlCount(); ++i) {
    TControl* child = parent->Controls(i);
    if (!child->Is<TWinControl>() || !child->Visible()) continue;
    TRect bounds = ControlBoundsRect(child);
    OffsetRect(&bounds, offset.X, offset.Y);
    TRect visible;
    IntersectRect(&visible, &bounds, &r);
    IntersectRect(&visible, &visible, &client);
    if (RectIsEmpty(visible)) continue;
    OffsetRect(&visible, -bounds.Left, -bounds.Top);
    // The child's region replaces the parent's: nothing of the parent is drawn after this.
    GrabControlToBitmap(ABitmap, X + bounds.Left, Y + bounds.Top, visible, child);
  }
}

std::unique_ptr<TBitmap> GrabControlBitmap(TControl* AControl, const TRect& ARect) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pfDevice);
  bitmap->SetSize(RectWidth(ARect), RectHeight(ARect));
  if (RectWidth(ARect) > 0 && RectHeight(ARect) > 0)
    GrabControlToBitmap(bitmap.get(), -ARect.Left, -ARect.Top, ARect, AControl);
  return bitmap;
}

std::unique_ptr<TNyxFxBitmap> GrabControlImage(TControl* AControl, const TRect& ARect) {
  auto image = std::make_unique<TNyxFxBitmap>();
  image->Assign(GrabControlBitmap(AControl, ARect).get());
  return image;
}

}  // namespace nyx
