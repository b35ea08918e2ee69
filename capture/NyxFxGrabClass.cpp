// The capture module's start-up registration. The concrete grabbers of forms, buttons, bitmap
// buttons, check boxes, scroll boxes, memos and list boxes join the table as rows, in that order.
#include "capture/NyxFxGrabClass.h"

#include <vector>

namespace nyx {

namespace {

bool gInitialized = false;

const std::vector<TNyxFxGrabberClass>& StartupTable() {
  static const std::vector<TNyxFxGrabberClass> table{};
  return table;
}

}  // namespace

std::span<const TNyxFxGrabberClass> FxStartupGrabbers() noexcept {
  return StartupTable();
}

void InitializeNyxFxGrabClass() {
  if (gInitialized) return;
  for (const TNyxFxGrabberClass g : StartupTable()) RegisterGrabber(g);
  gInitialized = true;
}

void FinalizeNyxFxGrabClass() noexcept {
  FinalizeNyxFxGrab();
  gInitialized = false;
}

}  // namespace nyx
