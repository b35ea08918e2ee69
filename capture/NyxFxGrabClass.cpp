// The capture module's start-up: the optional scroll-bar entry is looked up and the grabbers of
// forms, buttons, bitmap buttons, check boxes, scroll boxes, memos and list boxes are
// registered in that order.
#include "capture/NyxFxGrabClass.h"

namespace nyx {

namespace {

using TScrollBarInfoProc = bool (*)(HWND, int32_t, SCROLLBARINFO*);

bool gInitialized = false;
TScrollBarInfoProc gScrollBarInfo = nullptr;

const TNyxFxGrabberClass* StartupTable() {
  static const TNyxFxGrabberClass table[] = {
      GrabberClassOf<TNyxFxFormGrabber>(),      GrabberClassOf<TNyxFxButtonGrabber>(),
      GrabberClassOf<TNyxFxBitBtnGrabber>(),    GrabberClassOf<TNyxFxCheckBoxGrabber>(),
      GrabberClassOf<TNyxFxScrollBoxGrabber>(), GrabberClassOf<TNyxFxMemoGrabber>(),
      GrabberClassOf<TNyxFxListBoxGrabber>(),
  };
  return table;
}

constexpr size_t kStartupRows = 7;

}  // namespace

bool GetScrollBarInfoSafe(HWND Window, int32_t ObjectId, SCROLLBARINFO& Info) {
  if (gScrollBarInfo) return gScrollBarInfo(Window, ObjectId, &Info);
  Info.rgstate[0] = STATE_SYSTEM_INVISIBLE;
  return false;
}

std::span<const TNyxFxGrabberClass> FxStartupGrabbers() noexcept {
  return {StartupTable(), kStartupRows};
}

void InitializeNyxFxGrabClass() {
  if (gInitialized) return;
  gScrollBarInfo = reinterpret_cast<TScrollBarInfoProc>(FindOptionalEntry("user32", "GetScrollBarInfo"));
  for (const TNyxFxGrabberClass g : FxStartupGrabbers()) RegisterGrabber(g);
  gInitialized = true;
}

void FinalizeNyxFxGrabClass() noexcept {
  FinalizeNyxFxGrab();
  gScrollBarInfo = nullptr;
  gInitialized = false;
}

}  // namespace nyx
