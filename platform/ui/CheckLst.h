// TCheckListBox: a list box whose items carry a check box each.
#pragma once

#include <vector>

#include "platform/ui/StdCtrls.h"

namespace nyx {

class TCheckListBox : public TCustomListBox {
  NYX_CLASS(TCheckListBox, TCustomListBox)
 public:
  explicit TCheckListBox(TComponent* AOwner);
  bool Checked(int32_t index) const { return State(index) == cbChecked; }
  void SetChecked(int32_t index, bool v) { SetState(index, v ? cbChecked : cbUnchecked); }
  TCheckBoxState State(int32_t index) const;
  void SetState(int32_t index, TCheckBoxState v);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool v) { FAllowGrayed = v; }
  TNotifyEvent OnClickCheck;
  void WndProc(TMessage& Message) override;

 protected:
  void DrawItem(int32_t Index, const RECT& Rect, TOwnerDrawState State) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void ToggleByUser(int32_t index);
  void CheckIndex(int32_t index) const;
  bool FAllowGrayed = false;
  // Kept beside the items: an item's objects stay free for the program's own use.
  mutable std::vector<TCheckBoxState> FStates;
};

}  // namespace nyx
