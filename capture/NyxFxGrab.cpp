// The grabber registry and the choice of a grabber for a control class.
#include "capture/NyxFxGrab.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace nyx {

namespace {

std::unique_ptr<std::vector<TNyxFxGrabberClass>> gGrabberList;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

const TClassInfo& TNyxFxGrabber::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxGrabber, TObject>("TNyxFxGrabber");
  return info;
}

const TClassInfo& TNyxFxWControlGrabber::StaticClass() {
  static const TClassInfo info = DefineClass<TNyxFxWControlGrabber, TNyxFxGrabber>("TNyxFxWControlGrabber");
  return info;
}

void TNyxFxGrabber::GrabToBitmap(TBitmap*, int32_t, int32_t, TControl*, const TRect&) {}

std::unique_ptr<TNyxFxGrabber> TNyxFxGrabberClassRef::Create() const {
  return std::unique_ptr<TNyxFxGrabber>(Construct());
}

const std::vector<TNyxFxGrabberClass>* FxGrabberList() noexcept {
  return gGrabberList.get();
}

void RegisterGrabber(TNyxFxGrabberClass AClass) {
  if (AClass == nullptr) return;
  if (!gGrabberList) gGrabberList = std::make_unique<std::vector<TNyxFxGrabberClass>>();
  gGrabberList->push_back(AClass);
}

void FinalizeNyxFxGrab() noexcept {
  gGrabberList.reset();
}

TNyxFxGrabberClass FindGrabberClass(const TClassInfo& ControlClass) {
  if (gGrabberList) {
    const std::string name = Lower(ControlClass.Name);
    for (auto it = gGrabberList->rbegin(); it != gGrabberList->rend(); ++it) {
      const TNyxFxGrabberClass g = *it;
      if (g->GetGrabberClassType().Serves(ControlClass)) return g;
      // A substring of the whole list, not a whole entry: TEdit is found in "...;TMemo;TEdit",
      // and so would TList be in "TCustomListBox;...". An empty name would match everything.
      if (!name.empty() && Lower(g->GetGrabberClassName()).find(name) != std::string::npos) return g;
    }
  }
  return GrabberClassOf<TNyxFxWControlGrabber>();
}

}  // namespace nyx
