// The base library's component classes and small services shared by the effects pack: update
// counting with a change event, the package identifiers, the text form of rectangles, the
// length-prefixed string of image streams, mask pictures turned into regions, checker brushes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/ui/Classes.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Streams.h"

namespace nyx {

// One member per package of the library family. Only the ordinals matter to the program:
// 26 answers for the generic base component, 8 for the effects pack.
enum class TNyxPackageID : uint8_t {
  npCore,
  npClasses,
  npControls,
  npDialogs,
  npEdits,
  npGrids,
  npLists,
  npMenus,
  npFxEffects,  // 8
  npButtons,
  npCharts,
  npDataAware,
  npDocking,
  npEditors,
  npFiles,
  npGauges,
  npGraphics,
  npHints,
  npImages,
  npLabels,
  npNetwork,
  npPanels,
  npPrinting,
  npReports,
  npSkins,
  npSystem,
  npCustom,  // 26
  npTools,
  npWizards,
};
inline constexpr int kNyxPackageCount = 29;
static_assert(static_cast<int>(TNyxPackageID::npWizards) + 1 == kNyxPackageCount);

using TNyxAboutVar = std::string;

// A component with nested BeginUpdate/EndUpdate and an OnChange event that fires when the
// outermost update ends (or at once, when nothing is updating).
class TNyxCustomComponent : public TComponent {
  NYX_CLASS(TNyxCustomComponent, TComponent)
 public:
  explicit TNyxCustomComponent(TComponent* AOwner);

  virtual TNyxPackageID getNyxPackage() const { return TNyxPackageID::npCustom; }

  void BeginUpdate() { ++FUpdateCount; }
  // Lowers the depth (never below 0); at depth 0 with aValue set, notifies the change.
  void EndUpdate(bool aValue);
  bool IsUpdating() const { return FUpdateCount != 0; }

  // Late-bound in the original design; plain virtuals here. The pack overrides neither.
  virtual void NotifyChange();
  virtual void ForwardChange(TObject* Sender);

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent value) { FOnChange = std::move(value); }

 protected:
  TNyxAboutVar FAbout;
  TNotifyEvent FOnChange;
  uint16_t FUpdateCount = 0;
};

// The base of the effects pack's components; publishes About, which is never stored.
class TNyxFxComponent : public TNyxCustomComponent {
  NYX_CLASS(TNyxFxComponent, TNyxCustomComponent)
 public:
  explicit TNyxFxComponent(TComponent* AOwner) : TNyxCustomComponent(AOwner) {}
  TNyxPackageID getNyxPackage() const override { return TNyxPackageID::npFxEffects; }
  const TNyxAboutVar& About() const { return FAbout; }
  void SetAbout(const TNyxAboutVar& value) { FAbout = value; }
};

// Takes the next token off the front of Text: characters up to the first delimiter (blank,
// "(", ")", ",", ":", ";" or "="), which is dropped; Token and the rest are then trimmed.
void NextToken(std::string& Text, std::string& Token);
// Four integers Left, Top, Right, Bottom; any malformed text gives (0, 0, 0, 0), never an error.
RECT StrToRect(const std::string& Text);

// The string format of image streams: a 32-bit character count N, then the first N bytes of
// the UTF-16LE text (N bytes, not 2N: stored files depend on it).
void WriteStreamString(TStream& Stream, const std::string& S);
// Reads what WriteStreamString wrote: S gets N characters whose first N bytes come from the
// stream (the rest are 0). A negative N, or one beyond what the stream still holds, raises
// EReadError and leaves S and the position as they were.
void ReadStreamString(TStream& Stream, std::string& S);

// A region with one rectangle per horizontal run of pixels that differ from Color (Include
// false: the key colour becomes holes) or equal it (Include true). 0 for an empty picture or
// when no pixel qualifies; the caller owns the region.
HRGN RegionFromPicture(TPicture* Picture, int32_t Width, int32_t Height, TColor Color, bool Include);

// A pattern brush of button-face and Color cells alternating like a checkerboard.
HBRUSH CreateCheckerBrush(TColor Color);

}  // namespace nyx
