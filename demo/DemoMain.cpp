// nyxfx-demo: the demonstration program. Start-up runs the library's modules in order, then
// the main form is created (its creation shows the splash), then the Pricing and About forms,
// and the message loop runs until the main form closes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "demo/DemoForms.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/ui/Forms.h"
#include "startup/NyxStartup.h"

int main(int argc, char** argv) {
  using namespace nyx;
  if (argc > 1) {
    std::fprintf(stderr, "usage: nyxfx-demo (it takes no arguments)\n");
    return 2;
  }
  std::unique_ptr<IWndBackend> backend;
  std::string why = "DISPLAY is not set";
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    try {
      backend = CreateX11Backend();
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (!backend) {
    std::fprintf(stderr,
                 "nyxfx-demo: needs an X display (%s); without one start it as: xvfb-run -a -s \"-screen 0 "
                 "1280x1024x24\" %s\n",
                 why.c_str(), argv[0]);
    return 2;
  }
  try {
    TNyxStartup startup(std::move(backend));
    RegisterDemoForms();
    Application->Initialize();
    Application->SetTitle("Nyx Lumeo Demo");
    TfrmMain* frmMain = nullptr;
    Application->CreateForm(frmMain);
    Application->CreateForm(frmPrice);
    Application->CreateForm(frmAbout);
    Application->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nyxfx-demo: %s\n", e.what());
    return 1;
  }
  return 0;
}
