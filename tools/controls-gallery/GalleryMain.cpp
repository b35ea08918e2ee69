// controls-gallery: shows the gallery form on the display chosen by the environment until it
// is closed.
#include <cstdio>
#include <exception>

#include "platform/backend/chooser/BackendChooser.h"
#include "platform/wnd/Wnd.h"
#include "tools/controls-gallery/Gallery.h"

int main() {
  using namespace nyx;
  try {
    WndSession session(CreateBackendFromEnvironment());
    FormsSession forms;
    RegisterGallery();
    Application->Initialize();
    Application->SetTitle("Controls gallery");
    TfrmGallery* gallery = nullptr;
    Application->CreateForm(gallery);
    Application->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "controls-gallery: %s\n", e.what());
    return 1;
  }
  return 0;
}
