// Class information of the capture tests' controls.
#include "tests/capture/CaptureTestSupport.h"

namespace nyx::test {

const TClassInfo& TTestBox::StaticClass() {
  static const TClassInfo info = DefineClass<TTestBox, TCustomControl>("TTestBox");
  return info;
}

const TClassInfo& TTestSpot::StaticClass() {
  static const TClassInfo info = DefineClass<TTestSpot, TGraphicControl>("TTestSpot");
  return info;
}

}  // namespace nyx::test
