// The gallery form: every standard control in its states (enabled, disabled, focused, checked,
// grayed, with scroll bars), created from the form file registered for the class.
#pragma once

#include "platform/ui/Forms.h"

namespace nyx {

class TfrmGallery : public TForm {
  NYX_CLASS(TfrmGallery, TForm)
 public:
  explicit TfrmGallery(TComponent* AOwner);
  void PaintBoxPaint(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void OpenClick(TObject* Sender);
  int32_t Clicks = 0;
};

// Registers the control classes and the gallery's form file; call once before creating it.
void RegisterGallery();
// The gallery's form file text.
const char* GalleryFormFile();

}  // namespace nyx
