// A stand-in for a desktop's settings daemon: owns the _XSETTINGS_S<screen> selection of the
// display and publishes one integer setting in its _XSETTINGS_SETTINGS property.
//   nyx-fake-xsettings NAME VALUE
// Prints "ready" once the selection is owned, then holds it until its standard input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<unsigned char>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Least significant byte first, serial 1, one integer entry.
std::vector<unsigned char> Settings(const std::string& name, int32_t value) {
  std::vector<unsigned char> b = {0, 0, 0, 0};
  Put32(b, 1);
  Put32(b, 1);
  b.push_back(0);
  b.push_back(0);
  b.push_back(static_cast<unsigned char>(name.size() & 0xFF));
  b.push_back(static_cast<unsigned char>(name.size() >> 8));
  b.insert(b.end(), name.begin(), name.end());
  while (b.size() % 4 != 0) b.push_back(0);
  Put32(b, 1);
  Put32(b, static_cast<uint32_t>(value));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: nyx-fake-xsettings NAME VALUE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "nyx-fake-xsettings: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0, 0, 0);
  const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
  const Atom selection = XInternAtom(display, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
  const std::vector<unsigned char> data =
      Settings(argv[1], static_cast<int32_t>(std::strtol(argv[2], nullptr, 10)));
  XChangeProperty(display, window, settings, settings, 8, PropModeReplace, data.data(),
                  static_cast<int>(data.size()));
  XSetSelectionOwner(display, selection, window, CurrentTime);
  XSync(display, False);
  if (XGetSelectionOwner(display, selection) != window) {
    std::fprintf(stderr, "nyx-fake-xsettings: the selection is owned by another program\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
  XCloseDisplay(display);
  return 0;
}
