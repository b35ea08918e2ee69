// TransparentCopy: the colour-keyed copy between device contexts, through the optional
// "msimg32.dll":"TransparentBlt" entry when start-up found it, else through a monochrome mask.
#include "base/NyxUtils.h"

namespace nyx {

namespace {

HMODULE gImageLibrary;
TransparentBltProc gTransparentBlt = nullptr;

// The mask path, at the source size: key pixels become 1 in the mask, and
// dest ^= src; dest &= mask (1 -> white, 0 -> black); dest ^= src
// leaves the destination where the mask is 1 and puts the source elsewhere.
bool MaskedCopy(HDC DestDC, int32_t XDest, int32_t YDest, HDC SrcDC, int32_t XSrc, int32_t YSrc, int32_t WSrc,
                int32_t HSrc, COLORREF Color) {
  const HBITMAP mask = CreateBitmap(WSrc, HSrc, 1, 1, nullptr);
  if (!mask) return false;
  const HDC maskDC = CreateCompatibleDC(SrcDC);
  if (!maskDC) {
    DeleteObject(mask);
    return false;
  }
  const HBITMAP oldMask = SelectObject(maskDC, mask);
  const int srcSaved = SaveDC(SrcDC);
  const int destSaved = SaveDC(DestDC);
  bool ok = srcSaved != 0 && destSaved != 0 && oldMask;
  if (ok) {
    SetBkColor(SrcDC, Color);
    ok = BitBlt(maskDC, 0, 0, WSrc, HSrc, SrcDC, XSrc, YSrc, SRCCOPY);
    SetBkColor(DestDC, RGB(255, 255, 255));
    SetTextColor(DestDC, RGB(0, 0, 0));
    ok = ok && BitBlt(DestDC, XDest, YDest, WSrc, HSrc, SrcDC, XSrc, YSrc, SRCINVERT);
    ok = ok && BitBlt(DestDC, XDest, YDest, WSrc, HSrc, maskDC, 0, 0, SRCAND);
    ok = ok && BitBlt(DestDC, XDest, YDest, WSrc, HSrc, SrcDC, XSrc, YSrc, SRCINVERT);
  }
  if (destSaved != 0) RestoreDC(DestDC, destSaved);
  if (srcSaved != 0) RestoreDC(SrcDC, srcSaved);
  if (oldMask) SelectObject(maskDC, oldMask);
  DeleteDC(maskDC);
  DeleteObject(mask);
  return ok;
}

}  // namespace

bool TransparentCopy(HDC DestDC, int32_t XDest, int32_t YDest, int32_t WDest, int32_t HDest, HDC SrcDC,
                     int32_t XSrc, int32_t YSrc, int32_t WSrc, int32_t HSrc, COLORREF Color) {
  if (gTransparentBlt != nullptr)
    return gTransparentBlt(DestDC, XDest, YDest, WDest, HDest, SrcDC, XSrc, YSrc, WSrc, HSrc, Color);
  return MaskedCopy(DestDC, XDest, YDest, SrcDC, XSrc, YSrc, WSrc, HSrc, Color);
}

void InitializeNyxUtils() {
  CpuHasMMX();
  FinalizeNyxUtils();
  gImageLibrary = LoadLibraryA("msimg32.dll");
  if (gImageLibrary)
    gTransparentBlt = reinterpret_cast<TransparentBltProc>(GetProcAddress(gImageLibrary, "TransparentBlt"));
}

void FinalizeNyxUtils() noexcept {
  gTransparentBlt = nullptr;
  if (gImageLibrary) FreeLibrary(gImageLibrary);
  gImageLibrary = HMODULE();
}

bool TransparentCopyUsesEntry() noexcept {
  return gTransparentBlt != nullptr;
}

}  // namespace nyx
