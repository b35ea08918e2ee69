// Page controls: a row of tabs over a body that shows one tab sheet at a time; tabs switch by
// click and by Ctrl+Tab / Ctrl+Shift+Tab while the focus is inside.
#pragma once

#include <vector>

#include "platform/ui/Controls.h"

namespace nyx {

class TPageControl;

class TTabSheet : public TWinControl {
  NYX_CLASS(TTabSheet, TWinControl)
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* v);
  int32_t PageIndex() const;
  void SetPageIndex(int32_t v);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool v);
  void SetParent(TWinControl* AParent) override;
  void SetParentComponent(TComponent* Value) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void TextChanged() override;
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
  NYX_CLASS(TPageControl, TWinControl)
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int32_t PageCount() const { return static_cast<int32_t>(FPages.size()); }
  TTabSheet* Pages(int32_t index) const;
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* v);
  int32_t ActivePageIndex() const;
  void SetActivePageIndex(int32_t v);
  // The next (or previous) page with a visible tab, wrapping; a user change with the events.
  void SelectNextPage(bool forward);
  int32_t TabHeight() const;
  // The tab of a page in client coordinates (empty for a hidden tab).
  RECT TabRect(int32_t index) const;
  int32_t IndexOfTabAt(POINT p) const;
  void WndProc(TMessage& Message) override;
  void Loaded() override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  friend class TTabSheet;
  void CreateParams(TCreateParams& Params) override;
  void AdjustClientRect(RECT& Rect) const override;
  void AlignControls(TControl* AControl, RECT& Rect) override;
  void PaintHandler(HDC dc, bool intoGivenDC) override;
  bool ChangeByUser(TTabSheet* page);
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void ShowActive();
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
};

}  // namespace nyx
