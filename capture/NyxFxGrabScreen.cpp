// Copies of a rectangle of the composed screen (what the user sees now), for the form animation
// to cover the area a form is about to take.
#include "capture/NyxFxGrab.h"
#include "platform/ui/SysUtils.h"
#include "platform/wnd/Wnd.h"

namespace nyx {

std::unique_ptr<TBitmap> GrabScreenBitmap(const TRect& ARect) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pfDevice);
  bitmap->SetSize(RectWidth(ARect), RectHeight(ARect));
  if (bitmap->Empty()) return bitmap;
  const HDC screen = GetDC(HWND());
  if (!screen) throw EOutOfResources("Can't get the screen's device context");
  struct Release {
    HDC dc;
    ~Release() { ReleaseDC(HWND(), dc); }
  } release{screen};
  BitBlt(bitmap->Canvas()->Handle(), 0, 0, bitmap->Width(), bitmap->Height(), screen, ARect.Left, ARect.Top,
         SRCCOPY);
  return bitmap;
}

std::unique_ptr<TNyxFxBitmap> GrabScreenImage(const TRect& ARect) {
  auto image = std::make_unique<TNyxFxBitmap>();
  image->Assign(GrabScreenBitmap(ARect).get());
  return image;
}

}  // namespace nyx
